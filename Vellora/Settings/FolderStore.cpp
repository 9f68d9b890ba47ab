/*
 * Lets one folder card work with two different stores by wrapping each in the same interface.
 * Calls pass straight through to the wrapped store, and its separate signals for notes, folder and
 * error are merged into the single changed signal the card listens to. The adapters keep only a
 * reference, so the wrapped store must outlive them.
 */
#include "Settings/FolderStore.h"

#include "Duo/DuoStore.h"
#include "records/Inspirations.h"
#include "Notes/NoteStore.h"
#include "records/Todos.h"

#include <QDir>
#include <QFileInfo>

namespace vellora {

NoteFolderStore::NoteFolderStore(NoteStore &store, QObject *parent) : FolderStore(parent), m_store(store)
{
    // A signal left out here would leave the card showing an old count, folder or error until
    // something else refreshes it.
    connect(&store, &NoteStore::notesChanged, this, &FolderStore::changed);
    connect(&store, &NoteStore::repoChanged, this, &FolderStore::changed);
    connect(&store, &NoteStore::lastErrorChanged, this, &FolderStore::changed);
}

QString NoteFolderStore::root() const
{
    return m_store.repo().root();
}

int NoteFolderStore::count() const
{
    return int(m_store.notes().size());
}

QString NoteFolderStore::defaultRoot() const
{
    return NoteStore::defaultRoot();
}

bool NoteFolderStore::isDefaultRoot() const
{
    return m_store.isDefaultRoot();
}

void NoteFolderStore::changeRoot(const QString &to, bool move)
{
    m_store.changeRoot(to, move);
}

QString NoteFolderStore::lastError() const
{
    return m_store.lastError();
}

void NoteFolderStore::setLastError(const QString &message)
{
    m_store.setLastError(message);
}

// Looks at the disk on each call, in the folder in use at that moment, so ask it before the root
// changes.
bool NoteFolderStore::hasCompanions() const
{
    const QDir folder(root());
    // Either one is enough: the to-do file merely has to exist, while the ideas entry must be a
    // folder.
    return QFileInfo::exists(folder.filePath(halvero::TodoRepository::fileName))
           || QFileInfo(folder.filePath(QString::fromUtf16(halvero::InspirationRepository::folderName))).isDir();
}

DuoFolderStore::DuoFolderStore(DuoStore &store, QObject *parent) : FolderStore(parent), m_store(store)
{
    connect(&store, &DuoStore::notesChanged, this, &FolderStore::changed);
    connect(&store, &DuoStore::repoChanged, this, &FolderStore::changed);
    connect(&store, &DuoStore::lastErrorChanged, this, &FolderStore::changed);
}

QString DuoFolderStore::root() const
{
    return m_store.repo().root();
}

int DuoFolderStore::count() const
{
    return int(m_store.notes().size());
}

QString DuoFolderStore::defaultRoot() const
{
    return DuoStore::defaultRoot();
}

bool DuoFolderStore::isDefaultRoot() const
{
    return m_store.isDefaultRoot();
}

void DuoFolderStore::changeRoot(const QString &to, bool move)
{
    m_store.changeRoot(to, move);
}

QString DuoFolderStore::lastError() const
{
    // This store marks "no error" with an empty optional, the interface with an empty string; the
    // two are translated here and in setLastError.
    return m_store.lastError().value_or(QString());
}

void DuoFolderStore::setLastError(const QString &message)
{
    // Passing an empty string clears the error instead of storing an empty message.
    m_store.setLastError(message.isEmpty() ? std::nullopt : std::optional<QString>(message));
}

} // namespace vellora
