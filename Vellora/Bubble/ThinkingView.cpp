/*
 * Stacks the sentence above a row with the spinner and a fixed caption; the content is set once in
 * the constructor.
 */
#include "Bubble/ThinkingView.h"

#include "Bubble/BubbleText.h"
#include "Support/Spinner.h"
#include "Support/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vellora {

ThinkingView::ThinkingView(const QString &text, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addWidget(new BubbleText(text, Theme::font(15), Theme::text(), 0, this));

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new Spinner(this), 0, Qt::AlignVCenter);
    // The label takes all the spare width, which keeps the spinner at the left edge with the text
    // right beside it.
    row->addWidget(new BubbleText(QStringLiteral("正在理解"), Theme::caption(), Theme::text3(), 1, this), 1,
                   Qt::AlignVCenter);
    column->addLayout(row);
}

} // namespace vellora
