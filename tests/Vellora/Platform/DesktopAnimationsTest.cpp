#include "Platform/DesktopAnimations.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

// The desktop's "animations off" as each kind of desktop keeps it, followed
// while it changes. GNOME's key lives in GLib's key-file backend inside a
// private folder, with the one schema compiled there, so that a change
// written to the file reaches the reader the way dconf's do: through GLib's
// main context, run by Qt's event loop. GLib reads the environment once, so
// the whole run shares it.
class DesktopAnimationsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void kdeDurationFactor_data();
    void kdeDurationFactor();
    void gnomeKeyFollowed();
    void kdeFileFollowed();

private:
    void writeFile(const QString &path, const QString &text);
    QTemporaryDir m_home;
};

void DesktopAnimationsTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    const QString schemas = m_home.filePath(u"schemas"_s);
    QVERIFY(QDir().mkpath(schemas));
    writeFile(schemas + u"/org.gnome.desktop.interface.gschema.xml"_s,
              uR"(<schemalist>
  <schema id="org.gnome.desktop.interface" path="/org/gnome/desktop/interface/">
    <key name="enable-animations" type="b"><default>true</default></key>
  </schema>
</schemalist>
)"_s);
    QCOMPARE(QProcess::execute(u"glib-compile-schemas"_s, {schemas}), 0);
    qputenv("GSETTINGS_SCHEMA_DIR", schemas.toUtf8());
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_s).toUtf8());
    QVERIFY(QDir().mkpath(m_home.filePath(u"config/glib-2.0/settings"_s)));
}

void DesktopAnimationsTest::writeFile(const QString &path, const QString &text)
{
    // Replaced whole, as desktops save their settings.
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    QVERIFY(file.commit());
}

void DesktopAnimationsTest::kdeDurationFactor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("expected");
    QTest::newRow("instant") << u"[General]\nfoo=1\n\n[KDE]\nAnimationDurationFactor=0\n"_s << std::optional(0.0);
    QTest::newRow("slower") << u"[KDE]\r\nAnimationDurationFactor = 2.5\r\n"_s << std::optional(2.5);
    QTest::newRow("locked key") << u"[KDE]\nAnimationDurationFactor[$i]=0\n"_s << std::optional(0.0);
    QTest::newRow("other group") << u"[KDE Extra]\nAnimationDurationFactor=0\n[KDE]\nSingleClick=false\n"_s
                                 << std::optional<double>();
    QTest::newRow("not a number") << u"[KDE]\nAnimationDurationFactor=off\n"_s << std::optional<double>();
    QTest::newRow("empty") << QString() << std::optional<double>();
}

void DesktopAnimationsTest::kdeDurationFactor()
{
    QFETCH(QString, text);
    QFETCH(std::optional<double>, expected);
    QCOMPARE(DesktopAnimations::kdeDurationFactor(text), expected);
}

void DesktopAnimationsTest::gnomeKeyFollowed()
{
    qunsetenv("XDG_CURRENT_DESKTOP");
    const QString keyfile = m_home.filePath(u"config/glib-2.0/settings/keyfile"_s);
    writeFile(keyfile, u"[org/gnome/desktop/interface]\nenable-animations=false\n"_s);
    DesktopAnimations desktop;
    QVERIFY(!desktop.enabled());

    QSignalSpy changed(&desktop, &DesktopAnimations::enabledChanged);
    writeFile(keyfile, u"[org/gnome/desktop/interface]\nenable-animations=true\n"_s);
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
    QVERIFY(desktop.enabled());
    writeFile(keyfile, u"[org/gnome/desktop/interface]\nenable-animations=false\n"_s);
    QTRY_COMPARE(changed.size(), 2);
    QVERIFY(!desktop.enabled());
    QFile::remove(keyfile);
}

void DesktopAnimationsTest::kdeFileFollowed()
{
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    const QString kdeglobals = m_home.filePath(u"config/kdeglobals"_s);
    // Until KDE writes the file, animations are on.
    DesktopAnimations desktop;
    QVERIFY(desktop.enabled());

    QSignalSpy changed(&desktop, &DesktopAnimations::enabledChanged);
    writeFile(kdeglobals, u"[KDE]\nAnimationDurationFactor=0\n"_s);
    QTRY_COMPARE(changed.size(), 1);
    QVERIFY(!desktop.enabled());
    writeFile(kdeglobals, u"[KDE]\nAnimationDurationFactor=0.5\n"_s);
    QTRY_COMPARE(changed.size(), 2);
    QVERIFY(desktop.enabled());
    qunsetenv("XDG_CURRENT_DESKTOP");
}

QTEST_MAIN(DesktopAnimationsTest)
#include "DesktopAnimationsTest.moc"
