/*
 * Builds the reading page in two parts. The upper one, with title, date, tags and meeting card, is
 * made once and updated in place; the lower one, with recordings, text, pictures and files, is
 * torn down and rebuilt when the text or the attachments differ from those last shown. User input
 * leaves through callbacks, either to the store or to the page's actions, and the widgets follow
 * when refresh is called with the changed record.
 */
#include "Notes/NoteReadBody.h"

#include "markdown/MarkdownTasks.h"
#include "markdown/MarkdownText.h"
#include "Notes/FileRow.h"
#include "Notes/ImageThumb.h"
#include "Notes/MeetingLinkCard.h"
#include "Notes/NoteBodyParts.h"
#include "Notes/NoteDateButton.h"
#include "Notes/NoteStore.h"
#include "Notes/TagEditor.h"
#include "Notes/TitleField.h"
#include "Support/Fmt.h"
#include "Support/RowDivider.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"
#include "Support/ThinScrollBar.h"
#include "Writing/AudioPlayer.h"
#include "Writing/AudioRow.h"
#include "Writing/BlankPrompt.h"
#include "Writing/MarkdownView.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using halvero::MeetingNote;
using halvero::NoteAttachment;

namespace vellora {

NoteReadBody::NoteReadBody(NoteStore &store, CalendarService &calendar, QString id, const MeetingNote &note,
                           Actions actions, QWidget *page)
    : QScrollArea(page), m_store(store), m_id(std::move(id)), m_actions(std::move(actions))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThinScrollBar::apply(this);
    viewport()->setAutoFillBackground(false);

    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    column->addWidget(titleBlock(note));
    // The card's callback holds a guarded pointer, so a call after the body is gone does nothing.
    QPointer<NoteReadBody> self(this);
    m_meetingCard = new MeetingLinkCard(m_store, calendar, m_id, note.meta.meeting, [self] {
        if (self)
            self->m_actions.pickMeeting();
    });
    column->addWidget(m_meetingCard);
    auto *content = new QWidget;
    m_contentLayout = new QVBoxLayout(content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(22);
    column->addWidget(content);
    column->addStretch(1);

    auto *centred = NoteBodyParts::centred(inner, 44, 28, 44, 48);
    setWidget(centred);
    // The scroll area fills its widget by default; the page's canvas shows through.
    centred->setAutoFillBackground(false);
    // Needs m_contentLayout in place, so it comes last.
    refreshContent(note);
}

void NoteReadBody::refresh(const MeetingNote &note)
{
    m_titleField->setText(note.meta.title);
    m_dateButton->setDate(note.meta.date);
    m_updated->setText(Fmt::relative(note.meta.updated, Fmt::now()) + u"更新"_s);
    // Tags are handed over only when they differ, so a refresh caused by something else leaves the
    // tag editor alone.
    if (m_tags->tags() != note.meta.tags)
        m_tags->setTags(note.meta.tags);
    m_meetingCard->setLink(note.meta.meeting);
    refreshContent(note);
}

// Joins the repository root, the record id, the assets folder and the file name: root /notes, id
// n1 and file a.png give /notes/n1/assets/a.png as a local file URL.
QUrl NoteReadBody::fileURL(const NoteAttachment &attachment) const
{
    return QUrl::fromLocalFile(QDir(m_store.repo().root()).filePath(m_id + u"/assets/"_s + attachment.file));
}

QWidget *NoteReadBody::titleBlock(const MeetingNote &note)
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_titleField = NoteBodyParts::titleField(m_store, m_id, note.meta.title);
    column->addWidget(m_titleField);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    // The date and tag callbacks capture a guarded store pointer and a copied id instead of the
    // body, so they do not depend on its lifetime.
    QPointer<NoteStore> store(&m_store);
    const QString id = m_id;
    m_dateButton = new NoteDateButton(note.meta.date, [store, id](const QDateTime &date) {
        if (store)
            store->update(id, false, [&](MeetingNote &n) { n.meta.date = date; });
    });
    row->addWidget(m_dateButton);
    m_updated = new ThemedLabel(Fmt::relative(note.meta.updated, Fmt::now()) + u"更新"_s, Theme::meta(),
                                Theme::text3());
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

// The layouts make the header labels and the content children of the box, so deleting the box
// later takes the whole section with it.
QWidget *NoteReadBody::section(const QString &title, int count, QWidget *content)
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

void NoteReadBody::refreshContent(const MeetingNote &note)
{
    // Only a change of the text or the attachments rebuilds this part; a
    // title keystroke leaves the rendered text alone.
    const auto shown = std::make_pair(note.markdown, note.meta.attachments);
    // m_shown is empty until the first fill, so the constructor's call builds this part even for a
    // note without text or attachments.
    if (m_shown && *m_shown == shown)
        return;
    m_shown = shown;
    // Emptying the column can shorten the page and pull the scroll bar back, so the position is
    // noted here and put back at the end.
    const int scrolled = verticalScrollBar()->value();
    while (QLayoutItem *item = m_contentLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // The rebuild may have been set off by one of these very widgets, such as a ticked
            // task, so deletion waits for the event loop. Hiding them at once keeps them from
            // showing beside their replacements.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Both pointers name widgets that are about to go; exactly one of them is set again below,
    // depending on whether there is text.
    m_markdown = nullptr;
    m_emptyPrompt = nullptr;
    m_sections.clear();

    QPointer<NoteStore> store(&m_store);
    const QString id = m_id;
    // Makes one removal callback per attachment. The attachment is captured by value because the
    // callback outlives the lists in this method.
    const auto remove = [store, id](const NoteAttachment &attachment) {
        return [store, id, attachment] {
            if (store)
                store->removeAttachment(attachment, id);
        };
    };
    QPointer<NoteReadBody> self(this);
    const auto open = [self](const QUrl &url) {
        if (self)
            self->m_actions.openImage(url);
    };

    const QList<NoteAttachment> audio = note.audio();
    if (!audio.isEmpty()) {
        auto *rows = new QWidget;
        auto *list = new QVBoxLayout(rows);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(6);
        for (const NoteAttachment &a : audio)
            list->addWidget(new AudioRow(a, fileURL(a), remove(a), nullptr, &AudioPlayer::shared()));
        m_contentLayout->addWidget(section(u"录音"_s, int(audio.size()), rows));
        m_sections << u"录音"_s;
    }

    const auto dropped = halvero::Markdown::dropTitle(note.markdown, note.meta.title);
    // A body of nothing but white space counts as empty and gets the prompt.
    if (!dropped.body.trimmed().isEmpty()) {
        MDContext ctx;
        ctx.resolve = [store, id](const QString &source) -> std::optional<QUrl> {
            return store ? store->resolve(source, id) : std::nullopt;
        };
        const int offset = dropped.lineOffset;
        ctx.toggleTask = [store, id, offset](int line) {
            if (store)
                store->update(id, false, [&](MeetingNote &n) {
                    n.markdown = halvero::Markdown::toggleTask(n.markdown, line + offset);
                });
        };
        ctx.openImage = open;
        ctx.folder = QDir(m_store.repo().root()).filePath(m_id);
        m_markdown = new MarkdownView(dropped.body, ctx);
        m_contentLayout->addWidget(m_markdown);
    } else {
        auto *prompt = new BlankPrompt(u"还没有正文，点这里开始写"_s);
        // With the body as context, Qt drops the connection when the body goes, so the lambda can
        // hold a bare `this`.
        connect(prompt, &QAbstractButton::clicked, this, [this] { m_actions.startEditing(); });
        m_emptyPrompt = prompt;
        m_contentLayout->addWidget(prompt);
    }

    QList<NoteAttachment> unshown;
    {
        // Each source is kept both as written and percent-decoded, since the text may spell a name
        // either way: `my%20photo.png` is also entered as `my photo.png` before the comparison
        // with the image's path.
        QSet<QString> sources;
        for (const QString &source : halvero::Markdown::imageSources(note.markdown)) {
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
        const int pageWidth = parentWidget() ? parentWidget()->width() : this->width();
        // The 88 matches the two side margins of 44 given to the centred column. The lower bound
        // leaves room for at least one thumbnail, even if the page has no useful width yet.
        const int width = std::max(ImageThumb::thumbWidth, std::min(NoteBodyParts::maxColumnWidth, pageWidth - 88));
        // A row of n thumbnails has n - 1 gaps, so one extra gap is added before dividing. If
        // thumbnails were 120 wide, a width of 510 would give 520 / 130 = 4 columns.
        const int columns = std::max(1, (width + 10) / (ImageThumb::thumbWidth + 10));
        for (int i = 0; i < unshown.size(); ++i) {
            const QUrl url = fileURL(unshown[i]);
            auto *thumb = new ImageThumb(
                url, [open, url] { open(url); }, remove(unshown[i]));
            cells->addWidget(thumb, i / columns, i % columns, Qt::AlignLeft | Qt::AlignTop);
        }
        // The empty column after the last one takes the spare width, which keeps the thumbnails
        // packed to the left.
        cells->setColumnStretch(columns, 1);
        m_contentLayout->addWidget(section(u"图片"_s, int(unshown.size()), grid));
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
        m_contentLayout->addWidget(section(u"附件"_s, int(files.size()), rows));
        m_sections << u"附件"_s;
    }
    verticalScrollBar()->setValue(scrolled);
}

} // namespace vellora
