#include "Duo/DuoStore.h"

#include "records/FileError.h"
#include "records/FileOps.h"
#include "markdown/MarkdownTasks.h"
#include "markdown/MarkdownText.h"
#include "records/NoteRepository.h"
#include "Support/SettingsStore.h"
#include "Support/TimerSource.h"
#include "text/GraphemeRuns.h"
#include "text/Text.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

#include <dirent.h>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

const QString folderKey = u"duoFolder"_s;
const QString welcomedKey = u"duoWelcomed"_s;
const QString welcomeTitle = u"欢迎使用 Duo 笔记"_s;

// The names in a folder, straight from the directory: QDir would build and
// sort a file info for each of them.
QSet<QString> entryNames(const QString &folder)
{
    QSet<QString> names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir))
        names.insert(QFile::decodeName(entry->d_name));
    ::closedir(dir);
    return names;
}

// The application's own store keeps the listing's summaries between runs.
DuoStore::Environment applicationEnvironment()
{
    DuoStore::Environment environment;
    // Without a home there is no cache folder, and no summary file.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty())
        environment.summaryFolder = cache + u"/Vellora/duo-summaries"_s;
    return environment;
}

QString standardized(const QString &path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

} // namespace

DuoStore::DuoStore(std::optional<QString> root, bool welcome, QObject *parent)
    : DuoStore(std::move(root), welcome, applicationEnvironment(), parent)
{
}

DuoStore::DuoStore(std::optional<QString> root, bool welcome, Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment))
{
    if (!m_env.timers) {
        m_ownTimers = std::make_unique<QtTimerSource>();
        m_env.timers = m_ownTimers.get();
    }
    if (!m_env.clock)
        m_env.clock = [] { return QDateTime::currentDateTime(); };

    const bool given = root.has_value();
    if (m_env.moveJournal.isEmpty() && !given)
        m_env.moveJournal = defaultMoveJournal();
    const QString recovered = recoverMove();
    setRepo(given ? *root : configuredRoot(preferences()));
    try {
        halvero::FileOps::makeFolder(m_repo->root());
    } catch (const std::exception &) {
        // The store opens with whatever the folder lists; the first save
        // then says why it cannot write.
    }
    reload();
    if (m_notes.isEmpty() && welcome && (given || !preferences().value(welcomedKey).toBool()))
        seedWelcome();
    setSelected(m_notes.isEmpty() ? std::nullopt : std::optional<QString>(m_notes.first().id));
    load();
    if (!recovered.isEmpty())
        fail(m_lastError ? recovered + u'\n' + *m_lastError : recovered);
}

DuoStore::~DuoStore()
{
    // The work items hold the store weakly; with the store gone they would
    // find nothing to do, so they are simply dropped.
    if (m_countWork)
        m_env.timers->cancel(*m_countWork);
    if (m_saveWork)
        m_env.timers->cancel(*m_saveWork);
}

// Looked up only when needed, so a store on a folder of its own (previews,
// demonstrations) never touches the user's preferences.
QSettings &DuoStore::preferences()
{
    return m_env.preferences ? *m_env.preferences : SettingsStore::shared().preferences();
}

QDateTime DuoStore::now() const
{
    return m_env.clock();
}

void DuoStore::setRepo(const QString &root)
{
    m_repo = std::make_unique<DuoNoteRepository>(root, m_env.clock);
    if (!m_env.summaryFolder.isEmpty()) {
        // Named after the folder's path, which the file itself holds too.
        const QByteArray key = QCryptographicHash::hash(m_repo->root().toUtf8(), QCryptographicHash::Sha1);
        m_repo->keepSummariesIn(m_env.summaryFolder + u'/' + QString::fromLatin1(key.toHex()) + u".summaries"_s);
    }
    emit repoChanged();
}

void DuoStore::setSelected(const std::optional<QString> &id)
{
    m_selected = id;
    emit selectedChanged();
}

void DuoStore::setNotes(QList<DuoNote> notes)
{
    m_notes = std::move(notes);
    emit notesChanged();
}

void DuoStore::setLastError(std::optional<QString> message)
{
    m_lastError = std::move(message);
    emit lastErrorChanged();
}

