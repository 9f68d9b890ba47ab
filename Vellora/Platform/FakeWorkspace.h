#pragma once

#include "Platform/Workspace.h"

namespace vellora {

// Records what would have been opened, for tests.
class FakeWorkspace final : public Workspace {
public:
    QList<QUrl> opened;
    QList<QList<QUrl>> revealed;
    int calendarAppOpened = 0;
    bool result = true; // what every call answers

    bool open(const QUrl &url) override
    {
        opened.append(url);
        return result;
    }
    bool reveal(const QList<QUrl> &files) override
    {
        revealed.append(files);
        return result;
    }
    bool openCalendarApp() override
    {
        ++calendarAppOpened;
        return result;
    }
};

// Installs a fake for one scope and restores the desktop's afterwards.
class ScopedFakeWorkspace {
public:
    ScopedFakeWorkspace() { Workspace::setShared(&fake); }
    ~ScopedFakeWorkspace() { Workspace::setShared(nullptr); }
    ScopedFakeWorkspace(const ScopedFakeWorkspace &) = delete;
    ScopedFakeWorkspace &operator=(const ScopedFakeWorkspace &) = delete;
    FakeWorkspace *operator->() { return &fake; }
    FakeWorkspace fake;
};

} // namespace vellora
