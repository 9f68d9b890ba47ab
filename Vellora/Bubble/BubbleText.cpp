/*
 * Breaks a text into lines for the bubble's cards and draws them. One helper does the breaking for
 * measuring, painting and reading the lines back, so the height asked for matches what is drawn at
 * that width. Its result is not cached: changing the text, style or separator updates the members,
 * then asks for new geometry and a repaint. What is laid out is a shaped copy of the text, holding
 * the characters that steer its breaks.
 */
#include "Bubble/BubbleText.h"

#include "Support/Appearance.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace vellora {

namespace {
struct Line {
    QString text;
    double y;
};

// The lines at a width, the last allowed one holding the rest of the text
// cut with an ellipsis.
QList<Line> layoutLines(const QString &text, const QFont &font, double width, int maxLines, double *height)
{
    QList<Line> lines;
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(maxLines == 1 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const bool last = maxLines > 0 && int(lines.size()) == maxLines - 1;
        // On the last allowed line, -1 takes everything up to the end of the text, so that the
        // elision below sees what does not fit; simplified() then turns its line breaks into
        // spaces.
        QString part = text.mid(line.textStart(), last ? -1 : line.textLength());
        if (last) {
            part = metrics.elidedText(part.simplified(), Qt::ElideRight, width);
        } else if (part.endsWith(u'\n')) {
            part.chop(1);
        }
        lines.append({part, y});
        y += metrics.lineSpacing();
        if (last)
            break;
    }
    layout.endLayout();
    // Leading counts only between lines: three lines of height 16 and leading 2 need 3 * 18 - 2 =
    // 52.
    if (height)
        *height = lines.isEmpty() ? metrics.height() : y - metrics.leading();
    return lines;
}
} // namespace

BubbleText::BubbleText(const QString &text, QFont font, DynamicColor color, int maxLines, QWidget *parent)
    : QWidget(parent), m_text(text), m_shaped(text), m_font(std::move(font)), m_color(color), m_maxLines(maxLines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void BubbleText::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    shape();
    updateGeometry();
    update();
}

void BubbleText::keepPhrasesWhole(const QString &separator)
{
    m_separator = separator;
    shape();
    updateGeometry();
    update();
}

void BubbleText::shape()
{
    if (m_separator.trimmed().isEmpty()) {
        m_shaped = m_text;
        return;
    }
    // A word joiner between the characters of a phrase and no-break spaces
    // inside it leave the space before each separator as the only place to
    // break. Both draw as nothing.
    constexpr QChar joiner(0x2060);
    constexpr QChar noBreakSpace(0x00A0);
    const QString glue = m_separator.trimmed() + noBreakSpace;
    QStringList phrases;
    for (const QString &phrase : m_text.split(m_separator)) {
        QString joined;
        for (qsizetype i = 0; i < phrase.size(); ++i) {
            const QChar c = phrase[i];
            joined += c == u' ' ? noBreakSpace : c;
            // No joiner goes between the halves of a surrogate pair, which it would tear apart,
            // nor beside a plain space.
            if (i + 1 < phrase.size() && !c.isHighSurrogate() && !phrase[i + 1].isSpace() && c != u' ')
                joined += joiner;
        }
        phrases.append(joined);
    }
    // With " · " as separator, "ab · c d" can break only before the dot: a plain space is put back
    // there, while the spaces after the dot and inside "c d" are no-break ones.
    m_shaped = phrases.join(u' ' + glue);
}

// Shaping depends on the text and the separator alone, so a new font needs new geometry but no
// call to shape().
void BubbleText::setStyle(QFont font, DynamicColor color)
{
    m_font = std::move(font);
    m_color = color;
    updateGeometry();
    update();
}

int BubbleText::heightForWidth(int width) const
{
    double height = 0;
    layoutLines(m_shaped, m_font, width, m_maxLines, &height);
    return int(std::ceil(height));
}

QSize BubbleText::sizeHint() const
{
    const double width = QFontMetricsF(m_font).horizontalAdvance(m_shaped);
    // A text 300 wide asks for 264 and the height it takes there; an empty one is measured at
    // width 1, not 0.
    const int w = int(std::ceil(std::min(width, 264.0)));
    return QSize(w, heightForWidth(std::max(w, 1)));
}

QSize BubbleText::minimumSizeHint() const
{
    return QSize(0, int(std::ceil(QFontMetricsF(m_font).height())));
}

QStringList BubbleText::lines() const
{
    QStringList texts;
    for (const Line &line : layoutLines(m_shaped, m_font, width(), m_maxLines, nullptr)) {
        QString text = line.text;
        text.remove(QChar(0x2060));
        text.replace(QChar(0x00A0), u' ');
        texts.append(text);
    }
    return texts;
}

void BubbleText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    painter.setPen(m_color.color());
    const QFontMetricsF metrics(m_font);
    // Each line's y is its top, while drawText at a point wants the baseline, hence the ascent.
    for (const Line &line : layoutLines(m_shaped, m_font, width(), m_maxLines, nullptr))
        painter.drawText(QPointF(0, line.y + metrics.ascent()), line.text);
}

} // namespace vellora
