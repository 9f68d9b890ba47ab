/*
 * Shows the meetings page: a lasting header block above one content widget that is swapped as a
 * whole. reload reads the events of the chosen range into m_items, and rebuildContent picks the
 * content: permission prompt, month calendar, day list or empty state. The day list goes through
 * filtered and groups into placeholder sections, which buildNearSections fills with rows as they
 * come near the viewport. Changes of range, calendar data or authorization lead back to reload,
 * whereas a new search text or changed notes work from what is already loaded.
 */
#include "Meetings/MeetingsView.h"

#include "Meetings/EmptyMeetings.h"
#include "Meetings/MeetingEditor.h"
#include "Meetings/MeetingRow.h"
#include "Meetings/MonthCalendarView.h"
#include "Meetings/PermissionPrompt.h"
#include "Meetings/RangeTabs.h"
#include "Navigation/Navigation.h"
#include "Notes/NoteStore.h"
#include "Services/CalendarService.h"
#include "Support/AppButton.h"
#include "Support/Appearance.h"
#include "Support/CardSurface.h"
#include "Support/FailureAlert.h"
#include "Support/Fmt.h"
#include "Support/PageHeader.h"
#include "Support/PageSheets.h"
#include "Support/RemoteFocus.h"
#include "Support/RowDivider.h"
#include "Support/SearchField.h"
#include "Support/SectionLabel.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"
#include "Support/ThinScrollBar.h"
#include "Support/WarningIcon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMap>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

// Centres a block in the page width, no wider than maxWidth.
QWidget *centred(QWidget *block, int maxWidth, QMargins margins)
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(margins);
    block->setMaximumWidth(maxWidth);
    // The spacers have stretch 0 and the block 1, so the block takes the width first and the
    // spacers share what is left beyond its maximum. The block is item 1 of this layout, which
    // refreshHeader relies on.
    row->addStretch(0);
    row->addWidget(block, 1);
    row->addStretch(0);
    return holder;
}

} // namespace

MeetingsView::MeetingsView(Navigation &navigation, CalendarService &calendar, SettingsStore &settings,
                           IntentEngine &engine, NoteStore *notes, QWidget *parent)
    : QWidget(parent), m_navigation(navigation), m_calendar(calendar), m_settings(settings), m_engine(engine),
      m_notes(notes)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    auto *block = new QWidget;
    auto *stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    m_new = new AppButton(u"新建会议"_s, true);
    m_new->setSymbol(u"plus"_s);
    connect(m_new, &QAbstractButton::clicked, this, [this] { openEditor(nullptr); });
    remoteFocus(m_new, u"meetings.new"_s, 8, [this] {
        if (m_calendar.authorized())
            openEditor(nullptr);
    });
    m_header = new PageHeader(u"会议日程"_s, 0, QString(), m_new, block);
    stack->addWidget(m_header);
    auto *controls = new QHBoxLayout;
    controls->setSpacing(10);
    // A click on a tab only tells the navigation. The tabs and the content follow from
    // meetingRangeChanged, so a range set elsewhere takes the same path.
    m_tabs = new RangeTabs(
        m_navigation.meetingRange(), [this](MeetingRange range) { m_navigation.setMeetingRange(range); }, block);
    controls->addWidget(m_tabs);
    controls->addStretch(1);
    m_searchField = new SearchField(u"搜索会议"_s, 220, block);
    controls->addWidget(m_searchField);
    stack->addLayout(controls);
    m_headerBlock = centred(block, listWidth, QMargins(36, 28, 36, 16));
    m_column->addWidget(m_headerBlock);

    connect(m_searchField, &SearchField::textChanged, this, &MeetingsView::setSearch);
    connect(&m_navigation, &Navigation::meetingRangeChanged, this, [this] {
        m_tabs->setRange(m_navigation.meetingRange());
        reload();
    });
    connect(&m_calendar, &CalendarService::revisionChanged, this, &MeetingsView::reload);
    connect(&m_calendar, &CalendarService::authorizedChanged, this, &MeetingsView::reload);
    // Rows get their note count when they are made, so changed notes call for new rows, but not
    // for reading the events again. The month calendar is left alone; it asks for counts through
    // the noteCount callback.
    if (m_notes)
        connect(m_notes, &NoteStore::notesChanged, this, [this] {
            if (m_navigation.meetingRange() != MeetingRange::all)
                rebuildContent();
        });
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    // Comes last, because it fills in the header widgets made above.
    reload();
}

