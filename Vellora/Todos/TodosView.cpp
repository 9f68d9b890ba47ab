/*
 * Turns the store's to-dos into a scrolling page and keeps it current. A store change or a new
 * tab, status or search text runs relayout(), which derives a fresh listing and hands it to the
 * list view. The list view turns the listing into slots, plain vertical positions, and builds row
 * widgets just for the slots near the viewport, using estimated heights until a row has been
 * measured. Scrolling and resizing reach it through updateVisible(). An animation has to be armed
 * before the change it belongs to, because the next listing uses it up.
 */
#include "Todos/TodosView.h"

#include "Navigation/Navigation.h"
#include "Notes/NoteStore.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/Easing.h"
#include "Support/Fade.h"
#include "Support/FailureAlert.h"
#include "Support/FilterChip.h"
#include "Support/Fmt.h"
#include "Support/PageHeader.h"
#include "Support/PageSheets.h"
#include "Support/RemoteFocus.h"
#include "Support/SearchField.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/ThinScrollBar.h"
#include "Todos/NoteTaskPicker.h"
#include "Todos/TodoComposer.h"
#include "Todos/TodoRow.h"
#include "Todos/TodoStore.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;
using halvero::TodoItem;

namespace vellora {

namespace {

// A plain text button in the meta font.
class TextButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;
    // The width is the text's advance rounded up plus 4 pixels, which leaves room for the 2 pixel
    // inset in paintEvent(). place() sizes the button from this hint, and the fixed height matches
    // the slot that layoutSlots() reserves.
    QSize sizeHint() const override
    {
        return QSize(int(std::ceil(QFontMetricsF(Theme::meta()).horizontalAdvance(text()))) + 4,
                     TodoListView::buttonHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(Theme::meta());
        painter.setPen(Theme::text3().color());
        painter.drawText(rect().adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

} // namespace

// ---- TodosEmpty

TodosEmpty::TodosEmpty(bool filtered, QWidget *parent) : QWidget(parent), m_filtered(filtered)
{
    // The colours are read from Theme while painting, so a repaint is all a change of appearance
    // needs.
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void TodosEmpty::setFiltered(bool filtered)
{
    m_filtered = filtered;
    update();
}

QString TodosEmpty::title() const
{
    return m_filtered ? u"这里没有待办"_s : u"还没有待办"_s;
}

QString TodosEmpty::hint() const
{
    return m_filtered ? u"换个筛选条件看看"_s : u"在上面说一段话或写一段字，或者从会议纪要里导入"_s;
}

QSize TodosEmpty::sizeHint() const
{
    // These terms mirror the steps of paintEvent(): 48 above, a 28 symbol, 10, the title, 10, the
    // hint and 48 below. Change both together or the text is cut off or sits off balance.
    const double h = 48 + 28 + 10 + QFontMetricsF(Theme::bodyMedium()).height() + 10
        + QFontMetricsF(Theme::caption()).height() + 48;
    return QSize(300, int(std::ceil(h)));
}

void TodosEmpty::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double y = 48;
    const double side = 28;
    Symbols::paint(painter, QRectF((width() - side) / 2, y, side, side),
                   m_filtered ? u"line.3.horizontal.decrease.circle"_s : u"checklist"_s, Theme::text3().color());
    y += side + 10;
    const double titleHeight = QFontMetricsF(Theme::bodyMedium()).height();
    painter.setFont(Theme::bodyMedium());
    painter.setPen(Theme::text2().color());
    painter.drawText(QRectF(0, y, width(), titleHeight), Qt::AlignCenter, title());
    y += titleHeight + 10;
    painter.setFont(Theme::caption());
    painter.setPen(Theme::text3().color());
    painter.drawText(QRectF(0, y, width(), QFontMetricsF(Theme::caption()).height()), Qt::AlignCenter, hint());
}

// ---- TodoListView

TodoListView::TodoListView(RowFactory factory, QWidget *parent) : QWidget(parent), m_factory(std::move(factory))
{
    m_older = new TextButton(this);
    m_older->setCursor(Qt::PointingHandCursor);
    m_older->hide();
    connect(m_older, &QAbstractButton::clicked, this, &TodoListView::olderRequested);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

// An unmeasured row counts as 70 pixels high, so the total height and the scroll range are
// approximate until place() has measured the rows.
int TodoListView::heightOf(const TodoItem &item) const
{
    return m_heights.value(item.id, estimatedRow);
}

void TodoListView::animateNextChange(int milliseconds)
{
    m_animation = milliseconds;
    // A call that changes nothing must not animate a later, unrelated one.
    QTimer::singleShot(0, this, [this] { m_animation = 0; });
}

void TodoListView::setListing(const TodoListing &listing, const QStringList &recent)
{
    // Read once and cleared at once, so a second listing in the same turn does not animate again.
    // A value of 0 switches off the glide, the fades and the blends below.
    const int animation = animates(this) ? m_animation : 0;
    m_animation = 0;
    // The old positions must be noted before anything below moves a row. Hidden rows are left out,
    // since their last position is not one the user saw.
    QHash<QString, int> before;
    if (animation > 0)
        for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
            if (it.value()->isVisible())
                before.insert(it.key(), it.value()->y());
    // Tells a to-do that is new to the list from one that was listed but had no visible row
    // because it lay off screen.
    const QSet<QString> listedBefore = m_listed;

    m_listing = listing;
    m_recent = recent;
    m_listed.clear();
    for (const TodoSection &section : std::as_const(m_listing.sections))
        for (const TodoItem &item : section.items)
            m_listed.insert(item.id);
    // A row can be what the user just clicked (its menu's "删除", its tick
    // box): it leaves on the next turn at the earliest, never inside its
    // own click.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (m_listed.contains(it.key())) {
            ++it;
            continue;
        }
        TodoRow *gone = it.value();
        // Either way the row leaves m_rows now, so place() and shiftRows() no longer touch it and
        // a fading row stays where it stood.
        if (animation > 0 && gone->isVisible()) {
            fadeOutAndDelete(gone, animation);
        } else {
            gone->hide();
            gone->deleteLater();
        }
        m_heights.remove(it.key());
        it = m_rows.erase(it);
    }
    // Only rows that are built can be stale; the others get their current item when the factory
    // makes them. The full comparison spares unchanged rows a reset.
    for (TodoRow *row : std::as_const(m_rows))
        for (const TodoSection &section : std::as_const(m_listing.sections))
            for (const TodoItem &item : section.items)
                if (item.id == row->item().id && !(item == row->item())) {
                    // The picture of the old look has to be grabbed before setItem() changes the
                    // row; without animation it stays a null pixmap.
                    const QPixmap look = animation > 0 && row->isVisible() ? row->grab() : QPixmap();
                    row->setItem(item, m_recent);
                    // New content may wrap to another height, so the old measurement is dropped
                    // and place() takes a new one.
                    m_heights.remove(item.id);
                    dissolveFrom(row, look, animation);
                }
    // Set before place(), which takes the button's width from this text.
    m_older->setText(u"显示更早完成的 "_s + QString::number(m_listing.olderDone) + u" 条"_s);
    // The order matters: slots first, then place() corrects them with measured heights, and only
    // then can slideFrom() compare old and new positions.
    layoutSlots();
    place();
    if (animation > 0)
        slideFrom(before, listedBefore, animation);
}

// Rows that stayed glide from where they were; rows new to the list appear.
void TodoListView::slideFrom(const QHash<QString, int> &before, const QSet<QString> &listedBefore, int milliseconds)
{
    m_offsets.clear();
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (!it.value()->isVisible())
            continue;
        const auto was = before.constFind(it.key());
        if (was != before.cend()) {
            // The offset is old minus new position. With 70 pixel rows, removing the first of a
            // section moves the second from 104 to 26, so its offset is 78 and it starts its glide
            // 78 pixels below its new place.
            if (*was != it.value()->y())
                m_offsets.insert(it.key(), *was - it.value()->y());
        } else if (!listedBefore.contains(it.key())) {
            // A row that was listed before but not visible skips the fade: it has merely come into
            // range.
            fadeIn(it.value(), milliseconds);
        }
    }
    if (m_offsets.isEmpty())
        return;
    // stop() before the end does not emit finished, so the old glide's handler cannot clear the
    // offsets just collected. DeleteWhenStopped then disposes of it.
    if (m_slide)
        m_slide->stop();
    auto *slide = new QVariantAnimation(this);
    slide->setDuration(milliseconds);
    slide->setEasingCurve(bubbleEasing());
    slide->setStartValue(1.0);
    slide->setEndValue(0.0);
    connect(slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_slideLeft = value.toDouble();
        shiftRows();
    });
    connect(slide, &QVariantAnimation::finished, this, [this] {
        m_offsets.clear();
        m_slideLeft = 0;
        shiftRows();
    });
    m_slide = slide;
    // place() has already put the rows at their new positions. Moving them back by the full offset
    // before the animation starts keeps them from flashing at the end point.
    m_slideLeft = 1;
    shiftRows();
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void TodoListView::shiftRows()
{
    for (auto it = m_home.cbegin(); it != m_home.cend(); ++it) {
        TodoRow *row = m_rows.value(it.key());
        if (!row)
            continue;
        // A row without an offset gets 0 and lands on its home position. With home 26, offset 78
        // and half the glide left, the row stands at 26 + 39 = 65.
        row->move(0, it.value() + qRound(m_offsets.value(it.key()) * m_slideLeft));
    }
}

// Stacks everything from top to bottom. A section with two unmeasured rows has its header at 0 to
// 18 and rows at 26 and 104, and ends at 174; the next header then starts at 194. The gap goes
// before each row, so it also separates the header from the first one.
void TodoListView::layoutSlots()
{
    m_slots.clear();
    int y = 0;
    for (int s = 0; s < m_listing.sections.size(); ++s) {
        if (s > 0)
            y += sectionSpacing;
        m_slots.append({Slot::header, s, 0, y, headerHeight});
        y += headerHeight;
        const QList<TodoItem> &items = m_listing.sections[s].items;
        for (int i = 0; i < items.size(); ++i) {
            y += rowSpacing;
            const int h = heightOf(items[i]);
            m_slots.append({Slot::row, s, i, y, h});
            y += h;
        }
    }
    if (m_listing.olderDone > 0) {
        y += rowSpacing;
        m_slots.append({Slot::older, 0, 0, y, buttonHeight});
        y += buttonHeight;
    }
    // The minimum height makes the scroll area give the list its full length. It is touched only
    // on a real change, since each change sets off another layout of the page.
    if (y != m_total) {
        m_total = y;
        updateGeometry();
        setMinimumHeight(m_total);
    }
    update();
}

void TodoListView::setVisibleRect(const QRect &rect)
{
    if (rect == m_visible)
        return;
    m_visible = rect;
    place();
}

// Builds and places the rows near the viewport; a row measured at another
// height than its estimate moves the slots after it.
void TodoListView::place()
{
    // Row heights depend on the width, so measurements from another width are worthless.
    if (width() != m_measuredWidth) {
        m_heights.clear();
        m_measuredWidth = width();
    }
    // Until the page says what its viewport shows, nothing is built: a guess
    // would build every row of a long list once.
    const int top = m_visible.isValid() ? m_visible.top() - margin : 0;
    // Without a valid rectangle the bottom is -1, above every slot, so the range test below
    // rejects all rows.
    const int bottom = m_visible.isValid() ? m_visible.bottom() + margin : -1;
    QSet<TodoRow *> placed;
    m_home.clear();
    bool moved = false;
    // A measured height can shift later slots into or out of range, so the slots are walked again
    // after a correction. The cap of three passes bounds the work of one call.
    for (int pass = 0; pass < 3; ++pass) {
        moved = false;
        placed.clear();
        for (const Slot &slot : std::as_const(m_slots)) {
            if (slot.kind == Slot::older) {
                m_older->setGeometry(0, slot.y, m_older->sizeHint().width(), slot.height);
                continue;
            }
            if (slot.kind != Slot::row || slot.y + slot.height < top || slot.y > bottom)
                continue;
            const TodoItem &item = m_listing.sections[slot.section].items[slot.index];
            // This refers into the hash, and a new id starts as null. Nothing may insert into or
            // erase from m_rows while it is in use, and that includes the factory.
            TodoRow *&row = m_rows[item.id];
            if (!row) {
                row = m_factory(item);
                row->setParent(this);
            }
            const int h = row->heightForWidth(width());
            // The default of -1 makes the first measurement count even when it equals the
            // estimate. Only a difference from the slot's height forces another pass: a row
            // measured at 92 instead of 70 pushes what follows down by 22. Zero or negative
            // heights are ignored.
            if (h > 0 && h != m_heights.value(item.id, -1)) {
                m_heights.insert(item.id, h);
                if (h != slot.height)
                    moved = true;
            }
            // Including what is left of the glide lets a scroll in the middle of it place rows
            // without snapping them to their end positions; m_home keeps the position without it.
            row->setGeometry(0, slot.y + qRound(m_offsets.value(item.id) * m_slideLeft), width(), slot.height);
            m_home.insert(item.id, slot.y);
            placed.insert(row);
        }
        if (!moved)
            break;
        // Must stay outside the loop above, because it clears and refills the m_slots that loop
        // walks.
        layoutSlots();
    }
    m_older->setVisible(m_listing.olderDone > 0);
    // Rows out of range are hidden, not deleted, so scrolling back reuses them. They go when their
    // to-do leaves the listing. A row that reports busy() is not hidden here, even out of range.
    for (TodoRow *row : std::as_const(m_rows)) {
        if (placed.contains(row))
            row->show();
        else if (!row->busy())
            row->hide();
    }
}

QSize TodoListView::sizeHint() const
{
    return QSize(400, m_total);
}

void TodoListView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Changes of height alone are ignored, as the list causes them itself through its minimum
    // height. The heights are cleared before layoutSlots(), which would otherwise stack the slots
    // from the old width's measurements.
    if (width() != m_measuredWidth) {
        m_heights.clear();
        layoutSlots();
        place();
    }
}

// Only the headers are painted here; rows and the older button are child widgets. The count after
// the title keeps the neutral colour even when the title of an overdue section is tinted.
void TodoListView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QFont font = Theme::font(12);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    for (const Slot &slot : std::as_const(m_slots)) {
        if (slot.kind != Slot::header || !event->rect().intersects(QRect(0, slot.y, width(), slot.height)))
            continue;
        const TodoSection &section = m_listing.sections[slot.section];
        const QRectF line(2, slot.y, width() - 2, slot.height);
        painter.setPen((section.overdue ? Theme::negative() : Theme::text3()).color());
        painter.drawText(line, Qt::AlignVCenter | Qt::AlignLeft, section.title);
        painter.setPen(Theme::text3().color());
        painter.drawText(line.adjusted(metrics.horizontalAdvance(section.title) + 4, 0, 0, 0),
                         Qt::AlignVCenter | Qt::AlignLeft, u"· "_s + QString::number(section.items.size()));
    }
}

