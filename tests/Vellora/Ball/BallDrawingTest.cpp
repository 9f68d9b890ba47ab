#include "Assistant/AssistantModel.h"
#include "Ball/BallSphere.h"
#include "Ball/BallView.h"
#include "Ball/DockIconAnimator.h"
#include "Ball/EyeTracker.h"
#include "Ball/FaceView.h"
#include "Support/Appearance.h"
#include "Support/SettingsStore.h"
#include "Support/Theme.h"
#include "Support/TypingActivity.h"

#include <QDir>
#include <QPainter>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vellora;
using namespace Qt::StringLiterals;

// The drawing rules of the ball that are numbers, not pixels, and the
// window-icon animator on a hand-moved clock.
class BallDrawingTest : public QObject {
    Q_OBJECT

private slots:
    void shadowGeometry_data();
    void shadowGeometry();
    void faceInk();
    void badgeSymbols();
    void blinkFactor_data();
    void blinkFactor();
    void alertShake();
    void typingDots_data();
    void typingDots();
    void dockIcon();
    void moodSheet();
};

void BallDrawingTest::shadowGeometry_data()
{
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QList<double>>("expected"); // near radius, offset, far radius, offset
    QTest::newRow("56") << 56.0 << 1.0 << QList<double>{4, 2, 12, 6};
    QTest::newRow("20 uses 22.4") << 20.0 << 1.0 << QList<double>{1.6, 0.8, 4.8, 2.4};
    QTest::newRow("100 uses 67.2") << 100.0 << 1.0 << QList<double>{4.8, 2.4, 14.4, 7.2};
    QTest::newRow("scale 0.5") << 56.0 << 0.5 << QList<double>{4, 2, 6, 3};
}

void BallDrawingTest::shadowGeometry()
{
    QFETCH(double, size);
    QFETCH(double, scale);
    QFETCH(QList<double>, expected);
    const BallSphere sphere{false, size, BallColor::ink(), scale};
    const QList<double> actual = {sphere.nearShadow().radius, sphere.nearShadow().offset, sphere.farShadow().radius,
                                  sphere.farShadow().offset};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(std::abs(actual[i] - expected[i]) < 1e-9, qPrintable(QString::number(actual[i])));
    QCOMPARE((BallSphere{false, size, BallColor::ink(), 0}.nearShadow().opacity), 0.0);
}

void BallDrawingTest::faceInk()
{
    const QColor dark = QColor::fromRgbF(31 / 255.f, 35 / 255.f, 51 / 255.f, 0.9f);
    QCOMPARE(vellora::faceInk(BallColor::white(), false), dark);
    QCOMPARE(vellora::faceInk(BallColor::white(), true), Theme::face());
    QCOMPARE(vellora::faceInk(BallColor::ink(), false), Theme::face());
}

void BallDrawingTest::badgeSymbols()
{
    QVERIFY(!BallBadge::symbol(BallMood::idle));
    QCOMPARE(BallBadge::symbol(BallMood::listening), u"mic"_s);
    QCOMPARE(BallBadge::symbol(BallMood::alert), u"bell"_s);
    QCOMPARE(BallBadge::symbol(BallMood::sleeping), u"moon"_s);
}

void BallDrawingTest::blinkFactor_data()
{
    QTest::addColumn<BallMood>("mood");
    QTest::addColumn<int>("expression"); // -1 none
    QTest::addColumn<bool>("typing");
    QTest::addColumn<double>("factor"); // at openness 0
    QTest::newRow("idle never below 12 %") << BallMood::idle << -1 << false << 0.12;
    QTest::newRow("happy ignores blinks") << BallMood::happy << -1 << false << 1.0;
    QTest::newRow("sleeping ignores blinks") << BallMood::sleeping << -1 << false << 1.0;
    QTest::newRow("typing blinks") << BallMood::happy << -1 << true << 0.12;
    QTest::newRow("surprised blinks") << BallMood::idle << int(FidgetExpression::surprised) << false << 0.12;
    QTest::newRow("joy does not") << BallMood::idle << int(FidgetExpression::joy) << false << 1.0;
    QTest::newRow("expression hidden when not idle") << BallMood::asking << int(FidgetExpression::joy) << false << 0.12;
}

void BallDrawingTest::blinkFactor()
{
    QFETCH(BallMood, mood);
    QFETCH(int, expression);
    QFETCH(bool, typing);
    QFETCH(double, factor);
    FaceView face;
    face.mood = mood;
    face.openness = 0;
    face.typing = typing;
    if (expression >= 0)
        face.expression = FidgetExpression(expression);
    QCOMPARE(face.blinkFactor(), factor);
}

void BallDrawingTest::alertShake()
{
    QCOMPARE(BallView::moodTilt(BallMood::asking, 7), -8.0);
    QCOMPARE(BallView::moodTilt(BallMood::alert, 3.0), 0.0);
    QCOMPARE(BallView::moodTilt(BallMood::alert, 3.6), 0.0); // quiet after half a second
    QVERIFY(std::abs(BallView::moodTilt(BallMood::alert, 3.1)) > 1);
    // The typing nod: down to 1.6 points in 0.05 s, back by 0.27 s.
    QCOMPARE(BallView::nodDepth(0), 0.0);
    QCOMPARE(BallView::nodDepth(0.05), 1.6);
    QVERIFY(std::abs(BallView::nodDepth(0.27 - 1e-9)) < 0.01);
    QCOMPARE(BallView::nodDepth(0.3), 0.0);
}

