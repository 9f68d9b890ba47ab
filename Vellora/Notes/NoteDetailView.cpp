/*
 * Shows one record, found by its id, under a top bar, with either a reading or an editing body.
 * The store holds the data: its signals lead to refresh(), which updates the current body or calls
 * rebuildBody() when the record has vanished or come back. Switching mode also goes through
 * rebuildBody(). Messages from the AI hand-off and the PDF export share one banner, which
 * showBanner() recreates from m_aiMessage, so a message outlives a change of body. Files chosen or
 * imported are added through the store, and while editing they also yield Markdown for the text.
 */
#include "Notes/NoteDetailView.h"

#include "markdown/MarkdownText.h"
#include "Navigation/Navigation.h"
#include "Notes/MeetingPicker.h"
#include "Notes/ModeSwitch.h"
#include "Notes/NoteEditBody.h"
#include "Notes/NoteReadBody.h"
#include "Notes/NoteStore.h"
#include "Platform/FilePanels.h"
#include "Support/Appearance.h"
#include "Support/DropShadow.h"
#include "Support/ExportFolder.h"
#include "Support/IconButton.h"
#include "Support/PageMessageHost.h"
#include "Support/PageSheets.h"
#include "Support/RemoteFocus.h"
#include "Support/RowDivider.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/TimerSource.h"
#include "Support/WarningIcon.h"
#include "Writing/ImageLightbox.h"
#include "Writing/NotePDFExporter.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using halvero::AttachmentKind;
using halvero::MeetingNote;

