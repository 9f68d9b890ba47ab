/*
 * Checks that starting at login is switched by writing and removing a desktop entry in the
 * autostart folder. Before each test init() points XDG_CONFIG_HOME at a new temporary folder, so
 * the user's own configuration is not touched and no entry carries over. The first tests call
 * LoginItem directly and read the file it leaves; the last two click the switch in SettingsView
 * and compare the switch, the view's state and the file. LoginItem's enable and disable return an
 * empty optional on success and an error otherwise.
 */
#include "Platform/LoginItem.h"
#include "Settings/SettingsView.h"
#include "Support/SmallSwitch.h"

#include "ManagerRig.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

// The login item as an autostart entry in a temporary configuration folder.
class LoginItemTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void enableWritesAQuotedEntry();
    void execQuoting_data();
    void execQuoting();
    void hiddenEntryCountsAsOff();
    void switchWritesAndRemovesTheEntry();
    void unwritableFolderTurnsTheSwitchBackOff();

private:
    // Owns the folder of the current test; replacing it deletes the previous one with its
    // contents.
    std::unique_ptr<QTemporaryDir> config;
};

// Qt Test calls this slot by its name before every test function, and once per data row.
void LoginItemTest::init()
{
    config = std::make_unique<QTemporaryDir>();
    QVERIFY(config->isValid());
    qputenv("XDG_CONFIG_HOME", config->path().toUtf8());
}

void LoginItemTest::enableWritesAQuotedEntry()
{
    QCOMPARE(LoginItem::path(), config->filePath(u"autostart/vellora.desktop"_s));
    QVERIFY(!LoginItem::isEnabled());
    QCOMPARE(LoginItem::enable(u"/opt/My Apps/vellora"_s), std::nullopt);
    QVERIFY(LoginItem::isEnabled());
    QFile file(LoginItem::path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.startsWith(u"[Desktop Entry]\n"_s));
    // Searching with a line end on both sides matches the whole line, not a part of a longer one.
    QVERIFY(text.contains(u"\nType=Application\n"_s));
    QVERIFY(text.contains(u"\nName=澜序\n"_s));
    // The same icon name the installed desktop entry uses.
    QVERIFY(text.contains(u"\nIcon=vellora\n"_s));
    // The path has a space in it; without the quotes it would be read as a program and an
    // argument.
    QVERIFY(text.contains(u"\nExec=\"/opt/My Apps/vellora\"\n"_s));
    QCOMPARE(LoginItem::disable(), std::nullopt);
    QVERIFY(!QFile::exists(LoginItem::path()));
    // Removing what is not there is no failure.
    QCOMPARE(LoginItem::disable(), std::nullopt);
}

void LoginItemTest::execQuoting_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << u"/usr/bin/vellora"_s << u"\"/usr/bin/vellora\""_s;
    QTest::newRow("space") << u"/a b/v"_s << u"\"/a b/v\""_s;
    // Two layers of escaping apply. Quoting puts a backslash before the quote and the dollar, and
    // the desktop file's string rules then double that backslash, so each gets two in the file.
    QTest::newRow("quote and dollar") << u"/a\"$b/v"_s << u"\"/a\\\\\"\\\\$b/v\""_s;
    // By the same two layers one backslash becomes two and then four.
    QTest::newRow("backslash") << u"/a\\b"_s << u"\"/a\\\\\\\\b\""_s;
    // A percent sign starts a field code in an Exec line, so a literal one is doubled.
    QTest::newRow("percent is no field code") << u"/100%/v"_s << u"\"/100%%/v\""_s;
}

void LoginItemTest::execQuoting()
{
    QFETCH(QString, argument);
    QFETCH(QString, written);
    QCOMPARE(LoginItem::execArgument(argument), written);
}

void LoginItemTest::hiddenEntryCountsAsOff()
{
    QVERIFY(QDir().mkpath(config->filePath(u"autostart"_s)));
    QFile file(LoginItem::path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file exists and is well formed, so looking only for the file would wrongly report it as
    // on.
    file.write("[Desktop Entry]\nType=Application\nName=澜序\nExec=/x\nHidden=true\n");
    file.close();
    QVERIFY(!LoginItem::isEnabled());
    // Opening for writing truncates, so this content replaces the first.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Only the key in the [Desktop Entry] group counts; the Hidden=true under the action group
    // must not turn the entry off.
    file.write("[Desktop Entry]\nType=Application\nHidden=false\n[Desktop Action x]\nHidden=true\n");
    file.close();
    QVERIFY(LoginItem::isEnabled());
}

void LoginItemTest::switchWritesAndRemovesTheEntry()
{
    test::ManagerRig rig;
    // The last argument is the switch's starting state, passed in by the caller; the reopened view
    // below gets it from LoginItem::isEnabled().
    SettingsView view(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr, {},
                      false);
    view.program = u"/opt/vellora dir/vellora"_s;
    QVERIFY(!view.loginSwitch()->isChecked());
    view.loginSwitch()->click();
    QVERIFY(view.launchAtLogin());
    QVERIFY(LoginItem::isEnabled());
    view.loginSwitch()->click();
    QVERIFY(!view.launchAtLogin());
    QVERIFY(!QFile::exists(LoginItem::path()));

    // A panel opened after the entry was made elsewhere shows it on.
    QVERIFY(!LoginItem::enable(u"/x"_s));
    SettingsView reopened(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr,
                          {}, LoginItem::isEnabled());
    QVERIFY(reopened.loginSwitch()->isChecked());
}

void LoginItemTest::unwritableFolderTurnsTheSwitchBackOff()
{
    // A file where the folder should be: no entry can be made there, not
    // even by the superuser.
    QFile blocker(config->filePath(u"autostart"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The failure is confirmed on LoginItem itself first, so that the switch test below rests on a
    // real error.
    QVERIFY(LoginItem::enable(u"/x"_s).has_value());

    test::ManagerRig rig;
    SettingsView view(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr, {},
                      false);
    // The click turns the switch on, writing the entry fails, and both the switch and the view's
    // state have to fall back to off.
    view.loginSwitch()->click();
    QVERIFY(!view.loginSwitch()->isChecked());
    QVERIFY(!view.launchAtLogin());
}

QTEST_MAIN(LoginItemTest)
#include "LoginItemTest.moc"