// ---- TodosView

TodosView::TodosView(Navigation &navigation, VoiceInput &voice, TodoStore &store, QWidget *parent)
    : QWidget(parent), m_navigation(navigation), m_voice(voice), m_store(store)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThinScrollBar::apply(m_scroll);
    outer->addWidget(m_scroll);

    auto *page = new QWidget;
    auto *centering = new QHBoxLayout(page);
    centering->setContentsMargins(36, 28, 36, 28);
    auto *column = new QWidget(page);
    // The column takes all the width up to its maximum and the spacers on both sides share the
    // rest. In a 1000 pixel viewport the margins leave 928, so 108 go to the spacers.
    column->setMaximumWidth(maxColumnWidth);
    centering->addStretch(0);
    centering->addWidget(column, 1);
    centering->addStretch(0);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(20);

    m_searchField = new SearchField(u"搜索待办、交付人、纪要"_s, 220, column);
    m_header = new PageHeader(u"待办清单"_s, m_store.openCount(), u"我要做的、等别人交付给我的，都在这里"_s,
                              m_searchField, column);
    connect(m_searchField, &SearchField::textChanged, this, &TodosView::setSearch);
    stack->addWidget(m_header);

    m_recent = TodosList::recentAssignees(m_store.items());
    m_composer = new TodoComposer(
        m_store, m_voice, m_recent, [this] { pickNote(); }, [this](const QString &text) { show(text); }, column);
    stack->addWidget(m_composer);

    auto *bar = new QWidget(column);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(6);
    for (const TodoTab tab : allTodoTabs) {
        auto *chip = new FilterChip(rawValue(tab), bar);
        connect(chip, &QAbstractButton::clicked, this, [this, tab] { setTab(tab); });
        remoteFocus(chip, u"todos.tab."_s + rawValue(tab), 13, [this, tab] { setTab(tab); });
        barRow->addWidget(chip, 0, Qt::AlignVCenter);
        m_chips.append(chip);
    }
    barRow->addStretch(1);
    m_statusButton = new QToolButton(bar);
    m_statusButton->setPopupMode(QToolButton::InstantPopup);
    m_statusButton->setAutoRaise(true);
    m_statusButton->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0; }"_s);
    auto *statusMenu = new QMenu(m_statusButton);
    for (const TodoStatus status : allTodoStatuses)
        statusMenu->addAction(rawValue(status), this, [this, status] { setStatus(status); });
    m_statusButton->setMenu(statusMenu);
    barRow->addWidget(m_statusButton, 0, Qt::AlignVCenter);
    stack->addWidget(bar);

    m_empty = new TodosEmpty(false, column);
    stack->addWidget(m_empty);
    m_list = new TodoListView(
        [this](const TodoItem &item) {
            // m_list is not yet assigned when this lambda is created. That works because the
            // list's constructor only stores the factory; place() calls it later.
            auto *row = new TodoRow(item, m_store, m_recent,
                                    [this](const QString &noteID) { m_navigation.openNote(noteID, false); });
            // Copied because the item is a reference into the listing, which the next setListing()
            // replaces while the row lives on.
            const QString id = item.id;
            connect(row, &TodoRow::changing, m_list, &TodoListView::animateNextChange);
            remoteFocus(row, u"todo."_s + id, 10, [this, id] {
                // Armed before toggle(), since the store's change signal leads through relayout()
                // to setListing(), which reads the value.
                m_list->animateNextChange(remoteToggleMilliseconds);
                m_store.toggle(id);
            });
            return row;
        },
        column);
    connect(m_list, &TodoListView::olderRequested, this, &TodosView::showAllDone);
    stack->addWidget(m_list);
    stack->addStretch(1);
    m_scroll->setWidget(page);

    // A child of the view and not of the scrolled page, so the toast stays put while the list
    // scrolls.
    m_toastLabel = new QLabel(this);
    m_toastLabel->setAlignment(Qt::AlignCenter);
    m_toastLabel->setFont(Theme::body());
    m_toastLabel->hide();

    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &TodosView::updateVisible);
    connect(&m_store, &TodoStore::itemsChanged, this, &TodosView::relayout);
    connect(&m_store, &TodoStore::lastErrorChanged, this, &TodosView::showError);
    connect(&Appearance::shared(), &Appearance::changed, this, &TodosView::applyCanvas);
    // Both calls use widgets made above, so they come last.
    applyCanvas();
    relayout();
    // An error set before the connection above would raise no signal here. The zero timer holds
    // the box back until the event loop runs again.
    if (!m_store.lastError().isEmpty())
        QTimer::singleShot(0, this, &TodosView::showError);
}

