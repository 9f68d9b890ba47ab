/*
 * Stacks the entries of a list into rows, with a day label and a painted rail on the left and a
 * widget on the right. setEntries swaps the list and drops or refreshes cards, layoutSlots gives
 * the entries their tops and heights, and place builds and measures widgets near the viewport,
 * going back to layoutSlots when a height differs. Slots hold resting places; a running move is
 * added by shift, which place, paintEvent and shownTop share. m_slots runs parallel to m_entries,
 * so layoutSlots has to follow a change of the list before a slot is read.
 */
#include "Inspirations/InspirationTimeline.h"

#include "Inspirations/InspirationCard.h"
#include "Inspirations/InspoStyle.h"
#include "Inspirations/OrganizingCard.h"
#include "Inspirations/TimelineDay.h"
#include "Support/Appearance.h"
#include "Support/Easing.h"
#include "Support/Fade.h"
#include "Support/Fmt.h"

#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QVariantAnimation>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

InspirationTimeline::InspirationTimeline(CardFactory factory, Refresher refresh, QWidget *parent)
    : QWidget(parent), m_factory(std::move(factory)), m_refresh(std::move(refresh))
{
    // update is overloaded; the version without arguments repaints the whole rail, whose colours
    // are read while painting.
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void InspirationTimeline::setEmptyWidget(QWidget *empty)
{
    m_empty = empty;
    m_empty->setParent(this);
    m_empty->hide();
}

// Moves and fades are matched by this key rather than by index, since a row's index changes when
// another is put in front of it. Rows that hold no idea get fixed names.
QString InspirationTimeline::keyOf(const Entry &entry)
{
    switch (entry.kind) {
    case Entry::organizing:
        return u"#organizing"_s;
    case Entry::empty:
        return u"#empty"_s;
    case Entry::idea:
        break;
    }
    return entry.item ? entry.item->id : QString();
}

// How far a row is drawn from its slot at this moment: its starting offset times the share still
// left. A row that goes from 200 to 330 has the offset -130; with m_left at 0.5 that gives -65, so
// it is drawn at 265.
int InspirationTimeline::shift(const QString &key) const
{
    const auto offset = m_offsets.constFind(key);
    return offset == m_offsets.cend() ? 0 : int(std::lround(*offset * m_left));
}

void InspirationTimeline::setEntries(QList<Entry> entries, int milliseconds)
{
    const bool moving = milliseconds > 0 && animates(this);
    QHash<QString, int> before;
    QSet<QString> listedBefore;
    QSet<QString> daysBefore;
    if (moving) {
        QSet<QString> kept;
        for (const Entry &entry : std::as_const(entries))
            kept.insert(keyOf(entry));
        for (int i = 0; i < m_entries.size(); ++i) {
            const QString key = keyOf(m_entries[i]);
            listedBefore.insert(key);
            if (m_entries[i].showDay)
                daysBefore.insert(key);
            // The shift is added so that a list changed in the middle of a move starts the next
            // one from where the rows are seen, not from where they were heading.
            if (const QWidget *widget = content(i); widget && widget->isVisible())
                before.insert(key, m_slots[i].y + shift(key));
        }
        // Pictures of the rows that go, taken while they still stand.
        leave(kept, milliseconds);
    }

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
                // New text may need another height, so the old measure is dropped and the row
                // counts with the estimate until place measures it again.
                m_heights.remove(entry.item->id);
            }

    // Day labels are keyed by entry index, and indices shift with the list, so they are built anew
    // rather than matched. place positions and shows them.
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
    // Deleting the animation does not run its finished handler, so what that would have cleared is
    // cleared here; otherwise rows would stay drawn away from their slots.
    if (!moving && m_motion) {
        delete m_motion;
        m_offsets.clear();
        m_entering.clear();
        m_left = 0;
    }
    // place has to come before moveFrom: it builds and measures the cards, and the offsets need
    // the new tops and an entering card's real height.
    layoutSlots();
    place();
    if (moving)
        moveFrom(before, listedBefore, daysBefore, milliseconds);
}

