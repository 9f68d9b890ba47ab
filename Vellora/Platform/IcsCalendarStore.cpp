/*
 * Serves calendars and events from a folder tree on disk: a query first makes sure the data is
 * loaded, gives back nothing while the root is not accessible, and then reads the loaded folders,
 * files and series. Changes seen by the file watcher restart a short timer, whose timeout rescans.
 * Access here means the state of the root folder, so asking for it creates that folder with a
 * first calendar when it is missing.
 */
#include "IcsCalendarStoreInternal.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace vellora {

using namespace ics;

namespace {

const QString defaultCalendarFolder = u"default"_s;
const QString defaultCalendarTitle = u"日历"_s;
constexpr int rescanDelayMs = 150;

// QSaveFile puts the text in place only on commit, so a reader never finds a half-written file. A
// failure goes unreported.
void writeMetadata(const QString &folder, const QString &name, const QString &text)
{
    QSaveFile file(folder + u'/' + name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        file.write(text.toUtf8());
        file.commit();
    }
}

} // namespace

IcsCalendarStore::IcsCalendarStore(const QString &rootPath, QObject *parent)
    : CalendarStore(parent)
    , d(std::make_unique<Data>())
{
    // libical's default is to abort on malformed input; a bad file must only
    // be skipped.
    icalerror_set_errors_are_fatal(0);
    d->q = this;
    d->root = rootPath.isEmpty() ? defaultRootPath() : QDir::cleanPath(rootPath);
    d->watcher = new QFileSystemWatcher(this);
    d->rescanTimer = new QTimer(this);
    d->rescanTimer->setSingleShot(true);
    d->rescanTimer->setInterval(rescanDelayMs);
    connect(d->rescanTimer, &QTimer::timeout, this, &IcsCalendarStore::rescan);
    // Each change starts the 150 ms anew, so a burst gives one rescan: changes at 0, 100 and 200
    // ms lead to a single one at about 350.
    const auto later = [this] { d->rescanTimer->start(); };
    connect(d->watcher, &QFileSystemWatcher::directoryChanged, this, later);
    connect(d->watcher, &QFileSystemWatcher::fileChanged, this, later);
    // A root that does not exist yet cannot be watched; requestFullAccess adds it after creating
    // it.
    if (QFileInfo::exists(d->root))
        d->watcher->addPath(d->root);
}

IcsCalendarStore::~IcsCalendarStore() = default;

QString IcsCalendarStore::defaultRootPath()
{
    // $XDG_DATA_HOME, or ~/.local/share without it (and a private folder
    // while tests run in Qt's test mode).
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::cleanPath(data + u"/Vellora/calendars"_s);
}

QString IcsCalendarStore::rootPath() const
{
    return d->root;
}

QString IcsCalendarStore::cutMessage(const QString &calendarTitle)
{
    return u"日历“%1”里的重复会议太多，只显示了其中一部分"_s.arg(calendarTitle);
}

QStringList IcsCalendarStore::cutCalendars() const
{
    return d->cut;
}

CalendarStore::AuthorizationStatus IcsCalendarStore::authorizationStatus() const
{
    const QFileInfo info(d->root);
    if (!info.exists())
        return AuthorizationStatus::NotDetermined;
    // A plain file at this path also counts as Denied.
    return info.isDir() && info.isReadable() && info.isWritable() ? AuthorizationStatus::FullAccess
                                                                   : AuthorizationStatus::Denied;
}

void IcsCalendarStore::requestFullAccess(std::function<void(bool, std::optional<QString>)> done)
{
    std::optional<QString> error;
    if (!QFileInfo::exists(d->root)) {
        const QString folder = d->root + u'/' + defaultCalendarFolder;
        // Creates the root along with the calendar folder inside it. A root that already exists
        // gets no default calendar, even when it is empty.
        if (!QDir().mkpath(folder)) {
            error = u"无法创建日历文件夹：%1"_s.arg(d->root);
        } else {
            writeMetadata(folder, u"displayname"_s, defaultCalendarTitle);
            // With a colour of its own the calendar's meetings can be told
            // from those of the user's other calendars wherever a dot marks
            // the calendar.
            writeMetadata(folder, u"color"_s, systemBlue().name(QColor::HexRgb).toUpper());
        }
        d->watcher->addPath(d->root);
    }
    // An earlier load may have run before the folder existed, so its result is not relied on here.
    d->loaded = false;
    d->ensureLoaded();
    const bool granted = authorizationStatus() == AuthorizationStatus::FullAccess;
    // The answer comes from the event loop, never before this call returns. With the store as
    // context, it is dropped if the store is destroyed first.
    QTimer::singleShot(0, this, [done = std::move(done), granted, error] {
        if (done)
            done(granted, error);
    });
}

QList<StoreCalendarRef> IcsCalendarStore::calendars() const
{
    d->ensureLoaded();
    QList<StoreCalendarRef> list;
    if (!d->accessible())
        return list;
    for (const auto &folder : d->folders)
        list.append(folder->info);
    return list;
}

StoreCalendarRef IcsCalendarStore::defaultCalendarForNewEvents() const
{
    // The first calendar in folder order that can be changed; null when there is none.
    for (const StoreCalendarRef &calendar : calendars()) {
        if (calendar->allowsContentModifications)
            return calendar;
    }
    return nullptr;
}

QList<EventRef> IcsCalendarStore::events(const QDateTime &from, const QDateTime &to) const
{
    d->ensureLoaded();
    QList<EventRef> out;
    if (!d->accessible() || !from.isValid() || !to.isValid() || to <= from)
        return out;
    return d->occurrences(from, to);
}

EventRef IcsCalendarStore::event(const QString &eventIdentifier) const
{
    d->ensureLoaded();
    // Splits at the first slash, so a later one stays in the second part: "a/b/c" gives "a" and
    // "b/c".
    const qsizetype slash = eventIdentifier.indexOf(u'/');
    if (slash < 0 || !d->accessible())
        return nullptr;
    const auto found = d->find(eventIdentifier.left(slash), eventIdentifier.mid(slash + 1));
    return found.series ? d->firstOccurrence(*found.folder, *found.file, *found.series) : nullptr;
}

QList<EventRef> IcsCalendarStore::calendarItems(const QString &externalIdentifier) const
{
    d->ensureLoaded();
    QList<EventRef> out;
    if (!d->accessible())
        return out;
    // Several files may hold the same identifier, so each one adds the first occurrence of its own
    // series.
    for (const auto &folder : d->folders) {
        for (const auto &file : folder->files) {
            if (const Series *series = file->findSeries(externalIdentifier)) {
                if (EventRef event = d->firstOccurrence(*folder, *file, *series))
                    out.append(event);
            }
        }
    }
    return out;
}

void IcsCalendarStore::reset()
{
    CalendarStore::reset();
    // Before the first load there is nothing to bring up to date; the next query sees to loading.
    if (d->loaded)
        d->sync();
}

} // namespace vellora
