/*
 * Draws a year as twelve upright bars, with coloured focus bars over them when a focus list is
 * set, and eases from one state to the next. set() turns its input into a target Look through
 * look(); while m_change runs, shown() blends m_from into m_target with mix(), and otherwise it
 * returns the target itself. paintEvent() paints that look into m_cache and then only copies it.
 * The cache is checked by size alone, so whatever alters the look has to empty m_cache before
 * calling update().
 */
#include "Universe/MonthPulse.h"

#include "Support/Painting/Blur.h"
#include "Support/Easing.h"
#include "Support/Fade.h"
#include "Support/Painting/PaintCache.h"
#include "Support/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {
constexpr double labelSize = 9.5;
constexpr double spacing = 6;

double lerp(double a, double b, double p)
{
    return a + (b - a) * p;
}
} // namespace

MonthPulse::MonthPulse(QWidget *parent) : QWidget(parent), m_all(12, 0)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("每月素材数量"));
    setFixedHeight(sizeHint().height());
    // Both ends start as the look of an empty year, so shown() has a settled state before the
    // first set().
    m_target = look(m_all, std::nullopt, std::nullopt);
    m_from = m_target;
    m_change.setDuration(focusMilliseconds);
    m_change.setEasingCurve(bubbleEasing());
    m_change.setStartValue(0.0);
    m_change.setEndValue(1.0);
    connect(&m_change, &QVariantAnimation::valueChanged, this, [this] {
        m_cache = {};
        update();
    });
}

void MonthPulse::set(const QList<int> &all, const std::optional<QList<int>> &focus, const std::optional<QColor> &color)
{
    if (all == m_all && focus == m_focus && color == m_color)
        return;
    // Only a new focus, or a new colour while one is set, is eased. New totals alone jump into
    // place, which also ends a change still running.
    const bool refocus = focus != m_focus || (focus && color != m_color);
    // Read before the members change: shown() depends on m_target and on m_change running, and
    // both are altered below.
    const Look before = shown();
    m_all = all;
    m_focus = focus;
    m_color = color;
    m_target = look(all, focus, color);
    m_change.stop();
    if (refocus && animates(this)) {
        // A change midway continues from what is on screen.
        m_from = before;
        m_change.start();
    } else {
        m_from = m_target;
    }
    m_cache = {};
    update();
}

double MonthPulse::barHeight(int value, int peak)
{
    if (value <= 0)
        return 0;
    // With a peak of 40, 10 items give 10 * 26 / 40 = 6.5 points; 3 items would give 1.95 and are
    // raised to 4.
    return std::max(4.0, value * track / std::max(peak, 1));
}

int MonthPulse::peak(const QList<int> &all)
{
    // Starting at 1 gives an empty or all-zero year a peak that can be divided by.
    int most = 1;
    for (int value : all)
        most = std::max(most, value);
    return most;
}

MonthPulse::Look MonthPulse::look(const QList<int> &all, const std::optional<QList<int>> &focus,
                                  const std::optional<QColor> &color)
{
    Look result;
    result.colour = color.value_or(Qt::white);
    const int top = peak(all);
    for (int i = 0; i < 12; ++i) {
        Month &month = result.months[size_t(i)];
        // value(i) gives 0 past the end of a list, so a short list leaves its later months without
        // a bar.
        month.total = barHeight(all.value(i), top);
        // A focus dims the totals even in months where it has nothing itself.
        month.totalAlpha = focus ? 0.10 : 0.28;
        const bool lit = focus && focus->value(i) > 0;
        // Measured on the peak of the totals, not on the focus's own, so the two bars compare:
        // with a peak of 40, a focus of 10 out of 20 reaches 6.5 of 13 points.
        month.focusHeight = lit ? barHeight(focus->value(i), top) : 0;
        month.focusOpacity = lit ? 1 : 0;
        month.labelAlpha = lit ? 0.85 : 0.38;
    }
    return result;
}

MonthPulse::Look MonthPulse::mix(const Look &from, const Look &to, double progress)
{
    Look result;
    const bool fromLit = std::any_of(from.months.cbegin(), from.months.cend(), [](const Month &m) { return m.focusOpacity > 0; });
    const bool toLit = std::any_of(to.months.cbegin(), to.months.cend(), [](const Month &m) { return m.focusOpacity > 0; });
    // A chart that lights up takes the new colour at once; one that goes
    // dark keeps the old while its bars fade.
    if (fromLit && toLit) {
        const QColor a = from.colour.toRgb();
        const QColor b = to.colour.toRgb();
        result.colour = QColor::fromRgbF(float(lerp(a.redF(), b.redF(), progress)),
                                         float(lerp(a.greenF(), b.greenF(), progress)),
                                         float(lerp(a.blueF(), b.blueF(), progress)),
                                         float(lerp(a.alphaF(), b.alphaF(), progress)));
    } else {
        result.colour = toLit ? to.colour : from.colour;
    }
    for (size_t i = 0; i < 12; ++i) {
        const Month &a = from.months[i];
        const Month &b = to.months[i];
        Month &m = result.months[i];
        m.total = lerp(a.total, b.total, progress);
        m.totalAlpha = lerp(a.totalAlpha, b.totalAlpha, progress);
        m.labelAlpha = lerp(a.labelAlpha, b.labelAlpha, progress);
        m.focusOpacity = lerp(a.focusOpacity, b.focusOpacity, progress);
        // Heights blend only where the month is lit at both ends. From dark to a 13-point bar,
        // halfway shows 13 points at half opacity, not 6.5.
        if (m.focusOpacity <= 0)
            m.focusHeight = 0;
        else if (a.focusOpacity > 0 && b.focusOpacity > 0)
            m.focusHeight = lerp(a.focusHeight, b.focusHeight, progress);
        else
            m.focusHeight = b.focusOpacity > 0 ? b.focusHeight : a.focusHeight;
    }
    return result;
}

