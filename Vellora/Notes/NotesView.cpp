/*
 * Runs the minutes page: a search field, filter chips and a grouped card list over records that
 * live in NoteStore. A new search, a new filter and the store's notesChanged all end in
 * relayout(), which filters again and hands NoteRows the groups to show. Actions go the other way:
 * tiles, cards, dropped files and dialogs call the store or Navigation, and none of them edits the
 * list itself. Dialogs are opened without blocking and held in QPointers, which turn null once the
 * dialog is destroyed.
 */
#include "Notes/NotesView.h"

#include "Navigation/Navigation.h"
#include "Notes/DropHint.h"
#include "Notes/MeetingPicker.h"
#include "Notes/NoteCard.h"
#include "Notes/NoteRows.h"
#include "Notes/NotesEmpty.h"
#include "Notes/NoteStore.h"
#include "Notes/QuickActions.h"
#include "Platform/FilePanels.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/FailureAlert.h"
#include "Support/FilterChip.h"
#include "Support/Fmt.h"
#include "Support/PageHeader.h"
#include "Support/PageSheets.h"
#include "Support/RemoteFocus.h"
#include "Support/SearchField.h"
#include "Support/SectionLabel.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"
#include "Support/ThinScrollBar.h"
#include "Support/WarningIcon.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

// The file dialog's counterpart of isMarkdownExtension(), which judges dropped files. A type added
// to only one of them could be picked but not dropped, or the reverse.
const QStringList markdownPatterns{u"*.md"_s, u"*.markdown"_s, u"*.txt"_s};

// Compares exactly, so the caller passes the suffix in lower case and without its dot, as
// handleDrop() does: "Plan.MD" arrives as "md".
bool isMarkdownExtension(const QString &extension)
{
    return extension == u"md" || extension == u"markdown" || extension == u"txt";
}

// Each candidate passes the same attachmentKindOf() test that handleDrop() uses, so the dialog
// offers no extension that a drop would refuse as audio. An extension missing from this list is
// not offered here, even if that test would accept it.
QStringList audioPatterns()
{
    QStringList patterns;
    for (const char *ext :
         {"m4a", "mp3", "wav", "aac", "aif", "aiff", "caf", "flac", "amr", "ogg", "opus", "mp4", "mov"})
        if (halvero::attachmentKindOf(QString::fromLatin1(ext)) == halvero::AttachmentKind::audio)
            patterns << u"*."_s + QString::fromLatin1(ext);
    return patterns;
}

} // namespace

NotesView::NotesView(Navigation &navigation, CalendarService &calendar, NoteStore &store, QWidget *parent)
    : QWidget(parent), m_navigation(navigation), m_calendar(calendar), m_store(store)
{
    setAcceptDrops(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThinScrollBar::apply(m_scroll);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *centering = new QHBoxLayout(page);
    centering->setContentsMargins(36, 28, 36, 28);
    auto *column = new QWidget(page);
    column->setMaximumWidth(maxColumnWidth);
    // The column has the only stretch factor, so it takes all the width up to its maximum and the
    // spacers share the rest. On a page 1000 wide, 928 lie inside the margins: the column gets 820
    // and each side 54.
    centering->addStretch(0);
    centering->addWidget(column, 1);
    centering->addStretch(0);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(22);

    m_searchField = new SearchField(u"搜索标题、正文、标签"_s, 220, column);
    m_header = new PageHeader(u"会议纪要"_s, int(m_store.notes().size()), u"每场会议的文字、图片和录音都在这里"_s,
                              m_searchField, column);
    stack->addWidget(m_header);
    connect(m_searchField, &SearchField::textChanged, this, &NotesView::setSearch);

    stack->addWidget(new QuickActions([this] { newBlank(); }, [this] { pickMeeting(); }, [this] { importFiles(true); },
                                      [this] { importFiles(false); }, column));

    auto *bar = new QWidget(column);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(6);
    for (const NoteFilter filter : allNoteFilters) {
        auto *chip = new FilterChip(rawValue(filter), bar);
        connect(chip, &QAbstractButton::clicked, this, [this, filter] { setFilter(filter); });
        remoteFocus(chip, u"notes.filter."_s + rawValue(filter), 13, [this, filter] { setFilter(filter); });
        barRow->addWidget(chip, 0, Qt::AlignVCenter);
        // Kept in the order of allNoteFilters, because relayout() finds a filter's chip by its
        // index.
        m_chips.append(chip);
    }
    barRow->addStretch(1);
    m_count = new ThemedLabel(QString(), Theme::meta(), Theme::text3(), bar);
    barRow->addWidget(m_count, 0, Qt::AlignVCenter);
    stack->addWidget(bar);

    m_empty = new NotesEmpty(false, column);
    stack->addWidget(m_empty);
    // NoteRows makes its cards through this callback, so what a card's actions do is decided in
    // makeCard().
    m_list = new NoteRows(
        m_scroll, [this](const halvero::MeetingNote &note, QWidget *parent) { return makeCard(note, parent); }, column);
    stack->addWidget(m_list);
    stack->addStretch(1);
    // The scroll area takes ownership of the page, which was created without a parent.
    m_scroll->setWidget(page);

    // A child of the view outside any layout, so that it can cover the scroll area; its geometry
    // is therefore set by hand in setDropping() and resizeEvent().
    m_dropHint = new DropHint(this);
    m_dropHint->hide();

    applyCanvas();
    connect(&Appearance::shared(), &Appearance::changed, this, &NotesView::applyCanvas);
    connect(&m_store, &NoteStore::notesChanged, this, &NotesView::relayout);
    connect(&m_store, &NoteStore::lastErrorChanged, this, &NotesView::showError);
    // The first fill, since notesChanged reports only later changes. It touches the header, chips,
    // counter, placeholder and list, so it has to come after all of them are built.
    relayout();
    // A message the store published before the page existed (records it had
    // to leave out at start) shows once the page is up.
    if (!m_store.lastError().isEmpty())
        QMetaObject::invokeMethod(this, &NotesView::showError, Qt::QueuedConnection);
}

NotesView::~NotesView() = default;

// Takes the text both from typing and from other code, and in the second case copies it into the
// field. m_search is set before that, so a textChanged coming back from setText() ends at the
// first check and the list is laid out once, not twice.
void NotesView::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    if (m_searchField->text() != search)
        m_searchField->setText(search);
    relayout();
}

