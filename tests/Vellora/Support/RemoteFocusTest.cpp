/*
 * Exercises RemoteFocus, which registers controls under a string id with a group and an action,
 * and holds one focused id. Listing, moving and activating work within one window and, when given,
 * one group. Most tests register plain widgets on a local instance. The last goes through
 * remoteFocus and the shared instance, and also follows the ring drawn around the focused control.
 */
#include "Support/RemoteFocus.h"

#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

QWidget *control(QWidget *parent, QRect geometry)
{
    auto *w = new QWidget(parent);
    w->setGeometry(geometry);
    return w;
}

QStringList ids(const QList<std::shared_ptr<RemoteFocus::Entry>> &entries)
{
    QStringList list;
    for (const auto &e : entries)
        list.append(e->id);
    return list;
}

} // namespace

class RemoteFocusTest : public QObject {
    Q_OBJECT

private slots:
    void readingOrderAndFilters();
    void moveAndActivate();
    void replacementKeepsSuccessor();
    void anchorFollowsTheControl();
};

void RemoteFocusTest::readingOrderAndFilters()
{
    RemoteFocus focus;
    QWidget window;
    window.resize(400, 300);
    QWidget other;
    other.resize(100, 100);
    auto *settingsArea = new QWidget(&window);
    settingsArea->setGeometry(0, 200, 400, 100);
    settingsArea->setProperty(RemoteFocus::groupProperty, u"settings"_s);

    // Same row: centres 30 and 35 differ by less than half of 20.
    focus.registerControl(u"right"_s, control(&window, {200, 25, 80, 10}), u"page"_s, {});
    // Registered second but listed first: both boxes are centred at about y 30, so x decides, 10
    // before 200.
    focus.registerControl(u"left"_s, control(&window, {10, 20, 80, 20}), u"page"_s, {});
    focus.registerControl(u"below"_s, control(&window, {10, 100, 80, 20}), u"page"_s, {});
    QWidget *hidden = control(&window, {10, 150, 80, 20});
    // The window is never shown, so isVisible() is false for the other controls too; the explicit
    // hide is what sets this one apart.
    hidden->hide();
    focus.registerControl(u"hidden"_s, hidden, u"page"_s, {});
    focus.registerControl(u"thin"_s, control(&window, {300, 100, 1, 40}), u"page"_s, {});
    focus.registerControl(u"elsewhere"_s, control(&other, {0, 0, 50, 50}), u"page"_s, {});
    // Positions count in window coordinates: this control sits at y 200 + 10 = 210 and is listed
    // last, though its local y of 10 is smaller than that of "left".
    focus.registerControl(u"setting"_s, control(settingsArea, {10, 10, 80, 20}), u"settings"_s, {});
    QWidget *gone = control(&window, {0, 0, 30, 30});
    focus.registerControl(u"gone"_s, gone, u"page"_s, {});
    // Deleted without being unregistered; the entry must drop out of the lists by itself.
    delete gone;

    QCOMPARE(ids(focus.items(&window, u"page"_s)), (QStringList{u"left"_s, u"right"_s, u"below"_s}));
    QCOMPARE(ids(focus.items(&window, u"settings"_s)), QStringList{u"setting"_s});
    QCOMPARE(ids(focus.items(&window, std::nullopt)),
             (QStringList{u"left"_s, u"right"_s, u"below"_s, u"setting"_s}));
}

void RemoteFocusTest::moveAndActivate()
{
    RemoteFocus focus;
    QWidget window;
    window.resize(300, 300);
    QWidget empty;
    QStringList ran;
    for (int i = 0; i < 3; ++i) {
        const QString id = u"c%1"_s.arg(i);
        focus.registerControl(id, control(&window, {10, 10 + 40 * i, 80, 20}), u"page"_s, [&ran, id] { ran << id; });
    }
    QWidget other;
    other.resize(100, 100);
    focus.registerControl(u"far"_s, control(&other, {0, 0, 50, 50}), u"page"_s, [&ran] { ran << u"far"_s; });

    // With nothing focused, a forward move takes the first control and a backward one the last.
    QVERIFY(focus.move(+1, &window, u"page"_s));
    QCOMPARE(focus.focusedID(), u"c0"_s);
    focus.setFocusedID(std::nullopt);
    QVERIFY(focus.move(-1, &window, u"page"_s));
    QCOMPARE(focus.focusedID(), u"c2"_s);
    QVERIFY(focus.move(+1, &window, u"page"_s)); // stays on the last
    QCOMPARE(focus.focusedID(), u"c2"_s);
    QVERIFY(focus.activate(&window, u"page"_s));
    QCOMPARE(ran, QStringList{u"c2"_s});

    // The focused control lives in the other window, so in this one there is no focus and nothing
    // to run.
    focus.setFocusedID(u"far"_s);
    QVERIFY(!focus.hasFocus(&window, u"page"_s));
    QVERIFY(!focus.activate(&window, u"page"_s));
    QCOMPARE(ran, QStringList{u"c2"_s});

    // A move that finds no controls fails and also clears the focused id, which was still "far".
    QVERIFY(!focus.move(+1, &empty, u"page"_s));
    QCOMPARE(focus.focusedID(), std::nullopt);
}

void RemoteFocusTest::replacementKeepsSuccessor()
{
    RemoteFocus focus;
    QWidget window;
    QWidget *first = control(&window, {0, 0, 20, 20});
    QWidget *second = control(&window, {0, 40, 20, 20});
    focus.registerControl(u"save"_s, first, u"page"_s, {});
    focus.registerControl(u"save"_s, second, u"page"_s, {});
    // Unregistering names the widget as well as the id, so the late farewell of a replaced control
    // cannot remove its successor.
    focus.unregister(u"save"_s, first);
    QVERIFY(focus.entry(u"save"_s));
    QCOMPARE(focus.entry(u"save"_s)->view.data(), second);
    focus.unregister(u"save"_s, second);
    QVERIFY(!focus.entry(u"save"_s));
}

void RemoteFocusTest::anchorFollowsTheControl()
{
    RemoteFocus &focus = RemoteFocus::shared();
    QWidget window;
    window.resize(200, 200);
    auto *panel = new QWidget(&window);
    panel->setGeometry(0, 0, 200, 200);
    // remoteFocus is not told a group; the button is found under "settings" because of this
    // property on its parent.
    panel->setProperty(RemoteFocus::groupProperty, u"settings"_s);
    auto *button = control(panel, {20, 20, 60, 24});
    int pressed = 0;
    remoteFocus(button, u"test.button"_s, 8, [&] { ++pressed; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(ids(focus.items(&window, u"settings"_s)), QStringList{u"test.button"_s});
    QVERIFY(focus.move(+1, &window, u"settings"_s));
    // The ring is drawn beside the control while it is focused.
    QWidget *ring = nullptr;
    // The ring is a sibling of the button, so it is looked for among the panel's direct children,
    // as the visible one that is not the button.
    for (QWidget *child : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child != button && child->isVisible())
            ring = child;
    QVERIFY(ring);
    QVERIFY(ring->geometry().contains(button->geometry()));
    QVERIFY(focus.activate(&window, u"settings"_s));
    QCOMPARE(pressed, 1);

    // Losing the focus fades the ring out.
    focus.setFocusedID(std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(!ring->isVisible(), 2000);

    // No unregister call is made: deleting the control is enough to remove its entry, and the
    // group is then empty.
    delete button;
    QVERIFY(!focus.entry(u"test.button"_s));
    QVERIFY(!focus.move(+1, &window, u"settings"_s));
}

QTEST_MAIN(RemoteFocusTest)
#include "RemoteFocusTest.moc"
