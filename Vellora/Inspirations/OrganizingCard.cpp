/*
 * Paints a dashed card with a spinner, a fixed heading and up to two lines of raw text. The height
 * depends on the width: heightForWidth() and paintEvent() both pass the text through shownRaw() at
 * the same inner width, so what is measured is what gets drawn. The timer that advances the
 * spinner's phase is tied to the show and hide events rather than to construction.
 */
#include "Inspirations/OrganizingCard.h"

#include "Inspirations/InspoStyle.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

OrganizingCard::OrganizingCard(const QString &raw, QWidget *parent)
    : QWidget(parent), m_raw(raw), m_spinner(new QTimer(this))
{
    m_spinner->setInterval(80);
    // Each tick moves m_phase one step through 0 to 11, a full cycle in 12 × 80 = 960 ms.
    connect(m_spinner, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % 12;
        update();
    });
    // Fixed holds the card to the height its text needs; the height-for-width flag tells a layout
    // to ask for that height again when the width changes.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

// The spinner turns only while someone can see it.
void OrganizingCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_spinner->start();
}

void OrganizingCard::hideEvent(QHideEvent *event)
{
    m_spinner->stop();
    QWidget::hideEvent(event);
}

bool OrganizingCard::spinning() const
{
    return m_spinner->isActive();
}

void OrganizingCard::setRaw(const QString &raw)
{
    if (raw == m_raw)
        return;
    m_raw = raw;
    // New text may wrap to another number of lines, so the layout has to ask for the height again;
    // update() covers the case where the size stays the same.
    updateGeometry();
    update();
}

// Lets QTextLayout break the text and joins at most two lines with no separator, leaving the
// painter to wrap them again. Empty text gives an empty string.
QString OrganizingCard::shownRaw(double width) const
{
    const QFontMetricsF metrics(Theme::caption());
    QTextLayout layout(m_raw, Theme::caption());
    layout.beginLayout();
    QString shown;
    for (int line = 0; line < 2; ++line) {
        QTextLine text = layout.createLine();
        if (!text.isValid())
            break;
        text.setLineWidth(width);
        const QString part = m_raw.mid(text.textStart(), text.textLength());
        // When text remains past the second line, everything from that line's start is elided to
        // one line's width, so the ellipsis stands for the whole rest.
        if (line == 1 && text.textStart() + text.textLength() < m_raw.size())
            shown += metrics.elidedText(m_raw.mid(text.textStart()), Qt::ElideRight, width);
        else
            shown += part;
    }
    layout.endLayout();
    return shown;
}

int OrganizingCard::heightForWidth(int width) const
{
    // Takes off 18 on each side, 16 for the spinner and 10 for the gap, so 400 leaves 338. It must
    // equal the inner width in paintEvent(), or the text would wrap differently from its
    // measurement.
    const double inner = width - 36 - 16 - 10;
    const QFontMetricsF caption(Theme::caption());
    const QFontMetricsF body(Theme::bodyMedium());
    const QRectF raw = caption.boundingRect(QRectF(0, 0, inner, 1000), Qt::TextWordWrap, shownRaw(inner));
    // The cap keeps the card at two caption lines even if the measured text comes out taller.
    return int(std::ceil(14 + body.height() + 4 + std::min(raw.height(), 2 * caption.lineSpacing()) + 14));
}

QSize OrganizingCard::sizeHint() const
{
    return QSize(400, heightForWidth(width() > 0 ? width() : 400));
}

void OrganizingCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards on each side, so the one-pixel border falls on whole pixels and is not
    // cut at the widget's edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = continuousRoundedRect(bounds, 16);
    painter.fillPath(shape, InspoStyle::mintSoft().color());
    QPen dashed(InspoStyle::mint().withAlpha(0.4).color(), 1);
    dashed.setDashPattern({5, 4});
    painter.strokePath(shape, dashed);

    // The spinner: twelve spokes, the newest darkest.
    const QPointF centre(18 + 8, 14 + 8);
    for (int k = 0; k < 12; ++k) {
        const double angle = (k - m_phase) * M_PI / 6;
        QColor spoke = Theme::text3().color();
        spoke.setAlphaF(float(0.15 + 0.85 * ((12 - ((k - m_phase + 12) % 12)) % 12) / 12.0));
        painter.setPen(QPen(spoke, 1.6, Qt::SolidLine, Qt::RoundCap));
        const QPointF dir(std::sin(angle), -std::cos(angle));
        painter.drawLine(centre + dir * 3.5, centre + dir * 7);
    }

    const double x = 18 + 16 + 10;
    const double inner = width() - x - 18;
    const QFontMetricsF body(Theme::bodyMedium());
    painter.setFont(Theme::bodyMedium());
    painter.setPen(Theme::text().color());
    painter.drawText(QRectF(x, 14, inner, body.height()), Qt::AlignLeft | Qt::AlignVCenter, u"正在整理这个灵感…"_s);
    painter.setFont(Theme::caption());
    painter.setPen(Theme::text3().color());
    painter.drawText(QRectF(x, 14 + body.height() + 4, inner, height() - 14 - body.height() - 4),
                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, shownRaw(inner));
}

} // namespace vellora