MeetingsView::~MeetingsView() = default;

int MeetingsView::linkedNoteCount(const CalendarEvent &event) const
{
    return m_notes ? int(m_notes->notes(event).size()) : 0;
}

MeetingEditor *MeetingsView::editor() const
{
    return qobject_cast<MeetingEditor *>(m_editor.data());
}

PermissionPrompt *MeetingsView::permissionPrompt() const
{
    return m_prompt;
}

EmptyMeetings *MeetingsView::emptyState() const
{
    return m_empty;
}

MonthCalendarView *MeetingsView::monthCalendar() const
{
    return m_month;
}

void MeetingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Works out the day range afresh on each showing, so a page shown again after midnight starts
    // at the new day.
    reload();
}

void MeetingsView::reload()
{
    const halvero::Calendar &cal = Fmt::cal();
    // Ranges run forward from the start of today. For a week at 14:00 on 10 March that is 10 March
    // 00:00 to 17 March 00:00, so meetings from earlier today are included.
    const QDateTime start = cal.startOfDay(Fmt::now());
    int days = 0;
    switch (m_navigation.meetingRange()) {
    case MeetingRange::today:
        days = 1;
        break;
    case MeetingRange::week:
        days = 7;
        break;
    case MeetingRange::month:
        days = 30;
        break;
    // days stays 0 and m_items empty: the month calendar is given the calendar service and does
    // not use this list.
    case MeetingRange::all:
        break;
    }
    m_items.clear();
    if (days > 0) {
        for (const EventRef &event : m_calendar.events(start, cal.addingDays(days, start)))
            m_items.append(MeetingItem(event));
    }
    rebuildContent();
}

void MeetingsView::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    // Stored before the field is touched: setText can emit textChanged, which calls this method
    // again, and that inner call must find the text unchanged and return.
    m_search = search;
    if (m_searchField->text() != search)
        m_searchField->setText(search);
    // The month calendar filters its own pages; it is rebuilt with the text.
    rebuildContent();
}

QList<MeetingItem> MeetingsView::filtered() const
{
    return filterMeetings(m_items, m_search);
}

QList<MeetingsView::Group> MeetingsView::groups() const
{
    // The map is keyed by the start of the day in milliseconds, so the days come out in time order
    // whatever the order of the items. Within a day the items keep their order. A meeting that
    // spans several days is listed once, under the day it starts.
    QMap<qint64, Group> byDay;
    for (const MeetingItem &item : filtered()) {
        const QDateTime day = Fmt::cal().startOfDay(item.start);
        Group &group = byDay[day.toMSecsSinceEpoch()];
        group.day = day;
        group.items.append(item);
    }
    return byDay.values();
}

void MeetingsView::refreshHeader()
{
    const bool all = m_navigation.meetingRange() == MeetingRange::all;
    const bool authorized = m_calendar.authorized();
    m_header->countCapsule()->setVisible(authorized && !all);
    // Counts the meetings left after the search, not all that were loaded.
    m_header->countCapsule()->setCount(int(filtered().size()));
    m_header->subtitleLabel()->setText(all ? u"上下滚动按月翻页。单击某天查看当天会议，双击新建"_s
                                           : u"来自本机日历。会后点“写纪要”，记录会自动关联到这场会议"_s);
    m_new->setEnabled(authorized);
    // Item 1 is the block itself, between the two spacers that centred adds. The month calendar
    // gets a different width limit than the list, and the header follows it.
    m_headerBlock->layout()->itemAt(1)->widget()->setMaximumWidth(all ? monthWidth : listWidth);
}

