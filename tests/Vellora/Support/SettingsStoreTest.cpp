/*
 * Runs SettingsStore on an INI file in a temporary directory and on a fake keychain. init gives
 * each test a new directory and keychain, and the two helpers open the same file again and again,
 * so values written by one instance are read by the next as after a restart. The tests cover
 * defaults, the rules for odd stored values, writing and signals, and private copies of the
 * preferences. The API key tests count keychain reads to pin down what is cached and when the
 * environment variable is used.
 */
#include "Platform/FakeKeychain.h"
#include "Support/SettingsStore.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaultsOnEmptyPreferences();
    void loadRules_data();
    void loadRules();
    void assignmentWritesAndAnnounces();
    void apiKeyFromKeychainIsReadOnce();
    void apiKeyFallsBackToTrimmedEnvironment();
    void setAPIKeyTrimsAndDeletesBlank();
    void disabledKeychainIsNeverRead();
    void failedSaveIsReportedAndKeyKept();
    void privateCopyReadsAllAndWritesNothingBack();
    void installedStoreIsTheSharedOne();

private:
    std::unique_ptr<QSettings> preferences() const
    {
        return std::make_unique<QSettings>(m_dir->filePath(u"prefs.conf"_s), QSettings::IniFormat);
    }
    // The store takes over the QSettings, so destroying the store also closes the file.
    std::unique_ptr<SettingsStore> store() const { return std::make_unique<SettingsStore>(preferences()); }

    // Replaced in init, which deletes the earlier directory, so no stored value passes from one
    // test or data row to the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared with Keychain, so a test can plant items, set a failure and count reads while the
    // store uses the same object.
    std::shared_ptr<FakeKeychain> m_keychain;
};

void SettingsStoreTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_keychain = std::make_shared<FakeKeychain>();
    Keychain::setBackend(m_keychain);
    Keychain::disabled = false;
    // A key set on the developer's machine, or by an earlier test, would otherwise turn up as the
    // fallback.
    qunsetenv("DEEPSEEK_API_KEY");
}

void SettingsStoreTest::cleanup()
{
    // The backend and the flag are static and would outlast the test.
    Keychain::setBackend(nullptr);
    Keychain::disabled = false;
}

void SettingsStoreTest::defaultsOnEmptyPreferences()
{
    const auto s = store();
    QCOMPARE(s->parseMode(), ParseMode::automatic);
    QCOMPARE(s->llmBaseURL(), SettingsStore::defaultBaseURL);
    QCOMPARE(s->llmModel(), u"deepseek-chat"_s);
    QCOMPARE(s->defaultDuration(), 30);
    QCOMPARE(s->defaultAlarmMinutes(), 5);
    QCOMPARE(s->defaultCalendarID(), QString());
    QCOMPARE(s->calendarChoice(), CalendarChoice::ask);
    QVERIFY(s->mutedCalendarIDs().isEmpty());
    QCOMPARE(s->ballColor().hex(), u"#323D57"_s);
    // These switches start out on. The later check that no keys exist shows that the defaults come
    // from the store and were not saved by loading.
    for (bool on : {s->useOnDeviceModel(), s->voiceReply(), s->reminderSound(), s->reminderSpeak(),
                    s->ballVisible(), s->ballFidgets(), s->visualEffects(), s->ballHalo(), s->ballHoverMenu(),
                    s->dockAnimated(), s->remoteEnabled()})
        QVERIFY(on);
    // Loading writes nothing back.
    QVERIFY(s->preferences().allKeys().isEmpty());
}

