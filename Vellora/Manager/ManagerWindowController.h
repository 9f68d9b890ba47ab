#pragma once

#include "Navigation/ManagerTab.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace vellora {

class AppServices;
class ManagerRoot;

// The manager window itself: closing only hides it, and it says when its
// frame moves or it is about to close.
class ManagerWindow : public QWidget {
    Q_OBJECT

public:
    explicit ManagerWindow(AppServices &services, QWidget *parent = nullptr);

    ManagerRoot *root() const { return m_root; }

signals:
    void frameChanged();
    void willClose();
    void hidden();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    ManagerRoot *m_root;
};

// Owns the one manager window, made the first time it is asked for and kept
// for the life of the process, and brings it forward on request. It keeps
// the window's frame across launches and tells the remote control whether
// the window is in front and what covers it.
class ManagerWindowController : public QObject {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{1060, 720};
    static constexpr QSize minimumSize{820, 560};
    static constexpr int frameSaveDelayMs = 500;
    static inline const QString frameKey = QStringLiteral("ManagerWindow.v2");

    explicit ManagerWindowController(AppServices &services, QObject *parent = nullptr);
    ~ManagerWindowController() override;

    AppServices &services;
    // The developer modes count a merely visible window as in front.
    bool assumeFront = false;

    // Navigates (none: stays on the page) and brings the window forward.
    void show(std::optional<ManagerTab> tab);
    // Null until the first show().
    ManagerWindow *window() const { return m_window; }
    // Whether keys meant for the window should go to it: it, or a dialog or
    // window it owns, is the active window.
    bool isFront() const;
    // The topmost dialog or child window that covers the window, if any.
    QWidget *modal() const;

    // Runs as the window starts to close.
    void windowWillClose();
    // Writes the window's frame to the preferences now.
    void saveFrame();

private:
    void create();

    QPointer<ManagerWindow> m_window;
    QTimer m_frameTimer;
};

} // namespace vellora
