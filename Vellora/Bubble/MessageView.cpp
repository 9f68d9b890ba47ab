/*
 * Lays out a message of the dialogue as a column: the symbol beside the texts, then chips, then
 * the typing field. Everything is decided once in the constructor from the MessageBubble, and
 * parts the message doesn't have are not created. A different message therefore needs a new view.
 */
#include "Bubble/MessageView.h"

#include "Bubble/BubbleText.h"
#include "Bubble/ChipRow.h"
#include "Bubble/InputRow.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vellora {

namespace {
// The message's symbol in a column 16 points wide, its middle on the first
// text line.
class MessageIcon : public QWidget {
public:
    MessageIcon(QString name, QColor tint, QWidget *parent) : QWidget(parent), m_name(std::move(name)), m_tint(tint)
    {
        setFixedWidth(16);
        // Rounded up so that a fractional line height is not cut short.
        setFixedHeight(int(std::ceil(QFontMetricsF(Theme::body()).height())));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = 13;
        Symbols::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), m_name, m_tint);
    }

private:
    QString m_name;
    QColor m_tint;
};
} // namespace

MessageView::MessageView(const MessageBubble &message, std::function<void(const QString &)> onSubmit, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new MessageIcon(message.icon, message.tint, this), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    if (message.title)
        texts->addWidget(new BubbleText(*message.title, Theme::bodyMedium(), Theme::text(), 2, this));
    // Without a title the text is the main line and takes the stronger colour; under a title it
    // steps back to the secondary one.
    texts->addWidget(new BubbleText(message.text, Theme::body(), message.title ? Theme::text2() : Theme::text(), 0, this));
    row->addLayout(texts, 1);
    column->addLayout(row);

    if (!message.actions.isEmpty())
        column->addWidget(new ChipRow(message.actions, this));
    if (message.allowsInput) {
        // Moving onSubmit is fine because nothing else here uses it. Without input, m_input stays
        // null, so callers of inputRow() must check it.
        m_input = new InputRow(inputPlaceholder(), std::move(onSubmit), this);
        column->addWidget(m_input);
    }
}

} // namespace vellora
