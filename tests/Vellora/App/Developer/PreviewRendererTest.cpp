#include "App/Developer/PreviewRenderer.h"
#include "Support/TypingActivity.h"
#include "Platform/Keychain.h"
#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/SettingsStore.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

// The whole gallery, drawn offscreen the way the developer switch draws it.
class PreviewRendererTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void writesTheWholeGalleryAndPutsSharedStateBack();

private:
    QTemporaryDir home;
};

void PreviewRendererTest::initTestCase()
{
    QVERIFY(home.isValid());
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    QVERIFY(QDir(home.path()).mkpath(u"tmp"_s));
    // Whatever the gallery leaves in the temp folder shows up here.
    qputenv("TMPDIR", home.filePath(u"tmp"_s).toUtf8());
    Keychain::disabled = true;
    Motion::setReduced(true);
}

void PreviewRendererTest::writesTheWholeGalleryAndPutsSharedStateBack()
{
    const QString out = home.filePath(u"out/a"_s);
    QVERIFY(QDir().mkpath(out));
    // A picture from an earlier run is replaced, not kept beside.
    QFile stale(QDir(out).filePath(u"jar.png"_s));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("not a picture");
    stale.close();

    const BallColor user = BallColor::presets().at(6).second;
    AccentStore::shared().setBall(user);
    TypingActivity::shared().setTyping(false);

    PreviewRenderer::run(out);

    QStringList expected;
    const QStringList bases = {
        u"ball-idle"_s,   u"ball-hover"_s,    u"ball-listening"_s, u"ball-thinking"_s,      u"ball-asking"_s,
        u"ball-happy"_s,  u"ball-confused"_s, u"ball-alert"_s,     u"ball-sleeping"_s,      u"ball-faces"_s,
        u"ball-typing"_s, u"jar"_s,           u"month"_s,          u"about"_s,              u"remote"_s,
        u"editor"_s,      u"accent1"_s,       u"accent3"_s,        u"accent4"_s,            u"bubble-listening"_s,
        u"bubble-thinking"_s, u"bubble-ask-calendar"_s, u"bubble-created"_s, u"bubble-agenda"_s, u"bubble-reminder"_s,
    };
    for (const QString &base : bases)
        expected << base + u".png"_s << base + u"-dark.png"_s;
    expected.sort();
    QStringList written = QDir(out).entryList(QDir::Files, QDir::Name);
    QCOMPARE(written, expected);

    for (const QString &name : written) {
        QImageReader reader(QDir(out).filePath(name));
        const QSize size = reader.size();
        QVERIFY2(size.isValid(), qPrintable(name));
        // Padding on both sides at twice the density: never odd, never bare.
        QVERIFY2(size.width() % 2 == 0 && size.height() % 2 == 0 && size.width() > 64, qPrintable(name));
        if (name.startsWith(u"bubble-"_s))
            QVERIFY2(size.width() == 752, qPrintable(name + u" "_s + QString::number(size.width())));
        if (name.startsWith(u"ball-idle"_s))
            QCOMPARE(size.width(), 2 * (104 + 32));
    }

    // Light and dark differ in the backdrop at the corner.
    QCOMPARE(QImage(QDir(out).filePath(u"jar.png"_s)).pixelColor(0, 0), QColor(217, 220, 225));
    QCOMPARE(QImage(QDir(out).filePath(u"jar-dark.png"_s)).pixelColor(0, 0), QColor(43, 45, 51));

    QCOMPARE(AccentStore::shared().ball(), user);
    QVERIFY(!TypingActivity::shared().typing());
    QVERIFY(!Appearance::overridden());
    // The stored ball colour is not the gallery's to change.
    QVERIFY(!SettingsStore::shared().preferences().contains(u"ballColor"_s));

    // Nothing of the month page's stores is left in the temp folder.
    QCOMPARE(QDir(home.filePath(u"tmp"_s)).entryList({u"Vellora*"_s}, QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

QTEST_MAIN(PreviewRendererTest)
#include "PreviewRendererTest.moc"
