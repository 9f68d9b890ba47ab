#include "Inspirations/InspirationStore.h"

#include "command/Calendar.h"
#include "records/FileError.h"
#include "Writing/AudioPlayer.h"
#include "Services/AIService.h"
#include "text/Text.h"

#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace halvero;

namespace vellora {

namespace {

QStringList names(const QList<InspirationCategory> &categories)
{
    QStringList list;
    for (const InspirationCategory &category : categories)
        list.append(category.name);
    return list;
}

} // namespace

InspirationStore::InspirationStore(const QString &root, AIService &ai, QObject *parent)
    : InspirationStore(root, ai, Environment{}, parent)
{
}

InspirationStore::InspirationStore(const QString &root, AIService &ai, Environment environment, QObject *parent)
    : QObject(parent)
    , m_ai(ai)
    , m_environment(std::move(environment))
    , m_repo(std::make_unique<InspirationRepository>(root))
{
    if (!m_environment.clock)
        m_environment.clock = [] { return QDateTime::currentDateTime(); };
    if (!m_environment.stopPlaying)
        m_environment.stopPlaying = [](const QString &path) {
            AudioPlayer &player = AudioPlayer::shared();
            if (player.isCurrent(QUrl::fromLocalFile(path)))
                player.stop();
        };
    load();
}

InspirationStore::~InspirationStore() = default;

void InspirationStore::setJustAdded(std::optional<QString> id)
{
    if (m_justAdded == id)
        return;
    m_justAdded = std::move(id);
    emit justAddedChanged();
}

void InspirationStore::load()
{
    QString problem;
    InspirationRepository::Snapshot snapshot = m_repo->load(&problem);
    std::stable_sort(snapshot.items.begin(), snapshot.items.end(),
                     [](const Inspiration &a, const Inspiration &b) { return a.created > b.created; });
    m_categories = snapshot.categories;
    m_items = snapshot.items;
    emit categoriesChanged();
    emit itemsChanged();
    if (!problem.isEmpty())
        fail(problem);
}

void InspirationStore::switchRoot(const QString &root)
{
    m_repo = std::make_unique<InspirationRepository>(root);
    load();
}

void InspirationStore::clearLastError()
{
    if (!m_lastError)
        return;
    m_lastError.reset();
    emit lastErrorChanged();
}

void InspirationStore::fail(const QString &message)
{
    m_lastError = message;
    emit lastErrorChanged();
}

void InspirationStore::save()
{
    try {
        m_repo->save(InspirationRepository::Snapshot(m_categories, m_items));
    } catch (const std::exception &error) {
        fail(halvero::messageOf(error));
    }
}

void InspirationStore::setOrganizing(std::optional<QString> words)
{
    if (m_organizing == words)
        return;
    m_organizing = std::move(words);
    emit organizingChanged();
}

std::optional<InspirationCategory> InspirationStore::category(const std::optional<QString> &id) const
{
    if (!id)
        return std::nullopt;
    for (const InspirationCategory &category : m_categories)
        if (category.id == *id)
            return category;
    return std::nullopt;
}

void InspirationStore::capture(const QString &words, const std::optional<QString> &audio,
                               std::optional<double> duration, std::optional<QString> categoryID,
                               const QDateTime &now, std::function<void()> done)
{
    const QString trimmed = Text::trimmingWhitespaceAndNewlines(words);
    if (trimmed.isEmpty()) {
        if (done)
            done();
        return;
    }
    setOrganizing(trimmed);
    organize(trimmed, now, [this, trimmed, audio, duration, categoryID, now, done](InspirationDraft draft,
                                                                                QString label) {
        Inspiration idea;
        idea.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        idea.created = now;
        idea.title = draft.title;
        idea.content = draft.content;
        idea.tags = draft.tags;
        idea.raw = trimmed;
        // A choice whose category was deleted meanwhile would file the idea
        // under a name nobody can see; the organiser's guess is better.
        idea.categoryID = category(categoryID) ? categoryID : draft.categoryID;
        idea.audioDuration = duration;
        idea.organizedBy = label;
        if (audio) {
            try {
                idea.audioFile = m_repo->importAudio(*audio, idea.id);
            } catch (const std::exception &error) {
                // The recording is the only copy of what was said: it stays
                // where it is and the message says where.
                fail(u"录音没保存下来："_s + halvero::messageOf(error) + u"。录音还在“"_s + *audio + u"”"_s);
            }
        }
        m_items.prepend(idea);
        emit itemsChanged();
        setJustAdded(idea.id);
        save();
        setOrganizing(std::nullopt);
        if (done)
            done();
    });
}

void InspirationStore::organize(const QString &words, const QDateTime &now,
                                std::function<void(InspirationDraft, QString label)> done)
{
    const QString user = InspirationOrganizer::user(words, names(m_categories), now, Calendar::chinaWeek());
    QPointer<InspirationStore> self(this);
    m_ai.inspiration(user, this, [self, words, done](std::optional<std::pair<QString, QString>> reply) {
        if (!self)
            return;
        // The categories as they are now: one added while the model worked
        // may be the one it chose.
        if (reply)
            if (auto draft = InspirationOrganizer::decode(reply->first, words, self->m_categories)) {
                done(*draft, reply->second);
                return;
            }
        done(InspirationOrganizer::offline(words, self->m_categories), offlineLabel);
    });
}

void InspirationStore::reorganize(const QString &id, std::function<void()> done)
{
    const auto found = std::find_if(m_items.cbegin(), m_items.cend(),
                                    [&](const Inspiration &idea) { return idea.id == id; });
    // Blank words would organise into an empty content and wipe the idea's.
    if (found == m_items.cend() || Text::trimmingWhitespaceAndNewlines(found->raw).isEmpty()) {
        if (done)
            done();
        return;
    }
    const QString raw = found->raw;
    setOrganizing(raw);
    organize(raw, found->created, [this, id, done](InspirationDraft draft, QString label) {
        update(id, [&](Inspiration &idea) {
            idea.title = draft.title;
            idea.content = draft.content;
            idea.tags = draft.tags;
            if (draft.categoryID)
                idea.categoryID = draft.categoryID;
            idea.organizedBy = label;
        });
        setOrganizing(std::nullopt);
        if (done)
            done();
    });
}

void InspirationStore::update(const QString &id, const std::function<void(Inspiration &)> &change)
{
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [&](const Inspiration &idea) { return idea.id == id; });
    if (found == m_items.end())
        return;
    Inspiration copy = *found;
    change(copy);
    if (copy == *found)
        return;
    *found = copy;
    emit itemsChanged();
    save();
}

