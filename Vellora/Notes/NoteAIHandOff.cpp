/*
 * Sends a note's text out for tidying and its tasks out for import, and turns each answer into a
 * banner on the page. organize checks that the note can be sent, marks itself busy and leaves the
 * rest to a callback that compares, replaces and ends in finishOrganizing. addTasksToTodos has no
 * busy flag and only swaps one banner for another. Both callbacks hold this object through a
 * QPointer, since the page may be gone when the answer comes.
 */
#include "Notes/NoteAIHandOff.h"

#include "markdown/Markdown.h"
#include "Notes/NoteStore.h"
#include "Services/AIService.h"
#include "text/Text.h"
#include "Writing/EditorProxy.h"

#include <QPointer>

using namespace Qt::StringLiterals;
using halvero::MeetingNote;

namespace vellora {

using Message = AIBanner::Message;

NoteAIHandOff::NoteAIHandOff(NoteStore &store, AIService &ai, EditorProxy &proxy, QString id, Page page)
    : m_store(store), m_ai(ai), m_proxy(proxy), m_id(std::move(id)), m_page(std::move(page))
{
}

void NoteAIHandOff::organize()
{
    if (m_organizing)
        return;
    const auto note = m_store.note(m_id);
    if (!note)
        return;
    // Counts what a reader sees as characters, with outer blanks trimmed: nine Chinese characters
    // are refused, ten go through.
    if (halvero::Text::graphemeCount(note->markdown.trimmed()) < 10) {
        m_page.show(Message{false, u"正文太短，先写点内容再整理"_s}, std::nullopt);
        return;
    }
    if (const auto reason = m_ai.unavailableReason()) {
        m_page.show(Message{false, *reason}, std::nullopt);
        return;
    }
    m_store.flush();
    m_organizing = true;
    m_page.setBusy(true);
    m_page.show(std::nullopt, std::nullopt);

    // Kept as the yardstick for the answer: the callback compares the store's text with this copy.
    const QString sent = note->markdown;
    const QString id = m_id;
    QPointer<NoteStore> store(&m_store);
    QPointer<NoteAIHandOff> self(this);
    // The answer is tied to the store: a page closed meanwhile still gets
    // its tidied text saved when nobody changed the text since.
    m_ai.formatNote(
        note->meta.title, sent, &m_store, [store, self, id, sent](Outcome<AIService::FormattedNote> outcome) {
            const auto finish = [self](std::optional<Message> message) {
                if (self)
                    self->finishOrganizing(std::move(message));
            };
            if (!outcome.hasValue())
                return finish(Message{false, outcome.errorDescription()});
            const AIService::FormattedNote &result = outcome.value();
            // A deleted store, a deleted note and an edited text all end in the same refusal, so
            // past this check store is known to be non-null.
            const auto current = store ? store->note(id) : std::nullopt;
            if (!current || current->markdown != sent)
                return finish(Message{false, u"整理期间正文有改动，没有替换。可以再点一次"_s});
            // Both sides are normalised and trimmed, so an answer that differs only in what
            // normalize evens out leaves the note untouched.
            if (halvero::Markdown::normalize(result.markdown).trimmed() == halvero::Markdown::normalize(sent).trimmed())
                return finish(Message{true, u"格式已经很规范，没有需要调整的"_s});
            // The open editor gets the first chance; the store is written directly only when this
            // object is gone or replaceAll returns false.
            const bool inEditor = self && self->m_proxy.replaceAll(result.markdown);
            if (!inEditor)
                store->update(id, false, [&](MeetingNote &n) { n.markdown = result.markdown; });
            finish(Message{true, u"已由 "_s + result.source + u" 整理完成，按 Ctrl+Z 可恢复原文"_s});
        });
}

void NoteAIHandOff::finishOrganizing(std::optional<Message> message)
{
    m_organizing = false;
    m_page.setBusy(false);
    m_page.show(std::move(message), std::nullopt);
}

void NoteAIHandOff::addTasksToTodos(const ImportTasks &importTasks)
{
    m_store.flush();
    // The model may take its time over the tasks: the page says it works
    // on them, in place of whatever it said before.
    m_page.show(Message{true, u"正在加入待办清单…"_s, true}, std::nullopt);
    QPointer<NoteAIHandOff> self(this);
    const auto done = [self](int added) {
        if (!self)
            return;
        const Message message = added > 0
            ? Message{true, u"已加入 "_s + QString::number(added) + u" 条待办，可在“待办清单”里查看"_s}
            : Message{false, u"没有新的待办（未完成的 - [ ] 项都已在清单里）"_s};
        // The mode is read when the answer arrives, not at the start: while editing the result
        // stays up, while reading it goes after three seconds.
        self->m_page.show(message, self->m_page.editing() ? std::nullopt : std::optional<double>(handOffBannerSeconds));
    };
    if (importTasks)
        importTasks(m_id, &m_store, done);
    else
        done(0);
}

} // namespace vellora
