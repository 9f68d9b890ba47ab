/*
 * Keeps an in-memory copy of the calendar folders in step with the disk. sync() lists the folders
 * and syncFiles() their .ics files, both carrying over what has not changed and parsing the rest;
 * watch() then points the file watcher at the result. reloadFile() takes in a single file at once,
 * and rescan() brings everything up to date and emits changed(). Pointers handed out by folder()
 * and find() belong to these lists and last only until a sync or reload replaces the entry.
 */
#include "IcsCalendarStoreInternal.h"

#include "text/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vellora {

using namespace ics;

namespace {

// Every calendar of this store lives on this machine.
const QString localSourceTitle = u"本机"_s;

// A missing or unreadable file gives the same empty string as a blank one, so callers need only
// one fallback.
QString readMetadata(const QString &folder, const QString &name)
{
    QFile file(folder + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return halvero::Text::trimmingWhitespaceAndNewlines(QString::fromUtf8(file.readAll()));
}

QColor parseColor(const QString &text)
{
    // vdir colours may carry an alpha byte at the end ("#RRGGBBAA"); Qt reads
    // nine characters as "#AARRGGBB".
    if (text.size() == 9 && text.startsWith(u'#')) {
        // "#FF000080" splits into "#FF0000" and the hexadecimal alpha 80, which is 128.
        const QColor color(text.left(7));
        bool ok = false;
        const int alpha = text.mid(7).toInt(&ok, 16);
        if (!color.isValid() || !ok)
            return {};
        QColor withAlpha = color;
        withAlpha.setAlpha(alpha);
        return withAlpha;
    }
    const QColor color(text);
    return color.isValid() ? color : QColor();
}

} // namespace

StoreCalendarRef ics::readCalendar(const QString &path, const QString &id)
{
    auto calendar = std::make_shared<StoreCalendar>();
    calendar->id = id;
    calendar->title = readMetadata(path, u"displayname"_s);
    // A calendar without a name is shown under its folder name.
    if (calendar->title.isEmpty())
        calendar->title = id;
    calendar->color = parseColor(readMetadata(path, u"color"_s));
    // The mere presence of "readonly" counts, whatever it contains; a folder the user cannot write
    // to is treated alike.
    calendar->allowsContentModifications = !QFileInfo::exists(path + u"/readonly"_s) && QFileInfo(path).isWritable();
    calendar->sourceTitle = localSourceTitle;
    for (const QString &line : readMetadata(path, u"addresses"_s).split(u'\n', Qt::SkipEmptyParts)) {
        const QString address = plainAddress(line).toLower();
        if (!address.isEmpty())
            calendar->userAddresses.append(address);
    }
    return calendar;
}

void IcsCalendarStore::Data::ensureLoaded()
{
    // Without access `loaded` stays false, so a later call tries again.
    if (!loaded && accessible()) {
        loaded = true;
        sync();
    }
}

Folder *IcsCalendarStore::Data::folder(const QString &id) const
{
    for (const auto &f : folders) {
        if (f->id == id)
            return f.get();
    }
    return nullptr;
}

bool IcsCalendarStore::Data::sync()
{
    bool changed = false;
    QStringList ids;
    // Without access the list stays empty, and every folder loaded before is dropped below as if
    // deleted.
    if (accessible())
        ids = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    std::vector<std::unique_ptr<Folder>> next;
    for (const QString &id : ids) {
        const QString path = root + u'/' + id;
        StoreCalendarRef info = readCalendar(path, id);
        std::unique_ptr<Folder> folder;
        for (auto &old : folders) {
            if (old && old->id == id) {
                // Moving leaves a null behind in `folders`, so whatever is not null after the loop
                // is a calendar that has disappeared.
                folder = std::move(old);
                break;
            }
        }
        // Changed metadata discards the old folder with its files, because parseFile() is given
        // the calendar's info and the events have to be read again with the new one.
        if (!folder || !(*folder->info == *info)) {
            folder = std::make_unique<Folder>();
            folder->id = id;
            folder->path = path;
            folder->info = info;
            changed = true;
        }
        // The |= operator does not short-circuit, so the files are synced even when a change is
        // already known.
        changed |= syncFiles(*folder);
        next.push_back(std::move(folder));
    }
    for (const auto &old : folders) {
        if (old)
            changed = true;
    }
    folders = std::move(next);
    if (changed)
        reportedCut.clear();
    // Needed even when nothing changed: QFileSystemWatcher stops watching a file that was deleted
    // or replaced by renaming, and it has to be added again.
    watch();
    return changed;
}

bool IcsCalendarStore::Data::syncFiles(Folder &folder)
{
    bool changed = false;
    const QFileInfoList entries = QDir(folder.path).entryInfoList({u"*.ics"_s}, QDir::Files, QDir::Name);
    std::vector<std::unique_ptr<IcsFile>> next;
    for (const QFileInfo &entry : entries) {
        std::unique_ptr<IcsFile> file;
        for (auto &old : folder.files) {
            if (old && old->name == entry.fileName()) {
                file = std::move(old);
                break;
            }
        }
        // Size and modification time stand for the content; a file that matches in both keeps its
        // parsed form.
        if (!file || file->size != entry.size() || file->modified != entry.lastModified()) {
            file = parseFile(entry.filePath(), folder.info);
            changed = true;
        }
        next.push_back(std::move(file));
    }
    for (const auto &old : folder.files) {
        if (old)
            changed = true;
    }
    folder.files = std::move(next);
    return changed;
}

void IcsCalendarStore::Data::reloadFile(Folder &folder, const QString &name)
{
    const QString path = folder.path + u'/' + name;
    auto it = std::find_if(folder.files.begin(), folder.files.end(), [&](const auto &f) { return f->name == name; });
    if (!QFileInfo::exists(path)) {
        if (it != folder.files.end())
            folder.files.erase(it);
    } else if (it != folder.files.end()) {
        *it = parseFile(path, folder.info);
    } else {
        auto file = parseFile(path, folder.info);
        // Inserting in name order keeps the list sorted, which this search relies on.
        auto pos = std::lower_bound(folder.files.begin(), folder.files.end(), name,
                                    [](const auto &f, const QString &n) { return f->name < n; });
        folder.files.insert(pos, std::move(file));
    }
    reportedCut.clear();
    // After this reload a sync may find no difference, so the flag makes rescan() emit changed()
    // all the same.
    ownWritePending = true;
    rescanTimer->start();
}

void IcsCalendarStore::Data::watch()
{
    QStringList wanted;
    if (QFileInfo::exists(root))
        wanted.append(root);
    for (const auto &folder : folders) {
        wanted.append(folder->path);
        // Files edited in place change no directory entry.
        for (const QString &name : QDir(folder->path).entryList(QDir::Files))
            wanted.append(folder->path + u'/' + name);
    }
    // Only the differences between the wanted and the watched paths are applied, so watches that
    // are still needed are not interrupted.
    const QSet<QString> wantedSet(wanted.begin(), wanted.end());
    QStringList current = watcher->files() + watcher->directories();
    const QSet<QString> currentSet(current.begin(), current.end());
    QStringList gone;
    for (const QString &path : currentSet) {
        if (!wantedSet.contains(path))
            gone.append(path);
    }
    QStringList added;
    for (const QString &path : wanted) {
        if (!currentSet.contains(path))
            added.append(path);
    }
    // Qt logs a warning when either call gets an empty list.
    if (!gone.isEmpty())
        watcher->removePaths(gone);
    if (!added.isEmpty())
        watcher->addPaths(added);
}

// An unknown calendar gives three nulls, an unknown event just the folder, so callers can tell the
// two apart.
IcsCalendarStore::Data::Found IcsCalendarStore::Data::find(const QString &calendarId, const QString &uid) const
{
    Folder *f = folder(calendarId);
    if (!f)
        return {};
    // Written UIDs are searched in all files before any made-up one is considered, so a real match
    // wins.
    for (const auto &file : f->files) {
        if (const Series *series = file->findSeries(uid))
            return {f, file.get(), series};
    }
    // A handle on an event read without a UID still finds it after the
    // store gave it one.
    for (const auto &file : f->files) {
        const int position = madeUpPosition(uid, file->name);
        if (position < 0)
            continue;
        if (const Series *series = file->seriesAt(position))
            return {f, file.get(), series};
    }
    return {f, nullptr, nullptr};
}

void IcsCalendarStore::rescan()
{
    if (!d->loaded) {
        d->ensureLoaded();
        // The first load is announced even if it found no calendars.
        if (d->loaded || d->ownWritePending) {
            d->ownWritePending = false;
            emit changed();
        }
        return;
    }
    // sync() stands first so that it runs whether or not a write is pending.
    const bool anything = d->sync() || d->ownWritePending;
    // Cleared before the signal, so that a write made by a connected slot can set it again without
    // losing it.
    d->ownWritePending = false;
    if (anything)
        emit changed();
}

} // namespace vellora
