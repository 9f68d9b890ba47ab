#include "Inspirations/InspirationStore.h"

#include "command/Calendar.h"
#include "records/FileError.h"
#include "records/FileOps.h"
#include "Services/AIService.h"
#include "Services/InspirationRecorder.h"
#include "text/Text.h"
#include "Writing/AudioPlayer.h"

#include <QDir>
#include <QFileInfo>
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

// The id the store gives a new idea, and the only form of name a capture
// gives the files it leaves in the recordings folder.
QString newID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool isID(const QString &name)
{
    const QUuid uuid = QUuid::fromString(name);
    return !uuid.isNull() && uuid.toString(QUuid::WithoutBraces).toUpper() == name;
}

const QString wordsSuffix = u".words.json"_s;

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
    if (m_environment.recordings.isEmpty())
        m_environment.recordings = InspirationRecorder::recordingsFolder();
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
    m_unreadable = !problem.isEmpty();
    if (!problem.isEmpty()) {
        fail(problem);
        return; // ideas that cannot be read name no recordings to go by
    }
    if (recoverRecordings()) {
        emit itemsChanged();
        save();
    }
}

bool InspirationStore::recoverRecordings()
{
    bool changed = false;
    QSet<QString> named;
    for (Inspiration &idea : m_items) {
        if (!idea.audioFile)
            continue;
        named.insert(*idea.audioFile);
        const std::optional<QString> path = m_repo->audioURL(*idea.audioFile);
        const QString waiting = m_environment.recordings + u'/' + *idea.audioFile;
        if (!path || QFileInfo::exists(*path) || !QFileInfo(waiting).isFile())
            continue;
        try {
            idea.audioFile = m_repo->importAudio(waiting, idea.id);
            named.insert(*idea.audioFile);
            changed = true;
        } catch (const std::exception &) {
            // It keeps waiting where it is; the next start tries again.
        }
    }

    QStringList adopted;
    const QDir audio(m_repo->audioFolder());
    for (const QFileInfo &file : audio.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (named.contains(file.fileName()) || !file.isFile() || file.isSymLink())
            continue;
        Inspiration idea;
        // A recording is named after its idea: the lost idea's id comes back.
        const QString base = file.completeBaseName();
        const bool taken = std::any_of(m_items.cbegin(), m_items.cend(),
                                       [&](const Inspiration &i) { return i.id == base; });
        idea.id = base.isEmpty() || taken ? newID() : base;
        idea.created = file.lastModified();
        idea.title = recoveredTitle;
        idea.audioFile = file.fileName();
        m_items.append(idea);
        adopted.append(file.fileName());
    }
    if (!adopted.isEmpty()) {
        std::stable_sort(m_items.begin(), m_items.end(),
                         [](const Inspiration &a, const Inspiration &b) { return a.created > b.created; });
        fail(u"找回 %1 段没有文字的录音（上次记录时程序中断），已作为“%2”放回灵感：%3"_s.arg(adopted.size())
                 .arg(recoveredTitle, adopted.join(u"、"_s)));
    }
    return changed || !adopted.isEmpty();
}

void InspirationStore::claimStrandedRecordings()
{
    // Ideas that cannot be read may name any of them.
    if (m_unreadable)
        return;
    bool changed = fileWaitingWords();
    QSet<QString> named;
    for (const Inspiration &idea : std::as_const(m_items))
        if (idea.audioFile)
            named.insert(*idea.audioFile);
    QStringList returned;
    QStringList stranded;
    const QDir recordings(m_environment.recordings);
    for (const QFileInfo &file : recordings.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        // A capture names the recording after its idea; one that ended
        // before it did left it under the recorder's name. Nothing records
        // at start, so both are finished recordings nobody else will file.
        const QString base = file.completeBaseName();
        const bool ours = isID(base);
        if ((!ours && !file.fileName().startsWith(u"inspiration-"_s)) || named.contains(file.fileName())
            || file.isSymLink() || !file.isFile())
            continue;
        // Never over a recording already filed under that name: this one
        // then becomes an idea of its own under a new name.
        const std::optional<QString> filed = m_repo->audioURL(file.fileName());
        const bool free = ours && filed && !halvero::FileOps::exists(*filed);
        const auto owner = std::find_if(m_items.begin(), m_items.end(),
                                        [&](const Inspiration &idea) { return idea.id == base; });
        try {
            const QString name = m_repo->importAudio(file.absoluteFilePath(), free ? base : newID());
            // An idea saved without it (its filing failed) gets it back.
            if (free && owner != m_items.end() && !owner->audioFile) {
                owner->audioFile = name;
                returned.append(name);
            }
            changed = true;
        } catch (const std::exception &error) {
            stranded.append(u"录音“"_s + file.absoluteFilePath() + u"”没能放回灵感："_s + halvero::messageOf(error));
        }
    }
    if (changed) {
        recoverRecordings();
        emit itemsChanged();
        save();
    }
    if (!returned.isEmpty())
        stranded.prepend(u"找回 %1 段录音，已放回它们的灵感：%2"_s.arg(returned.size()).arg(returned.join(u"、"_s)));
    if (!stranded.isEmpty())
        fail(m_lastError ? *m_lastError + u'\n' + stranded.join(u'\n') : stranded.join(u'\n'));
}

