/*
 * These tests cover the path from a remote control's input reports to actions in the app. Report
 * bytes become a set of usage codes, a tracker compares each set with the one before to find keys
 * pressed and released, and separate rules settle voice handling, key repeat, the back key and
 * movement through lists. Only the tracker keeps state between calls; the other tests check
 * results that depend on the arguments alone.
 */
#include "remote/RemoteNav.h"
#include "remote/XiaomiRemote.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using namespace halvero;
using Key = XiaomiRemote::Key;
using Usages = std::optional<QSet<quint16>>;
using BackStep = RemoteNav::BackStep;

// Test columns hold their values through Qt's metatype system, so types used with addColumn and
// QFETCH are declared here.
Q_DECLARE_METATYPE(Usages)
Q_DECLARE_METATYPE(RemoteNav::State)
Q_DECLARE_METATYPE(RemoteNav::BackStep)

class XiaomiRemoteTest : public QObject {
    Q_OBJECT
private slots:
    void keys();
    void usages_data();
    void usages();
    void tracker();
    void voiceKey();
    void repeat();
    void back_data();
    void back();
    void step();
};

void XiaomiRemoteTest::keys()
{
    QCOMPARE(XiaomiRemote::allCases().size(), 13);
    QCOMPARE(XiaomiRemote::allCases().first(), Key::voice);
    QCOMPARE(XiaomiRemote::allCases().last(), Key::volumeDown);
    // Every key must survive the trip to its raw name and back, so two keys cannot share a name.
    for (Key k : XiaomiRemote::allCases())
        QCOMPARE(XiaomiRemote::keyFromRaw(XiaomiRemote::rawValue(k)), k);
    QCOMPARE(XiaomiRemote::keyFromRaw(u"Voice"_s), std::nullopt);
    // The label uses the real minus sign U+2212, not the hyphen on the keyboard, though the two
    // look alike.
    QCOMPARE(XiaomiRemote::label(Key::volumeDown), QString::fromUtf8("音量 \u2212"));
    QCOMPARE(XiaomiRemote::label(Key::volumeUp), u"音量 +"_s);
    QCOMPARE(XiaomiRemote::label(Key::tv), u"TV"_s);
    // Two usage codes, 0x0C and 0x3E, stand for the same voice key. An unknown code gives no key.
    QCOMPARE(XiaomiRemote::key(0x000C), Key::voice);
    QCOMPARE(XiaomiRemote::key(0x003E), Key::voice);
    QCOMPARE(XiaomiRemote::key(0x00F1), Key::back);
    QCOMPARE(XiaomiRemote::key(0x0004), std::nullopt);
}

// Two results look alike but differ: Usages{} means the report is not usable and says nothing
// about the keys, while an empty set means that all keys are up. Mixing them up would release held
// keys on an unrelated report.
void XiaomiRemoteTest::usages_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<Usages>("expected");
    QTest::newRow("other report") << 2u << QByteArray::fromHex("3e0000000000") << Usages{};
    QTest::newRow("all up") << 1u << QByteArray::fromHex("000000000000") << Usages{QSet<quint16>{}};
    QTest::newRow("voice") << 1u << QByteArray::fromHex("3e0000000000") << Usages{{0x3E}};
    // Seven bytes starting with the report id 1: the id is dropped and three pairs remain, 52 00,
    // 00 00 and 00 00. Zero pairs are empty slots. The next row is as long but does not start with
    // the id, so its odd length makes it invalid.
    QTest::newRow("id repeated") << 1u << QByteArray::fromHex("01520000000000") << Usages{{0x52}};
    QTest::newRow("7 bytes without id") << 1u << QByteArray::fromHex("52000000000000") << Usages{};
    QTest::newRow("odd") << 1u << QByteArray::fromHex("5200000000") << Usages{};
    QTest::newRow("empty") << 1u << QByteArray() << Usages{};
    QTest::newRow("two bytes") << 1u << QByteArray::fromHex("0c00") << Usages{{0x0C}};
    QTest::newRow("twice") << 1u << QByteArray::fromHex("52005200") << Usages{{0x52}};
    // The low byte comes first: f1 00 is 0x00F1 and 00 01 is 0x0100.
    QTest::newRow("little endian") << 1u << QByteArray::fromHex("f1000001") << Usages{{0xF1, 0x0100}};
}

void XiaomiRemoteTest::usages()
{
    QFETCH(quint32, id);
    QFETCH(QByteArray, data);
    QFETCH(Usages, expected);
    QCOMPARE(XiaomiRemote::usages(id, data), expected);
}

void XiaomiRemoteTest::tracker()
{
    XiaomiRemote::Tracker t;
    QCOMPARE(t.reset(), QList<Key>{});
    // update takes the full set of codes now held, not a change, and returns what differs from the
    // previous set.
    auto c = t.update({0x52});
    QCOMPARE(c.down, QList<Key>{Key::up});
    QCOMPARE(c.up, QList<Key>{});
    c = t.update({0x52, 0x50});
    QCOMPARE(c.down, QList<Key>{Key::left});
    QVERIFY(c.up.isEmpty());
    c = t.update({0x52, 0x50}); // the same set again is no event
    QVERIFY(c.down.isEmpty() && c.up.isEmpty());
    c = t.update({});
    QVERIFY(c.down.isEmpty());
    // Left is listed before up although up was pressed first, so the order of the list is not the
    // order of pressing.
    QCOMPARE(c.up, (QList<Key>{Key::left, Key::up}));

    // Both voice codes at once count as one press. 0x04 belongs to no key and raises no event, but
    // it stays in the active set.
    c = t.update({0x0C, 0x3E, 0x04});
    QCOMPARE(c.down, QList<Key>{Key::voice});
    QVERIFY(t.active().contains(0x04));
    // reset reports the keys still held as released, so that none stays stuck, and voice again
    // appears once.
    QCOMPARE(t.reset(), QList<Key>{Key::voice});
    QVERIFY(t.active().isEmpty());
}