namespace vellora {

namespace {

// Lists the known extensions that attachmentKindOf() puts in the given kind, so the dialog's
// filter follows the same classification as the record code. The extra extensions are added
// without that check.
QStringList patternsOf(AttachmentKind kind, std::initializer_list<const char *> extra = {})
{
    QStringList patterns;
    for (const char *ext : {"png", "jpg", "jpeg", "gif",  "heic", "heif", "webp", "tiff", "tif",  "bmp", "m4a", "mp3",
                            "wav", "aac", "aif",  "aiff", "caf",  "flac", "amr",  "ogg",  "opus", "mp4", "mov"})
        if (halvero::attachmentKindOf(QString::fromLatin1(ext)) == kind)
            patterns << u"*."_s + QString::fromLatin1(ext);
    for (const char *ext : extra)
        patterns << u"*."_s + QString::fromLatin1(ext);
    return patterns;
}

// A text-and-symbol button of the top bar.
class BarButton : public QToolButton {
public:
    BarButton(const QString &text, const QString &icon, DynamicColor tint, QWidget *parent)
        : QToolButton(parent), m_icon(icon), m_tint(tint)
    {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        // A click on the bar leaves the keyboard focus where it was, for instance in the text
        // being edited.
        setFocusPolicy(Qt::NoFocus);
        setAutoRaise(true);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const double side = text().isEmpty() ? symbolSide(14) : symbolSide(13);
        // With text the width is 4 before the symbol, 4 between symbol and text and 4 after it; a
        // symbol alone has 4 on both sides. paintEvent() relies on the same numbers.
        const double w = side + (text().isEmpty() ? 8 : 4 + QFontMetricsF(Theme::body()).horizontalAdvance(text()) + 8);
        return QSize(int(std::ceil(w)), 28);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown())
            painter.fillPath(continuousPath(), Theme::hairline().color());
        const QColor colour = m_tint.color();
        const double side = text().isEmpty() ? symbolSide(14) : symbolSide(13);
        Symbols::paint(painter, QRectF(4, (height() - side) / 2, side, side), m_icon, colour);
        if (!text().isEmpty()) {
            painter.setFont(Theme::body());
            painter.setPen(colour);
            painter.drawText(QRectF(4 + side + 4, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        }
    }

private:
    QPainterPath continuousPath() const
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        return path;
    }
    QString m_icon;
    DynamicColor m_tint;
};

} // namespace

// The order matters: m_proxy exists before the hand-off and the edit body take a reference to it,
// and the top bar and divider enter the layout before the body, which rebuildBody() appends at the
// end each time.
NoteDetailView::NoteDetailView(Navigation &navigation, CalendarService &calendar, AIService &ai, NoteStore &store,
                               QString id, std::function<void()> onBack, bool inWindow, bool startEditing,
                               QWidget *parent)
    : QWidget(parent), m_navigation(navigation), m_calendar(calendar), m_store(store), m_id(std::move(id)),
      m_onBack(std::move(onBack)), m_inWindow(inWindow), m_editing(startEditing),
      m_proxy(std::make_unique<EditorProxy>())
{
    setAutoFillBackground(false);
    NoteAIHandOff::Page page;
    // A message is shown for the given seconds, or until it is closed or replaced if there are
    // none; no message clears the banner.
    page.show = [this](std::optional<AIMessage> message, std::optional<double> seconds) {
        if (message)
            flash(*message, seconds);
        else
            setAIMessage(std::nullopt);
    };
    // Only the edit body has a busy state to set; one built later gets its starting value from
    // organizing() in buildEditBody().
    page.setBusy = [this](bool busy) {
        if (m_editBody)
            m_editBody->setAIBusy(busy);
    };
    page.editing = [this] { return m_editing; };
    m_handOff = std::make_unique<NoteAIHandOff>(m_store, ai, *m_proxy, m_id, std::move(page));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    buildTopBar();
    m_layout->addWidget(new RowDivider(this));
    rebuildBody();

    // This signal is not filtered by record, so a change to another note also refreshes the page;
    // the two failure signals below are filtered by id.
    connect(&m_store, &NoteStore::notesChanged, this, &NoteDetailView::refresh);
    connect(&m_store, &NoteStore::saveFailed, this, [this](const QString &id) {
        if (id == m_id)
            refresh();
    });
    connect(&m_store, &NoteStore::saveFailedChanged, this, [this](const QString &id) {
        if (id == m_id)
            refresh();
    });
    connect(&Appearance::shared(), &Appearance::changed, this, [this] { update(); });

    const auto shortcut = [this](const QKeySequence &keys, std::function<void()> action) {
        auto *s = new QShortcut(keys, this);
        // The keys work only while the focus is in this page or one of its children, so pages in
        // other windows do not react to them.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, [action] { action(); });
    };
    if (m_onBack)
        shortcut(QKeySequence(u"Ctrl+["_s), [this] { back(); });
    shortcut(QKeySequence(u"Ctrl+R"_s), [this] { setEditing(false); });
    shortcut(QKeySequence(u"Ctrl+E"_s), [this] { setEditing(true); });
    shortcut(QKeySequence(u"Ctrl+Shift+P"_s), [this] { exportPDF(); });
}

NoteDetailView::~NoteDetailView()
{
    // The store is used here, so it must outlive the page. hideEvent() flushes too, which covers a
    // page that is hidden but kept.
    m_store.flush();
}

TimerSource &NoteDetailView::timers()
{
    // A source set in m_timers takes precedence; otherwise one is made on first use and kept for
    // the life of the page.
    if (m_timers)
        return *m_timers;
    if (!m_ownTimers)
        m_ownTimers = std::make_unique<QtTimerSource>();
    return *m_ownTimers;
}

std::optional<MeetingNote> NoteDetailView::record() const
{
    // Looked up afresh on each call, so callers get the store's current state and must handle an
    // empty result once the record is gone.
    return m_store.note(m_id);
}

void NoteDetailView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::canvas().color());
}

void NoteDetailView::hideEvent(QHideEvent *event)
{
    m_store.flush();
    QWidget::hideEvent(event);
}

void NoteDetailView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The floating banner and the lightbox are not in the layout, so a resize has to place them by
    // hand.
    placeBanner();
}

// --- bodies