void BallDrawingTest::typingDots_data()
{
    QTest::addColumn<BallMood>("mood");
    QTest::addColumn<bool>("reduced");
    QTest::addColumn<bool>("desktop"); // the wish comes from the desktop's own setting
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("hopping");
    QTest::newRow("idle ball hops its dots") << BallMood::idle << false << false << true << true;
    QTest::newRow("reduced motion stands them still") << BallMood::idle << true << false << true << false;
    QTest::newRow("thinking hides them") << BallMood::thinking << false << false << false << false;
    QTest::newRow("listening hides them") << BallMood::listening << false << false << false << false;
    QTest::newRow("desktop animations off") << BallMood::idle << true << true << true << false;
}

void BallDrawingTest::typingDots()
{
    QFETCH(BallMood, mood);
    QFETCH(bool, reduced);
    QFETCH(bool, desktop);
    QFETCH(bool, shown);
    QFETCH(bool, hopping);
    QTemporaryDir dir;
    SettingsStore settings(std::make_unique<QSettings>(dir.filePath(u"prefs.conf"_s), QSettings::IniFormat));
    AssistantModel model;
    EyeTracker tracker(model, settings);
    BallView view(model, tracker, settings);
    // A KDE desktop with its animation speed at "instant".
    const QString kdeglobals = dir.filePath(u"kdeglobals"_s);
    auto animationSpeed = [&](const char *factor) {
        QSaveFile file(kdeglobals);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[KDE]\nAnimationDurationFactor=") + factor + '\n');
        QVERIFY(file.commit());
    };
    if (desktop) {
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        animationSpeed("0");
        Motion::followDesktop();
    } else {
        Motion::setReduced(reduced);
    }
    QCOMPARE(Motion::reduced(), reduced);
    view.show();
    model.assignMood(mood);
    view.setTypingActive(true);
    QCOMPARE(view.typingDots().isVisible(), shown);
    QCOMPARE(view.typingDots().running(), hopping);
    if (desktop) {
        // Animations back on while the dots are shown: they hop again.
        animationSpeed("1");
        QTRY_VERIFY(view.typingDots().running());
        QVERIFY(!Motion::reduced());
    }
    // A mood that takes over the badge hides them again, typing or not.
    model.assignMood(BallMood::alert);
    QVERIFY(!view.typingDots().isVisible() && !view.typingDots().running());
    Motion::setReduced(false);
}

