/*
 * Measures and paints a dot followed by one line of text. The size hint and the painting share the
 * same font and spacing, and must change together or the text no longer fits.
 */
#include "Support/StatusPill.h"

#include "Support/Appearance.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vellora {

StatusPill::StatusPill(const QString &text, bool ok, QWidget *parent) : QWidget(parent), m_text(text), m_ok(ok)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The text is only painted, so assistive tools need it as a name.
    setAccessibleName(text);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

QSize StatusPill::sizeHint() const
{
    const QFontMetricsF metrics(Theme::caption());
    // Rounded up so that a fraction of a pixel cannot cut the text: an advance of 40.2 gives 6 + 6
    // + 40.2, so 53.
    return QSize(int(std::ceil(dot + spacing + metrics.horizontalAdvance(m_text))), int(std::ceil(metrics.height())));
}

void StatusPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_ok ? Theme::positive().color() : Theme::text3().withAlpha(0.6).color());
    painter.drawEllipse(QRectF(0, (height() - dot) / 2.0, dot, dot));
    painter.setFont(Theme::caption());
    painter.setPen(m_ok ? Theme::text2().color() : Theme::text3().color());
    painter.drawText(QRectF(dot + spacing, 0, width() - dot - spacing, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     m_text);
}

} // namespace vellora
