/*
 * Presents a NoteStore through the FolderStore interface by forwarding calls to it and keeping no
 * copy of its state. The store is held by reference and not owned, so it must outlive this object.
 */
#include "Manager/FolderStore.h"

#include "Inspirations.h"
#include "Notes/NoteStore.h"
#include "Todos.h"

#include <QDir>
#include <QFileInfo>

namespace vellora {

NoteFolderStore::NoteFolderStore(NoteStore &store, QObject *parent) : FolderStore(parent), m_store(store)
{
    // Three separate signals are relayed as one, so listeners cannot tell which value moved and
    // have to read them all again.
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

// Looks at the disk under the current root at each call. One of the two is enough; a plain file
// bearing the ideas folder's name does not count.
bool NoteFolderStore::hasCompanions() const
{
    const QDir folder(root());
    return QFileInfo::exists(folder.filePath(halvero::TodoRepository::fileName))
           || QFileInfo(folder.filePath(QString::fromUtf16(halvero::InspirationRepository::folderName))).isDir();
}

} // namespace vellora
