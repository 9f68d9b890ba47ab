#pragma once

#include "Notes/AIBanner.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vellora {

class AIService;
class EditorProxy;
class NoteStore;

// The minutes page's two hand-offs of its record: to the model, which tidies
// the text into clean Markdown, and to the to-do list, which takes the open
// tasks. Both report through the page's banner. A tidy-up never loses text:
// it refuses a body that is too short, replaces only a body still exactly as
// sent, and writes through the store when the editor has gone meanwhile.
// The answers are tied to the store, so they land even when the page closed.
class NoteAIHandOff : public QObject {
    Q_OBJECT

public:
    // Hands the record's open tasks to the to-do list; done gets how many
    // were added. Answers on the main thread, not at all once context is gone.
    using ImportTasks = std::function<void(const QString &id, QObject *context, std::function<void(int)> done)>;

    // What the hand-offs ask of their page.
    struct Page {
        // Sets the banner (none takes it away); after the seconds, when
        // given, it goes unless a newer message replaced it.
        std::function<void(std::optional<AIBanner::Message> message, std::optional<double> seconds)> show;
        // The AI button's busy state.
        std::function<void(bool busy)> setBusy;
        // Whether the page is in editing mode now.
        std::function<bool()> editing;
    };

    static constexpr double handOffBannerSeconds = 3;

    NoteAIHandOff(NoteStore &store, AIService &ai, EditorProxy &proxy, QString id, Page page);

    bool organizing() const { return m_organizing; }
    // The tidy-up; a second start while one runs does nothing.
    void organize();
    // Hands the open tasks to the list; without one, nothing is added.
    void addTasksToTodos(const ImportTasks &importTasks);

private:
    void finishOrganizing(std::optional<AIBanner::Message> message);

    NoteStore &m_store;
    AIService &m_ai;
    EditorProxy &m_proxy;
    QString m_id;
    Page m_page;
    bool m_organizing = false;
};

} // namespace vellora
