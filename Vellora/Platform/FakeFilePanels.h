#pragma once

#include "Platform/FilePanels.h"

namespace vellora {

// Answers panels from queues and remembers what was asked, for tests. An
// empty queue answers "cancelled".
class FakeFilePanels final : public FilePanels {
public:
    QList<QList<QUrl>> openAnswers;
    QList<std::optional<QUrl>> saveAnswers;
    QList<OpenOptions> openCalls;
    QList<SaveOptions> saveCalls;

    QList<QUrl> chooseOpen(QWidget *, const OpenOptions &options) override
    {
        openCalls.append(options);
        return openAnswers.isEmpty() ? QList<QUrl>() : openAnswers.takeFirst();
    }
    std::optional<QUrl> chooseSave(QWidget *, const SaveOptions &options) override
    {
        saveCalls.append(options);
        return saveAnswers.isEmpty() ? std::nullopt : saveAnswers.takeFirst();
    }
};

// Installs a fake for one scope and restores the dialogs afterwards.
class ScopedFakeFilePanels {
public:
    ScopedFakeFilePanels() { FilePanels::setShared(&fake); }
    ~ScopedFakeFilePanels() { FilePanels::setShared(nullptr); }
    ScopedFakeFilePanels(const ScopedFakeFilePanels &) = delete;
    ScopedFakeFilePanels &operator=(const ScopedFakeFilePanels &) = delete;
    FakeFilePanels *operator->() { return &fake; }
    FakeFilePanels fake;
};

} // namespace vellora