void BallDrawingTest::dockIcon()
{
    QTemporaryDir dir;
    SettingsStore settings(std::make_unique<QSettings>(dir.filePath(u"prefs.conf"_s), QSettings::IniFormat));
    DockIconAnimator animator(settings);
    double now = 50;
    bool shown = false;
    int presented = 0;
    QIcon icon;
    animator.clock = [&] { return now; };
    animator.random = [](double low, double high) { return (low + high) / 2; };
    animator.showsTaskbarEntry = [&] { return shown; };
    animator.present = [&](const QIcon &picture) {
        ++presented;
        icon = picture;
    };
    // The picture of one listed size, as the window manager gets it.
    auto listed = [&](int size) { return icon.pixmap(QSize(size, size), 1.0).toImage(); };
    auto fromBall = [](const DockIconAnimator::Frame &frame, int size) {
        QImage picture = DockBallView{frame.color, frame.pose, frame.gaze, frame.openness, frame.expression}.render(
            size / DockBallView::side);
        picture.setDevicePixelRatio(1);
        return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    auto atRest = [&] {
        return DockIconAnimator::Frame{Pose::rest(), {0.2, 0.1}, 1, std::nullopt, settings.ballColor()};
    };
    // The taskbar's sizes show the frame shown; the switcher's the ball at rest.
    auto showsBall = [&](int size) {
        const QImage expected = fromBall(size <= 48 ? *animator.shown() : atRest(), size);
        return listed(size).convertToFormat(QImage::Format_ARGB32_Premultiplied) == expected;
    };
    animator.update();
    QVERIFY(!animator.installed() && !animator.timerRunning());

    shown = true;
    animator.update();
    QVERIFY(animator.installed() && animator.timerRunning());
    QCOMPARE(presented, 1); // the rest pose at once, before any tick
    QCOMPARE(animator.shown()->pose, Pose::rest());
    // Every size a taskbar or a switcher asks for, drawn from the ball.
    const QList<int> sizes{16, 32, 48, 64, 128, 256};
    QCOMPARE(DockIconAnimator::iconSizes(1), sizes);
    QCOMPARE(DockIconAnimator::iconSizes(2), (QList<int>{16, 32, 48, 64, 96, 128, 256}));
    QCOMPARE(icon.availableSizes().size(), sizes.size());
    for (const int size : sizes) {
        QCOMPARE(icon.availableSizes().at(sizes.indexOf(size)), QSize(size, size));
        QVERIFY2(showsBall(size), qPrintable(QString::number(size)));
        // Qt hands a window icon to X11 asking for each listed size times
        // the application's ratio; at 2 the window must still get that size.
        QCOMPARE(icon.pixmap(QSize(size, size), 2.0).width(), size);
    }

    // With animation off the eyes settle on (0.2, 0.1) and stop redrawing.
    settings.setDockAnimated(false);
    for (int i = 0; i < 200; ++i) {
        now += 1.0 / 30;
        animator.tick();
    }
    QCOMPARE(animator.shown()->gaze, QPointF(0.2, 0.1));
    QCOMPARE(animator.shown()->openness, 1.0);
    // The last small steps of the eyes change no pixel of the icon, so
    // fewer pictures went out than frames were drawn.
    QVERIFY2(presented < animator.framesDrawn(),
             qPrintable(u"%1 pictures for %2 frames"_s.arg(presented).arg(animator.framesDrawn())));
    QCOMPARE(animator.picturesPresented(), presented);
    const int settled = presented;
    const int drawn = animator.framesDrawn();
    animator.tick();
    QCOMPARE(presented, settled);
    QCOMPARE(animator.framesDrawn(), drawn);
    // Nothing is due, so nothing ticks until the setting comes back on.
    QVERIFY(animator.installed() && !animator.timerRunning());

    settings.setDockAnimated(true);
    QVERIFY(animator.timerRunning());
    animator.play(BallFidget::hop);
    now += 0.2;
    animator.tick();
    QCOMPARE(animator.shown()->expression, std::optional(BallFidgets::Expression::surprised));
    QVERIFY(animator.shown()->pose != Pose::rest());
    // While the ball hops, only the taskbar's sizes move.
    for (const int size : sizes)
        QVERIFY2(showsBall(size), qPrintable(QString::number(size)));
    QVERIFY(listed(48).convertToFormat(QImage::Format_ARGB32_Premultiplied) != fromBall(atRest(), 48));

    // A new colour reaches every size at once.
    settings.setBallColor(*BallColor::fromHex(u"#E79BB4"_s));
    const int before = presented;
    now += 1.0 / 30;
    animator.tick();
    QCOMPARE(presented, before + 1);
    for (const int size : sizes)
        QVERIFY2(showsBall(size), qPrintable(QString::number(size)));

    shown = false;
    animator.update();
    QVERIFY(!animator.installed() && !animator.timerRunning());
}

// Every mood, typing and each fidget face side by side, saved for a person
// to look at; the badge appears for every mood but idle.
void BallDrawingTest::moodSheet()
{
    QTemporaryDir dir;
    SettingsStore settings(std::make_unique<QSettings>(dir.filePath(u"prefs.conf"_s), QSettings::IniFormat));
    AssistantModel model;
    EyeTracker tracker(model, settings);
    BallView view(model, tracker, settings);
    const QList<BallMood> moods = {BallMood::idle,  BallMood::listening, BallMood::thinking, BallMood::asking,
                                   BallMood::happy, BallMood::confused,  BallMood::alert,    BallMood::sleeping};
    const int cell = 104;
    QImage sheet(QSize(cell * 8, cell * 3) * 2, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(2);
    sheet.fill(QColor(0xD9, 0xDC, 0xE1));
    QPainter p(&sheet);
    auto badgePixel = [&](int column, int row) {
        // Inside the badge's rim, clear of its symbol.
        const QPointF badge = QPointF(column * cell + 52, row * cell + 52) + QPointF(0.36 * 56, 0.34 * 56 - 8);
        return sheet.pixelColor((badge * 2).toPoint());
    };
    for (int i = 0; i < moods.size(); ++i) {
        model.assignMood(moods[i]);
        model.setBallHovering(i == 0);
        view.setVoiceLevel(0.6);
        view.paintBall(p, {i * cell + 52.0, 52});
    }
    view.setTypingActive(true);
    model.assignMood(BallMood::idle);
    view.paintBall(p, {52, cell + 52.0});
    view.setTypingActive(false);
    for (int e = 0; e < 6; ++e) {
        tracker.setPose(0, {0.2, 0.1}, 1, FidgetExpression(e));
        view.paintBall(p, {(e + 1) * cell + 52.0, cell + 52.0});
    }
    const BallColor light = *BallColor::fromHex(u"#E79BB4"_s);
    settings.setBallColor(light);
    tracker.setPose(0, {0, 0}, 1, std::nullopt);
    for (int i = 0; i < moods.size(); ++i) {
        model.assignMood(moods[i]);
        view.paintBall(p, {i * cell + 52.0, 2 * cell + 52.0});
    }
    p.end();
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(u"ball-moods.png"_s);
    QVERIFY(sheet.save(path));
    // The dark ball shows through where an idle ball has no badge.
    QVERIFY(badgePixel(0, 0).lightness() < 100);
    for (int i = 1; i < moods.size(); ++i)
        QVERIFY2(badgePixel(i, 0).lightness() > 180, qPrintable(QString::number(i)));
}

QTEST_MAIN(BallDrawingTest)
#include "BallDrawingTest.moc"
