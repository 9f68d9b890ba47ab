/*
 * Shows one line of text whose digits share a common cell width, and animates the change from one
 * text to the next. setText() keeps the outgoing text and starts the animation, each tick stores
 * the progress and asks for a repaint, and paintEvent() mixes both texts from that progress. An
 * empty outgoing text stands for "nothing is rolling"; sizing and painting both test for it, so it
 * has to be cleared when a roll ends.
 */
#include "Bubble/CountdownFigure.h"

#include "Support/Appearance.h"
#include "Support/Easing.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vellora {

CountdownFigure::CountdownFigure(QFont font, DynamicColor color, QWidget *parent)
    : QWidget(parent), m_font(std::move(font)), m_color(std::move(color))
{
    // Under a fixed policy the layout takes sizeHint() as it is, so whatever changes the texts
    // must also call updateGeometry().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_roll.setDuration(rollMs);
    m_roll.setEasingCurve(bubbleEasing());
    m_roll.setStartValue(0.0);
    m_roll.setEndValue(1.0);
    connect(&m_roll, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toDouble();
        update();
    });
    // Reached when a roll runs to its end, not when setText() stops one halfway. Dropping the old
    // text can narrow the hint, as after "10:00" has given way to "9:59".
    connect(&m_roll, &QVariantAnimation::finished, this, [this] {
        m_before.clear();
        updateGeometry();
        update();
    });
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void CountdownFigure::setText(const QString &text)
{
    if (text == m_text)
        return;
    const QString before = m_text;
    m_text = text;
    // A roll still under way is cut short: its target becomes the outgoing text of the next roll,
    // and the text before that disappears at once.
    m_roll.stop();
    if (before.isEmpty() || Motion::reduced() || !isVisible()) {
        m_before.clear();
        m_progress = 1;
    } else {
        m_before = before;
        // Reset before the start so that no paint can pair the new texts with the progress left by
        // the last roll.
        m_progress = 0;
        m_roll.start();
    }
    updateGeometry();
    update();
}

void CountdownFigure::setColor(DynamicColor color)
{
    m_color = std::move(color);
    update();
}

double CountdownFigure::advance(QChar c) const
{
    const QFontMetricsF metrics(m_font);
    if (!c.isDigit())
        return metrics.horizontalAdvance(c);
    // Every digit takes the widest digit's room.
    static const QString digits = QStringLiteral("0123456789");
    // If "1" is 5 wide and the widest digit 7, both get a cell of 7; other characters keep their
    // own width.
    double widest = 0;
    for (QChar d : digits)
        widest = std::max(widest, metrics.horizontalAdvance(d));
    return widest;
}

double CountdownFigure::width(const QString &text) const
{
    double total = 0;
    for (QChar c : text)
        total += advance(c);
    return total;
}

int CountdownFigure::baseline() const
{
    return int(std::ceil(QFontMetricsF(m_font).ascent()));
}

QSize CountdownFigure::sizeHint() const
{
    // While rolling, room for the wider of the two texts.
    const double w = std::max(width(m_text), m_before.isEmpty() ? 0.0 : width(m_before));
    const QFontMetricsF metrics(m_font);
    return QSize(int(std::ceil(w)) + 1, int(std::ceil(metrics.ascent() + metrics.descent())));
}

void CountdownFigure::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    const QColor colour = m_color.color(this);
    const double base = baseline();
    // A rolling character travels half the widget's height while it fades.
    const double drop = height() * 0.5;

    const auto draw = [&](const QString &text, int index, double x, double offset, double opacity) {
        if (opacity <= 0)
            return;
        const QChar c = text.at(index);
        QColor ink = colour;
        ink.setAlphaF(float(ink.alphaF() * opacity));
        painter.setPen(ink);
        const double cell = advance(c);
        const double glyph = QFontMetricsF(m_font).horizontalAdvance(c);
        // Centres the glyph in its cell: 5 wide in a cell of 7 starts 1 to the right.
        painter.drawText(QPointF(x + (cell - glyph) / 2, base + offset), QString(c));
    };

    const double t = m_progress;
    if (m_before.isEmpty()) {
        double x = 0;
        for (int i = 0; i < m_text.size(); ++i) {
            draw(m_text, i, x, 0, 1);
            x += advance(m_text.at(i));
        }
        return;
    }
    // Texts of one length roll only the characters that changed; a change
    // of length or of kind ("现在" after "0:01") rolls the whole text.
    const bool byCharacter = m_before.size() == m_text.size();
    // Each text keeps its own running position, since cells of different widths would otherwise
    // push the other text aside.
    double x = 0;
    double xBefore = 0;
    for (int i = 0; i < std::max(m_text.size(), m_before.size()); ++i) {
        // at(i) is reached only when the lengths are equal, so it stays in range for both texts.
        // From "0:10" to "0:09" the last two characters roll and "0:" stands still.
        const bool changed = !byCharacter || m_before.at(i) != m_text.at(i);
        // With a height of 40 and t = 0.25, the old character is 5 below the baseline at opacity
        // 0.75 and the new one 15 above it at 0.25.
        if (i < m_before.size() && changed)
            draw(m_before, i, xBefore, drop * t, 1 - t);
        if (i < m_text.size())
            draw(m_text, i, x, changed ? -drop * (1 - t) : 0, changed ? t : 1);
        if (i < m_text.size())
            x += advance(m_text.at(i));
        if (i < m_before.size())
            xBefore += advance(m_before.at(i));
    }
}

} // namespace vellora