MonthActions MeetingsView::monthActions()
{
    MonthActions actions;
    // The calendar keeps these callbacks, so each checks that the page still exists before using
    // it.
    QPointer<MeetingsView> self(this);
    actions.onNew = [self](const QDateTime &day) {
        if (self)
            self->openEditor(nullptr, day);
    };
    actions.onEdit = [self](const MeetingItem &item) {
        if (self)
            self->openEditor(item.event);
    };
    actions.onDelete = [self](const MeetingItem &item) {
        if (self)
            self->confirmDelete(item);
    };
    actions.onNote = [self](const MeetingItem &item) {
        if (self)
            self->m_navigation.writeNote(item.event);
    };
    actions.noteCount = [self](const MeetingItem &item) { return self ? self->linkedNoteCount(*item.event) : 0; };
    return actions;
}

// The content is replaced as a whole; only the month calendar survives a
// reload, since it keeps its own page and cache while the range stays.
void MeetingsView::rebuildContent()
{
    refreshHeader();
    const bool authorized = m_calendar.authorized();
    const bool all = m_navigation.meetingRange() == MeetingRange::all;
    // Only the search text is passed on. This path leaves before anything is torn down.
    if (authorized && all && m_month) {
        m_month->setSearch(m_search);
        return;
    }

    // The sections and m_scroll point into the old content, so they are dropped before it goes.
    // With m_scroll null, a late call of buildNearSections returns at once.
    m_sections.clear();
    m_scroll = nullptr;
    m_sectionTitles.clear();
    if (m_content) {
        m_column->removeWidget(m_content);
        // Deletion waits for the event loop, so code of the old widget that is still running can
        // finish. Hiding it keeps it off the page until then.
        m_content->deleteLater();
        m_content->hide();
    }
    m_month = nullptr;
    // The order of the cases matters: without authorization the prompt wins over every range, and
    // the empty state is reached only when a day range has nothing left after the search.
    if (!authorized) {
        m_content = m_prompt = new PermissionPrompt(m_calendar, this);
    } else if (all) {
        m_month = new MonthCalendarView(m_calendar, m_search, monthActions(), Fmt::cal().startOfDay(Fmt::now()));
        m_content = centred(m_month, monthWidth, QMargins());
        m_content->setParent(this);
    } else if (!filtered().isEmpty()) {
        m_content = buildList();
    } else {
        // The flag tells an empty search result from a range without meetings.
        m_content = m_empty = new EmptyMeetings(
            !m_search.isEmpty(), [this] { openEditor(nullptr); }, this);
    }
    m_column->addWidget(m_content, 1);
    m_content->show();
    // Lays the page out now instead of at the next pass of the event loop. The viewport's resize
    // then triggers another look at which days are near.
    m_column->activate();
}

QWidget *MeetingsView::buildList()
{
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThinScrollBar::apply(scroll);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);

    // Each day starts as a placeholder of about its height; its rows are
    // made when it comes near the viewport, so a long span opens as fast
    // as a short one.
    auto *list = new QWidget;
    auto *sections = new QVBoxLayout(list);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(sectionSpacing);
    const int rowHeight = MeetingRow::preferredHeight();
    int top = 0;
    for (const Group &group : groups()) {
        m_sectionTitles.append(Fmt::dayFull(group.day));
        const int n = int(group.items.size());
        // Adds up the parts that fillSection makes: title line, the 8 between title and card, the
        // card's 6 + 6 margins, the rows and one divider fewer than rows. Three rows of 46 give 18
        // + 8 + 12 + 138 + 2 = 178.
        const int estimate = 18 + 8 + 12 + n * rowHeight + (n - 1);
        auto *holder = new QWidget(list);
        holder->setFixedHeight(estimate);
        sections->addWidget(holder);
        // Keeps the estimated top, which stands in until the layout has real positions; rows are
        // still empty and the section counts as not built.
        m_sections.append({holder, group, top, {}, false});
        top += estimate + sectionSpacing;
    }
    // Takes up the spare height of a short list, so the days stay at the top.
    sections->addStretch(1);
    scroll->setWidget(centred(list, listWidth, QMargins(36, 0, 36, 28)));
    // The page shows through, as everywhere else on the page card.
    scroll->widget()->setAutoFillBackground(false);
    m_scroll = scroll;
    // Scrolling and resizing both bring days near the viewport, so both lead to buildNearSections.
    // m_scroll has to be set before the first call below, which would otherwise return without
    // building.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &MeetingsView::buildNearSections);
    scroll->viewport()->installEventFilter(this);
    buildNearSections();
    return scroll;
}