void NotesView::setFilter(NoteFilter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    relayout();
}

QList<halvero::MeetingNote> NotesView::filtered() const
{
    return NotesList::filtered(m_store.notes(), m_filter, m_search);
}

QList<NoteGroup> NotesView::groups() const
{
    return NotesList::groups(filtered());
}

NoteCard *NotesView::card(const QString &id) const
{
    return m_list->card(id);
}

QList<NoteCard *> NotesView::visibleCards() const
{
    return m_list->placedCards();
}

QStringList NotesView::visibleSections() const
{
    return m_list->placedSections();
}

// Builds a card with its three actions: open in the page, open in a window, and ask before
// deleting. The callbacks run long after this call, so they hold a copy of the id and not the note
// reference.
NoteCard *NotesView::makeCard(const halvero::MeetingNote &note, QWidget *parent)
{
    const QString id = note.id;
    auto *card = new NoteCard(
        note, m_store, [this, id] { m_navigation.openNote(id, false); },
        [this, id] { m_navigation.openNoteWindow(id); },
        [this, id] {
            // Read again at the time of the click, so the dialog shows the current title, and
            // nothing is asked about a record that has gone.
            if (const auto record = m_store.note(id))
                confirmDelete(*record);
        },
        parent);
    remoteFocus(card, u"note."_s + id, 12, [this, id] { m_navigation.openNote(id, false); });
    return card;
}

// Brings every part that depends on the records, the search or the filter up to date. The header
// counts all records and the counter beside the chips only those shown: with 12 records and 3
// matches they read 12 and 3.
void NotesView::relayout()
{
    const QList<halvero::MeetingNote> &all = m_store.notes();
    m_header->countCapsule()->setCount(int(all.size()));
    for (size_t i = 0; i < allNoteFilters.size(); ++i)
        m_chips[qsizetype(i)]->setState(allNoteFilters[i] == m_filter);

    const QList<halvero::MeetingNote> shown = filtered();
    m_count->setText(QString::number(shown.size()) + u" 条"_s);
    // The wording for a first record needs both an empty search and the all filter; anything
    // narrower gets the wording for a search without results.
    m_empty->setSearching(!m_search.isEmpty() || m_filter != NoteFilter::all);
    m_empty->setVisible(shown.isEmpty());
    m_list->setVisible(!shown.isEmpty());

    // Built from all records, not from those shown, so NoteRows can tell a card that is only
    // filtered out from one whose record is gone. With 40 records and 2 matches, 40 ids are alive
    // while the groups hold 2 notes.
    QSet<QString> alive;
    alive.reserve(all.size());
    for (const halvero::MeetingNote &note : all)
        alive.insert(note.id);
    m_list->setGroups(NotesList::groups(shown), alive);
}

// If the store creates no record, the page stays as it is.
void NotesView::newBlank()
{
    if (const auto note = m_store.create(u"未命名纪要"_s, Fmt::now()))
        m_navigation.openNote(note->id, true);
}

// The flag selects the dialog's wording, its name filter and the store's importer, so the three
// stay matched. If nothing is chosen the loop does not run.
void NotesView::importFiles(bool markdown)
{
    FilePanels::OpenOptions options;
    options.multiple = true;
    if (markdown) {
        options.title = u"选择 Markdown 文件，文中引用的本地图片会一并导入"_s;
        options.nameFilters = {u"Markdown ("_s + markdownPatterns.join(u' ') + u')'};
    } else {
        options.title = u"选择会议录音，原始文件会复制保存"_s;
        options.nameFilters = {u"录音 ("_s + audioPatterns().join(u' ') + u')'};
    }
    const QList<QUrl> chosen = FilePanels::shared().chooseOpen(window(), options);
    QList<halvero::MeetingNote> created;
    for (const QUrl &url : chosen) {
        // The importers take a file path, and toLocalFile() yields an empty one for a URL that is
        // not a local file.
        if (!url.isLocalFile())
            continue;
        const auto note = markdown ? m_store.importMarkdown(url.toLocalFile()) : m_store.importAudio(url.toLocalFile());
        if (note)
            created.append(*note);
    }
    // A single new record is opened; after several the user stays on the list. What counts is what
    // was created: three files chosen and two failed still opens the one that worked.
    if (created.size() == 1)
        m_navigation.openNote(created.first().id, false);
}

