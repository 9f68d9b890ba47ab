/*
 * Joins a line edit and a painted send button into one rounded row. Each change of the text
 * switches the button on or off and, while there is text, calls onBegin. Return and the button
 * both lead to submit(), which empties the field and passes the text to the callback. The row
 * paints the background and outline itself, which is why the field has no frame and is
 * transparent.
 */
#include "Bubble/InputRow.h"

#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace vellora {

namespace {
class SendButton : public QAbstractButton {
public:
    static constexpr double side = 22;
    explicit SendButton(QWidget *parent) : QAbstractButton(parent), m_press(this)
    {
        setFixedSize(int(side), int(side));
        setCursor(Qt::PointingHandCursor);
        // A click on the button leaves the keyboard focus in the field, so typing can go on after
        // sending.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        // Runs before the fill and the icon so that any change it makes to the painter covers
        // both.
        m_press.apply(painter, bounds);
        const bool on = isEnabled();
        painter.fillPath(continuousRoundedRect(bounds, 6), on ? Theme::text().color() : Theme::hairline().color());
        const double icon = 11;
        // Centres the icon: (22 - 11) / 2 = 5.5, so it spans 5.5 to 16.5 both ways.
        Symbols::paint(painter, QRectF((side - icon) / 2, (side - icon) / 2, icon, icon), QStringLiteral("arrow.up"),
                       on ? Theme::surface().color() : Theme::text3().color());
    }

private:
    PressStyle m_press;
};
} // namespace

InputRow::InputRow(const QString &placeholder, std::function<void(const QString &)> onSubmit, QWidget *parent)
    : QWidget(parent), m_onSubmit(std::move(onSubmit)), m_field(new QLineEdit(this)), m_send(new SendButton(this))
{
    setFixedHeight(height);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 4, 0);
    row->setSpacing(8);
    row->addWidget(m_field, 1);
    row->addWidget(m_send);

    m_field->setFrame(false);
    m_field->setFont(Theme::body());
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // A press on the field is delivered to the field and not to this row, so the row has to watch
    // for it through a filter.
    m_field->installEventFilter(this);
    setPlaceholder(placeholder);
    // The field starts out empty and sends no textChanged for that, so the first state is set by
    // hand.
    m_send->setEnabled(false);

    // The clear() in submit() comes through here too: it disables the button and, with the text
    // empty, does not call onBegin.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_send->setEnabled(!text.isEmpty());
        if (!text.isEmpty() && onBegin)
            onBegin();
    });
    // Return does not depend on the button being enabled, so on an empty field it submits an empty
    // string.
    connect(m_field, &QLineEdit::returnPressed, this, &InputRow::submit);
    connect(m_send, &QAbstractButton::clicked, this, &InputRow::submit);
    // The palette holds plain colours fetched earlier; setting the same placeholder again fetches
    // them anew for the changed appearance.
    connect(&Appearance::shared(), &Appearance::changed, this, [this] {
        setPlaceholder(m_field->placeholderText());
        update();
    });
}

void InputRow::setPlaceholder(const QString &placeholder)
{
    m_field->setPlaceholderText(placeholder);
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Text, Theme::text().color());
    palette.setColor(QPalette::PlaceholderText, Theme::text3().color());
    m_field->setPalette(palette);
}

void InputRow::submit()
{
    // Taken before clearing, and passed on untrimmed: the receiver decides
    // what blank input means.
    const QString text = m_field->text();
    // Cleared before the callback runs, so whatever the callback puts into the field stays there.
    m_field->clear();
    if (m_onSubmit)
        m_onSubmit(text);
}

bool InputRow::eventFilter(QObject *watched, QEvent *event)
{
    // The bubble's window never takes the keyboard on its own; a click into
    // the field is the moment it asks for it.
    if (watched == m_field && event->type() == QEvent::MouseButtonPress) {
        window()->activateWindow();
        m_field->setFocus(Qt::MouseFocusReason);
    }
    // The press is not swallowed: the base filter lets it through, and the field still places its
    // cursor from the same click.
    return QWidget::eventFilter(watched, event);
}

void InputRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.fillPath(continuousRoundedRect(bounds, radius), Theme::raised().color());
    painter.setPen(QPen(Theme::hairline().color(), 1));
    // Inset by half the stroke's width, with the radius going from 8 to 7.5, so that the outline
    // is not cut off at the widget's edge.
    painter.drawPath(continuousRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
}

} // namespace vellora
