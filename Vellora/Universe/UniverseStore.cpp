/*
 * Gathers one year of records through the source callbacks, counts them by kind and turns the
 * shown kinds into a keyword graph on a pool thread. A source's change passes through the debounce
 * in sourceChanged() to refresh(), which compares a fingerprint of the material with the last one
 * and starts a build only when they differ. The finished graph comes back through a queued call to
 * publish(), where a generation number decides whether it still counts. The worker is given copies
 * and touches no member of the store.
 */
#include "Universe/UniverseStore.h"

#include "command/Calendar.h"
#include "text/Text.h"

#include "Support/TimerSource.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

using namespace Qt::StringLiterals;
using halvero::Calendar;
using halvero::KnowledgeDoc;
using halvero::KnowledgeGraph;

namespace vellora {

UniverseStore::UniverseStore(Sources sources, QObject *parent)
    : UniverseStore(std::move(sources), Environment{}, parent)
{
}

UniverseStore::UniverseStore(Sources sources, Environment environment, QObject *parent)
    : QObject(parent), m_sources(std::move(sources)), m_environment(std::move(environment))
{
    if (!m_environment.timers) {
        m_ownTimers = std::make_unique<QtTimerSource>();
        m_environment.timers = m_ownTimers.get();
    }
    // now() reads the clock from m_environment, so the environment has to be in place before this
    // line.
    m_year = Calendar::chinaWeek().component(Calendar::Unit::Year, now());
    m_kinds = QSet<Kind>(KnowledgeDoc::allKinds.begin(), KnowledgeDoc::allKinds.end());
    // The sources' present state counts as their first change: it only marks
    // the store stale, unless the page is already showing by then.
    sourceChanged();
}

UniverseStore::~UniverseStore()
{
    // The scheduled callback holds a bare `this`, so a pending one must not outlive the store. The
    // timer source is still alive here, even when the store owns it.
    if (m_debounceTimer)
        m_environment.timers->cancel(m_debounceTimer);
}

QDateTime UniverseStore::now() const
{
    return m_environment.clock ? m_environment.clock() : QDateTime::currentDateTime();
}

void UniverseStore::setYear(int year)
{
    // Unlike the other setters, this one signals even when nothing changed, but it skips the
    // refresh.
    if (year == m_year) {
        emit yearChanged();
        return;
    }
    m_year = year;
    // Listeners hear of the new year before refresh() runs, so counts and graph still describe the
    // old one at this point.
    emit yearChanged();
    refresh();
}

void UniverseStore::setKinds(const QSet<Kind> &kinds)
{
    if (kinds == m_kinds)
        return;
    m_kinds = kinds;
    emit kindsChanged();
    refresh();
}

void UniverseStore::setPreviewPin(std::optional<QString> key)
{
    if (key == m_previewPin)
        return;
    m_previewPin = std::move(key);
    emit previewPinChanged();
}

void UniverseStore::setPreviewSearch(std::optional<QString> text)
{
    if (text == m_previewSearch)
        return;
    m_previewSearch = std::move(text);
    emit previewSearchChanged();
}

void UniverseStore::setBuilding(bool building)
{
    if (building == m_building)
        return;
    m_building = building;
    emit buildingChanged();
}

void UniverseStore::sourceChanged()
{
    // Each change restarts the wait, so a burst of signals ends in a single refresh.
    if (m_debounceTimer)
        m_environment.timers->cancel(m_debounceTimer);
    m_debounceTimer = m_environment.timers->schedule(debounce, [this] {
        // Zero means no timer is pending. It is reset first so that neither a later change nor the
        // destructor cancels a timer that has already fired.
        m_debounceTimer = 0;
        if (m_active)
            refresh();
        else
            m_stale = true;
    });
}

QList<int> UniverseStore::years() const
{
    const Calendar calendar = Calendar::chinaWeek();
    // Starting with the current year keeps the list from ever being empty. Meetings add no years,
    // as events can only be asked for by span.
    QList<int> years{calendar.component(Calendar::Unit::Year, now())};
    const auto add = [&](const QDateTime &date) {
        if (date.isValid())
            years.append(calendar.component(Calendar::Unit::Year, date));
    };
    if (m_sources.notes)
        for (const halvero::MeetingNote &note : m_sources.notes())
            add(note.meta.date);
    if (m_sources.inspirations)
        for (const halvero::Inspiration &idea : m_sources.inspirations())
            add(idea.created);
    if (m_sources.duoNotes)
        for (const halvero::DuoNote &note : m_sources.duoNotes())
            add(note.modified);
    // Sorting brings equal years together, which std::unique needs to drop the repeats.
    std::sort(years.begin(), years.end(), std::greater<int>());
    years.erase(std::unique(years.begin(), years.end()), years.end());
    return years;
}

QList<KnowledgeDoc> UniverseStore::documents(int year) const
{
    QList<KnowledgeDoc> docs = collect(year, nullptr);
    readTexts(docs, m_sources.duoText ? m_sources.duoText() : TextReader());
    return docs;
}

namespace {

const QString duoPrefix = u"duo:"_s;

} // namespace

// Runs on the build's thread as well as under documents(), so it is static and works only on what
// it is handed. Without a reader the excerpts stay in place.
void UniverseStore::readTexts(QList<KnowledgeDoc> &docs, const TextReader &read)
{
    if (!read)
        return;
    for (KnowledgeDoc &doc : docs)
        if (doc.kind == Kind::duo && doc.id.startsWith(duoPrefix))
            // A note listed but gone from disk still shows by its excerpt.
            if (std::optional<QString> text = read(doc.id.mid(duoPrefix.size())))
                doc.text = std::move(*text);
}

QList<KnowledgeDoc> UniverseStore::collect(int year, QHash<QString, int> *duoWords) const
{
    const Calendar calendar = Calendar::chinaWeek();
    const std::optional<QDateTime> start = calendar.date(year, 1, 1);
    if (!start || !start->isValid())
        return {};
    const QDateTime end = calendar.adding(Calendar::Unit::Year, 1, *start);
    if (!end.isValid())
        return {};
    // The span is half open: a record stamped exactly at midnight on 1 January 2025 belongs to
    // 2025 and not also to 2024.
    const auto inYear = [&](const QDateTime &date) { return date.isValid() && *start <= date && date < end; };

    QList<KnowledgeDoc> docs;
    if (m_sources.notes)
        for (const halvero::MeetingNote &note : m_sources.notes())
            if (inYear(note.meta.date))
                docs.append(KnowledgeDoc(u"note:"_s + note.id, Kind::note, note.meta.title, note.meta.date,
                                         note.markdown, note.meta.tags));
    if (m_sources.inspirations)
        for (const halvero::Inspiration &idea : m_sources.inspirations())
            if (inYear(idea.created))
                docs.append(KnowledgeDoc(u"insp:"_s + idea.id, Kind::inspiration, idea.title, idea.created,
                                         idea.content, idea.tags));
    if (m_sources.duoNotes)
        for (const halvero::DuoNote &note : m_sources.duoNotes()) {
            if (!inYear(note.modified))
                continue;
            docs.append(KnowledgeDoc(duoPrefix + note.id, Kind::duo, note.title, note.modified, note.excerpt, {}));
            // Keyed by the prefixed record id, the same one refresh() looks up when it builds the
            // fingerprint.
            if (duoWords)
                duoWords->insert(docs.last().id, note.words);
        }
    docs.append(meetings(*start, end));
    return docs;
}

// Folds events with the same trimmed title into one record. With "Sync" on 3, 10 and 17 March and
// today the 12th, the result is one record dated 10 March with three occurrences.
QList<KnowledgeDoc> UniverseStore::meetings(const QDateTime &from, const QDateTime &to) const
{
    if (!m_sources.events)
        return {};
    struct Group {
        QString title;
        QList<EventRef> events;
    };
    QList<Group> groups;
    // Holds positions in the list rather than pointers, since appending a group may move the
    // others. The list itself keeps the order in which titles first appear.
    QHash<QString, qsizetype> groupOf;
    for (const EventRef &event : m_sources.events(from, to)) {
        if (!event || event->isAllDay() || event->declinedByCurrentUser())
            continue;
        const QString title = halvero::Text::trimmingWhitespaceAndNewlines(event->title().value_or(QString()));
        if (title.isEmpty())
            continue;
        const auto it = groupOf.constFind(title);
        if (it == groupOf.cend()) {
            groupOf.insert(title, groups.size());
            groups.append({title, {event}});
        } else {
            groups[it.value()].events.append(event);
        }
    }

    const QDateTime current = now();
    QList<KnowledgeDoc> docs;
    for (const Group &group : groups) {
        // The latest occurrence that has begun, or the first one to come.
        QDateTime date = group.events.first()->startDate();
        // Relies on the events being sorted by start: the last one that has begun wins, and if
        // none has, the first event's date stands.
        for (const EventRef &event : group.events)
            if (event->startDate() <= current)
                date = event->startDate();
        // The location takes the first line even when it is empty, so the limit below lets in at
        // most three notes: sizes 1, 2 and 3 pass, 4 stops.
        QStringList lines{group.events.first()->location().value_or(QString())};
        for (const EventRef &event : group.events) {
            if (lines.size() > 3)
                break;
            if (event->notes() && !event->notes()->isEmpty())
                lines.append(*event->notes());
        }
        docs.append(KnowledgeDoc(u"meeting:"_s + group.title, Kind::meeting, group.title, date, lines.join(u'\n'),
                                 {}, int(group.events.size())));
    }
    return docs;
}

void UniverseStore::refresh()
{
    m_stale = false;
    QHash<QString, int> duoWords;
    const QList<KnowledgeDoc> docs = collect(m_year, &duoWords);

    // Counted before the kinds filter, so hiding a kind leaves its number alone. A series adds all
    // its occurrences, not one.
    QMap<Kind, int> counts;
    for (const KnowledgeDoc &doc : docs)
        counts[doc.kind] += doc.occurrences;
    if (counts != m_counts) {
        m_counts = counts;
        emit countsChanged();
    }

    QList<KnowledgeDoc> shown;
    for (const KnowledgeDoc &doc : docs)
        if (m_kinds.contains(doc.kind))
            shown.append(doc);

    // Only a text's length goes into the fingerprint: an edit that keeps it
    // costs no rebuild, which is what keeps typing in a long note cheap. A
    // free note, whose text is read only by the build, goes by its word
    // count and its date, which any change of its file moves.
    QStringList entries;
    for (const KnowledgeDoc &doc : shown) {
        const auto words = duoWords.constFind(doc.id);
        const qsizetype length = words != duoWords.cend() ? *words : doc.text.size();
        // A minute with id "a", dated 1000 ms, 42 characters long and tagged "x" becomes
        // "note:a@1000#42#x".
        entries.append(doc.id + u'@' + QString::number(doc.date.toMSecsSinceEpoch()) + u'#' + QString::number(length)
                       + u'#' + doc.tags.join(QString()));
    }
    // Sorted so that sources listing the same records in another order do not cause a rebuild.
    std::sort(entries.begin(), entries.end());
    // The year sets two empty years apart, "2024|" from "2025|". It also means the first refresh
    // never matches the initial empty signature.
    const QString signature = QString::number(m_year) + u'|' + entries.join(u',');
    if (signature == m_signature)
        return;

    // Stored before the build ends, so another refresh over the same material does not start a
    // second one.
    m_signature = signature;
    const int generation = ++m_generation;
    setBuilding(true);
    QPointer<UniverseStore> self(this);
    TextReader read = m_sources.duoText ? m_sources.duoText() : TextReader();
    // The lambda is mutable because readTexts() writes the whole texts into its own copy of the
    // records.
    QThreadPool::globalInstance()->start([self, generation, shown, read = std::move(read)]() mutable {
        readTexts(shown, read);
        KnowledgeGraph graph = KnowledgeGraph::build(shown, maxNodes);
        // Queued to the application object, as the store may be gone when the worker finishes. The
        // guarded pointer is tested only once the call runs there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, graph = std::move(graph)] {
                if (self)
                    self->publish(generation, graph);
            },
            Qt::QueuedConnection);
    });
}

void UniverseStore::publish(int generation, const KnowledgeGraph &graph)
{
    // A newer build is under way: it publishes and ends `building` itself.
    if (generation != m_generation)
        return;
    // The graph is in place before `building` turns false, so whoever waits for that signal reads
    // the new one.
    m_graph = graph;
    emit graphChanged();
    setBuilding(false);
}

} // namespace vellora