void DuoStore::fail(const QString &message)
{
    setLastError(message);
}

void DuoStore::setEditRequest(int request)
{
    m_editRequest = request;
    emit editRequestChanged();
}

// ---- Folders

QString DuoStore::defaultRoot()
{
    return QDir::cleanPath(QDir::homePath() + u"/Vellora/Duo笔记"_s);
}

QString DuoStore::configuredRoot(QSettings &preferences)
{
    const QString configured = preferences.value(folderKey).toString();
    return configured.isEmpty() ? defaultRoot() : configured;
}

QString DuoStore::defaultMoveJournal()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                           + u"/Vellora/duo-move.json"_s);
}

QString DuoStore::recoverMove()
{
    if (m_env.moveJournal.isEmpty())
        return {};
    const DuoNoteRepository::MoveRecovery recovery = DuoNoteRepository::recoverMove(m_env.moveJournal,
                                                                                    configuredRoot(preferences()));
    if (recovery.outcome == DuoNoteRepository::MoveRecovery::Outcome::finished) {
        rememberRoot(recovery.to);
        try {
            DuoNoteRepository::finishMove(m_env.moveJournal);
        } catch (const std::exception &error) {
            return recovery.message + u'\n' + halvero::messageOf(error);
        }
    }
    return recovery.message;
}

// Written through at once: a journal is finished only once the folder it
// moved to is the one the next start opens.
void DuoStore::rememberRoot(const QString &root)
{
    if (standardized(root) == standardized(defaultRoot()))
        preferences().remove(folderKey);
    else
        preferences().setValue(folderKey, root);
    preferences().sync();
}

bool DuoStore::isDefaultRoot() const
{
    return standardized(m_repo->root()) == standardized(defaultRoot());
}

int DuoStore::count(const QString &text)
{
    return int(halvero::Text::graphemeCountWhere(text, [](QStringView character) {
        const char16_t unit = character.at(0).unicode();
        if (character.size() == 1 && (unit >= 0x4E00 && unit <= 0x9FFF))
            return true;
        const char32_t first = character.size() > 1 && character.at(0).isHighSurrogate()
            ? QChar::surrogateToUcs4(character.at(0), character.at(1))
            : unit;
        return !halvero::Text::isWhitespaceOrNewline(first);
    }));
}

QString DuoStore::welcomeText()
{
    return u"# 欢迎使用 Duo 笔记\n"
           u"\n"
           u"在编辑视图里写 Markdown 原文，点右上角的 **保存**（Ctrl+S）就变成排好版的预览；"
           u"预览里点 **编辑**（Ctrl+E）回到原文。\n"
           u"\n"
           u"## 试试这些\n"
           u"\n"
           u"- **粗体**、*斜体*、~~删除线~~、`行内代码`\n"
           u"- [链接](https://commonmark.org/help/)\n"
           u"- [ ] 预览里点一下方框就能勾选待办\n"
           u"- [x] 已完成的待办\n"
           u"\n"
           u"> 引用：好记性不如烂笔头。\n"
           u"\n"
           u"```js\n"
           u"const note = \"每篇笔记就是一个 .md 文件\";\n"
           u"```\n"
           u"\n"
           u"---\n"
           u"\n"
           u"粘贴截图或拖进图片，会存进 assets 文件夹并显示在正文里；右上角可以导出 Markdown 或 PDF。\n"_s;
}

void DuoStore::seedWelcome()
{
    try {
        m_repo->create(welcomeTitle, welcomeText());
        // Only the configured folder counts: a demonstration folder seeded
        // on the side must not keep the user's own folder from its welcome.
        if (m_repo->root() == configuredRoot(preferences()))
            preferences().setValue(welcomedKey, true);
    } catch (const std::exception &) {
        // A folder that cannot take the note opens empty; the next start
        // tries again, as nothing was marked.
    }
    reload();
}

// ---- Listing and opening

void DuoStore::reload()
{
    setNotes(m_repo->list());
    if (!m_selected)
        return;
    for (const DuoNote &note : std::as_const(m_notes))
        if (note.id == *m_selected)
            return;
    setSelected(m_notes.isEmpty() ? std::nullopt : std::optional<QString>(m_notes.first().id));
    load();
}