void NoteDetailView::rebuildBody()
{
    // The old body is hidden at once but deleted later, because a rebuild can start inside one of
    // its own handlers: the read body's startEditing action ends up here through setEditing().
    if (m_body) {
        m_layout->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = nullptr;
    m_editBody = nullptr;
    m_readBody = nullptr;
    // While editing, the banner is handed to the edit body that is now going away, so it is
    // dropped here and showBanner() makes a new one at the end.
    if (m_banner) {
        m_banner->hide();
        m_banner->deleteLater();
        m_banner = nullptr;
    }
    const auto note = record();
    if (note) {
        if (m_editing)
            m_body = m_editBody = buildEditBody(*note);
        else
            m_body = m_readBody = buildReadBody(*note);
        m_layout->addWidget(m_body, 1);
        // The body pointer must be set before this call: refresh() calls back into rebuildBody()
        // when a record exists but both body pointers are null.
        refresh();
    } else {
        // An empty widget fills the space. Both body pointers stay null, which tells refresh()
        // that the page is blank.
        m_body = new QWidget(this);
        m_layout->addWidget(m_body, 1);
    }
    showBanner();
}

void NoteDetailView::refresh()
{
    const auto note = record();
    if (!note) {
        // The record is gone: the page shows nothing of it.
        if (m_editBody || m_readBody)
            rebuildBody();
        return;
    }
    // The page was blank and the record is available again, so a body is built for it in the
    // current mode.
    if (!m_editBody && !m_readBody) {
        rebuildBody();
        return;
    }
    if (m_editBody)
        m_editBody->refresh(*note);
    if (m_readBody)
        m_readBody->refresh(*note);
}

NoteEditBody *NoteDetailView::buildEditBody(const MeetingNote &note)
{
    NoteEditBody::Actions actions;
    actions.pickImages = [this] { pick(PickKind::images); };
    actions.pickFiles = [this] { pick(PickKind::files); };
    actions.organize = [this] { organize(); };
    actions.importFiles = [this](const QList<QUrl> &urls) { return importSnippet(urls); };
    return new NoteEditBody(m_store, m_id, note, *m_proxy, organizing(), std::move(actions), this);
}

NoteReadBody *NoteDetailView::buildReadBody(const MeetingNote &note)
{
    QPointer<NoteDetailView> page(this);
    NoteReadBody::Actions actions;
    actions.pickMeeting = [this] { openPicker(); };
    actions.openImage = [page](const QUrl &url) {
        if (page)
            page->openImage(url);
    };
    actions.startEditing = [this] { setEditing(true); };
    return new NoteReadBody(m_store, m_calendar, m_id, note, std::move(actions), this);
}

void NoteDetailView::organize()
{
    m_handOff->organize();
}

void NoteDetailView::addTasksToTodos()
{
    m_handOff->addTasksToTodos(importTasks);
}

// --- top bar

void NoteDetailView::buildTopBar()
{
    m_topBar = new QWidget(this);
    // The taller bar also has a larger top margin: 64 less 30 leaves 34 for the row, 48 less 12
    // leaves 36, and both hold the 28 high bar buttons.
    m_topBar->setFixedHeight(m_inWindow ? 64 : 48);
    auto *row = new QHBoxLayout(m_topBar);
    row->setContentsMargins(20, m_inWindow ? 30 : 12, 20, 0);
    row->setSpacing(10);
    if (m_onBack) {
        auto *back = new BarButton(u"会议纪要"_s, u"chevron.left"_s, Theme::text2(), m_topBar);
        connect(back, &QAbstractButton::clicked, this, &NoteDetailView::back);
        remoteFocus(back, u"note.back"_s, 6, [this] { this->back(); });
        back->setToolTip(u"返回会议纪要（Ctrl+[）"_s);
        m_backButton = back;
        row->addWidget(back);
    }
    // This stretch and the one after the switch share the spare width equally, so the switch sits
    // midway between the left and right groups, not necessarily at the centre of the bar.
    row->addStretch();
    m_modeSwitch = new ModeSwitch(
        m_editing, [this](bool editing) { setEditing(editing); }, m_topBar);
    m_modeSwitch->readButton()->setToolTip(u"阅读（Ctrl+R）"_s);
    m_modeSwitch->editButton()->setToolTip(u"编辑（Ctrl+E）"_s);
    row->addWidget(m_modeSwitch);
    row->addStretch();

    m_attachmentsButton = new BarButton(u"附件"_s, u"paperclip"_s, Theme::text(), m_topBar);
    m_attachmentsMenu = new QMenu(m_attachmentsButton);
    m_attachmentsMenu->addAction(u"图片…"_s, this, [this] { pick(PickKind::images); });
    m_attachmentsMenu->addAction(u"录音…"_s, this, [this] { pick(PickKind::recordings); });
    m_attachmentsMenu->addAction(u"其他文件…"_s, this, [this] { pick(PickKind::files); });
    m_attachmentsButton->setMenu(m_attachmentsMenu);
    m_attachmentsButton->setPopupMode(QToolButton::InstantPopup);
    m_attachmentsButton->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0; }"_s);
    row->addWidget(m_attachmentsButton);

    m_recordButton = new BarButton(QString(), u"ellipsis.circle"_s, Theme::text2(), m_topBar);
    m_recordButton->setToolTip(u"更多"_s);
    m_recordMenu = new QMenu(m_recordButton);
    // Filled again at each opening, because the meeting entry reads differently once the record
    // has a linked meeting.
    connect(m_recordMenu, &QMenu::aboutToShow, this, &NoteDetailView::fillRecordMenu);
    m_recordButton->setMenu(m_recordMenu);
    m_recordButton->setPopupMode(QToolButton::InstantPopup);
    m_recordButton->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0; }"_s);
    row->addWidget(m_recordButton);
    fillRecordMenu();
    m_layout->addWidget(m_topBar);
}

