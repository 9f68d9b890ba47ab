/*
 * Builds the page's body for the current mode and keeps it in step with the stored record. A
 * rebuild drops the old body, clears the pointers into it and builds either the editing or the
 * reading form; refresh then updates the existing widgets in place. Which of m_editor and m_scroll
 * is set tells refresh what is on screen, and with neither set it rebuilds. Edits travel the other
 * way, from widget callbacks into the store under the note's id. In reading mode the order is
 * recordings, text, images the text does not show, then other files.
 */
#include "Notes/NoteDetailView.h"

#include "Manager/AppServices.h"
#include "markdown/MarkdownTasks.h"
#include "markdown/MarkdownText.h"
#include "Writing/AudioPlayer.h"
#include "Writing/AudioRow.h"
#include "Writing/BlankPrompt.h"
#include "Writing/EditorToolbar.h"
#include "Notes/FileRow.h"
#include "Notes/ImageThumb.h"
#include "Writing/MarkdownEditor.h"
#include "Writing/MarkdownView.h"
#include "Notes/MeetingLinkCard.h"
#include "Notes/NoteDateButton.h"
#include "Notes/NoteStore.h"
#include "Notes/TagEditor.h"
#include "Notes/TitleField.h"
#include "Support/ContinuousCorners.h"
#include "Support/Fmt.h"
#include "Support/IconButton.h"
#include "Support/RowDivider.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"
#include "Support/ThinScrollBar.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using halvero::MeetingNote;
using halvero::NoteAttachment;

namespace vellora {

namespace {

// The status line under the editor, with its hairline along the top.
class StatusLine : public QWidget {
public:
    // The row is created before the body runs and gets its owner when it is added to the column,
    // so callers can fill it as soon as the constructor returns.
    explicit StatusLine(QWidget *parent = nullptr) : QWidget(parent), row(new QHBoxLayout)
    {
        setFixedHeight(30);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new RowDivider(this));
        column->addLayout(row);
    }

    QHBoxLayout *const row;
};

// A column of at most the page's width, centred in the space it is given.
QWidget *centred(QWidget *column, int left, int top, int right, int bottom, QWidget *parent = nullptr)
{
    auto *outer = new QWidget(parent);
    auto *row = new QHBoxLayout(outer);
    row->setContentsMargins(left, top, right, bottom);
    row->setSpacing(0);
    column->setMaximumWidth(NoteDetailView::maxColumnWidth);
    // The column has the only stretch factor, so it takes the width first. Once it reaches its
    // maximum, the two spacers share what is left and keep it in the middle.
    row->addStretch(0);
    row->addWidget(column, 1);
    row->addStretch(0);
    return outer;
}

} // namespace

// Safe to call with or without a record. It ends with some widget in m_body, so the layout keeps
// its filler even when the note is gone.
void NoteDetailView::rebuildBody()
{
    if (m_body) {
        m_layout->removeWidget(m_body);
        m_body->hide();
        // Deletion waits for the event loop because the call can start inside one of the body's
        // own widgets, as with a click on the blank prompt. Hiding it first keeps the old body
        // from showing until then.
        m_body->deleteLater();
    }
    // All of these point into the body just dropped. Leaving one set would have refresh write to a
    // dying widget, or take the wrong mode for the one on screen.
    m_body = nullptr;
    m_titleField = nullptr;
    m_toolbar = nullptr;
    m_headerColumn = nullptr;
    m_editor = nullptr;
    m_count = nullptr;
    m_status = nullptr;
    m_scroll = nullptr;
    m_dateButton = nullptr;
    m_updated = nullptr;
    m_tags = nullptr;
    m_meetingCard = nullptr;
    m_readContent = nullptr;
    m_readContentLayout = nullptr;
    m_markdown = nullptr;
    m_emptyPrompt = nullptr;
    // Without this reset, reopening the reading body on an unchanged note would look already
    // rendered, and refreshReadContent would leave its new container empty.
    m_readShown.reset();
    m_sections.clear();
    if (m_banner) {
        m_banner->hide();
        m_banner->deleteLater();
        m_banner = nullptr;
    }
    const auto note = record();
    if (note) {
        m_body = m_editing ? editBody(*note) : readBody(*note);
        m_layout->addWidget(m_body, 1);
        // This cannot loop back into a rebuild: editBody has set m_editor or readBody has set
        // m_scroll by now.
        refresh();
    } else {
        m_body = new QWidget(this);
        m_layout->addWidget(m_body, 1);
    }
    showBanner();
}