void DuoStore::load()
{
    m_text = m_selected ? m_repo->read(*m_selected).value_or(QString()) : QString();
    m_dirty = false;
    ++m_revision;
    emit revisionChanged();
    m_charCount = count(m_text);
    emit charCountChanged();
}

void DuoStore::select(const std::optional<QString> &id)
{
    if (id == m_selected)
        return;
    flush();
    setSelected(id);
    load();
    ++m_opened;
    emit openedChanged();
}

// ---- Typing and saving

void DuoStore::edit(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_dirty = true;

    QPointer<DuoStore> self(this);
    if (m_countWork)
        m_env.timers->cancel(*m_countWork);
    m_countWork = m_env.timers->schedule(countDelay, [self] {
        if (!self)
            return;
        self->m_countWork.reset();
        const int count = DuoStore::count(self->m_text);
        if (count != self->m_charCount) {
            self->m_charCount = count;
            emit self->charCountChanged();
        }
    });
    cancelSave();
    m_saveWork = m_env.timers->schedule(saveDelay, [self] {
        if (!self)
            return;
        self->m_saveWork.reset();
        self->flush();
    });
}

void DuoStore::cancelSave()
{
    if (m_saveWork)
        m_env.timers->cancel(*m_saveWork);
    m_saveWork.reset();
}

void DuoStore::flush()
{
    cancelSave();
    if (!m_dirty || !m_selected)
        return;
    try {
        m_repo->save(*m_selected, m_text);
    } catch (const std::exception &error) {
        fail(u"保存失败："_s + halvero::messageOf(error));
        return;
    }
    m_dirty = false;
    QString id = *m_selected;
    try {
        id = m_repo->syncFileName(id, m_text);
    } catch (const std::exception &error) {
        fail(u"保存失败："_s + halvero::messageOf(error));
        return;
    }
    // A new file name changes neither the text nor the counters, so the
    // editor keeps its cursor and undo history.
    if (id != *m_selected)
        setSelected(id);
    updateSummary(id);
}

void DuoStore::updateSummary(const QString &id)
{
    const QDateTime time = now();
    QDateTime created = time;
    for (const DuoNote &note : std::as_const(m_notes))
        if (note.id == id) {
            created = note.created;
            break;
        }
    const DuoNote summary = DuoNoteRepository::summary(id, m_text, time, created);
    // Only the saved entry changes; entries whose files went away meanwhile
    // (renamed by this save, or removed outside) leave with it.
    // (One look at the folder rather than one per note: this runs on
    // every autosave.)
    const QSet<QString> names = entryNames(m_repo->root());
    QList<DuoNote> notes;
    notes.reserve(m_notes.size() + 1);
    notes.append(summary);
    for (const DuoNote &note : std::as_const(m_notes))
        if (note.id != id && names.contains(note.id))
            notes.append(note);
    setNotes(std::move(notes));
}

void DuoStore::refreshFromDisk()
{
    if (!m_dirty && m_selected) {
        // Unsaved edits are never replaced from disk, and an unreadable file
        // keeps the text shown.
        const std::optional<QString> disk = m_repo->read(*m_selected);
        if (disk && *disk != m_text) {
            m_text = *disk;
            ++m_revision;
            emit revisionChanged();
            m_charCount = count(m_text);
            emit charCountChanged();
        }
    }
    reload();
}

// ---- Notes

void DuoStore::create()
{
    flush();
    QString id;
    try {
        id = m_repo->create(u"未命名笔记"_s);
    } catch (const std::exception &error) {
        fail(halvero::messageOf(error));
        return;
    }
    reload();
    setSelected(id);
    load();
    ++m_opened;
    emit openedChanged();
}

void DuoStore::toggleTask(int line)
{
    const QString text = halvero::Markdown::toggleTask(m_text, line);
    if (text == m_text)
        return;
    m_text = text;
    m_dirty = true;
    ++m_revision;
    emit revisionChanged();
    flush();
}

