/*
 * Walks the settings panel from the ball's fan and back: start the application, run the fan's
 * settings item, flip a switch, close the panel and open it again. Since real objects are used,
 * the test covers the whole path from fan item to manager window, settings layer and
 * SettingsStore. initTestCase has to redirect the directories and turn the keychain off before the
 * application is built.
 */
#include "App/AppDelegate.h"
#include "Ball/DockIconAnimator.h"
#include "Manager/AppServices.h"
#include "Manager/ManagerRoot.h"
#include "Manager/ManagerWindowController.h"
#include "Manager/SettingsLayer.h"
#include "Platform/Keychain.h"
#include "Settings/SettingsCard.h"
#include "Settings/SettingsNavItem.h"
#include "Settings/SettingsView.h"
#include "Support/Appearance.h"
#include "Support/IconButton.h"
#include "Support/SettingsStore.h"
#include "Support/SmallSwitch.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

// The settings panel through the real application objects, as a user
// reaches it from the ball's fan.
class SettingsRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aChangeOutlivesThePanel();

private:
    // A member, so the redirected directories last until the test object goes; they are then
    // deleted.
    QTemporaryDir home;
};

void SettingsRoadTest::initTestCase()
{
    QVERIFY(home.isValid());
    // These come before the first call to SettingsStore::shared() at the end of this function, or
    // the shared store could open the user's own preferences.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    qunsetenv("VELLORA_ASR_COMMAND");
    qunsetenv("DEEPSEEK_API_KEY");
    Keychain::disabled = true;
    Motion::setReduced(true);
    DockIconAnimator::shared().present = [](const QIcon &) {};
    SettingsStore::shared().preferences().setValue(u"greeted"_s, true);
}

void SettingsRoadTest::aChangeOutlivesThePanel()
{
    AppDelegate app;
    app.applicationDidFinishLaunching();
    // Kept in a named list because settings is an iterator into it, and its action is run again
    // for the second opening.
    QList<FanItem> items = app.fanItems();
    const auto settings = std::find_if(items.begin(), items.end(),
                                       [](const FanItem &i) { return i.title == u"设置"_s; });
    QVERIFY(settings != items.end());
    settings->action();

    ManagerWindow *window = app.manager()->window();
    QVERIFY(window && window->isVisible());
    SettingsLayer *layer = window->root()->settingsLayer();
    auto *panel = qobject_cast<SettingsView *>(layer->panel());
    QVERIFY(panel);
    QCOMPARE(panel->current(), SettingsSection::general);

    panel->navItem(SettingsSection::meetings)->click();
    QCOMPARE(panel->current(), SettingsSection::meetings);
    // The start value is read, not assumed, so the test holds whichever way the switch is set by
    // default.
    const bool before = SettingsStore::shared().reminderSound();
    // The reminder card's first switch is the reminder sound.
    panel->reminderCardView()->findChild<SmallSwitch *>()->click();
    QCOMPARE(SettingsStore::shared().reminderSound(), !before);

    // Becomes null when the panel is deleted, which tells a destroyed panel from a merely hidden
    // one.
    QPointer<SettingsView> first(panel);
    panel->closeButton()->click();
    QVERIFY(!app.services()->navigation.showSettings());
    // The navigation flag falls at once but the panel may go later, so this check keeps the event
    // loop turning while it waits.
    QTRY_VERIFY(!layer->panel());
    QVERIFY(!first);

    settings->action();
    auto *reopened = qobject_cast<SettingsView *>(layer->panel());
    QVERIFY(reopened);
    // The new panel forgets the section, which is back at general, while the switch shows the
    // value kept in the store.
    QCOMPARE(reopened->current(), SettingsSection::general);
    QVERIFY(reopened->navItem(SettingsSection::general)->selected());
    auto *sound = reopened->reminderCardView()->findChild<SmallSwitch *>();
    QCOMPARE(sound->isChecked(), !before);
    window->close();
}

QTEST_MAIN(SettingsRoadTest)
#include "SettingsRoadTest.moc"
