/*
 * Tests how a command line turns into a developer routine. FakeRoutines fills a SwitchTable with
 * recorders; the tests pass argument lists to select, hand the resulting choice to
 * ProcessEntry::runSwitch, and compare the recorded calls or the returned status. The keychain
 * rule is checked apart from the table, because it looks at argument prefixes and not at known
 * switches. Two tests also build a bare SwitchTable to see how switches without a routine are
 * treated.
 */
#include "App/ProcessEntry.h"

#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

// A table in which every switch has a fake routine that records its run.
struct FakeRoutines {
    SwitchTable table;
    QStringList calls; // "switch path"
    // Read through the captured this when a self-test runs, so a test can change it after
    // construction and the next run reports the new value.
    bool selfTestResult = true;

    // The recorders capture this, so the object has to stay where it was built: the routines in a
    // copy would still write to the first object's calls.
    FakeRoutines()
    {
        for (const DeveloperSwitch &s : SwitchTable::switches()) {
            const QString name = s.text;
            // Self-tests get no path and report a bool, so their record is the bare name. Other
            // switches record name, space and path, which leaves a trailing space when the path is
            // empty.
            if (name.startsWith(u"--selftest"))
                table.setRoutine(name, SwitchTable::selfTest([this, name] {
                    calls.append(name);
                    return selfTestResult;
                }));
            else
                table.setRoutine(name, [this, name](const QString &path) {
                    calls.append(name + u' ' + path);
                    return 0;
                });
        }
    }
};

} // namespace

class ProcessEntryTest : public QObject {
    Q_OBJECT

private slots:
    void switchOrderAndPath_data();
    void switchOrderAndPath();
    void keychainPrefixRule_data();
    void keychainPrefixRule();
    void preparedSwitches();
    void exitStatuses();
    void unregisteredSwitchStartsNormally();
};

void ProcessEntryTest::switchOrderAndPath_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected"); // empty: the assistant starts

    // The table's order picks the winner, and the path is then the argument right after that
    // winner: b, not a.
    QTest::newRow("table order beats argument order")
        << QStringList{u"vellora"_s, u"--render-manager"_s, u"a"_s, u"--render-previews"_s, u"b"_s}
        << u"--render-previews b"_s;
    QTest::newRow("last argument takes the default")
        << QStringList{u"vellora"_s, u"--render-previews"_s} << u"--render-previews previews"_s;
    // The argument after the switch is taken as its path without a look at what it says.
    QTest::newRow("path may look like a switch")
        << QStringList{u"vellora"_s, u"--render-fan"_s, u"--selftest-fan"_s} << u"--render-fan --selftest-fan"_s;
    QTest::newRow("first occurrence gives the path")
        << QStringList{u"vellora"_s, u"--render-fan"_s, u"one"_s, u"--render-fan"_s, u"two"_s}
        << u"--render-fan one"_s;
    QTest::newRow("pdf default") << QStringList{u"vellora"_s, u"--render-note-pdf"_s}
                                 << u"--render-note-pdf note.pdf"_s;
    // The extra argument is dropped because a benchmark takes no path. The recorder still adds its
    // separating space, hence the trailing blank in the expected text.
    QTest::newRow("no path for a benchmark")
        << QStringList{u"vellora"_s, u"--bench-universe"_s, u"out"_s} << u"--bench-universe "_s;
    QTest::newRow("remote-nav before remote")
        << QStringList{u"vellora"_s, u"--selftest-remote"_s, u"--selftest-remote-nav"_s}
        << u"--selftest-remote-nav"_s;
    // Neither a longer word nor other letter case matches. The empty expected string stands for no
    // choice at all.
    QTest::newRow("whole text only") << QStringList{u"vellora"_s, u"--render-fans"_s, u"--RENDER-FAN"_s}
                                     << QString();
    // No routine is chosen here, yet the same argument does turn the keychain off in
    // keychainPrefixRule_data: the two rules differ on purpose-built prefixes.
    QTest::newRow("unknown prefix argument") << QStringList{u"vellora"_s, u"--benchmark"_s} << QString();
}

void ProcessEntryTest::switchOrderAndPath()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    FakeRoutines fakes;
    const auto choice = fakes.table.select(arguments);
    QCOMPARE(choice.has_value(), !expected.isEmpty());
    if (!choice)
        return;
    // The second argument is the prepare step. It is left empty even for switches that call for
    // one, so runSwitch has to accept an empty callback.
    QCOMPARE(ProcessEntry::runSwitch(*choice, {}), 0);
    // Comparing the whole list also proves that no second routine ran.
    QCOMPARE(fakes.calls, QStringList{expected});
}

