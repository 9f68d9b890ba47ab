#include "Universe/MonthPulse.h"

#include "Support/Blur.h"
#include "Support/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {
constexpr double labelSize = 9.5;
constexpr double spacing = 6;
} // namespace

MonthPulse::MonthPulse(QWidget *parent) : QWidget(parent), m_all(12, 0)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("每月素材数量"));
    setFixedHeight(sizeHint().height());
}

void MonthPulse::set(const QList<int> &all, const std::optional<QList<int>> &focus, const std::optional<QColor> &color)
{
    if (all == m_all && focus == m_focus && color == m_color)
        return;
    m_all = all;
    m_focus = focus;
    m_color = color;
    m_cache = {};
    update();
}

double MonthPulse::barHeight(int value, int peak)
{
    if (value <= 0)
        return 0;
    return std::max(4.0, value * track / std::max(peak, 1));
}

int MonthPulse::peak(const QList<int> &all)
{
    int most = 1;
    for (int value : all)
        most = std::max(most, value);
    return most;
}

QSize MonthPulse::sizeHint() const
{
    const double label = QFontMetricsF(Theme::font(labelSize)).height();
    return {int(maxWidth), int(std::ceil(track + 4 + label + 8))};
}

void MonthPulse::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double ratio = std::max(1.0, devicePixelRatioF());
    if (m_cache.size() != size() * ratio) {
        m_cache = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        m_cache.setDevicePixelRatio(ratio);
        m_cache.fill(Qt::transparent);
        QPainter p(&m_cache);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont font = Theme::font(labelSize);
        const double labelHeight = QFontMetricsF(font).height();
        const double column = (width() - 11 * spacing) / 12;
        const double bottom = height() - labelHeight - 4;
        const int top = peak(m_all);
        const auto capsule = [&](double x, double h, const QColor &colour) {
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawRoundedRect(QRectF(x, bottom - h, barWidth, h), barWidth / 2, barWidth / 2);
        };
        QImage glow(m_cache.size(), QImage::Format_ARGB32_Premultiplied);
        glow.fill(Qt::transparent);
        for (int i = 0; i < 12; ++i) {
            const double x = i * (column + spacing) + (column - barWidth) / 2;
            capsule(x, track, QColor::fromRgbF(1, 1, 1, 0.06f));
            capsule(x, barHeight(m_all.value(i), top), QColor::fromRgbF(1, 1, 1, m_focus ? 0.10f : 0.28f));
            const bool lit = m_focus && m_focus->value(i) > 0;
            if (lit) {
                QColor colour = m_color.value_or(Qt::white);
                const double h = barHeight(m_focus->value(i), top);
                QPainter g(&glow);
                g.setRenderHint(QPainter::Antialiasing);
                g.scale(ratio, ratio);
                QColor shadow = colour;
                shadow.setAlphaF(0.7f);
                g.setPen(Qt::NoPen);
                g.setBrush(shadow);
                g.drawRoundedRect(QRectF(x, bottom - h, barWidth, h), barWidth / 2, barWidth / 2);
            }
            p.setFont(font);
            p.setPen(QColor::fromRgbF(1, 1, 1, lit ? 0.85f : 0.38f));
            p.drawText(QRectF(i * (column + spacing) - 4, bottom + 4, column + 8, labelHeight), Qt::AlignCenter,
                       QString::number(i + 1) + QStringLiteral("月"));
        }
        if (m_focus) {
            QImage blurred = gaussianBlur(glow, 2 * ratio);
            blurred.setDevicePixelRatio(ratio);
            p.drawImage(QPointF(0, 0), blurred);
            for (int i = 0; i < 12; ++i)
                if (m_focus->value(i) > 0)
                    capsule(i * (column + spacing) + (column - barWidth) / 2, barHeight(m_focus->value(i), top),
                            m_color.value_or(Qt::white));
        }
    }
    painter.drawImage(QPointF(0, 0), m_cache);
}

} // namespace vellora
