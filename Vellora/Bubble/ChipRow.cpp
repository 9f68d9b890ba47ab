/*
 * Builds a row of clickable chips from a list of actions, one button for each, placed by a flow
 * layout. A button sizes itself from its title and the optional dot and note, and a click runs the
 * action's handler if it has one. Entering or leaving with the pointer moves a hover amount
 * between 0 and 1, and each repaint mixes the resting and hovered colours by that amount. Colours
 * are looked up while painting, so a change of appearance needs only an update.
 */
#include "Bubble/ChipRow.h"

#include "Support/FlowLayout.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/Fade.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vellora {

namespace {
struct ChipLook {
    QColor title, fill, border, note;
};

// A transparent border here means that paintEvent draws no outline. The primary style swaps the
// usual roles: its title has the surface colour and its fill the text colour.
ChipLook look(BubbleAction::Style style, bool hover)
{
    switch (style) {
    case BubbleAction::Style::primary:
        return {Theme::surface().color(), hover ? Theme::text().withAlpha(0.86).color() : Theme::text().color(),
                Qt::transparent, Theme::surface().withAlpha(0.7).color()};
    case BubbleAction::Style::normal:
        return {Theme::text().color(), hover ? Theme::hairline().color() : Theme::raised().color(),
                Theme::hairline().color(), Theme::text3().color()};
    case BubbleAction::Style::subtle:
        return {Theme::text2().color(), hover ? Theme::raised().color() : QColor(Qt::transparent), Qt::transparent,
                Theme::text3().color()};
    case BubbleAction::Style::destructive:
        return {Theme::negative().color(), hover ? Theme::hairline().color() : Theme::raised().color(),
                Qt::transparent, Theme::text3().color()};
    }
    return {};
}

QColor mix(const QColor &from, const QColor &to, double t)
{
    // Premultiplied, so that a clear fill fades in as its colour rather
    // than through black.
    const auto channel = [t](double a, double b) { return a + (b - a) * t; };
    // Halfway from clear black to opaque white, alpha is 0.5 and each channel (0 + 0.5) / 0.5 = 1:
    // white at half strength, not grey. The check below also keeps the division away from zero.
    const double alpha = channel(from.alphaF(), to.alphaF());
    if (alpha <= 0)
        return Qt::transparent;
    const auto premultiplied = [&](double a, double fa, double b, double fb) {
        return channel(a * fa, b * fb) / alpha;
    };
    return QColor::fromRgbF(float(premultiplied(from.redF(), from.alphaF(), to.redF(), to.alphaF())),
                            float(premultiplied(from.greenF(), from.alphaF(), to.greenF(), to.alphaF())),
                            float(premultiplied(from.blueF(), from.alphaF(), to.blueF(), to.alphaF())), float(alpha));
}

ChipLook mix(const ChipLook &from, const ChipLook &to, double t)
{
    // Amounts at or beyond the ends return a look unchanged, so an easing value outside 0 to 1
    // cannot push a channel out of range.
    if (t <= 0)
        return from;
    if (t >= 1)
        return to;
    return {mix(from.title, to.title, t), mix(from.fill, to.fill, t), mix(from.border, to.border, t),
            mix(from.note, to.note, t)};
}
} // namespace

ChipButton::ChipButton(BubbleAction action, QWidget *parent)
    : QAbstractButton(parent), m_action(std::move(action)), m_press(new PressStyle(this))
{
    setText(m_action.title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action.handler)
            m_action.handler();
    });
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    m_hoverAnimation.setDuration(hoverMs);
    m_hoverAnimation.setEasingCurve(bubbleEasing());
    connect(&m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hoverAmount = value.toDouble();
        update();
    });
}

// Hands over the present amount as well as the target, since the pointer may leave before the chip
// has fully changed. The animation's values come back through valueChanged, which stores the
// amount and repaints.
void ChipButton::setHover(bool hover)
{
    m_hover = hover;
    easeTowards(m_hoverAnimation, m_hoverAmount, hover ? 1 : 0, animates(this), this);
}