void DuoStore::deleteNote(const QString &id)
{
    const bool open = m_selected == id;
    try {
        m_repo->deleteNote(id);
    } catch (const std::exception &error) {
        fail(halvero::messageOf(error));
        // The file is still there, so its edits are too: written now rather
        // than dropped with a deletion that did not happen.
        if (open)
            flush();
        return;
    }
    // Only now that the file sits in the Trash are its unsaved edits moot.
    if (open) {
        cancelSave();
        m_dirty = false;
    }
    reload();
    if (!m_selected || *m_selected == id) {
        setSelected(m_notes.isEmpty() ? std::nullopt : std::optional<QString>(m_notes.first().id));
        load();
    }
}

void DuoStore::duplicate(const QString &id)
{
    flush();
    const std::optional<QString> text = m_repo->read(id);
    if (!text)
        return;
    const QString title = DuoNoteRepository::title(*text).value_or(u"笔记"_s) + u" 副本"_s;
    QStringList lines = text->split(u'\n');
    for (QString &line : lines)
        if (line.startsWith(u"# "_s)) {
            line = u"# "_s + title;
            break;
        }
    QString copy;
    try {
        copy = m_repo->create(title, lines.join(u'\n'));
    } catch (const std::exception &) {
        return;
    }
    reload();
    select(copy);
}

std::optional<QString> DuoStore::createArticle(const QString &title, const QString &markdown)
{
    flush();
    QString id;
    try {
        id = m_repo->create(title, markdown);
    } catch (const std::exception &error) {
        fail(halvero::messageOf(error));
        return std::nullopt;
    }
    reload();
    setSelected(id);
    load();
    ++m_opened;
    emit openedChanged();
    return id;
}

// ---- Attachments

std::optional<QString> DuoStore::keepAudio(const QString &path)
{
    const QString name = u"rero-"_s + now().toLocalTime().toString(u"yyyyMMdd-HHmmss"_s);
    try {
        return m_repo->addAudio(path, name);
    } catch (const std::exception &error) {
        fail(u"录音没保存下来："_s + halvero::messageOf(error));
        return std::nullopt;
    }
}

std::optional<QString> DuoStore::addImage(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || png.isEmpty())
        return std::nullopt;
    try {
        const QString path = m_repo->addImage(png, u"png"_s);
        return u"![]("_s + halvero::Markdown::linkPath(path) + u')';
    } catch (const std::exception &error) {
        fail(halvero::messageOf(error));
        return std::nullopt;
    }
}

std::optional<QString> DuoStore::addFiles(const QList<QUrl> &urls)
{
    static const QStringList pictures{u"png"_s, u"jpg"_s,  u"jpeg"_s, u"gif"_s,
                                      u"heic"_s, u"webp"_s, u"tiff"_s, u"bmp"_s};
    QStringList lines;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString source = url.toLocalFile();
        QString path;
        try {
            path = m_repo->addFile(source);
        } catch (const std::exception &) {
            continue;
        }
        const QFileInfo info(source);
        const QString link = halvero::Markdown::linkPath(path);
        if (pictures.contains(info.suffix().toLower()))
            lines.append(u"![]("_s + link + u')');
        else
            lines.append(u'[' + info.fileName() + u"]("_s + link + u')');
    }
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(u'\n');
}

// ---- Moving the folder

void DuoStore::changeRoot(const QString &target, bool move)
{
    const QString to = standardized(target);
    if (to == standardized(m_repo->root()))
        return;
    flush();
    try {
        halvero::FileOps::makeFolder(to);
    } catch (const std::exception &error) {
        fail(halvero::messageOf(error));
        return;
    }
    if (move) {
        // A move that fails puts back what it moved, so the old folder stays
        // whole and stays in use.
        try {
            m_repo->moveAll(to, m_env.moveJournal);
        } catch (const std::exception &error) {
            fail(halvero::messageOf(error));
            return;
        }
    }
    setRepo(to);
    rememberRoot(to);
    std::optional<QString> finishing;
    if (move && !m_env.moveJournal.isEmpty()) {
        try {
            DuoNoteRepository::finishMove(m_env.moveJournal);
        } catch (const std::exception &error) {
            finishing = halvero::messageOf(error);
        }
    }
    m_selected.reset();
    reload();
    setSelected(m_notes.isEmpty() ? std::nullopt : std::optional<QString>(m_notes.first().id));
    load();
    if (finishing)
        fail(*finishing);
}

} // namespace vellora
