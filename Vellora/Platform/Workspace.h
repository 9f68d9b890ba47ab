#pragma once

#include <QList>
#include <QUrl>

namespace vellora {

// Opening and revealing things on the user's desktop. Pages never call the
// desktop directly, so tests can install a fake and see what would open.
class Workspace {
public:
    virtual ~Workspace() = default;

    // The desktop's, unless a test installed another.
    static Workspace &shared();
    // Tests install a fake; nullptr restores the desktop's.
    static void setShared(Workspace *workspace);

    // http, https and mailto links, and the user's own files, with the
    // desktop's default handler. Any other scheme is refused.
    virtual bool open(const QUrl &url) = 0;
    // Shows the files selected in the file manager, or opens their folder.
    virtual bool reveal(const QList<QUrl> &files) = 0;
    // Starts the default calendar program, or opens the calendars folder.
    virtual bool openCalendarApp() = 0;
};

class DesktopWorkspace final : public Workspace {
public:
    bool open(const QUrl &url) override;
    bool reveal(const QList<QUrl> &files) override;
    bool openCalendarApp() override;
};

} // namespace vellora