void NoteDetailView::refresh()
{
    // Looked up afresh on each call, since the record may have changed or been deleted since the
    // last one.
    const auto note = record();
    if (!note) {
        // The record is gone: the page shows nothing of it.
        if (m_body && (m_editor || m_scroll))
            rebuildBody();
        // After the rebuild both mode pointers are null, so further calls for a missing record
        // stop here without rebuilding again.
        return;
    }
    // The record exists but no body shows it, for example when it has come back after being gone.
    if (!m_editor && !m_scroll) {
        rebuildBody();
        return;
    }
    if (m_titleField)
        m_titleField->setText(note->meta.title);
    if (m_editor) {
        // This also runs for changes the editor itself sent to the store, so it can be handed text
        // it already shows.
        m_editor->setText(note->markdown);
        refreshStatus(*note);
    }
    if (m_dateButton)
        m_dateButton->setDate(note->meta.date);
    if (m_updated)
        m_updated->setText(Fmt::relative(note->meta.updated, Fmt::now()) + u"更新"_s);
    // The comparison keeps a change elsewhere in the record from resetting the tag editor.
    if (m_tags && m_tags->tags() != note->meta.tags)
        m_tags->setTags(note->meta.tags);
    if (m_meetingCard)
        m_meetingCard->setLink(note->meta.meeting);
    if (m_scroll)
        refreshReadContent(*note);
}

QWidget *NoteDetailView::makeTitleField(const MeetingNote &note)
{
    // The callback holds the id and a guarded store rather than the page, so it writes to the
    // right note and does nothing once the store is gone.
    QPointer<NoteStore> store(&m_store);
    const QString id = m_id;
    m_titleField = new TitleField(note.meta.title, [store, id](const QString &title) {
        if (store)
            store->update(id, true, [&](MeetingNote &n) { n.meta.title = title; });
    });
    return m_titleField;
}

// --- editing

QWidget *NoteDetailView::editBody(const MeetingNote &note)
{
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget;
    m_headerColumn = new QVBoxLayout(header);
    m_headerColumn->setContentsMargins(0, 0, 0, 0);
    m_headerColumn->setSpacing(10);
    m_headerColumn->addWidget(makeTitleField(note));
    // Passing m_organizing lets a toolbar built while a tidying is running, such as after a mode
    // switch, start out busy.
    m_toolbar = new EditorToolbar(
        m_proxy.get(), [this] { pick(PickKind::images); }, [this] { pick(PickKind::files); }, m_organizing,
        [this] { organize(); });
    m_headerColumn->addWidget(m_toolbar);
    column->addWidget(centred(header, 44, 20, 44, 0));

    auto *lineBox = new QWidget;
    auto *lineLayout = new QVBoxLayout(lineBox);
    lineLayout->setContentsMargins(0, 10, 0, 0);
    lineLayout->addWidget(new RowDivider);
    column->addWidget(lineBox);

    QPointer<NoteStore> store(&m_store);
    const QString id = m_id;
    m_editor = new MarkdownEditor(
        m_proxy.get(), [this](const QList<QUrl> &urls) { return importSnippet(urls); },
        [store, id](const QImage &image) -> std::optional<QString> {
            // An empty result tells the editor there is no snippet to insert; a failed addImage
            // gives the same.
            if (!store)
                return std::nullopt;
            const auto attachment = store->addImage(image, id);
            if (!attachment)
                return std::nullopt;
            // Gives a Markdown image with empty alternative text: if linkPath leaves "img/a.png"
            // unchanged, the snippet is "![](img/a.png)".
            return u"![]("_s + halvero::Markdown::linkPath(attachment->path()) + u')';
        },
        true);
    // Filled before the signal is connected, so loading the text does not count as an edit and
    // write the record back.
    m_editor->setText(note.markdown);
    // Typed text passes true to update, as the title does; one-off changes such as the date, the
    // tags or a ticked task pass false.
    connect(m_editor, &MarkdownEditor::textChanged, this, [store, id](const QString &text) {
        if (store)
            store->update(id, true, [&](MeetingNote &n) { n.markdown = text; });
    });
    column->addWidget(centred(m_editor, 44, 0, 44, 0), 1);

    auto *status = new StatusLine;
    QHBoxLayout *statusRow = status->row;
    statusRow->setContentsMargins(20, 0, 20, 0);
    statusRow->setSpacing(12);
    statusRow->addWidget(new ThemedLabel(u"支持 Markdown · 可直接粘贴截图，或把图片、录音拖进来"_s, Theme::meta(),
                                         Theme::text3()));
    statusRow->addStretch();
    m_count = new ThemedLabel(QString(), Theme::monospacedDigits(11), Theme::text3());
    m_count->setFont(Theme::meta());
    statusRow->addWidget(m_count);
    m_status = new ThemedLabel(QString(), Theme::meta(), Theme::text3());
    m_status->setTextFormat(Qt::PlainText);
    statusRow->addWidget(m_status);
    column->addWidget(status);
    return body;
}

