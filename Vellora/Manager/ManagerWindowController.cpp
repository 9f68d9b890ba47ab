/*
 * Runs the life of the manager window: built on the first show(), hidden on close, deleted with
 * the controller. The window reports moves, closing and hiding through signals, and the controller
 * answers by saving the frame, flushing notes and stopping audio. Frame changes pass through a
 * delay timer, while hiding and destruction save at once. isFront() and modal() work out from Qt's
 * parent chain which window has the focus and which one lies on top.
 */
#include "Manager/ManagerWindowController.h"

#include "Ball/DockIconAnimator.h"
#include "Manager/AppServices.h"
#include "Manager/ManagerRoot.h"
#include "Manager/PageMemory.h"
#include "Notes/NoteStore.h"
#include "Platform/OwnedWindowState.h"
#include "Support/SettingsStore.h"
#include "Writing/AudioPlayer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QScreen>
#include <QVBoxLayout>

namespace vellora {

ManagerWindow::ManagerWindow(AppServices &services, QWidget *parent)
    : QWidget(parent, Qt::Window), m_root(new ManagerRoot(services, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_root);
}

void ManagerWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // However the window comes back (the ball, the tray, the fan, a second
    // start, the taskbar), the sheets the window manager minimised with it
    // come back too.
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        for (QWidget *child : findChildren<QWidget *>())
            if (child->isWindow() && child->isVisible())
                OwnedWindowState::followOwner(child);
}

void ManagerWindow::closeEvent(QCloseEvent *event)
{
    // Emitted before the event is accepted, so the listeners run while the window is still on
    // screen.
    emit willClose();
    // Accepted: Qt hides the window; it is never destroyed by closing.
    event->accept();
}

void ManagerWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    emit frameChanged();
}

void ManagerWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    emit frameChanged();
}

void ManagerWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Spontaneous hide events come from the window system, for example on minimising. Only a hide
    // made by the program itself, closing included, counts as hidden.
    if (!event->spontaneous())
        emit hidden();
}

ManagerWindowController::ManagerWindowController(AppServices &services, QObject *parent)
    : QObject(parent), services(services)
{
    // Each frame change restarts this timer, so a drag that sends a hundred move events leads to
    // one save, 500 ms after the last of them.
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setInterval(frameSaveDelayMs);
    connect(&m_frameTimer, &QTimer::timeout, this, &ManagerWindowController::saveFrame);
}

ManagerWindowController::~ManagerWindowController()
{
    // The window has no parent widget to delete it, so it is deleted here, after its last frame
    // has been read.
    if (m_window) {
        saveFrame();
        delete m_window;
    }
}

void ManagerWindowController::create()
{
    m_window = new ManagerWindow(services);
    m_window->setWindowTitle(QStringLiteral("澜序"));
    DockIconAnimator::shared().addTitledWindow(m_window);
    m_window->setMinimumSize(minimumSize);
    m_window->resize(defaultSize);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), defaultSize);
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
    // After centring, so that a frame kept from an earlier run wins.
    const QByteArray saved = services.settings.preferences().value(frameKey).toByteArray();
    if (!saved.isEmpty())
        m_window->restoreGeometry(saved);
    connect(m_window, &ManagerWindow::frameChanged, this, [this] {
        // Frame changes that reach a hidden window do not start a save.
        if (m_window && m_window->isVisible())
            m_frameTimer.start();
    });
    connect(m_window, &ManagerWindow::willClose, this, &ManagerWindowController::windowWillClose);
    connect(m_window, &ManagerWindow::hidden, this, &ManagerWindowController::saveFrame);
    connect(m_window, &ManagerWindow::hidden, this, &PageMemory::windowClosed);
}

void ManagerWindowController::show(std::optional<ManagerTab> tab)
{
    if (tab) {
        if (*tab == ManagerTab::settings) {
            // Settings is an overlay, so the tab stays as it is and the current page remains
            // underneath.
            services.navigation.setShowSettings(true);
        } else {
            services.navigation.setTab(*tab);
            services.navigation.setShowSettings(false);
        }
    }
    // Created after the navigation is set: ManagerRoot builds its page in its constructor and so
    // starts on the requested tab, without first making another page.
    if (!m_window)
        create();
    if (m_window->isMinimized())
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
    m_window->activateWindow();
    DockIconAnimator::shared().update();
}

bool ManagerWindowController::isFront() const
{
    if (!m_window || !m_window->isVisible() || m_window->isMinimized())
        return false;
    if (assumeFront)
        return true;
    // Climbs from the active window through its owners, so a dialog opened from another dialog of
    // this window still counts.
    for (QWidget *active = QApplication::activeWindow(); active; active = active->parentWidget())
        if (active == m_window)
            return true;
    return false;
}

QWidget *ManagerWindowController::modal() const
{
    if (!m_window)
        return nullptr;
    // A chain of window-modal dialogs: the last one opened on top of the
    // others is the one to close first.
    QWidget *top = nullptr;
    QWidget *owner = m_window;
    // Each round looks only at the direct children of the current owner and moves down to the
    // first visible modal dialog. With a sheet on the window and a confirmation on the sheet, it
    // finds the sheet, then the confirmation, then nothing, and the confirmation is returned.
    for (bool found = true; found;) {
        found = false;
        for (QDialog *dialog : owner->findChildren<QDialog *>(Qt::FindDirectChildrenOnly)) {
            if (dialog->isVisible() && dialog->isModal()) {
                top = dialog;
                owner = dialog;
                found = true;
                break;
            }
        }
    }
    if (top)
        return top;
    // With no modal dialog, an active window owned directly by the manager window counts as the
    // cover.
    QWidget *active = QApplication::activeWindow();
    if (active && active != m_window && active->isVisible() && active->parentWidget() == m_window)
        return active;
    return nullptr;
}

void ManagerWindowController::windowWillClose()
{
    // The store may be null; otherwise its pending changes are flushed before the window goes.
    if (NoteStore *notes = services.notes())
        notes->flush();
    AudioPlayer::shared().stop();
    DockIconAnimator::shared().update(m_window);
}

void ManagerWindowController::saveFrame()
{
    // Drops a pending delayed save, since this call already writes the current frame.
    m_frameTimer.stop();
    if (!m_window)
        return;
    QSettings &preferences = services.settings.preferences();
    preferences.setValue(frameKey, m_window->saveGeometry());
    preferences.sync();
}

} // namespace vellora
