/*
 * Has the fan menu's pictures written to a temporary folder and checks which files appear, their
 * size and the backdrop in their corners. Home, config and data folders are moved into that
 * temporary folder first, so the user's own are left alone.
 */
#include "App/Developer/FanSelfTest.h"
#include "Support/Appearance.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

// The largest difference in a single channel, ignoring alpha: (201, 214, 230) against (203, 213,
// 230) gives 2.
int distance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

} // namespace

// The fan menu's pictures: each is the scene's own window, nothing around
// it, and only the backdrop tells the dark scene from the light ones.
class FanSnapshotTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { Appearance::setOverride(std::nullopt); }
    void picturesAreTheFanWindow();

private:
    QTemporaryDir home;
};

void FanSnapshotTest::initTestCase()
{
    QVERIFY(home.isValid());
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toUtf8());
}

void FanSnapshotTest::picturesAreTheFanWindow()
{
    const QString out = home.filePath(u"fan"_s);
    QVERIFY(QDir().mkpath(out));
    // A file of that name with unreadable content is already there; it has to be overwritten, or
    // the size check below fails on an empty image.
    QFile stale(QDir(out).filePath(u"fan-open.png"_s));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("not a picture");
    stale.close();
    // Set before run(); cleanupTestCase() lifts it again even if a check below returns early.
    Appearance::setOverride(false);

    FanSnapshot::run(out);

    // In name order "-" sorts before ".", hence the dark picture first.
    QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name),
             (QStringList{u"fan-hover-dark.png"_s, u"fan-hover.png"_s, u"fan-open.png"_s}));
    const double scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    // Pictures are in device pixels: a ratio of 2 gives 1040 x 1000.
    const QSize window = QSize(520, 500) * scale;
    QHash<QString, QImage> pictures;
    for (const QString &name : {u"fan-hover"_s, u"fan-hover-dark"_s, u"fan-open"_s}) {
        const QImage picture(QDir(out).filePath(name + u".png"_s));
        QCOMPARE(picture.size(), window);
        pictures.insert(name, picture);
    }
    // The scene's gradient runs from corner to corner of the window itself.
    const QPoint topLeft(1, 1);
    // One pixel in from the corner, where the gradient has moved slightly from its end colour; the
    // tolerance of 3 allows for that.
    const QPoint bottomRight(window.width() - 2, window.height() - 2);
    QVERIFY(distance(pictures[u"fan-hover"_s].pixelColor(topLeft), QColor(201, 214, 230)) <= 3);
    QVERIFY(distance(pictures[u"fan-hover"_s].pixelColor(bottomRight), QColor(233, 227, 216)) <= 3);
    QVERIFY(distance(pictures[u"fan-hover-dark"_s].pixelColor(topLeft), QColor(43, 50, 64)) <= 3);
    QVERIFY(distance(pictures[u"fan-hover-dark"_s].pixelColor(bottomRight), QColor(20, 23, 31)) <= 3);
}

QTEST_MAIN(FanSnapshotTest)
#include "FanSnapshotTest.moc"
