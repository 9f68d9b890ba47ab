// The galaxy widget offscreen: pointing, pinning and when it may animate.
#include "Universe/UniverseCanvas.h"
#include "Support/Appearance.h"
#include "Universe/GalaxyClock.h"
#include "Universe/NebulaTextures.h"

#include "support/PixelDiff.h"
#include "support/UniverseRig.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <cstdlib>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

void send(QWidget *widget, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::NoButton)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button,
                      type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons(), Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void click(QWidget *widget, QPointF at)
{
    send(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
    send(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton);
}

// The largest difference of a colour channel between two pictures, where
// one level is none: Qt rounds some gradients by position.
int difference(const QImage &a, const QImage &b)
{
    const int most = test::worstChannel(a, b);
    return most <= 1 ? 0 : most;
}

// A canvas with a fixed clock, drawn once so its frame can be hit.
struct Rig {
    double now = 1000;
    UniverseCanvas canvas{[this] { return now; }};
    Rig(bool effects = false)
    {
        canvas.setEffects(effects);
        canvas.setInsets(QMarginsF(0, 110, 308, 60));
        canvas.resize(1180, 820);
        canvas.setGraph(test::smallGraph());
        canvas.grab();
    }
    QPointF at(const QString &key) const
    {
        for (const Placed &p : const_cast<UniverseCanvas &>(canvas).clock().frame)
            if (canvas.graph().nodes[p.index].key == key)
                return p.p;
        return {};
    }
};

// A translucent panel over the canvas, as the page's detail panel is; counts
// its repaints.
class Panel : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), QColor(0, 0, 0, 150));
    }
};

} // namespace

class UniverseCanvasTest : public QObject {
    Q_OBJECT

private slots:
    void hoverSetsKeyAndCursor();
    void clicksPinAndUnpin();
    void smallerGraphBeforeItsFirstFrame();
    void animatesOnlyWhenItMay();
    void texturesArriveForTheCurrentRequestOnly();
    void framesRedrawOnlyWhatMoves();
    void anotherYearFadesTheOldGalaxy();
    void theWidgetDrawsWhatOnePainterDraws();
    void hidingReleasesItsPictures();
    void panelsRepaintOnlyWhereTheGalaxyChanged_data();
    void panelsRepaintOnlyWhereTheGalaxyChanged();
};

void UniverseCanvasTest::hoverSetsKeyAndCursor()
{
    Rig rig;
    QSignalSpy hovered(&rig.canvas, &UniverseCanvas::hoveredKeyChanged);
    send(&rig.canvas, QEvent::MouseMove, rig.at(u"openai"_s));
    QCOMPARE(rig.canvas.hoveredKey(), std::optional(u"openai"_s));
    QCOMPARE(rig.canvas.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(hovered.count(), 1);
    // The primary word changed: currents start again from now.
    QCOMPARE(rig.canvas.clock().activeSince, rig.now);
    send(&rig.canvas, QEvent::MouseMove, QPointF(5, 5));
    QCOMPARE(rig.canvas.hoveredKey(), std::nullopt);
    QCOMPARE(rig.canvas.cursor().shape(), Qt::ArrowCursor);
    send(&rig.canvas, QEvent::MouseMove, rig.at(u"ai"_s));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&rig.canvas, &leave);
    QCOMPARE(rig.canvas.hoveredKey(), std::nullopt);
    QVERIFY(!rig.canvas.clock().mouse);
    QCOMPARE(hovered.count(), 4);
}

void UniverseCanvasTest::clicksPinAndUnpin()
{
    Rig rig;
    QSignalSpy pinned(&rig.canvas, &UniverseCanvas::pinnedKeyChanged);
    click(&rig.canvas, rig.at(u"ai绘画"_s));
    QCOMPARE(rig.canvas.pinnedKey(), std::optional(u"ai绘画"_s));
    rig.canvas.grab();
    click(&rig.canvas, rig.at(u"会议"_s));
    QCOMPARE(rig.canvas.pinnedKey(), std::optional(u"会议"_s));
    rig.canvas.grab();
    click(&rig.canvas, rig.at(u"会议"_s)); // the pinned word again
    QCOMPARE(rig.canvas.pinnedKey(), std::nullopt);
    click(&rig.canvas, rig.at(u"ai"_s));
    QVERIFY(rig.canvas.pinnedKey());
    click(&rig.canvas, QPointF(5, 5)); // empty space
    QCOMPARE(rig.canvas.pinnedKey(), std::nullopt);
    QCOMPARE(pinned.count(), 5);
}

