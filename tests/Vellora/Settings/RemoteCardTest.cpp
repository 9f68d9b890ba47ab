/*
 * Checks the remote control card in two ways: its static helpers are called with plain values, and
 * whole cards are built over fake devices to see which labels and buttons they show. CardRig joins
 * a temporary settings file, a fake device layer and a RemoteControl; a card is then made from
 * that remote and those settings, so a click can be followed into the stored setting and the
 * fake's start and stop counts. Functions ending in _data supply the rows for the test of the same
 * name. The render test draws pictures and is skipped unless a folder is given.
 */
#include "Settings/RemoteCard.h"
#include "Platform/FakeRemoteDevices.h"
#include "Services/RemoteControl.h"
#include "Support/Appearance.h"
#include "Support/SettingsStore.h"
#include "Support/SmallSwitch.h"
#include "Support/TimerSource.h"

#include <QAbstractButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace vellora;
using namespace Qt::StringLiterals;
using Key = halvero::XiaomiRemote::Key;

// QTest carries column values in a QVariant, so the types used with addColumn and QFETCH are
// declared as metatypes.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(vellora::RemoteAccess)

namespace {

// Members are built in this order and destroyed in reverse: the remote goes first, while the
// settings passed to it and the folder holding their file still exist.
struct CardRig {
    QTemporaryDir dir;
    SettingsStore settings{std::make_unique<QSettings>(dir.filePath(u"p.conf"_s), QSettings::IniFormat)};
    // The raw pointer is kept for the test to steer and count with; the unique_ptr made from it
    // for the remote takes ownership, so nothing here may delete it.
    FakeRemoteDevices *devices = new FakeRemoteDevices;
    RemoteControl remote{std::unique_ptr<RemoteDevices>(devices), std::make_unique<ManualTimerSource>(),
                         [] { return 0.0; }, settings};
    // The body runs after the members exist, so dir can already be asked for a path. The variable
    // holds for the whole process until the next rig sets it again.
    CardRig() { qputenv("XDG_STATE_HOME", dir.filePath(u"state"_s).toUtf8()); }
};

// Returns the first button below the card whose text matches exactly, or null. shown() reads null
// as not shown, so a card may leave a button out or hide it with the same outcome.
QAbstractButton *button(QWidget *card, const QString &text)
{
    for (auto *b : card->findChildren<QAbstractButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Asks whether the widget would be visible if its window were, so being hidden itself or through a
// parent counts, and the window's own state does not.
bool shown(QWidget *w)
{
    return w && w->isVisibleTo(w->window());
}

} // namespace

class RemoteCardTest : public QObject {
    Q_OBJECT
private slots:
    void statusDetail_data();
    void statusDetail();
    void permission_data();
    void permission();
    void keyTest();
    void removable();
    void keyTable();
    void toggleStartsAndStops();
    void render();
};

void RemoteCardTest::statusDetail_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<std::optional<QString>>("name");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<QString>("text");
    // Off wins over the other inputs: connected is true and a name is given, yet the text says
    // just that it is off.
    QTest::newRow("off") << false << true << std::optional<QString>(u"R"_s) << false << u"已关闭"_s;
    QTest::newRow("waiting") << true << false << std::optional<QString>() << false
                             << u"打开遥控器（按任意键唤醒）后会自动连上"_s;
    QTest::newRow("no name") << true << true << std::optional<QString>() << false << u"小米蓝牙遥控器"_s;
    // The warning is appended to the name after a dot, it does not replace it.
    QTest::newRow("shared") << true << true << std::optional<QString>(u"Remote"_s) << true
                            << u"Remote · 遥控器被其他工具占用，开关键可能还会触发系统动作"_s;
}

void RemoteCardTest::statusDetail()
{
    QFETCH(bool, enabled);
    QFETCH(bool, connected);
    QFETCH(std::optional<QString>, name);
    QFETCH(bool, shared);
    QFETCH(QString, text);
    QCOMPARE(RemoteCard::statusDetail(enabled, connected, name, shared), text);
}

void RemoteCardTest::permission_data()
{
    QTest::addColumn<RemoteAccess>("access");
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("buttons"); // visible controls of the row
    const QString missing = u"还没有权限，按键一个都收不到。先按说明装好澜序的设备规则，再点“重新授权”让它生效"_s;
    // Denied and unknown expect the same text and the same single button.
    QTest::newRow("denied") << RemoteAccess::denied << false << missing << QStringList{u"重新授权"_s};
    QTest::newRow("unknown") << RemoteAccess::unknown << false << missing << QStringList{u"重新授权"_s};
    // Access is granted but the monitor does not work. This is the one row that expects the
    // restart button as well.
    QTest::newRow("blocked") << RemoteAccess::granted << true << u"权限已经打开，但还没生效：点“重启澜序”"_s
                             << QStringList{u"重新授权"_s, u"重启澜序"_s};
    QTest::newRow("working") << RemoteAccess::granted << false
                             << u"遥控器在系统里是一个蓝牙键盘，读取它的按键需要这项权限。只读遥控器，不读你的键盘"_s
                             << QStringList{};
}

void RemoteCardTest::permission()
{
    QFETCH(RemoteAccess, access);
    QFETCH(bool, blocked);
    QFETCH(QString, text);
    QFETCH(QStringList, buttons);
    QCOMPARE(RemoteCard::permissionDetail(access, blocked), text);

    CardRig rig;
    // Both values are set before start() and before the card is built, so the remote and the card
    // first meet the devices in the row's state.
    rig.devices->accessValue = access;
    rig.devices->monitorWorks = !blocked;
    rig.remote.start();
    RemoteCard card(rig.remote, rig.settings);
    card.show();
    QStringList visible;
    // The labels are tried in a fixed order, so the row's list has to match in order too:
    // authorise first, restart second.
    for (const QString &label : {u"重新授权"_s, u"重启澜序"_s}) {
        if (shown(button(&card, label)))
            visible << label;
    }
    QCOMPARE(visible, buttons);
    // The static text must also stand on a real label of the card, compared whole.
    bool labelled = false;
    for (auto *label : card.findChildren<QLabel *>())
        labelled |= label->text() == text;
    QVERIFY(labelled);
}

void RemoteCardTest::keyTest()
{
    const QDateTime at = QDateTime::currentDateTime();
    // A pressed key stays shown for less than 8000 ms: at 7900 it is still there, at 8000 it is
    // gone. The current time is an argument, so no waiting is needed. A missing key or a missing
    // moment gives nothing.
    QCOMPARE(RemoteCard::shownKey(Key::ok, at, at.addMSecs(7900)), Key::ok);
    QCOMPARE(RemoteCard::shownKey(Key::ok, at, at.addMSecs(8000)), std::nullopt);
    QCOMPARE(RemoteCard::shownKey(Key::ok, std::nullopt, at), std::nullopt);
    QCOMPARE(RemoteCard::shownKey(std::nullopt, at, at), std::nullopt);
}

void RemoteCardTest::removable()
{
    QVERIFY(RemoteCard::runsFromRemovable(u"/media/me/USB/vellora"_s));
    QVERIFY(RemoteCard::runsFromRemovable(u"/run/media/me/USB/vellora"_s));
    QVERIFY(!RemoteCard::runsFromRemovable(u"/usr/bin/vellora"_s));
    // A media folder further down the path does not count, unlike the two mount folders at the
    // start of the first paths.
    QVERIFY(!RemoteCard::runsFromRemovable(u"/home/me/media/vellora"_s));
}

void RemoteCardTest::keyTable()
{
    const auto &keys = RemoteCard::keys();
    // Adding or dropping a key fails here; the checks on the first, sixth and last entries pin the
    // order at those places.
    QCOMPARE(keys.size(), 10);
    QCOMPARE(keys.first().first, u"语音键"_s);
    QCOMPARE(keys.last().first, QString::fromUtf8("音量 + / \u2212"));
    QCOMPARE(keys[5].second, u"退一级，退到头最小化"_s);
}

void RemoteCardTest::toggleStartsAndStops()
{
    CardRig rig;
    RemoteCard card(rig.remote, rig.settings);
    card.show();
    QCOMPARE(rig.devices->starts, 0); // showing the card starts nothing
    auto *toggle = card.findChild<SmallSwitch *>();
    // Nothing has been stored yet, so the switch being on shows that the remote is enabled by
    // default.
    QVERIFY(toggle && toggle->isChecked());
    toggle->click();
    QVERIFY(!rig.settings.remoteEnabled());
    QCOMPARE(rig.devices->starts, 0);
    toggle->click();
    QVERIFY(rig.settings.remoteEnabled());
    // The first start comes from the switch going back on, with no other call from the test.
    QCOMPARE(rig.devices->starts, 1);
    toggle->click();
    // The switch has now gone off twice, yet a single stop is expected: nothing had been started
    // before the first time.
    QCOMPARE(rig.devices->stops, 1);
    bool off = false;
    for (auto *label : card.findChildren<QLabel *>())
        off |= label->text() == u"已关闭"_s;
    QVERIFY(off);
}

void RemoteCardTest::render()
{
    // Pictures to look at: set VELLORA_CARD_PNG to a folder.
    const QString folder = qEnvironmentVariable("VELLORA_CARD_PNG");
    if (folder.isEmpty())
        QSKIP("VELLORA_CARD_PNG not set");
    for (bool dark : {false, true}) {
        ScopedAppearance look(dark);
        CardRig rig;
        // Started, attached and given a report before the card exists, so the picture is drawn
        // from a remote already in use.
        rig.remote.start();
        rig.devices->attach(u"/sys/r"_s, u"Xiaomi RC"_s);
        rig.remote.report(1, QByteArray::fromHex("280000000000"));
        RemoteCard card(rig.remote, rig.settings);
        card.resize(620, card.sizeHint().height());
        card.show();
        // Asked again once the card is shown. heightForWidth() gives -1 when the height does not
        // depend on the width, and then the size hint is used.
        card.resize(620, card.heightForWidth(620) > 0 ? card.heightForWidth(620) : card.sizeHint().height());
        // Twice the pixels with a ratio of 2 keep the logical size: a card 620 wide gives an image
        // 1240 pixels wide.
        QImage image(card.size() * 2, QImage::Format_ARGB32);
        image.setDevicePixelRatio(2);
        image.fill(dark ? QColor(30, 30, 32) : QColor(246, 245, 242));
        // DrawChildren without the window background flag lets the fill from above show behind the
        // card.
        card.render(&image, {}, {}, QWidget::DrawChildren);
        image.save(folder + (dark ? u"/remote-card-dark.png"_s : u"/remote-card-light.png"_s));
    }
}

QTEST_MAIN(RemoteCardTest)
#include "RemoteCardTest.moc"
