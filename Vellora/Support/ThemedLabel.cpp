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

void ThemedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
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