void NoteDetailView::fillRecordMenu()
{
    // The entries belong to the menu, so clearing deletes them and repeated filling does not pile
    // them up.
    m_recordMenu->clear();
    const auto note = record();
    if (!m_inWindow)
        m_recordMenu->addAction(u"在新窗口中打开"_s, this, [this] { m_navigation.openNoteWindow(m_id); });
    m_recordMenu->addAction(u"在文件管理器中显示"_s, this, &NoteDetailView::revealFolder);
    m_recordMenu->addAction(note && note->meta.meeting ? u"更换关联会议…"_s : u"关联会议…"_s, this,
                            &NoteDetailView::openPicker);
    m_recordMenu->addAction(u"把待办加入待办清单"_s, this, &NoteDetailView::addTasksToTodos);
    QAction *exportAction = m_recordMenu->addAction(u"导出 PDF…"_s, this, &NoteDetailView::exportPDF);
    exportAction->setShortcut(QKeySequence(u"Ctrl+Shift+P"_s));
    exportAction->setShortcutContext(Qt::WidgetShortcut); // the page's own shortcut does the work
    m_recordMenu->addSeparator();
    m_recordMenu->addAction(u"删除…"_s, this, &NoteDetailView::confirmDelete);
}

void NoteDetailView::back()
{
    if (m_onBack)
        m_onBack();
}

void NoteDetailView::setEditing(bool editing)
{
    // This also ends a possible loop with the mode switch: m_editing is set before the switch is
    // told, so a call back with the same value returns here.
    if (editing == m_editing)
        return;
    m_editing = editing;
    m_modeSwitch->setEditing(editing);
    rebuildBody();
}

void NoteDetailView::showFailure(const QString &message)
{
    flash(AIMessage{false, message}, exportBannerSeconds);
}

void NoteDetailView::revealFolder()
{
    // The id doubles as the folder's path below the repository root: root /notes and id abc give
    // /notes/abc.
    PageMessageHost::reveal(this, {QUrl::fromLocalFile(QDir(m_store.repo().root()).filePath(m_id))});
}

void NoteDetailView::openPicker()
{
    if (m_picker || !record())
        return;
    // The picker's parent is the window, not this page, so its callback holds the store and the id
    // and does not touch the page.
    QPointer<NoteStore> store(&m_store);
    const QString id = m_id;
    m_picker = new MeetingPicker(
        m_calendar, m_store,
        [store, id](const EventRef &event) {
            if (store)
                store->link(id, event);
        },
        window());
    m_picker->setAttribute(Qt::WA_DeleteOnClose);
    PageSheets::tie(m_picker, this);
    m_picker->open();
}

void NoteDetailView::confirmDelete()
{
    const auto note = record();
    if (!note)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, QString(), u"删除“"_s + note->meta.title + u"”？"_s,
                                QMessageBox::NoButton, window());
    setWarningIcon(box);
    // The title is the user's own text; as plain text, a title such as <b>x</b> is shown literally
    // and not as formatting.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(u"纪要文件夹（含图片和录音）会移到废纸篓，可以从文件管理器恢复。"_s);
    QPushButton *trash = box->addButton(u"移到废纸篓"_s, QMessageBox::DestructiveRole);
    box->addButton(u"取消"_s, QMessageBox::RejectRole);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(u"deleteConfirmation"_s);
    PageSheets::tie(box, this);
    // Going back may end this page: what the deletion needs is copied first.
    QPointer<NoteStore> store(&m_store);
    const QString id = m_id;
    // open() returns at once, so the answer arrives here. With the page as context, the connection
    // ends if the page is destroyed first.
    connect(box, &QMessageBox::buttonClicked, this, [this, trash, store, id](QAbstractButton *button) {
        if (button != trash)
            return;
        // The copy keeps the function alive while it runs, since it may destroy the page and
        // m_onBack with it. Leaving comes before deleting, so the user is not left on a page whose
        // record has just gone; without a back handler, refresh() blanks the page instead.
        const std::function<void()> onBack = m_onBack;
        if (onBack)
            onBack();
        if (store)
            store->deleteNote(id);
    });
    box->open();
}

// --- files