TodosView::~TodosView() = default;

int TodosView::tabCount(TodoTab tab) const
{
    return TodosList::tabCount(m_store.items(), tab);
}

void TodosView::setTab(TodoTab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    relayout();
}

void TodosView::setStatus(TodoStatus status)
{
    if (status == m_status)
        return;
    m_status = status;
    relayout();
}

void TodosView::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    // Setting the field's text can come back here through textChanged. m_search already holds the
    // new text by then, so the second call returns at the first check.
    if (m_searchField->text() != search)
        m_searchField->setText(search);
    relayout();
}

void TodosView::showAllDone()
{
    // Nothing sets this back, so the older done to-dos stay listed for the life of the page,
    // whatever the filters.
    m_allDone = true;
    relayout();
}

void TodosView::relayout()
{
    m_header->countCapsule()->setCount(m_store.openCount());
    // The chips were appended in the order of allTodoTabs, so one index serves both. The counts
    // cover all items of a tab, regardless of status and search.
    for (size_t i = 0; i < allTodoTabs.size(); ++i)
        m_chips[qsizetype(i)]->setState(allTodoTabs[i] == m_tab, tabCount(allTodoTabs[i]));
    m_statusButton->setText(rawValue(m_status) + u" ▾"_s);
    // Refreshed before setListing(), because the row factory hands m_recent to the rows it builds.
    m_recent = TodosList::recentAssignees(m_store.items());
    m_composer->setRecent(m_recent);

    // The seven days are counted back from the moment of this call. No timer here repeats it, so
    // passing time alone does not move a to-do out of the list.
    const TodoListing listing = TodosList::listing(m_store.items(), m_tab, m_status, m_search, m_allDone, Fmt::now());
    m_empty->setFiltered(listing.filtered);
    m_empty->setVisible(listing.empty);
    // Shown before it gets the listing: rows in a hidden list do not count as visible, and
    // slideFrom() would skip them.
    m_list->setVisible(!listing.empty);
    m_list->setListing(listing, m_recent);
    updateVisible();
}

