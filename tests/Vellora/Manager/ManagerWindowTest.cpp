/*
 * Exercises the controller that owns the manager window: show() makes the window on first use,
 * brings the same one back later and can navigate on the way, while close() hides it without
 * destroying it. The tests follow what must outlive that cycle: the window and its page within one
 * controller, and the frame across controllers through the preferences. They also cover two things
 * tied to visible windows, the shared icon animator and the lookup of the topmost dialog. The
 * animator is one object for the whole process, so its test ends with it stopped.
 */
#include "Ball/DockIconAnimator.h"
#include "Manager/AppServices.h"
#include "Manager/ManagerRoot.h"
#include "Manager/ManagerWindowController.h"
#include "Manager/SettingsLayer.h"
#include "ManagerRig.h"
#include "Support/Appearance.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QWindow>

using namespace vellora;
using namespace Qt::StringLiterals;

// The window controller offscreen: making the window, navigating with
// show(), closing, keeping the frame, and what covers the window.
class ManagerWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void firstShowMakesTheWindow();
    void showNavigates_data();
    void showNavigates();
    void closingHidesAndKeepsThePage();
    void frameRoundTripsIntoANewController();
    void animatorStopsOnCloseUnlessAnotherWindowIsOpen();
    void modalIsTheTopmostDialog();
};

void ManagerWindowTest::initTestCase()
{
    Motion::setReduced(true);
}

// Starts with the state before any show(): the controller makes no window in its constructor, and
// its queries must cope with there being none.
void ManagerWindowTest::firstShowMakesTheWindow()
{
    test::ManagerRig rig;
    ManagerWindowController controller(*rig.services);
    QVERIFY(!controller.window());
    QVERIFY(!controller.isFront());
    QVERIFY(!controller.modal());
    controller.show(std::nullopt);
    ManagerWindow *window = controller.window();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->windowTitle(), u"澜序"_s);
    QCOMPARE(window->size(), QSize(1060, 720));
    QCOMPARE(window->minimumSize(), QSize(820, 560));
    QCOMPARE(rig.services->navigation.tab(), ManagerTab::meetings);
    // Makes isFront() true without relying on the platform to activate the window. A minimized
    // window is still not in front, even with this set.
    controller.assumeFront = true;
    QVERIFY(controller.isFront());
    window->showMinimized();
    QVERIFY(!controller.isFront());
    // Shown again, the same window comes back from the task bar.
    controller.show(std::nullopt);
    // The pointer is compared to show that the window was restored and not made anew.
    QCOMPARE(controller.window(), window);
    QVERIFY(!window->isMinimized());
}

// A request for settings raises the overlay and leaves the tab alone. A request for a page closes
// the overlay, unlike a click on a sidebar row, which leaves it open. No request changes neither,
// and asking for the page already shown adds no history.
void ManagerWindowTest::showNavigates_data()
{
    QTest::addColumn<bool>("overlay");
    QTest::addColumn<QString>("request"); // empty: none
    QTest::addColumn<QString>("tab");
    QTest::addColumn<bool>("overlayAfter");
    QTest::addColumn<int>("history");
    QTest::newRow("settings over the page") << false << u"settings"_s << u"meetings"_s << true << 0;
    QTest::newRow("todos while the overlay shows") << true << u"todos"_s << u"todos"_s << false << 1;
    QTest::newRow("none only brings it forward") << true << QString() << u"meetings"_s << true << 0;
    QTest::newRow("the page already shown") << false << u"meetings"_s << u"meetings"_s << false << 0;
}

void ManagerWindowTest::showNavigates()
{
    QFETCH(bool, overlay);
    QFETCH(QString, request);
    QFETCH(QString, tab);
    QFETCH(bool, overlayAfter);
    QFETCH(int, history);
    test::ManagerRig rig;
    ManagerWindowController controller(*rig.services);
    // Set before the first show(), when no window exists yet: the new window must take up the
    // overlay state it finds.
    rig.services->navigation.setShowSettings(overlay);
    controller.show(request.isEmpty() ? std::nullopt : managerTabFromRawValue(request));
    QCOMPARE(rawValue(rig.services->navigation.tab()), tab);
    QCOMPARE(rig.services->navigation.showSettings(), overlayAfter);
    QCOMPARE(rig.services->navigation.history().size(), history);
    // The flag and the visible layer have to agree, so a layer that missed the change fails here.
    QCOMPARE(controller.window()->root()->settingsLayer()->isVisible(), overlayAfter);
}

