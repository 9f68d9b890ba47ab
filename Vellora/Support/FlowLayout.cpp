#include "Support/FlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace vellora {

void FlowLayout::setSpacing(int spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    invalidate();
}

FlowLayout::FlowLayout(int spacing, QWidget *parent) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    return sizeFor(width).height();
}

QSize FlowLayout::sizeHint() const
{
    return sizeFor(defaultWidth);
}

QSize FlowLayout::minimumSize() const
{
    return sizeFor(defaultWidth);
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    walk(rect, true);
}

QSize FlowLayout::sizeFor(int available) const
{
    return walk(QRect(0, 0, available, 0), false);
}

QSize FlowLayout::walk(const QRect &bounds, bool place) const
{
    int x = 0, y = 0, lineHeight = 0, used = 0;
    bool any = false;
    // The items of the line being filled, placed once its height is known so
    // that a shorter one sits on the line's middle.
    QList<std::pair<QLayoutItem *, QRect>> line;
    const auto closeLine = [&] {
        if (place)
            for (const auto &[item, box] : line)
                item->setGeometry(box.translated(0, (lineHeight - box.height()) / 2));
        line.clear();
    };
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        any = true;
        QSize size = item->sizeHint();
        // An item wider than a whole line gets the line and no more; a chip
        // then shortens its title instead of running past the bubble's edge.
        if (bounds.width() > 0 && size.width() > bounds.width())
            size.setWidth(bounds.width());
        if (x > 0 && x + size.width() > bounds.width()) {
            closeLine();
            y += lineHeight + m_spacing;
            x = 0;
            lineHeight = 0;
        }
        line.append({item, QRect(QPoint(bounds.x() + x, bounds.y() + y), size)});
        lineHeight = std::max(lineHeight, size.height());
        used = std::max(used, x + size.width());
        x += size.width() + m_spacing;
    }
    closeLine();
    if (!any)
        return QSize(0, 0);
    return QSize(std::min(bounds.width(), used), y + lineHeight);
}

} // namespace vellora