// A row holds the stored values, the name of the property to read and its expected value as text,
// so that enums, colours, lists and numbers fit in one table.
void SettingsStoreTest::loadRules_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("expected");

    // Without a stored choice the answer depends on the default calendar: with "work" set it is
    // useDefault, and with none, in the next row, it is ask.
    QTest::newRow("choice missing, default calendar set")
        << QVariantMap{{u"defaultCalendarID"_s, u"work"_s}} << u"calendarChoice"_s << u"useDefault"_s;
    QTest::newRow("choice missing, no default calendar") << QVariantMap{} << u"calendarChoice"_s << u"ask"_s;
    // An unknown choice counts as missing, so the default calendar decides again.
    QTest::newRow("choice unknown, default calendar set")
        << QVariantMap{{u"defaultCalendarID"_s, u"work"_s}, {u"calendarChoice"_s, u"sometimes"_s}}
        << u"calendarChoice"_s << u"useDefault"_s;
    // A valid stored choice wins over what the calendar would suggest, here and in the next row.
    QTest::newRow("choice ask kept with default calendar")
        << QVariantMap{{u"defaultCalendarID"_s, u"work"_s}, {u"calendarChoice"_s, u"ask"_s}} << u"calendarChoice"_s
        << u"ask"_s;
    QTest::newRow("choice useDefault without calendar")
        << QVariantMap{{u"calendarChoice"_s, u"useDefault"_s}} << u"calendarChoice"_s << u"useDefault"_s;
    QTest::newRow("parseMode localOnly") << QVariantMap{{u"parseMode"_s, u"localOnly"_s}} << u"parseMode"_s
                                         << u"localOnly"_s;
    // Matching is case-sensitive: "LocalOnly" is not recognised and gives the automatic mode,
    // whose raw value is "auto".
    QTest::newRow("parseMode other case") << QVariantMap{{u"parseMode"_s, u"LocalOnly"_s}} << u"parseMode"_s
                                          << u"auto"_s;
    QTest::newRow("ballColor five digits") << QVariantMap{{u"ballColor"_s, u"#12345"_s}} << u"ballColor"_s
                                           << u"#323D57"_s;
    // Spaces are trimmed, the leading # may be missing and the digits come back in upper case.
    QTest::newRow("ballColor lower case, spaces") << QVariantMap{{u"ballColor"_s, u"  a1b2c3 "_s}}
                                                  << u"ballColor"_s << u"#A1B2C3"_s;
    // The IDs are kept as a set, so the second "b" disappears.
    QTest::newRow("muted list") << QVariantMap{{u"mutedCalendarIDs"_s, QStringList{u"b"_s, u"a"_s, u"b"_s}}}
                                << u"mutedCalendarIDs"_s << u"a,b"_s;
    QTest::newRow("stored false switch") << QVariantMap{{u"ballHalo"_s, false}} << u"ballHalo"_s << u"false"_s;
    QTest::newRow("stored duration") << QVariantMap{{u"defaultDuration"_s, 45}} << u"defaultDuration"_s << u"45"_s;
}

// Stores the row's values, loads them and turns the named property into text. Names without a
// branch of their own are read through Qt's property system, where false becomes "false" and 45
// becomes "45", so such a row must name a real property of the store.
void SettingsStoreTest::loadRules()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QString, property);
    QFETCH(QString, expected);
    {
        // The inner scope closes this writer, which saves its values, before the store opens the
        // file.
        auto prefs = preferences();
        for (auto it = stored.begin(); it != stored.end(); ++it)
            prefs->setValue(it.key(), it.value());
    }
    const auto s = store();
    QString actual;
    if (property == u"calendarChoice")
        actual = rawValue(s->calendarChoice());
    else if (property == u"parseMode")
        actual = rawValue(s->parseMode());
    else if (property == u"ballColor")
        actual = s->ballColor().hex();
    else if (property == u"mutedCalendarIDs") {
        QStringList ids(s->mutedCalendarIDs().begin(), s->mutedCalendarIDs().end());
        // A QSet has no fixed order, so the IDs are sorted before they are compared.
        ids.sort();
        actual = ids.join(u',');
    } else
        actual = s->property(property.toLatin1()).toString();
    QCOMPARE(actual, expected);
}

void SettingsStoreTest::assignmentWritesAndAnnounces()
{
    auto s = store();
    QSignalSpy visible(s.get(), &SettingsStore::ballVisibleChanged);
    s->setBallVisible(true); // unchanged, still written and announced
    QCOMPARE(visible.count(), 1);
    s->setParseMode(ParseMode::localOnly);
    s->setCalendarChoice(CalendarChoice::useDefault);
    // Half of 255 is 127.5 and is rounded up to 128, hence the 80 in "#FF8000" below.
    s->setBallColor(BallColor{1, 0.5, 0});
    s->setMutedCalendarIDs({u"x"_s});
    s->setDefaultAlarmMinutes(15);
    // Closes the file, so that the values below come from what was saved and not from the store's
    // memory.
    s.reset();

    auto prefs = preferences();
    QCOMPARE(prefs->value(u"ballVisible"_s).toBool(), true);
    QCOMPARE(prefs->value(u"parseMode"_s).toString(), u"localOnly"_s);
    QCOMPARE(prefs->value(u"calendarChoice"_s).toString(), u"useDefault"_s);
    QCOMPARE(prefs->value(u"ballColor"_s).toString(), u"#FF8000"_s);
    QCOMPARE(prefs->value(u"mutedCalendarIDs"_s).toStringList(), QStringList{u"x"_s});
    QCOMPARE(prefs->value(u"defaultAlarmMinutes"_s).toInt(), 15);

    // A second store has to understand the spellings the first one wrote.
    const auto reloaded = store();
    QCOMPARE(reloaded->parseMode(), ParseMode::localOnly);
    QCOMPARE(reloaded->ballColor().hex(), u"#FF8000"_s);
    QCOMPARE(reloaded->mutedCalendarIDs(), QSet<QString>{u"x"_s});
}