void XiaomiRemoteTest::voiceKey()
{
    using A = XiaomiRemote::VoiceAction;
    QCOMPARE(XiaomiRemote::onVoiceDown(false), A::start);
    QCOMPARE(XiaomiRemote::onVoiceDown(true), A::stop);
    // A release stops only after a hold of at least 0.45, limit included. A shorter press, such as
    // 0.449, does nothing on release, and stopping is then left to the next press. With false as
    // the first argument even a hold of 5 has no effect.
    QCOMPARE(XiaomiRemote::onVoiceUp(true, 0.45), A::stop);
    QCOMPARE(XiaomiRemote::onVoiceUp(true, 0.449), A::none);
    QCOMPARE(XiaomiRemote::onVoiceUp(false, 5), A::none);
}

void XiaomiRemoteTest::repeat()
{
    for (Key k : XiaomiRemote::allCases()) {
        const auto timing = XiaomiRemote::repeatTiming(k);
        // repeats() and repeatTiming() must agree for every key, so a key has a timing exactly
        // when it repeats.
        QCOMPARE(XiaomiRemote::repeats(k), timing.has_value());
        if (k == Key::up || k == Key::right) {
            QCOMPARE(timing->initialDelay, 0.42);
            QCOMPARE(timing->interval, 0.11);
        } else if (k == Key::volumeDown) {
            QCOMPARE(timing->initialDelay, 0.40);
            QCOMPARE(timing->interval, 0.14);
        }
    }
    QVERIFY(!XiaomiRemote::repeats(Key::ok));
    QVERIFY(!XiaomiRemote::repeats(Key::power));
    QVERIFY(XiaomiRemote::repeats(Key::left));
}

// The flags are given by position, in order of priority: the first one that is true decides, and
// later ones are ignored. Reordering the fields of State would silently change what these rows
// mean. With no flag set the step is minimize.
void XiaomiRemoteTest::back_data()
{
    QTest::addColumn<RemoteNav::State>("state");
    QTest::addColumn<BackStep>("expected");
    QTest::newRow("everything") << RemoteNav::State{true, true, true, true, true, true} << BackStep::closeModal;
    QTest::newRow("settings") << RemoteNav::State{false, true, true, true, true, true} << BackStep::closeSettings;
    QTest::newRow("detail") << RemoteNav::State{false, false, true, true, true, false} << BackStep::closeDetail;
    QTest::newRow("focus") << RemoteNav::State{false, false, false, true, true, true} << BackStep::leaveContent;
    QTest::newRow("history") << RemoteNav::State{false, false, false, false, true, true} << BackStep::previousPage;
    QTest::newRow("full screen") << RemoteNav::State{false, false, false, false, false, true}
                                 << BackStep::exitFullScreen;
    QTest::newRow("nothing") << RemoteNav::State{} << BackStep::minimize;
}

void XiaomiRemoteTest::back()
{
    QFETCH(RemoteNav::State, state);
    QFETCH(BackStep, expected);
    QCOMPARE(RemoteNav::back(state), expected);
}

void XiaomiRemoteTest::step()
{
    const QList<QString> abc{u"a"_s, u"b"_s, u"c"_s};
    using O = std::optional<QString>;
    // Steps stop at the ends and do not wrap. From b, index 1, a step of -5 gives -4, which is
    // held at 0, so a. A missing or unknown current value selects the first entry, even when
    // stepping backwards.
    QCOMPARE(RemoteNav::step(abc, O(u"c"_s), 1), O(u"c"_s));
    QCOMPARE(RemoteNav::step(abc, O(u"x"_s), -1), O(u"a"_s));
    QCOMPARE(RemoteNav::step(abc, O(), 1), O(u"a"_s));
    QCOMPARE(RemoteNav::step(abc, O(u"b"_s), -5), O(u"a"_s));
    QCOMPARE(RemoteNav::step(abc, O(u"a"_s), 2), O(u"c"_s));
    QCOMPARE(RemoteNav::step(QList<QString>{}, O(), 1), O());
    // Unlike step, the direction matters without a focus: -1 starts at the last of 3 items, index
    // 2. An index out of range, such as 7, counts as no focus, so +1 starts at 0 instead of being
    // held at 2.
    QCOMPARE(RemoteNav::moveFocus(3, std::nullopt, -1), 2);
    QCOMPARE(RemoteNav::moveFocus(3, 7, 1), 0);
    QCOMPARE(RemoteNav::moveFocus(3, 0, -1), 0);
    QCOMPARE(RemoteNav::moveFocus(0, 0, 1), std::nullopt);
}

QTEST_APPLESS_MAIN(XiaomiRemoteTest)
#include "XiaomiRemoteTest.moc"