MonthPulse::Look MonthPulse::shown() const
{
    if (!changing())
        return m_target;
    return mix(m_from, m_target, m_change.currentValue().toDouble());
}

QSize MonthPulse::sizeHint() const
{
    const double label = QFontMetricsF(Theme::font(labelSize)).height();
    // The 8 spare points end up above the track, as draw() measures from the bottom edge; the glow
    // spreads into them.
    return {int(maxWidth), int(std::ceil(track + 4 + label + 8))};
}

void MonthPulse::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double ratio = std::max(1.0, devicePixelRatioF());
    // An emptied cache has no size and so fails this test, which is how set() and the animation
    // force a repaint.
    if (m_cache.size() != size() * ratio) {
        m_cache = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        m_cache.setDevicePixelRatio(ratio);
        m_cache.fill(Qt::transparent);
        QPainter p(&m_cache);
        draw(p, shown(), ratio);
    }
    PaintCache::drawPicture(painter, m_cache);
}

void MonthPulse::draw(QPainter &p, const Look &look, double ratio) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = Theme::font(labelSize);
    const double labelHeight = QFontMetricsF(font).height();
    // At 420 points wide a column is (420 - 66) / 12 = 29.5, so the first bar starts at 12.25 and
    // the next one 35.5 further on.
    const double column = (width() - 11 * spacing) / 12;
    const double bottom = height() - labelHeight - 4;
    const auto capsule = [&](QPainter &painter, double x, double h, const QColor &colour) {
        if (h <= 0)
            return;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(x, bottom - h, barWidth, h), barWidth / 2, barWidth / 2);
    };
    const auto faded = [](QColor colour, double alpha) {
        colour.setAlphaF(float(std::clamp(colour.alphaF() * alpha, 0.0, 1.0)));
        return colour;
    };
    const auto columnX = [&](int i) { return i * (column + spacing) + (column - barWidth) / 2; };
    bool lit = false;
    // Sized in device pixels and without a ratio of its own, so its painter scales by hand. The
    // blurred copy gets the ratio below, which brings it back to the chart's size in points.
    QImage glow(p.device()->width(), p.device()->height(), QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    {
        QPainter g(&glow);
        g.setRenderHint(QPainter::Antialiasing);
        g.scale(ratio, ratio);
        for (int i = 0; i < 12; ++i) {
            const Month &month = look.months[size_t(i)];
            if (month.focusOpacity <= 0)
                continue;
            lit = true;
            capsule(g, columnX(i), month.focusHeight, faded(look.colour, 0.7 * month.focusOpacity));
        }
    }
    p.setFont(font);
    for (int i = 0; i < 12; ++i) {
        const Month &month = look.months[size_t(i)];
        capsule(p, columnX(i), track, QColor::fromRgbF(1, 1, 1, 0.06f));
        capsule(p, columnX(i), month.total, QColor::fromRgbF(1, 1, 1, float(month.totalAlpha)));
        // Set after the capsules, which leave the painter without a pen; the label would not show
        // otherwise.
        p.setPen(QColor::fromRgbF(1, 1, 1, float(month.labelAlpha)));
        p.drawText(QRectF(i * (column + spacing) - 4, bottom + 4, column + 8, labelHeight), Qt::AlignCenter,
                   QString::number(i + 1) + QStringLiteral("月"));
    }
    // With no month lit the glow layer is empty, and the blur is spared.
    if (!lit)
        return;
    QImage blurred = gaussianBlur(glow, 2 * ratio);
    blurred.setDevicePixelRatio(ratio);
    p.drawImage(QPointF(0, 0), blurred);
    // The sharp bars come last, so that the glow only shows around them.
    for (int i = 0; i < 12; ++i) {
        const Month &month = look.months[size_t(i)];
        if (month.focusOpacity > 0)
            capsule(p, columnX(i), month.focusHeight, faded(look.colour, month.focusOpacity));
    }
}

} // namespace vellora