void ProcessEntryTest::keychainPrefixRule_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("disabled");

    QTest::newRow("none") << QStringList{u"vellora"_s} << false;
    // A matching beginning is enough, so words that name no switch count as well.
    QTest::newRow("--benchmark") << QStringList{u"vellora"_s, u"--benchmark"_s} << true;
    QTest::newRow("--selftestx") << QStringList{u"vellora"_s, u"x"_s, u"--selftestx"_s} << true;
    QTest::newRow("--render alone") << QStringList{u"vellora"_s, u"--render"_s} << true;
    // The scan covers the whole list, including the program name at index 0.
    QTest::newRow("program path counts") << QStringList{u"--bench-tool"_s} << true;
    QTest::newRow("single dash") << QStringList{u"vellora"_s, u"-render-fan"_s} << false;
    QTest::newRow("other switch") << QStringList{u"vellora"_s, u"--verbose"_s} << false;
}

void ProcessEntryTest::keychainPrefixRule()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, disabled);
    QCOMPARE(ProcessEntry::disablesKeychain(arguments), disabled);
}

void ProcessEntryTest::preparedSwitches()
{
    // The switches that run without the prepare step; for the others, prepare must come before the
    // routine.
    const QStringList unprepared = {u"--render-previews"_s, u"--selftest-remote"_s, u"--selftest-editor"_s};
    // A switch added to the table fails here first, which forces a decision on whether it belongs
    // in the list above.
    QCOMPARE(SwitchTable::switches().size(), 13);
    for (const DeveloperSwitch &s : SwitchTable::switches()) {
        FakeRoutines fakes;
        QStringList order;
        // Replaces the recorder set by FakeRoutines, so that the routine and the prepare callback
        // write to one list and their order shows.
        fakes.table.setRoutine(s.text, [&](const QString &) {
            order.append(u"routine"_s);
            return 0;
        });
        const auto choice = fakes.table.select({u"vellora"_s, s.text});
        QVERIFY(choice);
        ProcessEntry::runSwitch(*choice, [&] { order.append(u"prepare"_s); });
        const QStringList expected = unprepared.contains(s.text) ? QStringList{u"routine"_s}
                                                                 : QStringList{u"prepare"_s, u"routine"_s};
        QCOMPARE(order, expected);
    }
}

void ProcessEntryTest::exitStatuses()
{
    FakeRoutines fakes;
    fakes.selfTestResult = false;
    // A self-test's bool becomes the process status: false gives 1, true gives 0.
    QCOMPARE(ProcessEntry::runSwitch(*fakes.table.select({u"v"_s, u"--selftest-bubble"_s}), {}), 1);
    fakes.selfTestResult = true;
    QCOMPARE(ProcessEntry::runSwitch(*fakes.table.select({u"v"_s, u"--selftest-bubble"_s}), {}), 0);

    SwitchTable table;
    bool ran = false;
    // A benchmark has no result of its own, so its wrapper yields status 0 once it has run.
    // setRoutine returns true here because the text is a known switch, and false below for one
    // that is not.
    QVERIFY(table.setRoutine(u"--bench-universe"_s, SwitchTable::bench([&] { ran = true; })));
    QCOMPARE(ProcessEntry::runSwitch(*table.select({u"v"_s, u"--bench-universe"_s}), {}), 0);
    QVERIFY(ran);
    QVERIFY(!table.setRoutine(u"--benchmark"_s, SwitchTable::bench([] {})));
}

void ProcessEntryTest::unregisteredSwitchStartsNormally()
{
    // With a routine for just one switch, select passes over a known switch that has none and
    // returns nothing, not a choice that could not run.
    SwitchTable table;
    table.setRoutine(u"--render-previews"_s, SwitchTable::render([](const QString &) {}));
    QVERIFY(!table.select({u"vellora"_s, u"--render-fan"_s, u"out"_s}));
    // A registered switch later in the list is still found past an
    // unregistered one.
    QCOMPARE(table.select({u"vellora"_s, u"--render-fan"_s, u"--render-previews"_s})->developerSwitch.text,
             u"--render-previews"_s);
    // The real table has no developer modes yet.
    SwitchTable real;
    registerDeveloperRoutines(real);
    QVERIFY(!real.select({u"vellora"_s, u"--benchmark"_s}));
}

// This macro creates no application object, so a test added here cannot count on an event loop.
QTEST_APPLESS_MAIN(ProcessEntryTest)
#include "ProcessEntryTest.moc"