void TodosView::updateVisible()
{
    QWidget *viewport = m_scroll->viewport();
    // With the list 300 pixels down the page and the page scrolled by 500, the origin is 200. A
    // viewport 600 high then covers 200 to 799, and the margin widens that to -400 to 1399. Before
    // the list's top reaches the viewport's, the origin is negative.
    const QPoint origin = m_list->mapFrom(viewport, QPoint(0, 0));
    m_list->setVisibleRect(QRect(origin, viewport->size()));
}

void TodosView::show(const QString &text)
{
    m_toast = text;
    m_toastLabel->setText(text);
    moveToast(1);
    // Each showing hides only its own text.
    QPointer<TodosView> self(this);
    QTimer::singleShot(int(toastSeconds * 1000), this, [self, text] {
        if (!self || self->m_toast != text)
            return;
        // Cleared as the toast starts to sink, so toast() is already empty while the label is
        // still on its way out.
        self->m_toast.reset();
        self->moveToast(0);
    });
}

// The toast rises from the bottom edge as it appears and sinks back as it
// goes; target 1 is in place, 0 gone.
void TodosView::moveToast(double target)
{
    // A stopped motion does not emit finished, so an interrupted exit cannot hide the label of a
    // newer toast.
    if (m_toastMotion)
        m_toastMotion->stop();
    if (!animates(this)) {
        // setToastProgress() shows the label whatever the value, so hiding has to come after it.
        setToastProgress(target);
        if (target <= 0)
            m_toastLabel->hide();
        return;
    }
    auto *motion = new QVariantAnimation(this);
    motion->setDuration(toastMilliseconds);
    motion->setEasingCurve(bubbleEasing());
    // Starts from where the toast stands: one caught at 0.4 on its way out rises again from 0.4
    // instead of jumping.
    motion->setStartValue(m_toastProgress);
    motion->setEndValue(target);
    connect(motion, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setToastProgress(value.toDouble()); });
    connect(motion, &QVariantAnimation::finished, this, [this, target] {
        if (target <= 0)
            m_toastLabel->hide();
    });
    m_toastMotion = motion;
    // Shown from the first frame, where it stands now.
    if (target > 0)
        setToastProgress(m_toastProgress);
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

