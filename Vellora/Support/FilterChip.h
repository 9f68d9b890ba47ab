#pragma once

#include "Support/Painting/PaintCache.h"
#include "Support/Theme.h"

#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace vellora {

// One choice of a page's filter row, a capsule: its title, a colour dot
// before it when it stands for a coloured kind, and a count after it. The
// selected chip is filled; the others are bare or outlined. The width always
// leaves room for the selected look, so choosing does not move the row.
// Each page sets its palette and measures through a Style; the default is
// the plain one of the notes and to-do pages.
class FilterChip : public QAbstractButton {
    Q_OBJECT

public:
    struct Style {
        double height = 26;
        double padding = 10;          // before the dot or title and after the last text
        double inset = 0;             // of the capsule, half a pixel when outlined
        QFont::Weight selectedWeight = QFont::Medium; // the title's; unselected it is Normal
        double countSize = 12;        // monospaced digits
        double countGap = 5;
        bool countFollowsWeight = true; // the count as bold as the title
        bool countAtEnd = true;       // against the right padding, else right after the title
        int minimumCount = 1;         // smaller counts are not shown
        double dotSize = 7;
        double dotGap = 5;
        double dimDotAlpha = 1;       // the dot's opacity while not selected
        DynamicColor selectedFill = Theme::raised();
        std::optional<DynamicColor> outline; // around a chip not selected
        DynamicColor selectedInk = Theme::text();
        DynamicColor ink = Theme::text3();
        // The count's ink; without one it is the title's at this opacity.
        std::optional<DynamicColor> selectedCountInk = Theme::text2();
        std::optional<DynamicColor> countInk = Theme::text3();
        double countOpacity = 0.55;
        // Keeps the drawing as a picture, for rows over a view that repaints
        // every frame.
        bool cached = false;
    };

    explicit FilterChip(const QString &title, QWidget *parent = nullptr);
    FilterChip(const QString &title, const Style &style, std::optional<QColor> dot = std::nullopt,
               QWidget *parent = nullptr);

    bool selected() const { return m_selected; }
    int count() const { return m_count; }
    void setState(bool selected, int count = 0);
    // Narrower or wider around the same label; the width follows.
    void setPadding(double padding);
    const Style &style() const { return m_style; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintLook(QPainter &painter) const;
    bool showsCount() const { return m_count >= m_style.minimumCount; }

    Style m_style;
    std::optional<QColor> m_dot;
    bool m_selected = false;
    int m_count = 0;
    PaintCache m_look;
};

} // namespace vellora
