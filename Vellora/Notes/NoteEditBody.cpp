/*
 * Builds the editing form of a note, with title, toolbar, Markdown editor and status line, and
 * sends what is typed to the store under the note's id. The constructor fills the title and the
 * text; the count and save status stay empty until the first refresh. After that the owner passes
 * in the current record whenever the form should follow it. The callbacks guard the store with a
 * QPointer, but refresh reads it directly and so needs it alive.
 */
#include "Notes/NoteEditBody.h"

#include "markdown/MarkdownText.h"
#include "Notes/NoteBodyParts.h"
#include "Notes/NoteStore.h"
#include "Notes/TitleField.h"
#include "Support/RowDivider.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"
#include "text/Text.h"
#include "Writing/EditorToolbar.h"
#include "Writing/MarkdownEditor.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using halvero::MeetingNote;

namespace vellora {

namespace {

// The status line under the editor, with its hairline along the top.
class StatusLine : public QWidget {
public:
    // Adding the row to the column gives it its owner; the caller sets its margins and fills it
    // afterwards.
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

} // namespace

// The note serves only for the first fill and is not kept; later writes find the record by id. The
// actions are moved out one by one, so each can be used only once here.
NoteEditBody::NoteEditBody(NoteStore &store, QString id, const MeetingNote &note, EditorProxy &proxy, bool organizing,
                           Actions actions, QWidget *parent)
    : QWidget(parent), m_store(store), m_id(std::move(id))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget;
    m_headerColumn = new QVBoxLayout(header);
    m_headerColumn->setContentsMargins(0, 0, 0, 0);
    m_headerColumn->setSpacing(10);
    m_titleField = NoteBodyParts::titleField(m_store, m_id, note.meta.title);
    m_headerColumn->addWidget(m_titleField);
    m_toolbar = new EditorToolbar(&proxy, std::move(actions.pickImages), std::move(actions.pickFiles), organizing,
                                  std::move(actions.organize));
    m_headerColumn->addWidget(m_toolbar);
    column->addWidget(NoteBodyParts::centred(header, 44, 20, 44, 0));

    auto *lineBox = new QWidget;
    auto *lineLayout = new QVBoxLayout(lineBox);
    lineLayout->setContentsMargins(0, 10, 0, 0);
    lineLayout->addWidget(new RowDivider);
    column->addWidget(lineBox);

    QPointer<NoteStore> guarded(&m_store);
    const QString noteID = m_id;
    m_editor = new MarkdownEditor(
        &proxy, std::move(actions.importFiles),
        [guarded, noteID](const QImage &image) -> std::optional<QString> {
            if (!guarded)
                return std::nullopt;
            const auto attachment = guarded->addImage(image, noteID);
            if (!attachment)
                return std::nullopt;
            // The path is written as a Markdown image without alternative text, ready to be
            // inserted.
            return u"![]("_s + halvero::Markdown::linkPath(attachment->path()) + u')';
        },
        true);
    // Must come before the connect below, or loading the text could be stored as an edit.
    m_editor->setText(note.markdown);
    connect(m_editor, &MarkdownEditor::textChanged, this, [guarded, noteID](const QString &text) {
        if (guarded)
            guarded->update(noteID, true, [&](MeetingNote &n) { n.markdown = text; });
    });
    column->addWidget(NoteBodyParts::centred(m_editor, 44, 0, 44, 0), 1);

    auto *status = new StatusLine;
    QHBoxLayout *statusRow = status->row;
    statusRow->setContentsMargins(20, 0, 20, 0);
    statusRow->setSpacing(12);
    statusRow->addWidget(
        new ThemedLabel(u"支持 Markdown · 可直接粘贴截图，或把图片、录音拖进来"_s, Theme::meta(), Theme::text3()));
    statusRow->addStretch();
    m_count = new ThemedLabel(QString(), Theme::monospacedDigits(11), Theme::text3());
    m_count->setFont(Theme::meta());
    statusRow->addWidget(m_count);
    m_status = new ThemedLabel(QString(), Theme::meta(), Theme::text3());
    m_status->setTextFormat(Qt::PlainText);
    statusRow->addWidget(m_status);
    column->addWidget(status);
}

QLabel *NoteEditBody::countLabel() const
{
    return m_count;
}

// Returned as a plain QLabel, so callers can read the text without depending on ThemedLabel.
QLabel *NoteEditBody::statusLabel() const
{
    return m_status;
}

// Needs no null checks, since the constructor creates all the widgets used here.
void NoteEditBody::refresh(const MeetingNote &note)
{
    m_titleField->setText(note.meta.title);
    m_editor->setText(note.markdown);
    refreshStatus(note);
}

// The banner goes below the title and the toolbar. The header takes ownership, so a banner still
// in place is deleted with this body.
void NoteEditBody::showBanner(QWidget *banner)
{
    m_headerColumn->addWidget(banner);
}

void NoteEditBody::setAIBusy(bool busy)
{
    m_toolbar->setAIBusy(busy);
}

// Counts user-visible characters that are not blank, Markdown marks included. "# 你好" gives 3: the
// mark and two characters, without the space. An emoji made of several code units counts once.
int NoteEditBody::characterCount(const QString &markdown)
{
    int count = 0;
    for (const QString &cluster : halvero::Text::graphemes(markdown)) {
        // A cluster is skipped only if all its code units are blank; a single visible one makes it
        // count.
        bool space = true;
        for (const QChar c : cluster)
            space = space && c.isSpace();
        if (!space)
            ++count;
    }
    return count;
}

void NoteEditBody::refreshStatus(const MeetingNote &note)
{
    m_count->setText(QString::number(characterCount(note.markdown)) + u" 字"_s);
    // A save that failed must not be reported as done.
    if (m_store.hasFailedSave(m_id)) {
        // The colour is set in both branches because the label is reused; otherwise the failure
        // colour would remain after a later save succeeds.
        m_status->setText(u"保存失败："_s + m_store.lastError());
        m_status->setColour(Theme::negative());
    } else {
        m_status->setText(u"已自动保存"_s);
        m_status->setColour(Theme::text3());
    }
}

} // namespace vellora
