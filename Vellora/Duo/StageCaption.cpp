/*
 * Paints one centred line of text and cross-fades from the old wording to the new. setText() keeps
 * the outgoing string and restarts the fade, setTime() moves it along from an outside clock, and
 * paintEvent() draws both strings with opacities that add up to one.
 */
#include "Duo/StageCaption.h"

#include "Duo/StageBar.h"
#include "Support/Appearance.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vellora {

namespace {

QFont captionFont()
{
    return Theme::font(14, QFont::DemiBold);
}

} // namespace

// It changes with the stage, so it blends as long as the stage bar does.
StageCaption::StageCaption(QWidget *parent) : QWidget(parent), m_change(StageBar::changeSeconds)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void StageCaption::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_previous = m_text;
    m_text = text;
    // The flag is false for a hidden widget and for the first text, when there is no old line to
    // blend from.
    m_change.start(isVisible() && !m_previous.isEmpty());
    setAccessibleName(text);
    update();
}

void StageCaption::setTime(double t)
{
    if (m_change.frame(t))
        update();
}

QSize StageCaption::sizeHint() const
{
    // Measures the new text alone, rounded up so that no fraction of a pixel is lost.
    return QSize(int(std::ceil(QFontMetricsF(captionFont()).horizontalAdvance(m_text))),
                 int(std::ceil(QFontMetricsF(captionFont()).height())));
}

void StageCaption::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(captionFont());
    painter.setPen(Theme::text().color());
    const double p = changeProgress();
    if (p < 1) {
        painter.setOpacity(1 - p);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_previous);
    }
    painter.setOpacity(p);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

} // namespace vellora