void InspirationStore::remove(const QString &id)
{
    const auto found = std::find_if(m_items.cbegin(), m_items.cend(),
                                    [&](const Inspiration &idea) { return idea.id == id; });
    if (found == m_items.cend())
        return;
    if (found->audioFile) {
        if (const std::optional<QString> path = m_repo->audioURL(*found->audioFile)) {
            m_environment.stopPlaying(*path);
            m_repo->removeAudio(*found->audioFile);
        }
    }
    m_items.removeIf([&](const Inspiration &idea) { return idea.id == id; });
    emit itemsChanged();
    save();
}

QString InspirationStore::storedName(const QString &trimmed)
{
    return Text::graphemePrefix(trimmed, nameLimit);
}

std::optional<InspirationCategory> InspirationStore::addCategory(const QString &name)
{
    const QString trimmed = Text::trimmingWhitespaceAndNewlines(name);
    if (trimmed.isEmpty())
        return std::nullopt;
    // Compared as stored, so a long name cannot make a second category that
    // shows the same twelve characters.
    const QString stored = storedName(trimmed);
    for (const InspirationCategory &category : m_categories)
        if (category.name == stored)
            return category;

    const QStringList &palette = InspirationCategory::palette();
    QString color;
    for (const QString &candidate : palette) {
        const bool used = std::any_of(m_categories.cbegin(), m_categories.cend(), [&](const InspirationCategory &c) {
            return c.color.compare(candidate, Qt::CaseInsensitive) == 0;
        });
        if (!used) {
            color = candidate;
            break;
        }
    }
    if (color.isEmpty())
        color = palette.at(m_categories.size() % palette.size());

    const InspirationCategory added{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), stored, color};
    m_categories.append(added);
    bool refiled = false;
    for (Inspiration &idea : m_items) {
        if (idea.categoryID)
            continue;
        if (InspirationOrganizer::mentionedCategory(idea.raw, {added})) {
            idea.categoryID = added.id;
            refiled = true;
        }
    }
    emit categoriesChanged();
    if (refiled)
        emit itemsChanged();
    save();
    return added;
}

void InspirationStore::renameCategory(const QString &id, const QString &name)
{
    const QString trimmed = Text::trimmingWhitespaceAndNewlines(name);
    if (trimmed.isEmpty())
        return;
    const auto found = std::find_if(m_categories.begin(), m_categories.end(),
                                    [&](const InspirationCategory &c) { return c.id == id; });
    if (found == m_categories.end())
        return;
    const QString stored = storedName(trimmed);
    if (std::any_of(m_categories.cbegin(), m_categories.cend(),
                    [&](const InspirationCategory &c) { return c.id != id && c.name == stored; }))
        return;
    const bool changed = found->name != stored;
    found->name = stored;
    if (changed)
        emit categoriesChanged();
    save();
}

void InspirationStore::deleteCategory(const QString &id)
{
    const bool had = m_categories.removeIf([&](const InspirationCategory &c) { return c.id == id; }) > 0;
    bool cleared = false;
    for (Inspiration &idea : m_items)
        if (idea.categoryID == id) {
            idea.categoryID.reset();
            cleared = true;
        }
    if (had)
        emit categoriesChanged();
    if (cleared)
        emit itemsChanged();
    save();
}

InspirationMonth InspirationStore::currentMonth() const
{
    return InspirationMonth(m_environment.clock(), Calendar::chinaWeek());
}

QList<Inspiration> InspirationStore::items(const InspirationMonth &month) const
{
    const Calendar calendar = Calendar::chinaWeek();
    QList<Inspiration> list;
    for (const Inspiration &idea : m_items)
        if (idea.month(calendar) == month)
            list.append(idea);
    return list;
}

QList<InspirationMonth> InspirationStore::months() const
{
    const Calendar calendar = Calendar::chinaWeek();
    QList<InspirationMonth> list{currentMonth()};
    for (const Inspiration &idea : m_items) {
        const InspirationMonth month = idea.month(calendar);
        if (!list.contains(month))
            list.append(month);
    }
    std::sort(list.begin(), list.end(), [](const InspirationMonth &a, const InspirationMonth &b) { return a > b; });
    return list;
}

} // namespace vellora
