#include "Bubble/ThinkingView.h"

#include "Bubble/BubbleText.h"
#include "Support/Appearance.h"
#include "Support/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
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
    row->addWidget(new BubbleText(QStringLiteral("正在理解"), Theme::caption(), Theme::text3(), 1, this), 1,
                   Qt::AlignVCenter);
    column->addLayout(row);
}

Spinner::Spinner(QWidget *parent) : QWidget(parent)
{
    setFixedSize(side, side);
    m_frame.setInterval(1000 / 12);
    connect(&m_frame, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 12;
        update();
    });
    m_frame.start();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::text2().color(), 1.6, Qt::SolidLine, Qt::RoundCap));
    const int start = Motion::reduced() ? 90 * 16 : (90 - m_step * 30) * 16;
    painter.drawArc(QRectF(1, 1, side - 2, side - 2), start, 270 * 16);
}

} // namespace vellora