void InspirationTimeline::leave(const QSet<QString> &kept, int milliseconds)
{
    const QList<QWidget *> inside = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < m_entries.size(); ++i) {
        const QString key = keyOf(m_entries[i]);
        QWidget *widget = content(i);
        if (kept.contains(key) || !widget || !widget->isVisible())
            continue;
        const QRect row(0, m_slots[i].y + shift(key), width(), m_slots[i].height);
        // A widget still fading cannot be drawn into a picture safely: the
        // card itself fades then, without its day and rail.
        const bool fading = std::any_of(inside.cbegin(), inside.cend(), [&](const QWidget *child) {
            return child->isVisible() && child->graphicsEffect() && child->geometry().intersects(row);
        });
        if (fading) {
            if (m_entries[i].kind == Entry::idea) {
                // Out of m_cards before the fade, or the sweep in setEntries would hide the card
                // at once and delete it while it fades. Other kinds of row go without a fade in
                // this case.
                m_cards.remove(key);
                m_heights.remove(key);
                fadeOutAndDelete(widget, milliseconds);
            }
            continue;
        }
        auto *picture = new QLabel(this);
        picture->setObjectName(u"timeline.leaving"_s);
        // grab draws the timeline with its children, so the picture holds the row's rail and day
        // label as well as its card.
        picture->setPixmap(grab(row));
        picture->setGeometry(row);
        picture->show();
        fadeOutAndDelete(picture, milliseconds);
        // Under the rows that come, which blend in over it.
        picture->lower();
    }
}

// Rows that stayed glide from where they stood; new ones come down from
// above by their height while they fade in, their day and rail with them.
void InspirationTimeline::moveFrom(const QHash<QString, int> &before, const QSet<QString> &listedBefore,
                                   const QSet<QString> &daysBefore, int milliseconds)
{
    // A move still running is dropped here without a jump: its rows were recorded in before with
    // their shift, so the new offsets carry on from there.
    delete m_motion;
    m_offsets.clear();
    m_entering.clear();
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries[i];
        const QString key = keyOf(entry);
        QWidget *widget = content(i);
        if (!widget || !widget->isVisible())
            continue;
        const auto was = before.constFind(key);
        if (was != before.cend()) {
            if (*was != m_slots[i].y)
                m_offsets.insert(key, *was - m_slots[i].y);
            if (entry.showDay && !daysBefore.contains(key))
                fadeIn(m_days.value(i), milliseconds);
            continue;
        }
        // Listed before, but without a shown widget: there is no known place to glide from, so it
        // simply appears at its slot.
        if (listedBefore.contains(key))
            continue;
        m_entering.insert(key);
        // One new row on top moves in step with those it pushes down: at a height of 130 it starts
        // at -130, while the next row goes from 0 to 130 with the same offset.
        if (entry.kind == Entry::idea)
            m_offsets.insert(key, -m_slots[i].height);
        fadeIn(widget, milliseconds);
        if (QWidget *day = m_days.value(i))
            fadeIn(day, milliseconds);
    }
    if (m_offsets.isEmpty() && m_entering.isEmpty())
        return;
    // One animation drives the whole list. Its value is m_left, which scales the offsets in shift
    // and sets the rail's opacity in paintEvent.
    auto *motion = new QVariantAnimation(this);
    motion->setDuration(milliseconds);
    motion->setEasingCurve(bubbleEasing());
    motion->setStartValue(1.0);
    motion->setEndValue(0.0);
    connect(motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_left = value.toDouble();
        place();
        update();
    });
    connect(motion, &QVariantAnimation::finished, this, [this] {
        m_offsets.clear();
        m_entering.clear();
        m_left = 0;
        place();
        update();
    });
    m_motion = motion;
    // Set by hand before the start, so the rows stand at their old places in this turn already and
    // do not flash at the new ones.
    m_left = 1;
    place();
    update();
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

std::optional<int> InspirationTimeline::shownTop(const QString &id) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].item && m_entries[i].item->id == id)
            return m_slots[i].y + shift(id);
    return std::nullopt;
}

int InspirationTimeline::leavingCount() const
{
    return int(findChildren<QLabel *>(u"timeline.leaving"_s, Qt::FindDirectChildrenOnly).size());
}

// The widget that stands for an entry, or null: an idea has none until place has built its card.
// An entry of kind idea must carry its item, which is read here without a check.
QWidget *InspirationTimeline::content(int index) const
{
    const Entry &entry = m_entries[index];
    switch (entry.kind) {
    case Entry::organizing:
        return m_organizing;
    case Entry::empty:
        return m_empty;
    case Entry::idea:
        return m_cards.value(entry.item->id);
    }
    return nullptr;
}