// A kind toggle or a rebuild hands over fewer words; the pointer may move
// before the next frame is drawn, over where a word that is gone was.
void UniverseCanvasTest::smallerGraphBeforeItsFirstFrame()
{
    Rig rig;
    const QPointF gone = rig.at(u"会议"_s);
    halvero::KnowledgeGraph fewer = rig.canvas.graph();
    fewer.nodes = fewer.nodes.mid(0, 1);
    fewer.edges.clear();
    rig.canvas.setGraph(fewer);
    send(&rig.canvas, QEvent::MouseMove, gone);
    QCOMPARE(rig.canvas.hoveredKey(), std::nullopt);
    click(&rig.canvas, gone);
    QCOMPARE(rig.canvas.pinnedKey(), std::nullopt);

    rig.canvas.grab();
    send(&rig.canvas, QEvent::MouseMove, rig.at(u"ai"_s));
    QCOMPARE(rig.canvas.hoveredKey(), std::optional(u"ai"_s));
}

void UniverseCanvasTest::animatesOnlyWhenItMay()
{
    QWidget window;
    window.resize(1180, 820);
    auto *canvas = new UniverseCanvas({}, &window);
    canvas->resize(1180, 820);
    canvas->setGraph(test::smallGraph());
    QVERIFY(!canvas->animating()); // not shown yet
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(canvas->animating());

    window.showMinimized();
    QTRY_VERIFY(!canvas->animating());
    window.showNormal();
    QTRY_VERIFY(canvas->animating());

    canvas->hide();
    QVERIFY(!canvas->animating());
    canvas->show();
    QVERIFY(canvas->animating());

    canvas->setEffects(false);
    QVERIFY(!canvas->animating());
    canvas->setEffects(true);
    QVERIFY(canvas->animating());

    canvas->setLive(false);
    QVERIFY(!canvas->animating());
    canvas->setLive(true);
    QVERIFY(canvas->animating());

    Motion::setReduced(true);
    QTRY_VERIFY(!canvas->animating());
    Motion::setReduced(false);
    canvas->setLive(true);
    QVERIFY(canvas->animating());

    // A still frame leaves the clock's time alone.
    canvas->setLive(false);
    const double t = canvas->clock().t;
    canvas->grab();
    QCOMPARE(canvas->clock().t, t);
}

void UniverseCanvasTest::texturesArriveForTheCurrentRequestOnly()
{
    Rig rig(true);
    QSignalSpy arrived(&rig.canvas, &UniverseCanvas::texturesChanged);
    rig.canvas.requestTextures();
    QVERIFY(rig.canvas.clock().loadingKey);
    QVERIFY(arrived.wait(60000));
    QVERIFY(rig.canvas.clock().textures);
    QCOMPARE(rig.canvas.clock().textures->key(), u"#323D57|5x4"_s);

    // Effects off while a build runs: nothing is published.
    rig.canvas.setBall(halvero::BallColor(0.8, 0.3, 0.3));
    QVERIFY(rig.canvas.clock().loadingKey);
    rig.canvas.setEffects(false);
    QVERIFY(!rig.canvas.clock().textures);
    QTest::qWait(200);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QVERIFY(!rig.canvas.clock().textures);
    QCOMPARE(arrived.count(), 1);

    // A canvas 50 points wide never asks.
    UniverseCanvas narrow;
    narrow.resize(50, 400);
    narrow.requestTextures();
    QVERIFY(!narrow.clock().loadingKey);
}

void UniverseCanvasTest::framesRedrawOnlyWhatMoves()
{
    // Two canvases on one clock: one redraws whole frames, the other only
    // the region it asks for. Their pictures must not differ anywhere.
    double now = 1000;
    UniverseCanvas whole([&now] { return now; });
    UniverseCanvas part([&now] { return now; });
    for (UniverseCanvas *canvas : {&whole, &part}) {
        canvas->setEffects(false);
        canvas->setInsets(QMarginsF(0, 110, 308, 60));
        canvas->resize(1180, 820);
        canvas->setGraph(test::smallGraph());
        canvas->setPinnedKey(u"openai"_s); // currents grow, dots circle
    }
    QImage wholePicture(1180, 820, QImage::Format_RGB32);
    QImage partPicture(1180, 820, QImage::Format_RGB32);
    const auto draw = [&now](UniverseCanvas &canvas, QImage &picture, const QRegion &region) {
        QPainter painter(&picture);
        painter.setClipRegion(region);
        canvas.drawFrame(painter, now);
    };
    QCOMPARE(part.nextFrameRegion(), QRegion(part.rect())); // nothing drawn yet
    for (int frame = 0; frame < 36; ++frame) {
        const QRegion region = part.nextFrameRegion();
        if (frame > 0)
            QVERIFY(region.boundingRect().width() < 1180 || region.boundingRect().height() < 820);
        draw(whole, wholePicture, whole.rect());
        draw(part, partPicture, region);
        QCOMPARE(partPicture, wholePicture);
        now += 1.0 / 24;
    }

    // A pointer that moves shifts the view: all of it is drawn again.
    part.clock().mouse = QPointF(300, 300);
    QCOMPARE(part.nextFrameRegion(), QRegion(part.rect()));
}