void NoteDetailView::refreshStatus(const MeetingNote &note)
{
    // The labels exist only in the editing body. The cast further down relies on editBody having
    // created m_status as a ThemedLabel.
    if (!m_count || !m_status)
        return;
    m_count->setText(QString::number(characterCount(note.markdown)) + u" 字"_s);
    // A save that failed must not be reported as done.
    auto *status = static_cast<ThemedLabel *>(m_status);
    if (m_store.hasFailedSave(m_id)) {
        status->setText(u"保存失败："_s + m_store.lastError());
        status->setColour(Theme::negative());
    } else {
        status->setText(u"已自动保存"_s);
        status->setColour(Theme::text3());
    }
}

// --- reading

QWidget *NoteDetailView::titleBlock(const MeetingNote &note)
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(makeTitleField(note));

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    QPointer<NoteStore> store(&m_store);
    const QString id = m_id;
    // The button reports a new date through this callback only; the label beside it follows when
    // refresh runs.
    m_dateButton = new NoteDateButton(note.meta.date, [store, id](const QDateTime &date) {
        if (store)
            store->update(id, false, [&](MeetingNote &n) { n.meta.date = date; });
    });
    row->addWidget(m_dateButton);
    m_updated = new ThemedLabel(Fmt::relative(note.meta.updated, Fmt::now()) + u"更新"_s, Theme::meta(), Theme::text3());
    row->addWidget(m_updated);
    auto *rule = new RowDivider(Qt::Vertical);
    rule->setFixedHeight(14);
    rule->setObjectName(u"tagRule"_s);
    rule->setStyleSheet(QString());
    row->addWidget(rule);
    m_tags = new TagEditor(note.meta.tags, [store, id](const QStringList &tags) {
        if (store)
            store->update(id, false, [&](MeetingNote &n) { n.meta.tags = tags; });
    });
    row->addWidget(m_tags, 1);
    column->addLayout(row);
    return block;
}

// The content widget passes to the returned box, which is deleted together with it when the
// reading content is rebuilt. The caller adds the title to m_sections itself.
QWidget *NoteDetailView::section(const QString &title, int count, QWidget *content)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new ThemedLabel(title, Theme::bodyMedium(), Theme::text2()));
    header->addWidget(new ThemedLabel(QString::number(count), Theme::meta(), Theme::text3()));
    header->addStretch();
    column->addLayout(header);
    column->addWidget(content);
    return box;
}

// Titles in the order shown, for the headed sections only; the rendered text has no entry. Empty
// in editing mode, because rebuildBody clears the list.
QStringList NoteDetailView::sectionTitles() const
{
    return m_sections;
}

QWidget *NoteDetailView::readBody(const MeetingNote &note)
{
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The page has to follow the viewport's width for the centred column to work, and with the
    // horizontal bar off nothing could be scrolled sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThinScrollBar::apply(m_scroll);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    column->addWidget(titleBlock(note));
    m_meetingCard = new MeetingLinkCard(m_store, m_services.calendar, m_id, note.meta.meeting,
                                        [this] { openPicker(); });
    column->addWidget(m_meetingCard);
    // A container of its own lets the text and attachments be replaced while the title, the tags
    // and the meeting card above stay the same widgets.
    m_readContent = new QWidget;
    m_readContentLayout = new QVBoxLayout(m_readContent);
    m_readContentLayout->setContentsMargins(0, 0, 0, 0);
    m_readContentLayout->setSpacing(22);
    column->addWidget(m_readContent);
    // Takes up the spare height, so a short note stays at the top.
    column->addStretch(1);

    auto *page = centred(inner, 44, 28, 44, 48);
    page->setAutoFillBackground(false);
    m_scroll->setWidget(page);
    // The scroll area fills its widget by default; the page's canvas shows through.
    page->setAutoFillBackground(false);
    // Fills the container now. The refresh that follows in rebuildBody finds the same text and
    // attachments recorded and skips this work.
    refreshReadContent(note);
    return m_scroll;
}