void NoteDetailView::pick(PickKind kind)
{
    FilePanels::OpenOptions options;
    options.multiple = true;
    switch (kind) {
    case PickKind::images:
        options.title = u"选择图片"_s;
        options.nameFilters = {u"图片 ("_s + patternsOf(AttachmentKind::image).join(u' ') + u')'};
        break;
    case PickKind::recordings:
        options.title = u"选择录音或视频"_s;
        options.nameFilters = {u"录音和视频 ("_s
                               + patternsOf(AttachmentKind::audio, {"m4v", "avi", "mkv", "webm"}).join(u' ') + u')'};
        break;
    // No name filter is set for this kind, so the dialog is not narrowed to certain extensions.
    case PickKind::files:
        options.title = u"选择文件"_s;
        break;
    }
    const QList<QUrl> chosen = FilePanels::shared().chooseOpen(window(), options);
    if (chosen.isEmpty())
        return;
    // While editing, the files are added first and the text second. The selection is read after
    // the import, so its positions fit the text as it stands then. Recordings alone give an empty
    // snippet: they are attached, but nothing is inserted.
    if (m_editing) {
        const auto snippet = importSnippet(chosen);
        NoteTextView *view = m_proxy->textView;
        if (snippet && !snippet->isEmpty() && view) {
            const QTextCursor cursor = view->textCursor();
            view->insertSnippet(*snippet, cursor.selectionStart(), cursor.selectionEnd());
        }
        return;
    }
    // While reading, files are attached without touching the text. The record is fetched again for
    // each file, so a file is not added to a copy taken before the previous one.
    for (const QUrl &url : chosen) {
        auto note = record();
        if (note && url.isLocalFile())
            m_store.addFile(url.toLocalFile(), *note);
    }
}

std::optional<QString> NoteDetailView::importSnippet(const QList<QUrl> &urls)
{
    // An image gives a line like ![](path) and a plain file [name](path); other kinds are attached
    // without a line. So an image and a recording give one line, and a recording alone gives an
    // empty string. No value at all means that nothing was attached. URLs that are not local and
    // files the store does not accept are skipped, and the rest still go in.
    QStringList lines;
    bool attached = false;
    for (const QUrl &url : urls) {
        auto note = record();
        if (!note || !url.isLocalFile())
            continue;
        const auto attachment = m_store.addFile(url.toLocalFile(), *note);
        if (!attachment)
            continue;
        attached = true;
        const QString target = halvero::Markdown::linkPath(attachment->path());
        if (attachment->kind == AttachmentKind::image)
            lines << u"![]("_s + target + u')';
        else if (attachment->kind == AttachmentKind::file)
            lines << u'[' + attachment->originalName + u"]("_s + target + u')';
    }
    if (!attached)
        return std::nullopt;
    return lines.join(u'\n');
}

QString NoteDetailView::proposedFileName(const QString &title)
{
    static const QRegularExpression separators(u"[/:\\\\]"_s);
    QString name = title.trimmed();
    // Slash, colon and backslash become hyphens, so that a title cannot be taken for a path:
    // "Q1/Q2: plan" is proposed as "Q1-Q2- plan.pdf". A title of nothing but spaces falls back to
    // the default name.
    name.replace(separators, u"-"_s);
    if (name.isEmpty())
        name = u"会议纪要"_s;
    return name + u".pdf"_s;
}

void NoteDetailView::exportPDF()
{
    const auto note = record();
    if (!note)
        return;
    m_store.flush();
    FilePanels::SaveOptions options;
    options.title = u"导出 PDF"_s;
    options.fileName = proposedFileName(note->meta.title);
    options.nameFilters = {u"PDF (*.pdf)"_s};
    options.directory = ExportFolder::start(m_store.preferences());
    const auto url = FilePanels::shared().chooseSave(window(), options);
    // A cancelled dialog ends here, before any message is shown or the folder is remembered.
    if (!url || !url->isLocalFile())
        return;
    const QString path = url->toLocalFile();
    QPointer<NoteDetailView> page(this);
    // The page stays usable while the document is drawn.
    setAIMessage(AIMessage{true, u"正在导出 PDF…"_s, true});
    // The export runs with the store as its context, so the result is handled, and the folder
    // remembered, even if the page has closed meanwhile; the page is reached through a guarded
    // pointer.
    NotePDFExporter::exportNote(
        *note, m_store.resolver(note->id), &m_store, path, &m_store,
        [page, store = &m_store, path](std::optional<QString> error) {
            // The store is the call's context: it is alive whenever this runs.
            if (!error)
                ExportFolder::remember(store->preferences(), path);
            const AIMessage message = error ? AIMessage{false, u"导出失败："_s + *error}
                                            : AIMessage{true, u"已导出 "_s + QFileInfo(path).fileName()};
            // This replaces the progress message, which was set without a time limit and would
            // otherwise stay.
            if (page)
                page->flash(message, exportBannerSeconds);
            if (!error)
                PageMessageHost::reveal(page, {QUrl::fromLocalFile(path)});
        });
}