// Sorts each file by its own suffix, so one drop may mix Markdown and recordings. Unlike
// importFiles(), it opens no record afterwards, even for a single file.
bool NotesView::handleDrop(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        // Checked before the suffix, since a folder named "talk.md" would otherwise pass for a
        // Markdown file.
        if (info.isDir())
            continue;
        // suffix() is the part after the last dot: "review.v2.MP3" gives "mp3".
        const QString extension = info.suffix().toLower();
        if (isMarkdownExtension(extension))
            m_store.importMarkdown(info.filePath());
        else if (halvero::attachmentKindOf(extension) == halvero::AttachmentKind::audio)
            m_store.importAudio(info.filePath());
    }
    return true;
}

void NotesView::pickMeeting()
{
    // A second request while a picker exists is ignored. WA_DeleteOnClose destroys the picker when
    // it closes, which empties the QPointer and allows the next one.
    if (m_picker)
        return;
    m_picker = new MeetingPicker(
        m_calendar, m_store, [this](const EventRef &event) { m_navigation.writeNote(event); }, window());
    m_picker->setAttribute(Qt::WA_DeleteOnClose);
    PageSheets::tie(m_picker, this);
    m_picker->open();
}

// Only asks; the record is deleted when the answer comes. A question still open is closed first,
// so that the newer one replaces it.
void NotesView::confirmDelete(const halvero::MeetingNote &note)
{
    if (m_deleteBox)
        m_deleteBox->close();
    auto *box = new QMessageBox(QMessageBox::Warning, QString(), u"删除“"_s + note.meta.title + u"”？"_s,
                                QMessageBox::NoButton, window());
    setWarningIcon(box);
    // Otherwise a title containing markup would be rendered as rich text and not shown as typed.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(u"纪要文件夹（含图片和录音）会移到废纸篓，可以从文件管理器恢复。"_s);
    QPushButton *trash = box->addButton(u"移到废纸篓"_s, QMessageBox::DestructiveRole);
    box->addButton(u"取消"_s, QMessageBox::RejectRole);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // note is a reference from the caller, and open() returns before the user answers, so the
    // handler below needs its own copy of the id.
    const QString id = note.id;
    connect(box, &QMessageBox::buttonClicked, this, [this, trash, id](QAbstractButton *button) {
        if (button == trash)
            m_store.deleteNote(id);
    });
    PageSheets::tie(box, this);
    m_deleteBox = box;
    box->open();
}

// Shares m_errorBox with showFailure(). The callback passed along empties the store's message.
void NotesView::showError()
{
    showFailureAlert(this, m_errorBox, m_store.lastError(), [this] { m_store.setLastError(QString()); });
}

void NotesView::showFailure(const QString &message)
{
    // Not the store's error: it is this page's alone, and nothing to clear.
    showFailureAlert(this, m_errorBox, message, [] {});
}

// Sizes the hint before showing it and raises it above its siblings, or the scroll area could
// cover it.
void NotesView::setDropping(bool dropping)
{
    m_dropping = dropping;
    m_dropHint->setGeometry(rect());
    m_dropHint->setVisible(dropping);
    if (dropping)
        m_dropHint->raise();
}

// The scroll area's viewport paints the page background, so it carries the
// canvas colour of the current look.
void NotesView::applyCanvas()
{
    QPalette palette = m_scroll->viewport()->palette();
    palette.setColor(QPalette::Window, Theme::canvas().color());
    palette.setColor(QPalette::Base, Theme::canvas().color());
    m_scroll->viewport()->setPalette(palette);
    // The constructor switched filling off; without it the colours set above would not be painted.
    m_scroll->viewport()->setAutoFillBackground(true);
    update();
}

void NotesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A record put back from the Trash, as the delete dialog invites, is
    // listed again without a restart.
    m_store.pickUpNewRecords();
}

void NotesView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_dropHint->setGeometry(rect());
}

// Qt sends the move, leave and drop events only after an accepted enter. Only the presence of URLs
// is tested here; handleDrop() judges the files themselves, so the hint also appears for files
// that will be ignored.
void NotesView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    setDropping(true);
}

void NotesView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void NotesView::dragLeaveEvent(QDragLeaveEvent *)
{
    setDropping(false);
}

void NotesView::dropEvent(QDropEvent *event)
{
    // A drop is not followed by a leave event, so the hint has to be taken down here, and before
    // the imports start.
    setDropping(false);
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    handleDrop(event->mimeData()->urls());
}

} // namespace vellora