// Fills the placeholders that overlap the viewport widened by lookahead on both sides. Positions
// come from the layout once the last day has moved off 0; a lone day truly sits at 0, so fewer
// than two days need no such proof.
void MeetingsView::buildNearSections()
{
    if (!m_scroll)
        return;
    // Before the first layout the viewport has no height yet: a window's
    // worth is built, so the list never opens blank.
    const int from = m_scroll->verticalScrollBar()->value() - lookahead;
    const int to = m_scroll->verticalScrollBar()->value() + std::max(m_scroll->viewport()->height(), 800) + lookahead;
    // Until the list's layout has placed the days, their own positions are
    // all zero; the estimates stand in.
    const bool laidOut = m_scroll->viewport()->height() > 0
        && (m_sections.size() < 2 || (m_sections.last().holder && m_sections.last().holder->y() > 0));
    // Positions are measured against the scrolled widget, since the scroll bar's value counts from
    // its top.
    const QWidget *origin = m_scroll->widget();
    for (Section &section : m_sections) {
        if (section.built || !section.holder)
            continue;
        const int top = laidOut ? section.holder->mapTo(origin, QPoint(0, 0)).y() : section.top;
        // Overlap is enough. With a window from 300 to 1700, a day from 100 to 278 is passed over,
        // while one from 200 to 378 is built.
        if (top + section.holder->height() < from || top > to)
            continue;
        fillSection(section);
    }
}

void MeetingsView::fillSection(Section &section)
{
    // Marks the section first. A widget takes only one layout, so a section must not be filled
    // twice.
    section.built = true;
    QWidget *holder = section.holder;
    // Lifts the fixed height of the placeholder; from here on the real content sets the height.
    holder->setMinimumHeight(0);
    holder->setMaximumHeight(QWIDGETSIZE_MAX);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(new SectionLabel(Fmt::dayFull(section.group.day), holder), 0, Qt::AlignBaseline);
    titleRow->addStretch(1);
    titleRow->addWidget(
        new ThemedLabel(QString::number(section.group.items.size()) + u" 个"_s, Theme::meta(), Theme::text3(), holder),
        0, Qt::AlignBaseline);
    column->addLayout(titleRow);

    auto *card = new CardFrame(12, holder);
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 6, 0, 6);
    rows->setSpacing(0);
    for (const MeetingItem &item : std::as_const(section.group.items)) {
        // A divider goes before every row but the first, which makes the n - 1 of the estimate.
        if (rows->count() > 0) {
            auto *divider = new QWidget(card);
            auto *inset = new QHBoxLayout(divider);
            // The line starts where the row's colour bar ends: 14 inset + 44 time + 12 spacing + 2
            // bar = 72.
            inset->setContentsMargins(72, 0, 0, 0);
            inset->addWidget(new RowDivider(divider));
            rows->addWidget(divider);
        }
        // The callbacks hold their own copy of the handle, so they do not depend on m_items, which
        // a reload clears.
        const EventRef event = item.event;
        auto *row = new MeetingRow(
            item, linkedNoteCount(*event), [this, event] { openEditor(event); }, [this, item] { confirmDelete(item); },
            [this, event] { m_navigation.writeNote(event); }, card);
        remoteFocus(row, u"meeting."_s + item.id, 10, [this, event, editable = item.editable] {
            // A meeting that cannot be changed has no sheet to open.
            if (editable)
                openEditor(event);
        });
        auto *holderRow = new QWidget(card);
        auto *inset = new QHBoxLayout(holderRow);
        inset->setContentsMargins(14, 0, 14, 0);
        inset->addWidget(row);
        rows->addWidget(holderRow);
        section.rows.append(row);
    }
    column->addWidget(card);
}