void NoteDetailView::refreshReadContent(const MeetingNote &note)
{
    // Only a change of the text or the attachments rebuilds this part; a
    // title keystroke leaves the rendered text alone.
    const auto shown = std::make_pair(note.markdown, note.meta.attachments);
    if (m_readShown && *m_readShown == shown)
        return;
    m_readShown = shown;
    // Ticking a task changes the text and so rebuilds this part; the position is read here and set
    // again at the end, to avoid sending the reader back to the top.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // takeAt hands over the layout item but not the widget in it, so each is disposed of
    // separately. The widget's deletion is deferred because the click that led here may have come
    // from it.
    while (QLayoutItem *item = m_readContentLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_markdown = nullptr;
    m_emptyPrompt = nullptr;
    m_sections.clear();

    QPointer<NoteStore> store(&m_store);
    const QString id = m_id;
    // Makes a callback without arguments for one attachment. It keeps its own copy of the
    // attachment, so it does not depend on the note passed to this call.
    const auto remove = [store, id](const NoteAttachment &attachment) {
        return [store, id, attachment] {
            if (store)
                store->removeAttachment(attachment, id);
        };
    };

    const QList<NoteAttachment> audio = note.audio();
    if (!audio.isEmpty()) {
        auto *rows = new QWidget;
        auto *list = new QVBoxLayout(rows);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(6);
        for (const NoteAttachment &a : audio)
            list->addWidget(new AudioRow(a, fileURL(a), remove(a), nullptr, &AudioPlayer::shared()));
        m_readContentLayout->addWidget(section(u"录音"_s, int(audio.size()), rows));
        m_sections << u"录音"_s;
    }

    // The title has its own field above, so it is taken out of the text here. lineOffset records
    // how many lines went with it.
    const auto dropped = halvero::Markdown::dropTitle(note.markdown, note.meta.title);
    if (!dropped.body.trimmed().isEmpty()) {
        MDContext ctx;
        ctx.resolve = [store, id](const QString &source) -> std::optional<QUrl> {
            return store ? store->resolve(source, id) : std::nullopt;
        };
        const int offset = dropped.lineOffset;
        ctx.toggleTask = [store, id, offset](int line) {
            if (store)
                store->update(id, false,
                              [&](MeetingNote &n) { n.markdown = halvero::Markdown::toggleTask(n.markdown, line + offset); });
        };
        QPointer<NoteDetailView> page(this);
        ctx.openImage = [page](const QUrl &url) {
            if (page)
                page->openImage(url);
        };
        // The note's folder is named after its id under the repository root: root "/r" and id "n1"
        // give "/r/n1".
        ctx.folder = QDir(m_store.repo().root()).filePath(m_id);
        m_markdown = new MarkdownView(dropped.body, ctx);
        m_readContentLayout->addWidget(m_markdown);
    } else {
        // Also shown when the text holds nothing besides its title and blanks.
        auto *prompt = new BlankPrompt(u"还没有正文，点这里开始写"_s);
        connect(prompt, &QAbstractButton::clicked, this, [this] { setEditing(true); });
        m_emptyPrompt = prompt;
        m_readContentLayout->addWidget(prompt);
    }

    QList<NoteAttachment> unshown;
    {
        QSet<QString> sources;
        for (const QString &source : halvero::Markdown::imageSources(note.markdown)) {
            // Both spellings are kept: "my%20shot.png" in the text must match the attachment "my
            // shot.png", while a file whose real name contains a percent sign matches as written.
            // Without this, an image already in the text would appear again in the grid.
            sources.insert(source);
            sources.insert(QUrl::fromPercentEncoding(source.toUtf8()));
        }
        for (const NoteAttachment &image : note.images())
            if (!sources.contains(image.path()))
                unshown << image;
    }
    if (!unshown.isEmpty()) {
        auto *grid = new QWidget;
        auto *cells = new QGridLayout(grid);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(10);
        // 88 is the 44 pixel margin on each side of the column. The lower bound leaves room for
        // one thumbnail on a very narrow page.
        const int width = std::max(ImageThumb::thumbWidth, std::min(maxColumnWidth, this->width() - 88));
        // n thumbnails need only n - 1 gaps, so one gap is added before dividing. With thumbnails
        // 150 wide and a width of 640, 650 / 160 gives 4 columns, which take up 630.
        const int columns = std::max(1, (width + 10) / (ImageThumb::thumbWidth + 10));
        for (int i = 0; i < unshown.size(); ++i) {
            const QUrl url = fileURL(unshown[i]);
            QPointer<NoteDetailView> page(this);
            auto *thumb = new ImageThumb(url, [page, url] { if (page) page->openImage(url); }, remove(unshown[i]));
            // Fills row by row: with 4 columns, index 5 lands in row 1, column 1.
            cells->addWidget(thumb, i / columns, i % columns, Qt::AlignLeft | Qt::AlignTop);
        }
        // The empty column after the last one absorbs the spare width, so the thumbnails stay
        // packed to the left.
        cells->setColumnStretch(columns, 1);
        m_readContentLayout->addWidget(section(u"图片"_s, int(unshown.size()), grid));
        m_sections << u"图片"_s;
    }

    const QList<NoteAttachment> files = note.files();
    if (!files.isEmpty()) {
        auto *rows = new QWidget;
        auto *list = new QVBoxLayout(rows);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(6);
        for (const NoteAttachment &f : files)
            list->addWidget(new FileRow(f, fileURL(f), remove(f)));
        m_readContentLayout->addWidget(section(u"附件"_s, int(files.size()), rows));
        m_sections << u"附件"_s;
    }
    // The scroll bar limits the value to its current range, so a position beyond the end is cut
    // back.
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

} // namespace vellora
