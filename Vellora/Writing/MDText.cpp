/*
 * Wraps a QTextLayout around one styled text. Construction only prepares the text and its formats;
 * layout() creates the lines, and paint(), positionAt() and linkAt() then work on those lines in
 * coordinates that start at the text's top left. Before the first layout() nothing is painted and
 * no point finds a link, while unwrappedWidth() measures on a layout of its own and can be called
 * at any time.
 */
#include "Writing/MDText.h"

#include "Support/Theme.h"

#include <QPainter>
#include <QTextLine>

#include <cmath>

namespace vellora {

MDText::MDText(MDStyledText styled, Style style) : m_styled(std::move(styled)), m_style(std::move(style))
{
    if (m_style.strikeOut && !m_styled.text.isEmpty()) {
        QTextCharFormat struck;
        struck.setFontStrikeOut(true);
        struck.setForeground(m_style.color);
        // First, so that link colours over it still win.
        m_styled.formats.prepend({0, int(m_styled.text.size()), struck});
    }
    // QTextLayout breaks lines at "\u2028"; a typed line break must stay one.
    m_styled.text.replace(u'\n', QChar::LineSeparator);
}

MDText::MDText(const QString &plain, Style style) : MDText(MDStyledText{plain, {}}, std::move(style)) {}

void MDText::makeLayout()
{
    // Made on first layout: a long note builds many texts it never shows.
    m_layout = std::make_unique<QTextLayout>(m_styled.text, m_style.font);
    m_layout->setFormats(m_styled.formats);
    QTextOption option(m_style.alignment);
    option.setWrapMode(m_style.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    m_layout->setTextOption(option);
}

double MDText::layout(double width)
{
    if (!m_layout)
        makeLayout();
    // Starting again drops the lines of the previous width, so the same layout object serves each
    // new width.
    m_layout->beginLayout();
    double y = 0;
    m_naturalWidth = 0;
    bool first = true;
    for (;;) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        // A width below 1, as in a very narrow container, is raised to 1. Without wrapping, a
        // column count above the text's length lets a line run on to the next line separator.
        if (m_style.wrap)
            line.setLineWidth(std::max(width, 1.0));
        else
            line.setNumColumns(int(m_styled.text.size()) + 1);
        if (!first)
            y += m_style.lineSpacing;
        first = false;
        line.setPosition(QPointF(0, y));
        y += line.height();
        m_naturalWidth = std::max(m_naturalWidth, line.naturalTextWidth());
    }
    m_layout->endLayout();
    m_height = std::ceil(y);
    return m_height;
}

// Measures on a temporary layout, so the lines in m_layout keep their width.
double MDText::unwrappedWidth() const
{
    QTextLayout probe(m_styled.text, m_style.font);
    probe.setFormats(m_styled.formats);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    probe.setTextOption(option);
    probe.beginLayout();
    double widest = 0;
    for (QTextLine line = probe.createLine(); line.isValid(); line = probe.createLine()) {
        line.setNumColumns(int(m_styled.text.size()) + 1);
        widest = std::max(widest, line.naturalTextWidth());
    }
    probe.endLayout();
    // Rounded up so that a container given this width isn't a fraction too narrow: 41.2 becomes
    // 42.
    return std::ceil(widest);
}

double MDText::firstBaseline() const
{
    // Before there are lines, the font's own metrics stand in.
    if (!m_layout || m_layout->lineCount() == 0)
        return QFontMetricsF(m_style.font).ascent();
    return m_layout->lineAt(0).ascent();
}

double MDText::firstLineHeight() const
{
    if (!m_layout || m_layout->lineCount() == 0)
        return QFontMetricsF(m_style.font).height();
    return m_layout->lineAt(0).height();
}

void MDText::paint(QPainter &painter, QPointF origin) const
{
    if (!m_layout)
        return;
    painter.save();
    // The pen colours the characters whose format sets no foreground.
    painter.setPen(m_style.color);
    QList<QTextLayout::FormatRange> selections;
    if (hasSelection()) {
        QTextCharFormat selected;
        selected.setBackground(Theme::selection().color());
        // A format range takes a start and a length, while m_selection holds a start and an end.
        selections.append({m_selection.first, m_selection.second - m_selection.first, selected});
    }
    // Only the lines inside the clip: a PDF page shows one slice of a tall
    // text, and its writer would keep every glyph drawn outside it.
    m_layout->draw(&painter, origin, selections, painter.hasClipping() ? painter.clipBoundingRect() : QRectF());
    painter.restore();
}

int MDText::positionAt(QPointF point) const
{
    const int count = m_layout ? m_layout->lineCount() : 0;
    if (count == 0)
        return 0;
    if (point.y() < 0)
        return 0;
    for (int i = 0; i < count; ++i) {
        const QTextLine line = m_layout->lineAt(i);
        if (point.y() < line.y() + line.height() || i == count - 1) {
            // Below the last line there is one more spacing of tolerance before the end of the
            // text is returned. In the same example, y 46 still follows x on the second line and y
            // 48 gives the end.
            if (i == count - 1 && point.y() >= line.y() + line.height() + m_style.lineSpacing)
                return int(m_styled.text.size());
            return line.xToCursor(point.x());
        }
    }
    return int(m_styled.text.size());
}

std::optional<QString> MDText::linkAt(QPointF point) const
{
    for (int i = 0; m_layout && i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        if (point.y() < line.y() || point.y() >= line.y() + line.height())
            continue;
        const int position = line.xToCursor(point.x(), QTextLine::CursorOnCharacter);
        // In right-to-left text the next cursor position lies to the left, hence the min and max
        // below.
        const double left = line.cursorToX(position), right = line.cursorToX(position + 1);
        if (point.x() < std::min(left, right) || point.x() > std::max(left, right))
            return std::nullopt; // beside the text, not on it
        for (const QTextLayout::FormatRange &range : m_styled.formats)
            if (range.format.isAnchor() && position >= range.start && position < range.start + range.length)
                return range.format.anchorHref();
        return std::nullopt;
    }
    return std::nullopt;
}

void MDText::setSelection(int from, int to)
{
    // A backwards drag from 9 to 4 is stored as 4 to 9; hasSelection() and the length arithmetic
    // rely on that order.
    m_selection = {std::min(from, to), std::max(from, to)};
}

QString MDText::selectedText() const
{
    QString out = m_styled.text.mid(m_selection.first, m_selection.second - m_selection.first);
    // Undoes the constructor's replacement, so callers get ordinary line breaks.
    out.replace(QChar::LineSeparator, u'\n');
    return out;
}

} // namespace vellora