QList<MeetingRow *> MeetingsView::rows() const
{
    // Returns the rows made so far, in list order; days that have not come near the viewport
    // contribute none.
    QList<MeetingRow *> rows;
    for (const Section &section : m_sections)
        rows += section.rows;
    return rows;
}

bool MeetingsView::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the viewport has handled its resize, so the check is put off to the
    // event loop. The event itself is passed on.
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &MeetingsView::buildNearSections);
    return QWidget::eventFilter(watched, event);
}

// A null event opens the sheet for a new meeting, with day as an optional date for it; otherwise
// the given event is edited.
void MeetingsView::openEditor(const EventRef &event, std::optional<QDateTime> day)
{
    // Checked here because buttons, remote actions, rows and the month calendar all come through
    // this method.
    if (!m_calendar.authorized())
        return;
    // One sheet at a time: an earlier one is closed before the new one takes its place in
    // m_editor.
    if (m_editor)
        m_editor->close();
    auto *sheet = new MeetingEditor(m_calendar, m_settings, m_engine, event, day, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_editor = sheet;
    sheet->open();
}

// Asks first and returns at once; the deletion happens only when the answer arrives through
// buttonClicked.
void MeetingsView::confirmDelete(const MeetingItem &item)
{
    if (m_deleteBox)
        m_deleteBox->close();
    auto *box = new QMessageBox(QMessageBox::Warning, QString(), u"删除“"_s + item.title + u"”？"_s,
                                QMessageBox::NoButton, window());
    setWarningIcon(box);
    // The title is free text. By default a message box may take text that looks like markup as
    // rich text, and the user would not see the title as written.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(u"会同时从本机日历中删除，无法撤销。已写的会议纪要会保留。"_s);
    QPushButton *remove = box->addButton(u"删除"_s, QMessageBox::DestructiveRole);
    box->addButton(u"取消"_s, QMessageBox::RejectRole);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The item is captured by value, since a reload may replace m_items while the box is open.
    connect(box, &QMessageBox::buttonClicked, this, [this, remove, item](QAbstractButton *button) {
        if (button == remove)
            this->remove(item);
    });
    PageSheets::tie(box, this);
    m_deleteBox = box;
    box->open();
}

// Leaves m_items alone on success; the list changes with the next reload, such as the one that
// revisionChanged triggers.
void MeetingsView::remove(const MeetingItem &item)
{
    try {
        m_calendar.deleteEvent(item.event);
    } catch (const CalendarStoreError &failure) {
        // The meeting stays; the user learns why instead of wondering.
        if (m_errorBox)
            m_errorBox->close();
        auto *box = new QMessageBox(QMessageBox::Warning, u"删除失败"_s, u"删除失败"_s, QMessageBox::NoButton,
                                    window());
        setWarningIcon(box);
        box->setTextFormat(Qt::PlainText);
        box->setInformativeText(failure.message());
        box->addButton(u"好"_s, QMessageBox::AcceptRole);
        box->setWindowModality(Qt::WindowModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        PageSheets::tie(box, this);
        m_errorBox = box;
        box->open();
    }
}

void MeetingsView::showFailure(const QString &message)
{
    // Shares m_errorBox with remove and has nothing to do afterwards, hence the empty callback.
    showFailureAlert(this, m_errorBox, message, [] {});
}

// Paints nothing of its own, so what lies behind the page stays visible.
void MeetingsView::paintEvent(QPaintEvent *) {}

} // namespace vellora
