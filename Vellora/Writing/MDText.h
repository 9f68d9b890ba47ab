#pragma once

#include "Writing/MDInline.h"

#include <QFont>
#include <QTextLayout>

#include <memory>
#include <optional>

class QPainter;

namespace vellora {

// A styled text laid out in lines at a width: the one text primitive of the
// renderer. Measures, paints with an optional selection, and maps points to
// characters and links.
class MDText {
public:
    struct Style {
        QFont font;
        QColor color;
        double lineSpacing = 0;
        Qt::Alignment alignment = Qt::AlignLeft;
        bool wrap = true;
        bool strikeOut = false; // the whole text, in `color`
    };

    MDText(MDStyledText styled, Style style);
    // Plain text without inline marks.
    MDText(const QString &plain, Style style);

    // Lays out at a width (ignored without wrapping); returns the height.
    double layout(double width);
    double height() const { return m_height; }
    // The widest line.
    double naturalWidth() const { return m_naturalWidth; }
    // The widest line when nothing wraps.
    double unwrappedWidth() const;
    // Baseline of the first line, from the top.
    double firstBaseline() const;
    double firstLineHeight() const;

    void paint(QPainter &painter, QPointF origin) const;

    const QString &text() const { return m_styled.text; }
    const QList<QTextLayout::FormatRange> &formats() const { return m_styled.formats; }
    // The character position nearest to a point in the text's coordinates.
    int positionAt(QPointF point) const;
    // The link target under a point, if the point is on a link's glyphs.
    std::optional<QString> linkAt(QPointF point) const;

    void setSelection(int from, int to);
    void clearSelection() { m_selection = {0, 0}; }
    QString selectedText() const;
    bool hasSelection() const { return m_selection.second > m_selection.first; }

private:
    void makeLayout();

    MDStyledText m_styled;
    Style m_style;
    std::unique_ptr<QTextLayout> m_layout;
    double m_height = 0;
    double m_naturalWidth = 0;
    std::pair<int, int> m_selection{0, 0};
};

} // namespace vellora