// --- banner

void NoteDetailView::setAIMessage(std::optional<AIMessage> message)
{
    // Raised for each new message and for each clearing, so a timer started by flash() can tell
    // whether its own message is still the current one.
    ++m_messageSerial;
    m_aiMessage = std::move(message);
    showBanner();
}

void NoteDetailView::flash(const AIMessage &message, std::optional<double> seconds)
{
    setAIMessage(message);
    if (!seconds)
        return;
    // Only this message goes: a newer one keeps its own full time.
    const quint64 serial = m_messageSerial;
    QPointer<NoteDetailView> page(this);
    // For example, a message with serial 5 is due to go after 4 seconds, and another with serial 6
    // comes after 3. The first timer then finds 6 instead of 5 and does nothing. The guarded
    // pointer covers a page that has closed before the timer fires.
    timers().schedule(*seconds, [page, serial] {
        if (page && page->m_messageSerial == serial)
            page->setAIMessage(std::nullopt);
    });
}

void NoteDetailView::showBanner()
{
    // Closing a banner leads here from its own handler, so it is hidden now and deleted once
    // control is back in the event loop.
    if (m_banner) {
        m_banner->hide();
        m_banner->deleteLater();
        m_banner = nullptr;
    }
    if (!m_aiMessage)
        return;
    const auto close = [this] { setAIMessage(std::nullopt); };
    // The edit body places this banner itself; placeBanner() moves only the card named
    // floatingBanner.
    if (m_editing && m_editBody) {
        m_banner = new AIBanner(*m_aiMessage, close);
        m_editBody->showBanner(m_banner);
        return;
    }
    // Reading: the banner floats over the top of the page on a card.
    auto *card = new QWidget(this);
    card->setObjectName(u"floatingBanner"_s);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AIBanner(*m_aiMessage, close, card));
    card->setAttribute(Qt::WA_StyledBackground);
    // The rule names the card by its object name, so the background and rounded corners do not
    // spread to the widgets inside it.
    card->setStyleSheet(u"#floatingBanner { background: %1; border-radius: 8px; }"_s.arg(
        Theme::canvas().color().name(QColor::HexArgb)));
    // Lifted off the text beneath by a faint shadow.
    new DropShadow(card, {.radius = 8, .alpha = 0.08, .blur = 8, .offset = {0, 2}});
    m_banner = card;
    placeBanner();
    card->show();
    card->raise();
}

void NoteDetailView::placeBanner()
{
    if (m_banner && m_banner->objectName() == u"floatingBanner") {
        // At most 520 wide, with at least 20 free on both sides: a page 800 wide puts a 520 banner
        // at x 140, and one 400 wide puts a 360 banner at x 20.
        const int w = std::min(520, width() - 40);
        // heightForWidth() is not positive when the content's height does not depend on its width;
        // the size hint is used then.
        const int h = m_banner->heightForWidth(w) > 0 ? m_banner->heightForWidth(w) : m_banner->sizeHint().height();
        m_banner->setGeometry((width() - w) / 2, 58, w, h);
        m_banner->raise();
    }
    if (m_lightbox)
        m_lightbox->setGeometry(rect());
}

void NoteDetailView::openImage(const QUrl &url)
{
    // One image at a time: a request while the lightbox is open is ignored.
    if (m_lightbox)
        return;
    QPointer<NoteDetailView> page(this);
    m_lightbox = new ImageLightbox(
        url,
        [page] {
            // The lightbox calls this itself, so it must not be deleted on the spot. Clearing the
            // pointer lets the next image open.
            if (page && page->m_lightbox) {
                page->m_lightbox->deleteLater();
                page->m_lightbox = nullptr;
            }
        },
        this);
    m_lightbox->show();
    m_lightbox->raise();
    // Key presses now go to the lightbox and not to the body beneath it.
    m_lightbox->setFocus();
}

} // namespace vellora
