/*
 * Builds the result banner and runs the page's two hand-offs: tidying the text through the AI
 * service and sending open tasks to the to-do list. Tidying refuses early when it cannot start,
 * then marks the page busy and sends a copy of the text. The answer is used only if the stored
 * text is still what was sent. It goes in through the editor where possible and otherwise straight
 * into the store. Both callbacks hold the page by a guarded pointer, so they can finish after it
 * has closed.
 */
#include "Notes/NoteDetailView.h"

#include "Manager/AppServices.h"
#include "markdown/Markdown.h"
#include "Writing/EditorToolbar.h"
#include "Notes/NoteStore.h"
#include "Services/AIService.h"
#include "Support/ContinuousCorners.h"
#include "Support/IconButton.h"
#include "Support/Spinner.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"
#include "text/Text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

using namespace Qt::StringLiterals;
using halvero::MeetingNote;

namespace vellora {

namespace {

// The result banner: a tinted rounded row with a symbol, the text and a
// close button.
class AIBannerView : public QWidget {
public:
    // The close button calls onClose without checking it, so the function passed in must not be
    // empty.
    AIBannerView(const NoteDetailView::AIMessage &message, std::function<void()> onClose, QWidget *parent)
        : QWidget(parent), m_ok(message.ok)
    {
        setObjectName(u"aiBanner"_s);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(8);
        if (message.busy) {
            auto *spinner = new Spinner({.side = int(symbolSide(12)), .inset = 1.5, .colour = Theme::text2()});
            row->addWidget(spinner, 0, Qt::AlignVCenter);
        } else {
            auto *icon = new QLabel;
            const DynamicColor tint = m_ok ? Theme::positive() : Theme::negative();
            icon->setPixmap(Symbols::pixmap(m_ok ? u"checkmark.circle"_s : u"exclamationmark.triangle"_s,
                                            symbolSide(12), tint.color(), devicePixelRatioF()));
            icon->setObjectName(m_ok ? u"checkmark.circle"_s : u"exclamationmark.triangle"_s);
            row->addWidget(icon, 0, Qt::AlignVCenter);
        }
        auto *text = new ThemedLabel(message.text, Theme::caption(), Theme::text2());
        // Plain text matters because the message can be an error description; a label left to
        // detect rich text could render parts of it as markup.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setObjectName(u"aiBannerText"_s);
        row->addWidget(text, 1);
        auto *close = new IconButton(u"xmark"_s, u"关闭提示"_s, Theme::text3(), 20);
        close->setAccessibleName(u"关闭提示"_s);
        QObject::connect(close, &QAbstractButton::clicked, this, [onClose] { onClose(); });
        row->addWidget(close, 0, Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour is asked for at each paint, so a theme change shows at the next repaint. A
        // busy message is tinted by its ok flag too.
        QColor fill = (m_ok ? Theme::positive() : Theme::negative()).color();
        fill.setAlphaF(0.08);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 8), fill);
    }

private:
    bool m_ok;
};

} // namespace

// Gives code outside this file a way to make the banner, whose class is local here. The parent
// owns the result.
QWidget *NoteDetailView::aiBanner(const AIMessage &message, std::function<void()> onClose, QWidget *parent)
{
    return new AIBannerView(message, std::move(onClose), parent);
}

void NoteDetailView::organize()
{
    if (m_organizing)
        return;
    const auto note = record();
    if (!note)
        return;
    // Counts user-visible characters after trimming, Markdown marks included: "- [ ] abc" has nine
    // and is refused, one more would pass.
    if (halvero::Text::graphemeCount(note->markdown.trimmed()) < 10) {
        setAIMessage(AIMessage{false, u"正文太短，先写点内容再整理"_s});
        return;
    }
    if (const auto reason = m_services.ai().unavailableReason()) {
        setAIMessage(AIMessage{false, *reason});
        return;
    }
    m_store.flush();
    // Set only after the early returns above, because from here on nothing but the callback's
    // finish clears it.
    m_organizing = true;
    if (m_toolbar)
        m_toolbar->setAIBusy(true);
    setAIMessage(std::nullopt);

    // The copy is what the answer is later compared with, to tell whether the text changed
    // meanwhile.
    const QString sent = note->markdown;
    const QString id = m_id;
    QPointer<NoteStore> store(&m_store);
    QPointer<NoteDetailView> page(this);
    // The answer is tied to the store: a page closed meanwhile still gets
    // its tidied text saved when nobody changed the text since.
    m_services.ai().formatNote(
        note->meta.title, sent, &m_store, [store, page, id, sent](Outcome<AIService::FormattedNote> outcome) {
            // Each way out of the callback goes through here, so the busy state ends on failure as
            // well as success. With the page gone it does nothing.
            const auto finish = [page](std::optional<AIMessage> message) {
                if (!page)
                    return;
                page->m_organizing = false;
                if (page->m_toolbar)
                    page->m_toolbar->setAIBusy(false);
                page->setAIMessage(std::move(message));
            };
            if (!outcome.hasValue())
                return finish(AIMessage{false, outcome.errorDescription()});
            const AIService::FormattedNote &result = outcome.value();
            // A destroyed store, a deleted note and an edited text all end in the same refusal,
            // and nothing is overwritten.
            const auto current = store ? store->note(id) : std::nullopt;
            if (!current || current->markdown != sent)
                return finish(AIMessage{false, u"整理期间正文有改动，没有替换。可以再点一次"_s});
            if (halvero::Markdown::normalize(result.markdown).trimmed() == halvero::Markdown::normalize(sent).trimmed())
                return finish(AIMessage{true, u"格式已经很规范，没有需要调整的"_s});
            // With the page closed, or when the proxy reports that it replaced nothing, the store
            // is updated directly.
            const bool inEditor = page && page->m_proxy->replaceAll(result.markdown);
            if (!inEditor)
                store->update(id, false, [&](MeetingNote &n) { n.markdown = result.markdown; });
            finish(AIMessage{true, u"已由 "_s + result.source + u" 整理完成，按 Ctrl+Z 可恢复原文"_s});
        });
}

void NoteDetailView::addTasksToTodos()
{
    m_store.flush();
    QPointer<NoteDetailView> page(this);
    const auto done = [page](int added) {
        if (!page)
            return;
        const AIMessage message = added > 0
                                      ? AIMessage{true, u"已加入 "_s + QString::number(added)
                                                            + u" 条待办，可在“待办清单”里查看"_s}
                                      : AIMessage{false, u"没有新的待办（未完成的 - [ ] 项都已在清单里）"_s};
        // While editing no delay is passed; while reading the banner gets handOffBannerSeconds.
        page->flash(message, page->m_editing ? std::nullopt : std::optional<double>(handOffBannerSeconds));
    };
    // Without an importer the answer is 0 at once, which shows the "nothing new" message.
    if (importTasks)
        importTasks(m_id, &m_store, done);
    else
        done(0);
}

} // namespace vellora
