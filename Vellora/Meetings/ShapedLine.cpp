/*
 * Lays a text out once as a single QTextLayout line and later draws that line at the wanted
 * alignment in a box. ShapedLines keeps such lines by text, font and direction, so a repeated
 * request gets the one already shaped. The constructor does not call plain() itself, so that test
 * is left to the caller.
 */
#include "Meetings/ShapedLine.h"

#include <QPainter>

namespace vellora {

ShapedLine::ShapedLine(const QString &text, const QFont &font, Qt::LayoutDirection direction) : m_layout(text, font)
{
    QTextOption option(Qt::AlignLeft);
    option.setTextDirection(direction);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    m_layout.setTextOption(option);
    m_layout.setCacheEnabled(true);
    m_layout.beginLayout();
    m_line = m_layout.createLine();
    // Wide enough to keep the text from wrapping, as only this first line is created and drawn.
    m_line.setLineWidth(0x01000000);
    m_line.setPosition(QPointF(0, 0));
    m_layout.endLayout();
}

bool ShapedLine::plain(const QString &text)
{
    for (const QChar c : text)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0x9C) || c == QChar::LineSeparator)
            return false;
    return true;
}

void ShapedLine::draw(QPainter &painter, const QRectF &box, Qt::Alignment alignment) const
{
    const double height = m_line.ascent() + m_line.descent();
    const double y = alignment & Qt::AlignVCenter ? (box.height() - height) / 2 : 0;
    const double x = alignment & Qt::AlignHCenter ? (box.width() - m_line.horizontalAdvance()) / 2 : 0;
    const double boundsX = alignment & Qt::AlignHCenter ? (box.width() - width()) / 2 : 0;
    // Clips only text that sticks out, sparing the rest a save and restore: 50 wide, centred in a
    // box of 40, starts at -5 and is clipped.
    const bool clip = !box.contains(QRectF(box.x() + boundsX, box.y() + y, width(), height));
    if (clip) {
        painter.save();
        painter.setClipRect(box, Qt::IntersectClip);
    }
    m_line.draw(&painter, QPointF(box.x() + x, box.y() + y));
    if (clip)
        painter.restore();
}

const ShapedLine &ShapedLines::line(const QString &text, const QFont &font, Qt::LayoutDirection direction)
{
    Key key{text, font, direction};
    auto found = m_lines.constFind(key);
    if (found == m_lines.cend())
        found = m_lines.insert(key, std::make_shared<const ShapedLine>(text, font, direction));
    // The hash holds pointers, so this reference stays valid when later inserts make it grow.
    return **found;
}

} // namespace vellora