void SettingsStoreTest::apiKeyFromKeychainIsReadOnce()
{
    // Both sources hold a key; the keychain's must win over the environment's.
    m_keychain->items.insert(FakeKeychain::slot(u"com.quillfen.lorimel"_s, u"llmAPIKey"_s), u"sk-stored"_s);
    qputenv("DEEPSEEK_API_KEY", "sk-env");
    const auto s = store();
    QCOMPARE(s->apiKey(), u"sk-stored"_s);
    // Another program changing the item is not seen until restart.
    m_keychain->items.clear();
    QCOMPARE(s->apiKey(), u"sk-stored"_s);
    QCOMPARE(m_keychain->reads, 1);
}

void SettingsStoreTest::apiKeyFallsBackToTrimmedEnvironment()
{
    const auto s = store();
    QCOMPARE(s->apiKey(), QString());
    // Set only after apiKey() has already come back empty, so the environment has to be looked up
    // again on later calls, unlike the keychain. The value is trimmed at both ends, line break
    // included.
    qputenv("DEEPSEEK_API_KEY", "  sk-env\r\n");
    QCOMPARE(s->apiKey(), u"sk-env"_s);
    // The missing item was read once and its absence cached.
    QCOMPARE(m_keychain->reads, 1);
}

void SettingsStoreTest::setAPIKeyTrimsAndDeletesBlank()
{
    const auto s = store();
    QSignalSpy changed(s.get(), &SettingsStore::apiKeyChanged);
    QCOMPARE(s->setAPIKey(u"  sk-new \n"_s), std::nullopt);
    QCOMPARE(s->apiKey(), u"sk-new"_s);
    QCOMPARE(m_keychain->items.value(FakeKeychain::slot(u"com.quillfen.lorimel"_s, u"llmAPIKey"_s)), u"sk-new"_s);

    qputenv("DEEPSEEK_API_KEY", "sk-env");
    // A key of nothing but spaces deletes the stored item, which lets the environment's key
    // through again.
    QCOMPARE(s->setAPIKey(u"   "_s), std::nullopt);
    QVERIFY(m_keychain->items.isEmpty());
    QCOMPARE(s->apiKey(), u"sk-env"_s);
    // One signal for the save and one for the deletion.
    QCOMPARE(changed.count(), 2);
    // Saving and deleting both update the cached key, so apiKey() had no need to read the
    // keychain.
    QCOMPARE(m_keychain->reads, 0);
}

void SettingsStoreTest::disabledKeychainIsNeverRead()
{
    m_keychain->items.insert(FakeKeychain::slot(u"com.quillfen.lorimel"_s, u"llmAPIKey"_s), u"sk-stored"_s);
    // The flag stops reads only: the planted item must stay unseen, while the environment still
    // serves as fallback.
    Keychain::disabled = true;
    const auto s = store();
    QCOMPARE(s->apiKey(), QString());
    qputenv("DEEPSEEK_API_KEY", "sk-env");
    QCOMPARE(s->apiKey(), u"sk-env"_s);
    QCOMPARE(m_keychain->reads, 0);
    // Saving still goes through.
    s->setAPIKey(u"sk-dev"_s);
    QCOMPARE(m_keychain->items.value(FakeKeychain::slot(u"com.quillfen.lorimel"_s, u"llmAPIKey"_s)), u"sk-dev"_s);
}