void TodosView::setToastProgress(double progress)
{
    m_toastProgress = progress;
    // No effect is needed at either end: at 1 the label is opaque and at 0 it lies below the
    // bottom edge. Passing null also deletes the effect, which the label owns; in between one
    // effect is reused.
    if (progress >= 1 || progress <= 0) {
        m_toastLabel->setGraphicsEffect(nullptr);
    } else {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_toastLabel->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(m_toastLabel);
            m_toastLabel->setGraphicsEffect(effect);
        }
        effect->setOpacity(progress);
    }
    placeToast();
    m_toastLabel->show();
    m_toastLabel->raise();
}

void TodosView::placeToast()
{
    const QFontMetricsF metrics(Theme::body());
    const int w = int(std::ceil(metrics.horizontalAdvance(m_toastLabel->text()) + 28));
    // Rests 24 pixels above the bottom with a height of 32. In a view 700 high that is 644; at
    // progress 0 the top is at 700, just out of sight, and at 0.5 it is at 672.
    const int home = height() - 24 - 32;
    const int y = home + qRound((height() - home) * (1 - m_toastProgress));
    m_toastLabel->setGeometry((width() - w) / 2, y, w, 32);
}

void TodosView::pickNote()
{
    if (m_picker)
        return;
    m_picker = new NoteTaskPicker(
        m_store, [this](const QString &id) { importFrom(id); }, window());
    // Closing deletes the picker, which resets the QPointer, so the check above lets a new one
    // open.
    m_picker->setAttribute(Qt::WA_DeleteOnClose);
    PageSheets::tie(m_picker, this);
    m_picker->open();
}

