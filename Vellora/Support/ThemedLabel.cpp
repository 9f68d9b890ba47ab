#include "Support/ThemedLabel.h"

#include "Support/Appearance.h"

#include <QEvent>

namespace vellora {

ThemedLabel::ThemedLabel(const QString &text, const QFont &font, DynamicColor colour, QWidget *parent)
    : QLabel(text, parent), m_colour(colour)
{
    setFont(font);
    applyColour();
    connect(&Appearance::shared(), &Appearance::changed, this, &ThemedLabel::applyColour);
}

void ThemedLabel::setColour(DynamicColor colour)
{
    m_colour = colour;
    applyColour();
}

int ThemedLabel::heightForWidth(int width) const
{
    // A wrapped text is laid out afresh on every call, and a page of them
    // asks each label dozens of times while its layouts settle; the answer
    // only changes with what it is worked out from.
    if (!wordWrap() || text().isEmpty())
        return QLabel::heightForWidth(width);
    Heights &h = m_heights;
    if (h.text != text() || h.font != font() || h.margins != contentsMargins() || h.margin != margin()
        || h.indent != indent() || h.frame != frameWidth() || h.alignment != alignment() || h.format != textFormat()
        || h.direction != layoutDirection()) {
        h = Heights{text(), font(), contentsMargins(), margin(), indent(), frameWidth(), alignment(), textFormat(),
                    layoutDirection(), {}};
    }
    const auto known = h.byWidth.constFind(width);
    if (known != h.byWidth.constEnd())
        return *known;
    const int height = QLabel::heightForWidth(width);
    h.byWidth.insert(width, height);
    return height;
}

void ThemedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // A new style or font may measure the same text differently.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        m_heights.byWidth.clear();
    // Moving under a page that holds its own look changes the colour.
    if (event->type() == QEvent::ParentChange)
        applyColour();
    else if (event->type() == QEvent::PaletteChange && palette().color(QPalette::WindowText) != m_colour.color(this))
        applyColour();
}

void ThemedLabel::applyColour()
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, m_colour.color(this));
    setPalette(p);
}

} // namespace vellora
