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
    if (height)
        *height = lines.isEmpty() ? metrics.height() : y - metrics.leading();
    return lines;
}
} // namespace

BubbleText::BubbleText(const QString &text, QFont font, DynamicColor color, int maxLines, QWidget *parent)
    : QWidget(parent), m_text(text), m_font(std::move(font)), m_color(color), m_maxLines(maxLines)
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
    updateGeometry();
    update();
}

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
    layoutLines(m_text, m_font, width, m_maxLines, &height);
    return int(std::ceil(height));
}

QSize BubbleText::sizeHint() const
{
    const double width = QFontMetricsF(m_font).horizontalAdvance(m_text);
    const int w = int(std::ceil(std::min(width, 264.0)));
    return QSize(w, heightForWidth(std::max(w, 1)));
}

QSize BubbleText::minimumSizeHint() const
{
    return QSize(0, int(std::ceil(QFontMetricsF(m_font).height())));
}

void BubbleText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    painter.setPen(m_color.color());
    const QFontMetricsF metrics(m_font);
    for (const Line &line : layoutLines(m_text, m_font, width(), m_maxLines, nullptr))
        painter.drawText(QPointF(0, line.y + metrics.ascent()), line.text);
}

} // namespace vellora