void ManagerWindowTest::closingHidesAndKeepsThePage()
{
    test::ManagerRig rig;
    ManagerWindowController controller(*rig.services);
    controller.show(ManagerTab::todos);
    // Both pointers are QPointers, so they would turn null if closing destroyed the window or its
    // page.
    QPointer<ManagerWindow> window = controller.window();
    QPointer<QWidget> page = window->root()->page();
    QVERIFY(window->close());
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    QVERIFY(!controller.isFront());
    controller.show(std::nullopt);
    QCOMPARE(controller.window(), window.data());
    QCOMPARE(window->root()->page(), page.data());
    QVERIFY(page && page->isVisible());
}

void ManagerWindowTest::frameRoundTripsIntoANewController()
{
    test::ManagerRig rig;
    // Larger than the minimum size of 820 by 560, so the minimum does not alter the frame that is
    // to come back.
    const QRect moved(133, 97, 900, 600);
    {
        ManagerWindowController controller(*rig.services);
        controller.show(std::nullopt);
        controller.window()->setGeometry(moved);
        // Written after a short pause, not on every step of a drag.
        QVERIFY(!rig.settings->preferences().contains(ManagerWindowController::frameKey));
        QTRY_VERIFY(rig.settings->preferences().contains(ManagerWindowController::frameKey));
    }
    // The first controller was destroyed at the end of the block above, so the frame can reach
    // this one only through the preferences.
    ManagerWindowController again(*rig.services);
    again.show(std::nullopt);
    QCOMPARE(again.window()->geometry(), moved);

    // A hidden window writes its frame at once.
    again.window()->setGeometry(moved.translated(20, 10));
    // The third controller is made straight after this close, with no wait, and must find the new
    // frame: (133, 97) moved to (153, 107), still 900 by 600.
    again.window()->close();
    ManagerWindowController third(*rig.services);
    third.show(std::nullopt);
    QCOMPARE(third.window()->geometry(), moved.translated(20, 10));
}

void ManagerWindowTest::animatorStopsOnCloseUnlessAnotherWindowIsOpen()
{
    test::ManagerRig rig;
    DockIconAnimator &animator = DockIconAnimator::shared();
    ManagerWindowController controller(*rig.services);
    controller.show(std::nullopt);
    QVERIFY(animator.installed());
    QVERIFY(animator.timerRunning());
    // The live picture goes on the window itself, not on every widget of the
    // application.
    QVERIFY(!controller.window()->windowHandle()->icon().isNull());
    QVERIFY(QApplication::windowIcon().isNull());

    // A titled window of the application's own (as a minutes window is)
    // keeps it going; a top-level window of another kind, such as the one
    // that hosts the tray icon, does not.
    QWidget other;
    // This call makes the window count. The tray widget below is a visible top-level window as
    // well but is not registered.
    animator.addTitledWindow(&other);
    other.show();
    QWidget tray(nullptr, Qt::Window | Qt::FramelessWindowHint);
    tray.show();
    controller.window()->close();
    QVERIFY(animator.installed());
    QVERIFY(animator.timerRunning());

    QVERIFY(!other.windowHandle()->icon().isNull());

    // Now the roles are swapped: the registered window closes while the manager window is open,
    // and the timer must keep running for that one alone.
    controller.show(std::nullopt);
    other.close();
    animator.update();
    QVERIFY(animator.timerRunning());
    controller.window()->close();
    // The tray widget is still on screen when the animator stops, which shows that it did not
    // count.
    QVERIFY(tray.isVisible());
    QVERIFY(!animator.installed());
    QVERIFY(!animator.timerRunning());
}

void ManagerWindowTest::modalIsTheTopmostDialog()
{
    test::ManagerRig rig;
    ManagerWindowController controller(*rig.services);
    controller.show(std::nullopt);
    QVERIFY(!controller.modal());

    // Owned by the window, as the nested dialogs are by their parents. Closing a QDialog made this
    // way only hides it, so it remains a child, and modal() must skip it by its visibility.
    auto *sheet = new QDialog(controller.window());
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
    QCOMPARE(controller.modal(), sheet);
    // Its parent is the sheet and not the window, so the search has to go down through nested
    // dialogs.
    auto *confirm = new QDialog(sheet);
    confirm->setWindowModality(Qt::WindowModal);
    confirm->show();
    QCOMPARE(controller.modal(), confirm);
    confirm->close();
    QCOMPARE(controller.modal(), sheet);
    sheet->close();
    QVERIFY(!controller.modal());

    // A dialog of the window counts as the window being in front.
    auto *child = new QDialog(controller.window());
    child->show();
    child->activateWindow();
    // Activation arrives through the event loop, hence the retry. assumeFront is not set here, so
    // isFront() has to find out from the active dialog.
    QTRY_COMPARE(QApplication::activeWindow(), child);
    QVERIFY(controller.isFront());
    QCOMPARE(controller.modal(), child);
}

QTEST_MAIN(ManagerWindowTest)
#include "ManagerWindowTest.moc"