void UniverseCanvasTest::anotherYearFadesTheOldGalaxy()
{
    double now = 1000;
    QWidget window;
    window.resize(400, 300);
    auto *canvas = new UniverseCanvas([&now] { return now; }, &window);
    canvas->resize(400, 300);
    canvas->setInsets(QMarginsF(0, 40, 0, 20));
    canvas->setGraph(test::smallGraph());
    QSignalSpy textures(canvas, &UniverseCanvas::texturesChanged);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Textures arriving midway would change the pictures compared below.
    QVERIFY(!textures.isEmpty() || textures.wait(60000));
    QVERIFY(canvas->animating());

    const auto shown = [canvas] { return canvas->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const auto newGalaxy = [canvas, &now] {
        QImage picture(canvas->size(), QImage::Format_RGB32);
        QPainter painter(&picture);
        painter.setClipRegion(canvas->rect()); // as the canvas paints, to the pixel
        canvas->drawFrame(painter, now);
        return picture;
    };
    halvero::KnowledgeGraph next = test::smallGraph();
    next.nodes.removeLast(); // 会议 is not in the other year

    const QImage before = shown();
    const std::shared_ptr<const NebulaTextures> nebula = canvas->clock().textures;
    canvas->resetClock();
    // Same colour, same size: the nebula is kept, not built again.
    QCOMPARE(canvas->clock().textures, nebula);
    QVERIFY(!canvas->clock().loadingKey);
    now += 0.2;
    QCOMPARE(shown(), before); // the new graph is still being built
    canvas->setGraph(next);
    canvas->fadeAfterimage();
    now += 0.1;
    const QImage blending = shown();
    QVERIFY(blending != before);
    QVERIFY(blending != newGalaxy());
    // Another year midway starts from the blend on screen, not with a jump.
    canvas->resetClock();
    QCOMPARE(shown(), blending);
    canvas->fadeAfterimage();
    now += 0.35;
    QCOMPARE(difference(shown(), newGalaxy()), 0);
    QVERIFY(!canvas->hasAfterimage());

    // A build that never reports back: the old galaxy waits a second at most.
    const QImage last = shown();
    canvas->resetClock();
    now += 0.95;
    QCOMPARE(shown(), last);
    now += 0.45;
    QCOMPARE(difference(shown(), newGalaxy()), 0);
    QVERIFY(!canvas->hasAfterimage());

    // A new graph of the same year blends in over 0.4 s from the moment
    // it is published.
    const QImage settled = shown();
    canvas->crossFade();
    canvas->setGraph(test::smallGraph());
    QVERIFY(canvas->hasAfterimage());
    QCOMPARE(shown(), settled);
    now += 0.2;
    const QImage publishing = shown();
    QVERIFY(publishing != settled);
    QVERIFY(publishing != newGalaxy());
    now += 0.21;
    QCOMPARE(difference(shown(), newGalaxy()), 0);
    QVERIFY(!canvas->hasAfterimage());

    // Without motion the other year shows at once, and so does a new graph.
    Motion::setReduced(true);
    canvas->resetClock();
    QVERIFY(!canvas->hasAfterimage());
    canvas->crossFade();
    QVERIFY(!canvas->hasAfterimage());
    Motion::setReduced(false);
    canvas->resetClock();
    QVERIFY(canvas->hasAfterimage());
    canvas->setEffects(false);
    QVERIFY(!canvas->hasAfterimage());
    canvas->resetClock();
    QVERIFY(!canvas->hasAfterimage());
}

void UniverseCanvasTest::theWidgetDrawsWhatOnePainterDraws()
{
    // The widget draws its frames into a picture of its own on a pool
    // thread and copies it; one painter straight over the whole canvas is
    // the reference. A pinned word brings currents, sparks, dots and labels.
    double now = 1000;
    UniverseCanvas banded([&now] { return now; });
    UniverseCanvas single([&now] { return now; });
    QSignalSpy bandedTextures(&banded, &UniverseCanvas::texturesChanged);
    QSignalSpy singleTextures(&single, &UniverseCanvas::texturesChanged);
    for (UniverseCanvas *canvas : {&banded, &single}) {
        canvas->setInsets(QMarginsF(0, 110, 308, 60));
        canvas->resize(1180, 820);
        canvas->setGraph(test::smallGraph());
        canvas->setPinnedKey(u"openai"_s);
        canvas->requestTextures();
    }
    QVERIFY(!bandedTextures.isEmpty() || bandedTextures.wait(60000));
    QVERIFY(!singleTextures.isEmpty() || singleTextures.wait(60000));

    const auto reference = [&single](const QRegion &region) {
        QImage picture(single.size(), QImage::Format_RGB32);
        picture.fill(Qt::black);
        QPainter painter(&picture);
        painter.setClipRegion(region);
        single.drawFrame(painter, std::nullopt);
        return picture;
    };
    const auto shown = [&banded](const QRegion &region) {
        QImage picture(banded.size(), QImage::Format_RGB32);
        picture.fill(Qt::black);
        banded.render(&picture, region.boundingRect().topLeft(), region);
        return picture;
    };
    QCOMPARE(difference(shown(banded.rect()), reference(single.rect())), 0);
    // A region with a hole.
    const QRegion region = QRegion(200, 150, 700, 500) - QRegion(400, 300, 100, 100);
    QCOMPARE(difference(shown(region), reference(region)), 0);
}

void UniverseCanvasTest::hidingReleasesItsPictures()
{
    // A page left for the rest of the day keeps none of the pictures its
    // frames were made of; shown again, it draws the same galaxy.
    double now = 1000;
    QWidget window;
    window.resize(1180, 820);
    UniverseCanvas canvas([&now] { return now; }, &window);
    QSignalSpy textures(&canvas, &UniverseCanvas::texturesChanged);
    canvas.setInsets(QMarginsF(0, 110, 308, 60));
    canvas.resize(1180, 820);
    canvas.setGraph(test::smallGraph());
    canvas.setPinnedKey(u"openai"_s);
    window.show();
    QVERIFY(!textures.isEmpty() || textures.wait(60000));
    canvas.setLive(false); // still frames: the same on every paint
    const QImage before = canvas.grab().toImage();
    QVERIFY(canvas.pictureBytes() > 0);

    canvas.hide();
    QCOMPARE(canvas.pictureBytes(), 0);
    QVERIFY(canvas.clock().textures); // slow to build: they stay

    canvas.show();
    QCOMPARE(difference(canvas.grab().toImage(), before), 0);
}

void UniverseCanvasTest::panelsRepaintOnlyWhereTheGalaxyChanged_data()
{
    QTest::addColumn<QRect>("panel");
    QTest::addColumn<bool>("repainted");
    // Beside the turning nebula, within the box it turns in, away from every
    // twinkling star: nothing there changes.
    QTest::newRow("over still sky") << QRect(850, 105, 80, 40) << false;
    // The foggy ball's mist drifts with every frame.
    QTest::newRow("over the ball") << QRect(396, 395, 80, 80) << true;
}

void UniverseCanvasTest::panelsRepaintOnlyWhereTheGalaxyChanged()
{
    QFETCH(QRect, panel);
    QFETCH(bool, repainted);
    QElapsedTimer running;
    running.start();
    std::optional<double> stopped;
    const auto now = [&] { return stopped.value_or(1000 + double(running.elapsed()) / 1000); };
    QWidget window;
    window.resize(1180, 820);
    auto *canvas = new UniverseCanvas(now, &window);
    QSignalSpy textures(canvas, &UniverseCanvas::texturesChanged);
    canvas->setInsets(QMarginsF(0, 110, 308, 60));
    canvas->resize(1180, 820);
    canvas->setGraph(test::smallGraph());
    auto *over = new Panel(&window);
    over->setGeometry(panel);
    for (int i = 0; i < 24; ++i) {
        const QPointF star(Galaxy::hash(i, 1) * 1180, Galaxy::hash(i, 2) * 820);
        QVERIFY(repainted || !QRectF(panel).adjusted(-8, -8, 8, 8).contains(star));
    }
    int canvasPaints = 0;
    struct Counter : QObject {
        int *count;
        explicit Counter(int *count) : count(count) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            *count += event->type() == QEvent::Paint;
            return false;
        }
    } counter(&canvasPaints);
    canvas->installEventFilter(&counter);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!textures.isEmpty() || textures.wait(60000));
    QTest::qWait(200);
    QVERIFY(canvas->animating());

    over->paints = 0;
    canvasPaints = 0;
    QTest::qWait(600);
    QVERIFY(canvasPaints >= 5);
    if (repainted)
        QVERIFY(over->paints > 0);
    else
        QCOMPARE(over->paints, 0);

    // With the clock held the frames stop changing: what is on screen,
    // panel and all, is the frame of that moment.
    stopped = now();
    const auto onScreen = [&window] {
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const auto rendered = [&window] { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    // The next frame, at the held time, has to reach the screen first.
    QTRY_COMPARE_WITH_TIMEOUT(difference(onScreen(), rendered()), 0, 5000);
}

QTEST_MAIN(UniverseCanvasTest)
#include "UniverseCanvasTest.moc"
