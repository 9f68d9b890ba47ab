#pragma once

#include "Settings/FolderStore.h"

#include <QStringList>

namespace vellora::test {

// A folder store in memory: changing the folder succeeds unless a failure
// is set, and every change is remembered.
class FakeFolderStore final : public FolderStore {
    Q_OBJECT

public:
    QString folder = QStringLiteral("/data/minutes");
    QString home = QStringLiteral("/data/default");
    int records = 0;
    bool companions = false;
    QString failure; // the message of the next change, when set
    QString error;
    struct Change {
        QString to;
        bool move;
    };
    QList<Change> changes;

    QString root() const override { return folder; }
    int count() const override { return records; }
    QString defaultRoot() const override { return home; }
    bool isDefaultRoot() const override { return folder == home; }
    void changeRoot(const QString &to, bool move) override
    {
        changes.append({to, move});
        if (!failure.isEmpty()) {
            setLastError(failure);
            failure.clear();
            return;
        }
        folder = to;
        emit changed();
    }
    QString lastError() const override { return error; }
    void setLastError(const QString &message) override
    {
        error = message;
        emit changed();
    }
    bool hasCompanions() const override { return companions; }
};

} // namespace vellora::test