// Unmeasured rows count with estimatedRow, so tops and the total are approximate until place
// reaches them. Three ideas of 150, unmeasured and 100 get the tops 0, 150 and 280, and a total of
// 380 + 12 = 392.
void InspirationTimeline::layoutSlots()
{
    m_slots.clear();
    int y = 0;
    // contentX is 92, so a very narrow timeline would leave the cards a width near zero or below;
    // 100 is the floor. place must use the same width.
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
    // Text wraps differently at another width, so the measured heights are thrown away.
    // m_measuredWidth starts at -1, which sends the first call through here too.
    if (width() != m_measuredWidth) {
        m_heights.clear();
        m_measuredWidth = width();
        layoutSlots();
    }
    const int top = m_visible.isValid() ? m_visible.top() - margin : 0;
    // Until a visible rect is set, bottom is -1. Tops start at 0, so idea rows all lie below it
    // and no card is built before the viewport is known.
    const int bottom = m_visible.isValid() ? m_visible.bottom() + margin : -1;
    const int contentWidth = std::max(100, width() - contentX);
    QSet<QWidget *> placed;
    // A measured height can push rows out of the range or pull others in, so the pass is repeated
    // on the new slots, three times at most.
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
            // The default of -1 differs from a real height, so a card that happens to match the
            // estimate is still recorded as measured. A further pass is needed only when the slot
            // itself was wrong.
            if (entry.item && h != m_heights.value(entry.item->id, -1)) {
                m_heights.insert(entry.item->id, h);
                if (h != slot.height)
                    moved = true;
            }
            widget->setGeometry(contentX, slot.y + shift(keyOf(entry)), contentWidth, h - gap);
            placed.insert(widget);
        }
        if (!moved)
            break;
        layoutSlots();
    }
    for (auto it = m_days.cbegin(); it != m_days.cend(); ++it) {
        const Slot &slot = m_slots[it.key()];
        it.value()->setGeometry(0, slot.y + shift(keyOf(m_entries[it.key()])) + 12, dayWidth,
                                it.value()->sizeHint().height());
        it.value()->show();
    }
    // Cards outside the range are hidden but kept, so scrolling back does not build them again.
    for (InspirationCard *card : std::as_const(m_cards))
        card->setVisible(placed.contains(card));
    if (m_organizing)
        m_organizing->setVisible(placed.contains(m_organizing));
    if (m_empty)
        m_empty->setVisible(placed.contains(m_empty));
}

// The resting place, without the shift of a running move, which makes it a steady target to scroll
// to.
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
    // The middle of the rail: 54 + 14 + 5 = 73, with the content starting at 92.
    const double railX = dayWidth + gap + railWidth / 2.0;
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries[i];
        const QString key = keyOf(entry);
        const int top = m_slots[i].y + shift(key);
        const int height = m_slots[i].height;
        if (entry.kind == Entry::empty || !event->rect().intersects(QRect(0, top, width(), height)))
            continue;
        // A new row's rail fades in with its card, on the same curve.
        painter.setOpacity(m_entering.contains(key) ? 1 - m_left : 1);
        const bool showDay = entry.showDay;
        const double size = showDay ? 9 : 6;
        // The two dot sizes keep nearly the same centre: 18 + 4.5 = 22.5 with a day label, 20 + 3
        // = 23 without.
        const double dotTop = top + (showDay ? 18 : 20);
        const bool today = showDay && Fmt::cal().isSameDay(entry.day, Fmt::now());
        const QRectF dot(railX - size / 2, dotTop, size, size);
        painter.setPen(Qt::NoPen);
        painter.setBrush(today ? InspoStyle::mint().color() : InspoStyle::card().color());
        painter.drawEllipse(dot);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(line, 1.5));
        // Drawn half of the 1.5 pen further in, so the outline stays inside the filled dot.
        painter.drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
        QPen dashed(line, 1.2);
        // Qt counts dash lengths in pen widths, so dividing by 1.2 gives dashes of 2 points and
        // gaps of 4.
        dashed.setDashPattern({2 / 1.2, 4 / 1.2});
        painter.setPen(dashed);
        painter.drawLine(QPointF(railX, dot.bottom()), QPointF(railX, top + height));
    }
}

} // namespace vellora