void SettingsStoreTest::failedSaveIsReportedAndKeyKept()
{
    const auto s = store();
    m_keychain->failure = u"locked"_s;
    // The returned text is the failure and nullopt means success. It passes on the keychain's
    // reason but must not contain the key, as it may be shown or logged.
    const std::optional<QString> failure = s->setAPIKey(u"sk-new"_s);
    QVERIFY(failure.has_value());
    QVERIFY(failure->contains(u"locked"_s));
    QVERIFY(!failure->contains(u"sk-new"_s));
    // Although it was not saved, the key stays in use in this store.
    QCOMPARE(s->apiKey(), u"sk-new"_s);
    // An empty key asks for a deletion, and a failure of that is reported as well.
    QVERIFY(s->setAPIKey(QString()).has_value());
}

void SettingsStoreTest::privateCopyReadsAllAndWritesNothingBack()
{
    const QString userFile = m_dir->filePath(u"user.conf"_s);
    const QByteArray frame("\x01\xd9\xd0\xcb\x00\x03\x00\x00 frame", 16);
    {
        QSettings user(userFile, QSettings::IniFormat);
        user.setValue(u"visualEffects"_s, false);
        user.setValue(u"mutedCalendarIDs"_s, QStringList{u"a"_s, u"b"_s});
        user.setValue(u"ManagerWindow.v2"_s, frame);
        // The slash puts this value in a QSettings group, so the copy has to reach into groups as
        // well as top-level keys.
        user.setValue(u"duo/nested"_s, 3);
    }
    const auto bytes = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bytes(userFile);
    // bytes() gives an empty array for a file it cannot open; without this check two failed reads
    // would pass as an unchanged file.
    QVERIFY(!before.isEmpty());

    const QString copyFile = m_dir->filePath(u"copy/preferences.conf"_s);
    {
        // A copy left from an earlier run holds nothing the user lacks.
        QSettings stale(copyFile, QSettings::IniFormat);
        stale.setValue(u"ballHalo"_s, false);
    }
    SettingsStore copy(SettingsStore::privateCopy(QSettings(userFile, QSettings::IniFormat), copyFile));
    QCOMPARE(copy.visualEffects(), false);
    // The stale copy said false and the user's file says nothing, so the default must come
    // through.
    QCOMPARE(copy.ballHalo(), true);
    QCOMPARE(copy.mutedCalendarIDs(), (QSet<QString>{u"a"_s, u"b"_s}));
    QCOMPARE(copy.preferences().value(u"ManagerWindow.v2"_s).toByteArray(), frame);
    QCOMPARE(copy.preferences().value(u"duo/nested"_s).toInt(), 3);

    // Changes the copy in three ways, by setter, by overwriting and by removal, then syncs so that
    // a write to the wrong file would already be on disk when the bytes are compared.
    copy.setVisualEffects(true);
    copy.preferences().setValue(u"ManagerWindow.v2"_s, QByteArray("elsewhere"));
    copy.preferences().remove(u"mutedCalendarIDs"_s);
    copy.preferences().sync();
    QCOMPARE(bytes(userFile), before);
    QCOMPARE(QSettings(copyFile, QSettings::IniFormat).value(u"visualEffects"_s).toBool(), true);

    // Missing preferences give an empty copy: the defaults.
    SettingsStore fresh(
        SettingsStore::privateCopy(QSettings(m_dir->filePath(u"none.conf"_s), QSettings::IniFormat), copyFile));
    QCOMPARE(fresh.visualEffects(), true);
    // copyFile still held the values from above, so an empty list shows that old contents are
    // cleared even when there is nothing to copy.
    QVERIFY(fresh.preferences().allKeys().isEmpty());
    // Reading preferences that do not exist must not create their file.
    QVERIFY(!QFile::exists(m_dir->filePath(u"none.conf"_s)));
}

void SettingsStoreTest::installedStoreIsTheSharedOne()
{
    auto prefs = preferences();
    prefs->setValue(u"ballFidgets"_s, false);
    // Taken before the move, to recognise the same object inside the shared store afterwards.
    QSettings *installed = prefs.get();
    QVERIFY(SettingsStore::installShared(std::move(prefs)));
    QCOMPARE(&SettingsStore::shared().preferences(), installed);
    QCOMPARE(SettingsStore::shared().ballFidgets(), false);
    // Too late once the process has a store: what it wrote to stays.
    QVERIFY(!SettingsStore::installShared(preferences()));
    QCOMPARE(&SettingsStore::shared().preferences(), installed);
}

// No application object is created, so tests added here cannot use widgets or rely on an event
// loop.
QTEST_APPLESS_MAIN(SettingsStoreTest)
#include "SettingsStoreTest.moc"
