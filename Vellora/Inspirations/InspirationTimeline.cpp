#include "Inspirations/InspirationTimeline.h"

#include "Inspirations/InspirationCard.h"
#include "Inspirations/InspoStyle.h"
#include "Inspirations/OrganizingCard.h"
#include "Inspirations/TimelineDay.h"
#include "Support/Appearance.h"
#include "Support/Fmt.h"

#include <QPainter>
#include <QPaintEvent>
#include <QSet>

namespace vellora {

InspirationTimeline::InspirationTimeline(CardFactory factory, Refresher refresh, QWidget *parent)
    : QWidget(parent), m_factory(std::move(factory)), m_refresh(std::move(refresh))
{
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void InspirationTimeline::setEmptyWidget(QWidget *empty)
{
    m_empty = empty;
    m_empty->setParent(this);
    m_empty->hide();
}

void InspirationTimeline::setEntries(QList<Entry> entries)
{
    m_entries = std::move(entries);
    QSet<QString> alive;
    for (const Entry &entry : std::as_const(m_entries))
        if (entry.item)
            alive.insert(entry.item->id);
    // A card may be the one whose menu was just used: it goes on the next
    // turn of the loop, never inside its own click.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (alive.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->hide();
        it.value()->deleteLater();
        m_heights.remove(it.key());
        it = m_cards.erase(it);
    }
    for (const Entry &entry : std::as_const(m_entries))
        if (entry.item)
            if (InspirationCard *card = m_cards.value(entry.item->id)) {
                m_refresh(card, *entry.item);
                m_heights.remove(entry.item->id);
            }

    qDeleteAll(m_dayWidgets);
    m_dayWidgets.clear();
    m_days.clear();
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].showDay && m_entries[i].kind != Entry::empty) {
            auto *day = new TimelineDay(m_entries[i].day, this);
            m_days.insert(i, day);
            m_dayWidgets.append(day);
        }

    const auto organizing = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                         [](const Entry &e) { return e.kind == Entry::organizing; });
    if (organizing != m_entries.cend()) {
        if (!m_organizing)
            m_organizing = new OrganizingCard(organizing->raw, this);
        m_organizing->setRaw(organizing->raw);
    } else if (m_organizing) {
        m_organizing->deleteLater();
        m_organizing = nullptr;
    }
    layoutSlots();
    place();
}

QWidget *InspirationTimeline::content(int index) const
{
    const Entry &entry = m_entries[index];
    switch (entry.kind) {
    case Entry::organizing: return m_organizing;
    case Entry::empty: return m_empty;
    case Entry::idea: return m_cards.value(entry.item->id);
    }
    return nullptr;
}

void InspirationTimeline::layoutSlots()
{
    m_slots.clear();
    int y = 0;
    const int contentWidth = std::max(100, width() - contentX);
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries[i];
        int h = estimatedRow;
        if (entry.kind == Entry::organizing && m_organizing)
            h = m_organizing->heightForWidth(contentWidth) + gap;
        else if (entry.kind == Entry::empty && m_empty)
            h = m_empty->sizeHint().height();
        else if (entry.item)
            h = m_heights.value(entry.item->id, estimatedRow);
        m_slots.append({y, h});
        y += h;
    }
    y += 12;
    if (y != m_total) {
        m_total = y;
        setMinimumHeight(m_total);
        updateGeometry();
    }
    update();
}

void InspirationTimeline::setVisibleRect(const QRect &rect)
{
    if (rect == m_visible)
        return;
    m_visible = rect;
    place();
}

// Builds the cards near the viewport; a card measured at another height
// than its estimate moves the rows after it.
void InspirationTimeline::place()
{
    if (width() != m_measuredWidth) {
        m_heights.clear();
        m_measuredWidth = width();
        layoutSlots();
    }
    const int top = m_visible.isValid() ? m_visible.top() - margin : 0;
    const int bottom = m_visible.isValid() ? m_visible.bottom() + margin : -1;
    const int contentWidth = std::max(100, width() - contentX);
    QSet<QWidget *> placed;
    for (int pass = 0; pass < 3; ++pass) {
        bool moved = false;
        placed.clear();
        for (int i = 0; i < m_entries.size(); ++i) {
            const Slot &slot = m_slots[i];
            const Entry &entry = m_entries[i];
            if (entry.kind == Entry::empty) {
                if (m_empty) {
                    m_empty->setGeometry(0, slot.y, width(), slot.height);
                    placed.insert(m_empty);
                }
                continue;
            }
            if (entry.kind == Entry::idea && (slot.y + slot.height < top || slot.y > bottom))
                continue;
            QWidget *widget = content(i);
            if (!widget && entry.item) {
                InspirationCard *card = m_factory(*entry.item);
                card->setParent(this);
                m_cards.insert(entry.item->id, card);
                widget = card;
            }
            if (!widget)
                continue;
            const int h = widget->heightForWidth(contentWidth) + gap;
            if (entry.item && h != m_heights.value(entry.item->id, -1)) {
                m_heights.insert(entry.item->id, h);
                if (h != slot.height)
                    moved = true;
            }
            widget->setGeometry(contentX, slot.y, contentWidth, h - gap);
            placed.insert(widget);
        }
        if (!moved)
            break;
        layoutSlots();
    }
    for (auto it = m_days.cbegin(); it != m_days.cend(); ++it) {
        const Slot &slot = m_slots[it.key()];
        it.value()->setGeometry(0, slot.y + 12, dayWidth, it.value()->sizeHint().height());
        it.value()->show();
    }
    for (InspirationCard *card : std::as_const(m_cards))
        card->setVisible(placed.contains(card));
    if (m_organizing)
        m_organizing->setVisible(placed.contains(m_organizing));
    if (m_empty)
        m_empty->setVisible(placed.contains(m_empty));
}

std::optional<QRect> InspirationTimeline::rowRect(const QString &id) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].item && m_entries[i].item->id == id)
            return QRect(contentX, m_slots[i].y, width() - contentX, m_slots[i].height - gap);
    return std::nullopt;
}

QSize InspirationTimeline::sizeHint() const
{
    return QSize(400, m_total);
}

// A card that grows or shrinks (its editor, its raw quote) asks its parent
// for a new layout: the rows after it move.
bool InspirationTimeline::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::event(event);
}

void InspirationTimeline::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void InspirationTimeline::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor line = InspoStyle::line().color();
    const double railX = dayWidth + gap + railWidth / 2.0;
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries[i];
        const Slot &slot = m_slots[i];
        if (entry.kind == Entry::empty || !event->rect().intersects(QRect(0, slot.y, width(), slot.height)))
            continue;
        const bool showDay = entry.showDay;
        const double size = showDay ? 9 : 6;
        const double dotTop = slot.y + (showDay ? 18 : 20);
        const bool today = showDay && Fmt::cal().isSameDay(entry.day, Fmt::now());
        const QRectF dot(railX - size / 2, dotTop, size, size);
        painter.setPen(Qt::NoPen);
        painter.setBrush(today ? InspoStyle::mint().color() : InspoStyle::card().color());
        painter.drawEllipse(dot);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(line, 1.5));
        painter.drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
        QPen dashed(line, 1.2);
        dashed.setDashPattern({2 / 1.2, 4 / 1.2});
        painter.setPen(dashed);
        painter.drawLine(QPointF(railX, dot.bottom()), QPointF(railX, slot.y + slot.height));
    }
}

} // namespace vellora
