#pragma once

#include <QObject>
#include <QString>

namespace vellora {

class DuoStore;
class NoteStore;

// What a folder card needs of a record store that lives in a folder of its
// own: where it is, how many records it holds, and moving it.
class FolderStore : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QString root() const = 0;
    virtual int count() const = 0;
    virtual QString defaultRoot() const = 0;
    virtual bool isDefaultRoot() const = 0;
    // Moves the store to the folder, with its records or without; on failure
    // the old folder stays in use and lastError says why.
    virtual void changeRoot(const QString &to, bool move) = 0;
    virtual QString lastError() const = 0;
    virtual void setLastError(const QString &message) = 0;
    // Whether the folder holds files beside the records that only a move
    // carries along (the minutes folder's to-dos and ideas).
    virtual bool hasCompanions() const { return false; }

signals:
    // The folder, the records or the error changed.
    void changed();
};

// The minutes store's folder, with the to-dos and ideas kept beside it.
class NoteFolderStore final : public FolderStore {
    Q_OBJECT

public:
    explicit NoteFolderStore(NoteStore &store, QObject *parent = nullptr);

    QString root() const override;
    int count() const override;
    QString defaultRoot() const override;
    bool isDefaultRoot() const override;
    void changeRoot(const QString &to, bool move) override;
    QString lastError() const override;
    void setLastError(const QString &message) override;
    bool hasCompanions() const override;

private:
    NoteStore &m_store;
};

// The free notes' folder.
class DuoFolderStore final : public FolderStore {
    Q_OBJECT

public:
    explicit DuoFolderStore(DuoStore &store, QObject *parent = nullptr);

    QString root() const override;
    int count() const override;
    QString defaultRoot() const override;
    bool isDefaultRoot() const override;
    void changeRoot(const QString &to, bool move) override;
    QString lastError() const override;
    void setLastError(const QString &message) override;

private:
    DuoStore &m_store;
};

} // namespace vellora
