#pragma once

#include "records/DuoNotes.h"
#include "records/Inspirations.h"
#include "knowledge/KnowledgeGraph.h"
#include "records/Notes.h"

#include "Platform/CalendarStore.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vellora {

class CalendarService;
class DuoStore;
class InspirationStore;
class NoteStore;
class TimerSource;

// The model behind the keyword universe: one calendar year of minutes,
// ideas, free notes and meetings, counted by kind and built into a keyword
// graph off the main thread whenever the material really changed. It listens
// to its sources for the life of the process but rebuilds only while its
// page is shown; otherwise it just remembers that it is out of date.
class UniverseStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int year READ year WRITE setYear NOTIFY yearChanged)
    Q_PROPERTY(bool building READ building NOTIFY buildingChanged)
    Q_PROPERTY(std::optional<QString> previewPin READ previewPin WRITE setPreviewPin NOTIFY previewPinChanged)
    Q_PROPERTY(std::optional<QString> previewSearch READ previewSearch WRITE setPreviewSearch NOTIFY previewSearchChanged)

public:
    using Kind = halvero::KnowledgeDoc::Kind;

    // A free note's whole text; nullopt when its file cannot be read.
    using TextReader = std::function<std::optional<QString>(const QString &id)>;

    // Where the records come from, read on the main thread at each refresh;
    // a missing reader gives no records of its kind.
    struct Sources {
        std::function<QList<halvero::MeetingNote>()> notes;
        std::function<QList<halvero::Inspiration>()> inspirations;
        std::function<QList<halvero::DuoNote>()> duoNotes;
        // Taken on the main thread, a reader of the free notes as they are
        // now that the build calls on its own thread: the whole texts can be
        // large, and reading them there kept the window waiting.
        std::function<TextReader()> duoText;
        // The calendar's events in a span, sorted by start.
        std::function<QList<EventRef>(const QDateTime &from, const QDateTime &to)> events;
    };

    struct Environment {
        std::function<QDateTime()> clock; // the system clock when empty
        TimerSource *timers = nullptr;    // the debounce; Qt timers when null
    };

    // The application's own stores; a null store gives no records of its kind.
    static Sources sources(NoteStore *notes, InspirationStore *inspirations, DuoStore *duo,
                           CalendarService &calendar);

    static constexpr double debounce = 0.6;
    static constexpr int maxNodes = 40;

    explicit UniverseStore(Sources sources, QObject *parent = nullptr);
    UniverseStore(Sources sources, Environment environment, QObject *parent = nullptr);
    ~UniverseStore() override;

    int year() const { return m_year; }
    void setYear(int year);
    const QSet<Kind> &kinds() const { return m_kinds; }
    void setKinds(const QSet<Kind> &kinds);
    const halvero::KnowledgeGraph &graph() const { return m_graph; }
    // Per kind, the occurrences of the year's records, whatever kinds shows.
    const QMap<Kind, int> &counts() const { return m_counts; }
    bool building() const { return m_building; }
    const std::optional<QString> &previewPin() const { return m_previewPin; }
    void setPreviewPin(std::optional<QString> key);
    const std::optional<QString> &previewSearch() const { return m_previewSearch; }
    void setPreviewSearch(std::optional<QString> text);

    // Feeds the stores' change signals to sourceChanged().
    void observe(NoteStore *notes, InspirationStore *inspirations, DuoStore *duo, CalendarService &calendar);

    // The page's handshake: active while shown; when it comes back and the
    // store is stale it refreshes.
    void setActive(bool active) { m_active = active; }
    bool active() const { return m_active; }
    bool stale() const { return m_stale; }
    // How many builds were started; each newer one outdates the older.
    int generation() const { return m_generation; }

    // The years the switcher offers, newest first; always the current one.
    QList<int> years() const;
    // Reads the year's material and starts a build when it changed.
    void refresh();
    // A source changed: refreshes after a quiet 0.6 s while active, else
    // marks the store stale.
    void sourceChanged();

    // The records of one year, read whole; public for the page's snapshots
    // and tests.
    QList<halvero::KnowledgeDoc> documents(int year) const;
    QList<halvero::KnowledgeDoc> meetings(const QDateTime &from, const QDateTime &to) const;

signals:
    void yearChanged();
    void kindsChanged();
    void graphChanged();
    void countsChanged();
    void buildingChanged();
    void previewPinChanged();
    void previewSearchChanged();

private:
    QDateTime now() const;
    void setBuilding(bool building);
    void publish(int generation, const halvero::KnowledgeGraph &graph);
    // The records of one year with every free note standing in by its
    // excerpt; duoWords (when given) gets each free note's word count by
    // record id.
    QList<halvero::KnowledgeDoc> collect(int year, QHash<QString, int> *duoWords) const;
    // Puts the whole texts of the free notes among docs in place.
    static void readTexts(QList<halvero::KnowledgeDoc> &docs, const TextReader &read);

    Sources m_sources;
    Environment m_environment;
    std::unique_ptr<TimerSource> m_ownTimers;
    quint64 m_debounceTimer = 0;

    int m_year = 0;
    QSet<Kind> m_kinds;
    halvero::KnowledgeGraph m_graph;
    QMap<Kind, int> m_counts;
    bool m_building = false;
    std::optional<QString> m_previewPin;
    std::optional<QString> m_previewSearch;
    bool m_active = false;
    bool m_stale = true;
    QString m_signature;
    int m_generation = 0;
};

} // namespace vellora