QString InspirationStore::wordsPath(const QString &id) const
{
    return m_environment.recordings + u'/' + id + wordsSuffix;
}

void InspirationStore::keepWords(const Inspiration &pending)
{
    // The recorder's folder, private to the user; a typed idea may be the
    // first to need it.
    const QString folder = m_environment.recordings;
    try {
        halvero::FileOps::makeFolder(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        halvero::FileOps::writeAtomically(wordsPath(pending.id),
                                          InspirationRepository::encode(InspirationRepository::Snapshot({}, {pending})));
    } catch (const std::exception &error) {
        // The capture goes on with the words in memory only, as it did
        // before this safeguard.
        qWarning("澜序：灵感的原话没能先存下来：%s", qUtf8Printable(halvero::messageOf(error)));
    }
}

void InspirationStore::dropStoredWords()
{
    for (auto id = m_unsavedWords.begin(); id != m_unsavedWords.end();) {
        if (std::none_of(m_items.cbegin(), m_items.cend(), [&](const Inspiration &idea) { return idea.id == *id; })) {
            ++id;
            continue;
        }
        QFile::remove(wordsPath(*id));
        id = m_unsavedWords.erase(id);
    }
}

bool InspirationStore::fileWaitingWords()
{
    const QDir recordings(m_environment.recordings);
    QStringList done;
    bool changed = false;
    for (const QFileInfo &file : recordings.entryInfoList({u"*"_s + wordsSuffix + u"*"_s}, QDir::Files, QDir::Name)) {
        const QString name = file.fileName();
        // What a save cut short left beside the words: never the words.
        if (!name.endsWith(wordsSuffix)) {
            if (isID(name.section(u'.', 0, 0)))
                QFile::remove(file.absoluteFilePath());
            continue;
        }
        const QString id = name.chopped(wordsSuffix.size());
        if (!isID(id) || file.isSymLink())
            continue;
        std::optional<InspirationRepository::Snapshot> read;
        try {
            read = InspirationRepository::decode(
                halvero::FileOps::readRecord(file.absoluteFilePath(), recordings.path(), halvero::FileOps::metadataCap));
        } catch (const std::exception &) {
        }
        // Words that cannot be read stay as they are; their recording comes
        // back as a recovered one.
        if (!read || read->items.size() != 1 || read->items.first().id != id)
            continue;
        done.append(file.absoluteFilePath());
        if (std::any_of(m_items.cbegin(), m_items.cend(), [&](const Inspiration &idea) { return idea.id == id; }))
            continue; // the idea was saved, only the words were left
        // The model's answer never came: the rules organise the words, as
        // they do when no model can be asked.
        const Inspiration pending = read->items.first();
        const InspirationDraft draft = InspirationOrganizer::offline(pending.raw, m_categories);
        Inspiration idea = pending;
        idea.title = draft.title;
        idea.content = draft.content;
        idea.tags = draft.tags;
        idea.categoryID = category(pending.categoryID) ? pending.categoryID : draft.categoryID;
        idea.organizedBy = offlineLabel;
        // The recording waits under the idea's name, or still under the
        // recorder's when the capture ended before renaming it; the filing
        // below takes it in from there.
        idea.audioFile.reset();
        if (pending.audioFile && halvero::FileOps::isPlainName(*pending.audioFile)) {
            QString ext = QFileInfo(*pending.audioFile).suffix();
            if (ext.isEmpty())
                ext = u"m4a"_s;
            const QString waiting = recordings.filePath(id + u'.' + ext);
            const QString recorded = recordings.filePath(*pending.audioFile);
            if (QFileInfo(waiting).isFile() || (QFileInfo(recorded).isFile() && QFile::rename(recorded, waiting)))
                idea.audioFile = id + u'.' + ext;
        }
        m_items.append(idea);
        changed = true;
    }
    if (changed) {
        std::stable_sort(m_items.begin(), m_items.end(),
                         [](const Inspiration &a, const Inspiration &b) { return a.created > b.created; });
        emit itemsChanged();
        // Unsaved, the words are still the only copy of the new ideas.
        if (!save())
            return changed;
    }
    for (const QString &path : std::as_const(done))
        QFile::remove(path);
    return changed;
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

bool InspirationStore::save()
{
    try {
        m_repo->save(InspirationRepository::Snapshot(m_categories, m_items));
        dropStoredWords();
        return true;
    } catch (const std::exception &error) {
        fail(halvero::messageOf(error));
        return false;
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
    // What was said reaches the disk before the model is asked, beside the
    // recording: if the process ends while the model thinks, the next start
    // files the idea from these words.
    Inspiration pending;
    pending.id = newID();
    pending.created = now;
    pending.raw = trimmed;
    pending.categoryID = categoryID;
    pending.audioDuration = duration;
    if (audio)
        pending.audioFile = QFileInfo(*audio).fileName();
    keepWords(pending);
    organize(trimmed, now, [this, pending, audio, done](InspirationDraft draft, QString label) {
        Inspiration idea = pending;
        idea.title = draft.title;
        idea.content = draft.content;
        idea.tags = draft.tags;
        // A choice whose category was deleted meanwhile would file the idea
        // under a name nobody can see; the organiser's guess is better.
        idea.categoryID = category(pending.categoryID) ? pending.categoryID : draft.categoryID;
        idea.audioFile.reset();
        idea.organizedBy = label;
        // The recording first takes the name it will have among the ideas,
        // where it waits, and the idea is saved naming it; only then does
        // it move in. A crash in between leaves an idea whose recording is
        // still waiting by that name, which the next start files.
        std::optional<QString> waiting = audio;
        if (audio) {
            QString ext = QFileInfo(*audio).suffix();
            if (ext.isEmpty())
                ext = u"m4a"_s;
            const QString name = idea.id + u'.' + ext;
            const QString renamed = QFileInfo(*audio).absolutePath() + u'/' + name;
            if (renamed == *audio || QFile::rename(*audio, renamed))
                waiting = renamed;
            idea.audioFile = name;
        }
        m_items.prepend(idea);
        m_unsavedWords.insert(idea.id);
        emit itemsChanged();
        setJustAdded(idea.id);
        // Unsaved, the idea exists only here: its recording keeps waiting,
        // to be filed at a start after a later save has stored the idea.
        if (save() && waiting) {
            try {
                m_repo->importAudio(*waiting, idea.id);
            } catch (const std::exception &error) {
                // The recording is the only copy of what was said: it stays
                // where it is and the message says where.
                update(idea.id, [](Inspiration &stored) { stored.audioFile.reset(); });
                fail(u"录音没保存下来："_s + halvero::messageOf(error) + u"。录音还在“"_s + *waiting + u"”"_s);
            }
        }
        setOrganizing(std::nullopt);
        if (done)
            done();
    });
}

void InspirationStore::askModel(const QString &words, const QDateTime &now, Completion<Organized> done)
{
    const QString user = InspirationOrganizer::user(words, names(m_categories), now, Calendar::chinaWeek());
    QPointer<InspirationStore> self(this);
    m_ai.inspiration(user, this, [self, words, done](Outcome<std::pair<QString, QString>> reply) {
        if (!self)
            return;
        if (!reply.hasValue()) {
            done(Outcome<Organized>::failure(
                AIService::Failure(u"大模型没有回应（"_s + reply.errorDescription() + u'）')));
            return;
        }
        // The categories as they are now: one added while the model worked
        // may be the one it chose.
        if (auto draft = InspirationOrganizer::decode(reply.value().first, words, self->m_categories))
            done(Organized{*draft, reply.value().second});
        else
            done(Outcome<Organized>::failure(AIService::Failure(u"大模型的回复读不出整理结果"_s)));
    });
}

void InspirationStore::organize(const QString &words, const QDateTime &now,
                                std::function<void(InspirationDraft, QString label)> done)
{
    QPointer<InspirationStore> self(this);
    askModel(words, now, [self, words, done](Outcome<Organized> organized) {
        if (organized.hasValue())
            done(organized.value().draft, organized.value().label);
        else if (self)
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
    // The user asked the model by name: without one, or when it fails, the
    // idea keeps what it had (the rules' guess would overwrite a model's
    // earlier work), and the page says why.
    const auto keepUnchanged = [this](const QString &why) { fail(why + u"。这条灵感没有改动。"_s); };
    if (const std::optional<QString> reason = m_ai.unavailableReason()) {
        keepUnchanged(*reason);
        if (done)
            done();
        return;
    }
    const QString raw = found->raw;
    setOrganizing(raw);
    askModel(raw, found->created, [this, id, done, keepUnchanged](Outcome<Organized> organized) {
        if (organized.hasValue()) {
            const Organized &result = organized.value();
            update(id, [&](Inspiration &idea) {
                idea.title = result.draft.title;
                idea.content = result.draft.content;
                idea.tags = result.draft.tags;
                if (result.draft.categoryID)
                    idea.categoryID = result.draft.categoryID;
                idea.organizedBy = result.label;
            });
        } else {
            keepUnchanged(organized.errorDescription());
        }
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
    // Words kept while no save had stored the idea would bring it back.
    if (save() && m_unsavedWords.remove(id))
        QFile::remove(wordsPath(id));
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

    const InspirationCategory added{newID(), stored, color};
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
