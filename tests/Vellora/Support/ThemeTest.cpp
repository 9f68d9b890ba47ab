/*
 * Checks the colours and the online flag that the interface reads, from the input that changes
 * them to the value handed out. Theme colours follow Appearance, which takes its answer from a
 * forced setting or from the application's palette; both are shared by the whole process, so the
 * tests must put them back. The accent travels from SettingsStore through AccentStore, and each
 * accent test builds its own pair on a temporary file. The network test feeds reachability values
 * in by hand.
 */
#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/NetworkMonitor.h"
#include "Support/Theme.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

class ThemeTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function, even a failed one, so a forced look can't reach
    // appearanceFromPalette, where the palette has to decide.
    void cleanup() { Appearance::setOverride(std::nullopt); }

    void paletteFollowsAppearance();
    void appearanceFromPalette();
    void accentFollowsBallColour();
    void accentMixing();
    void networkFlag();
};

void ThemeTest::paletteFollowsAppearance()
{
    Appearance::setOverride(true);
    QCOMPARE(Theme::canvas().color(), QColor(0x1F, 0x1F, 0x22));
    QCOMPARE(Theme::text().color(), QColor(0xED, 0xED, 0xF0));
    // rgb() leaves the alpha out, so the hairline is the text colour here and its faintness is
    // checked apart. The tolerance admits 8-bit rounding: 20/255 is 0.0784, off by 0.0016.
    QCOMPARE(Theme::hairline().color().rgb(), QColor(0xED, 0xED, 0xF0).rgb());
    QVERIFY(std::abs(Theme::hairline().color().alphaF() - 0.08) < 0.002);
    const QColor darkFace = Theme::face();
    Appearance::setOverride(false);
    QCOMPARE(Theme::canvas().color(), QColor(0xFF, 0xFF, 0xFF));
    QCOMPARE(Theme::text().color(), QColor(0x1A, 0x1A, 0x1F));
    QCOMPARE(Theme::hairline().color().rgb(), QColor(0x1A, 0x1A, 0x1F).rgb());
    QCOMPARE(Theme::face(), darkFace);
    QCOMPARE(Theme::title().pixelSize(), 15);
    QCOMPARE(Theme::title().weight(), QFont::DemiBold);
}

void ThemeTest::appearanceFromPalette()
{
    QSignalSpy changed(&Appearance::shared(), &Appearance::changed);
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    QApplication::setPalette(dark);
    QVERIFY(Appearance::isDark());
    QVERIFY(changed.count() >= 1);
    // Starts again from the original, so the Window colour alone decides between dark and light.
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    QApplication::setPalette(light);
    QVERIFY(!Appearance::isDark());
    QApplication::setPalette(original);
}

void ThemeTest::accentFollowsBallColour()
{
    QTemporaryDir dir;
    // The directory is declared first so that it outlives the settings file in it, and the
    // settings outlive the accent store that refers to them.
    SettingsStore settings(std::make_unique<QSettings>(dir.filePath(u"p.conf"_s), QSettings::IniFormat));
    AccentStore accent(settings);
    QSignalSpy changed(&accent, &AccentStore::ballChanged);
    QCOMPARE(accent.ball(), BallColor::ink());

    const DynamicColor before = accent.color();
    settings.setBallColor(*BallColor::fromHex(u"#FFD60A"_s));
    QCOMPARE(changed.count(), 1);
    settings.setBallColor(*BallColor::fromHex(u"#FFD60A"_s)); // same colour: no update
    QCOMPARE(changed.count(), 1);
    // A colour taken before keeps the old accent.
    QCOMPARE(before.light, toQColor(BallColor::ink().accent(false)));
    // A light yellow must darken to be read on white, and stays on dark.
    const BallColor yellow = accent.ball();
    QVERIFY(yellow.accent(false).luminance() < yellow.luminance());
    QCOMPARE(yellow.accent(true), yellow);
    QCOMPARE(accent.color().light, toQColor(yellow.accent(false)));
}

void ThemeTest::accentMixing()
{
    QTemporaryDir dir;
    SettingsStore settings(std::make_unique<QSettings>(dir.filePath(u"p.conf"_s), QSettings::IniFormat));
    AccentStore accent(settings);
    const BallColor lightAccent = accent.ball().accent(false);
    // Text that is no colour mixes as white. The number is the share of the given colour: 0 leaves
    // the accent, 1 replaces it in both looks, and the leading # may be missing.
    QCOMPARE(accent.color(u"not a colour"_s, 0.5).light, toQColor(lightAccent.mix(BallColor::white(), 0.5)));
    QCOMPARE(accent.color(u"#2BB8E0"_s, 0).light, toQColor(lightAccent));
    const QColor cyan(0x2B, 0xB8, 0xE0);
    QCOMPARE(accent.color(u"#2BB8E0"_s, 1).light.rgb(), cyan.rgb());
    QCOMPARE(accent.color(u"2BB8E0"_s, 1).dark.rgb(), cyan.rgb());
}

void ThemeTest::networkFlag()
{
    NetworkMonitor monitor(false);
    // Before any report arrives the monitor counts as online.
    QVERIFY(monitor.isOnline());
    QSignalSpy changed(&monitor, &NetworkMonitor::isOnlineChanged);
    using R = QNetworkInformation::Reachability;
    monitor.apply(R::Online);
    monitor.apply(R::Online); // unchanged, still announced
    // Listeners must expect repeats: the signal comes with each report, not only when the flag
    // flips.
    QCOMPARE(changed.count(), 2);
    // Reaching only the local network counts as offline, while an unknown state counts as online.
    monitor.apply(R::Local);
    QVERIFY(!monitor.isOnline());
    monitor.apply(R::Unknown);
    QVERIFY(monitor.isOnline());
    monitor.apply(R::Disconnected);
    QVERIFY(!monitor.isOnline());
}

QTEST_MAIN(ThemeTest)
#include "ThemeTest.moc"