void TodosView::importFrom(const QString &noteID)
{
    const std::optional<halvero::MeetingNote> note = m_store.notes.note(noteID);
    // The title is taken before the import and captured by value, so the message does not depend
    // on the note still being there. A note that is not found gets a generic word.
    const QString title = note ? note->meta.title : u"纪要"_s;
    m_store.importTasks(noteID, this, [this, title](int added) {
        if (added < 1)
            show(u"“"_s + title + u"”里没有新的待办"_s);
        else
            show(u"已从“"_s + title + u"”加入 "_s + QString::number(added) + u" 条待办"_s);
    });
}

void TodosView::showError()
{
    showFailureAlert(this, m_errorBox, m_store.lastError(), [this] { m_store.setLastError(QString()); });
}

void TodosView::applyCanvas()
{
    QPalette palette = m_scroll->viewport()->palette();
    palette.setColor(QPalette::Window, Theme::canvas().color());
    palette.setColor(QPalette::Base, Theme::canvas().color());
    m_scroll->viewport()->setPalette(palette);
    // The viewport paints the palette's colour only with this switched on.
    m_scroll->viewport()->setAutoFillBackground(true);
    // The palettes and this style sheet hold copies of the colours, so they are set again on each
    // change of appearance. The radius of 16 is half the label's height and gives round ends.
    m_toastLabel->setStyleSheet(u"QLabel { background: %1; color: %2; border-radius: 16px; }"_s.arg(
        Theme::text().color().name(), Theme::canvas().color().name()));
    QPalette buttonPalette = m_statusButton->palette();
    buttonPalette.setColor(QPalette::ButtonText, Theme::text2().color());
    m_statusButton->setPalette(buttonPalette);
    update();
}

void TodosView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The label belongs to no layout, so it is placed by hand on each resize.
    placeToast();
    // The layout passes the new size on only after this handler, so the list's position is read on
    // the next turn; now it would still be the old one.
    QTimer::singleShot(0, this, &TodosView::updateVisible);
}

} // namespace vellora
