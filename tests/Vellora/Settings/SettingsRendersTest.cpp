/*
 * Opens the settings view in light and in dark, jumps to each section and saves what it grabs as a
 * PNG file. Nothing is compared with earlier pictures; the test fails if the folder cannot be
 * made, the window does not appear or a picture cannot be saved.
 */
#include "Services/CalendarService.h"
#include "Settings/SettingsView.h"
#include "Support/Appearance.h"

#include "ManagerRig.h"

#include <QDir>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

// Pictures of every settings section in both looks, in the build folder's
// previews/, for a person to look at.
class SettingsRendersTest : public QObject {
    Q_OBJECT
private slots:
    void renders();
};

void SettingsRendersTest::renders()
{
    QTemporaryDir home;
    // Set before the rig is made, so that configuration paths taken from this variable lead into
    // the temporary folder.
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    // With motion reduced, the short waits below are meant to be enough before each grab.
    Motion::setReduced(true);
    const QString folder = QDir::current().filePath(u"previews"_s);
    QVERIFY(QDir().mkpath(folder));
    test::ManagerRig rig(true);
    rig.store.addCalendar(StoreCalendar{u"work"_s, u"工作"_s, QColor(u"#E0765C"_s), true, u"本机"_s, {}});
    rig.store.addCalendar(StoreCalendar{u"home"_s, u"家庭"_s, QColor(u"#5AA3D8"_s), true, u"本机"_s, {}});
    rig.store.defaultCalendarId = u"work"_s;
    // The store was filled after the rig was built, so the service has to read it again before a
    // view is made.
    rig.calendar->reload();
    {
        // What the overlay grows in from: the panel drawn before it is shown.
        SettingsView hidden(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(),
                            nullptr, {}, false);
        // Sized but not shown: grab() has to lay the panel out by itself.
        hidden.resize(900, 760);
        QVERIFY(hidden.grab().save(folder + u"/settings-before-shown.png"_s));
    }
    for (bool dark : {false, true}) {
        // Set before the view is built, so its widgets start out in this look.
        Appearance::setOverride(dark);
        SettingsView view(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr,
                          {}, false);
        view.resize(900, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(50);
        for (SettingsSection section : SettingsSections::allCases) {
            view.jump(section);
            QTest::qWait(20);
            const QString name = u"/settings-"_s + SettingsSections::rawValue(section) + u'-'
                + (dark ? u"dark"_s : u"light"_s) + u".png"_s;
            QVERIFY(view.grab().save(folder + name));
        }
    }
    // The override outlives the views, so it is taken away explicitly at the end.
    Appearance::setOverride(std::nullopt);
}

QTEST_MAIN(SettingsRendersTest)
#include "SettingsRendersTest.moc"