// Adds up the same parts that paintEvent lays out from left to right, so the two must change
// together. At this width the room left for the title is its own advance plus the rounding up.
QSize ChipButton::sizeHint() const
{
    double width = 2 * padding + QFontMetricsF(Theme::bodyMedium()).horizontalAdvance(m_action.title);
    if (m_action.dot)
        width += dotSize + spacing;
    if (m_action.note)
        width += spacing + QFontMetricsF(Theme::meta()).horizontalAdvance(*m_action.note);
    return QSize(int(std::ceil(width)), int(height));
}

void ChipButton::enterEvent(QEnterEvent *event)
{
    setHover(true);
    QAbstractButton::enterEvent(event);
}

void ChipButton::leaveEvent(QEvent *event)
{
    setHover(false);
    QAbstractButton::leaveEvent(event);
}

void ChipButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    // Comes before the first drawing call, because what is set on a painter affects only what is
    // drawn afterwards.
    m_press->apply(painter, bounds);
    const ChipLook colours = mix(look(m_action.style, false), look(m_action.style, true), m_hoverAmount);
    const QPainterPath shape = continuousRoundedRect(bounds, radius);
    painter.fillPath(shape, colours.fill);
    if (colours.border.alpha() > 0) {
        painter.setPen(QPen(colours.border, 1));
        // Moved in by half the pen's width, the one-pixel line lies wholly inside the chip; the
        // radius shrinks by as much to follow the fill's corners.
        painter.drawPath(continuousRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
    }

    double x = padding;
    if (m_action.dot) {
        // Without this the dot would be outlined with the border's pen set above, or with the
        // painter's default one.
        painter.setPen(Qt::NoPen);
        painter.setBrush(*m_action.dot);
        painter.drawEllipse(QRectF(x, (bounds.height() - dotSize) / 2, dotSize, dotSize));
        x += dotSize + spacing;
    }
    const QFont titleFont = Theme::bodyMedium();
    const QFontMetricsF titleMetrics(titleFont);
    // A chip narrower than its title (its row is narrower) ends the title
    // with an ellipsis; the note keeps its room.
    const double noteWidth = m_action.note ? spacing + QFontMetricsF(Theme::meta()).horizontalAdvance(*m_action.note) : 0;
    // Never negative, even when the padding, dot and note alone are wider than the chip.
    const double room = std::max(0.0, bounds.width() - padding - x - noteWidth);
    // The half pixel forgives rounding: in a room of 40, a title 40.3 wide is drawn whole and one
    // 40.6 wide is cut.
    const QString title = titleMetrics.horizontalAdvance(m_action.title) > room + 0.5
        ? titleMetrics.elidedText(m_action.title, Qt::ElideRight, room)
        : m_action.title;
    const double titleWidth = titleMetrics.horizontalAdvance(title);
    painter.setFont(titleFont);
    painter.setPen(colours.title);
    painter.drawText(QRectF(x, 0, titleWidth + 1, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     title);
    if (m_action.note) {
        // Measured from the title as drawn, so the note follows directly after a shortened one.
        x += titleWidth + spacing;
        painter.setFont(Theme::meta());
        painter.setPen(colours.note);
        painter.drawText(QRectF(x, 0, bounds.width() - x, bounds.height()),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, *m_action.note);
    }
}

ChipRow::ChipRow(const QList<BubbleAction> &actions, QWidget *parent) : QWidget(parent)
{
    auto *flow = new FlowLayout(spacing, this);
    // The row is each chip's parent and so deletes it along with itself.
    for (const BubbleAction &action : actions)
        flow->addWidget(new ChipButton(action, this));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QList<ChipButton *> ChipRow::chips() const
{
    // Reads the chips from the row's direct children instead of a separate list. They come in the
    // order of the actions, as they were created, unless one is raised or lowered.
    return findChildren<ChipButton *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace vellora
