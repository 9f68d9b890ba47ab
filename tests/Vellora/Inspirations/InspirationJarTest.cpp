/*
 * Checks the jar of idea balls without waiting for real time. Curves and the outline are compared
 * with hand-worked values first; then drops, pop-ins and hovers are started on a jar whose clock
 * is stepped by hand. Two times are in play: placements(), faceProgress() and balls() take a
 * moment as an argument, while animating() and the frame timer follow the rig's clock. A moment
 * passed in must therefore be counted on the same scale as that clock. The last case paints
 * pictures of still and moving jars.
 */
#include "Inspirations/InspirationJar.h"
#include "Inspirations/InspoStyle.h"
#include "Inspirations/JarShape.h"
#include "Support/Appearance.h"
#include "Support/Theme.h"
#include "Support/TimerSource.h"

#include <QDir>
#include <QPainter>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace vellora;
using halvero::InspirationCategory;

namespace {

// Ids and labels carry the index, so a case can name a ball and know its position in the list.
// Categories repeat every three balls: ball 4 gets the second default. A count of zero gives an
// empty jar.
QList<InspirationJar::Dot> makeDots(int count)
{
    QList<InspirationJar::Dot> dots;
    for (int i = 0; i < count; ++i) {
        const QString id = u"idea-"_s + QString::number(i);
        const InspirationCategory &category = InspirationCategory::defaults()[i % 3];
        dots.append({id, InspoStyle::ballColor(category, id), u"灵感 "_s + QString::number(i)});
    }
    return dots;
}

// A jar on a hand-stepped clock.
struct Rig {
    // Declared before the jar so that it is destroyed after it, because the jar is given a pointer
    // to it.
    ManualTimerSource timers;
    InspirationJar jar;
    explicit Rig(int count, bool live = true) : jar(makeDots(count), std::nullopt, 202601, live)
    {
        // The lambda keeps this rig's address, so a Rig must stay where it was built and not be
        // copied or moved.
        jar.setClock([this] { return timers.now(); }, &timers);
        jar.resize(230, int(230 / InspirationJar::ratio));
    }
};

// Sends the move event straight to the widget, so neither a visible window nor the real pointer is
// needed. No button is held, which makes it a hover and not a drag.
void hover(QWidget &widget, QPointF at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &move);
}

// Leaves a margin of 20 units around the widget: the extra 80 pixels are 40 units at double
// resolution, so a width of 230 gives 540 pixels. The optional draw function replaces the widget's
// own painting, which lets a case paint the jar at a moment of its choosing.
void render(QWidget &widget, const QString &name, const std::function<void(QPainter &)> &draw = {})
{
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(u"inspirations"_s);
    QDir().mkpath(folder);
    QImage image(widget.size() * 2 + QSize(80, 80), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Theme::canvas().color());
    QPainter painter(&image);
    painter.translate(20, 20);
    if (draw)
        draw(painter);
    else
        widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    // The painter has to let go of the image before it is saved.
    painter.end();
    QVERIFY(image.save(folder + u'/' + name));
}

} // namespace

class InspirationJarTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and data row, even a failed one, so reduced
    // motion cannot leak into the next.
    void cleanup() { Motion::setReduced(false); }

    void curves()
    {
        QCOMPARE(InspirationJar::easeOutBounce(0), 0.0);
        // In the usual bounce formula 0.5 falls in the second arc: 7.5625 * (0.5 - 1.5 / 2.75)² +
        // 0.75 = 0.015625 + 0.75.
        QCOMPARE(InspirationJar::easeOutBounce(0.5), 0.765625);
        QVERIFY(qFuzzyCompare(InspirationJar::easeOutBounce(1), 1.0));

        QCOMPARE(InspirationJar::popScale(0), 0.0);
        QCOMPARE(InspirationJar::popScale(-1), 0.0);
        // The pop overshoots its final size before settling: 1 - 2.70158 * 0.125 + 1.70158 * 0.25
        // = 1.0876975.
        QVERIFY(std::abs(InspirationJar::popScale(0.5) - 1.0876975) < 1e-6);
        QCOMPARE(InspirationJar::popScale(1), 1.0);

        // The ball falls from q to its resting place p0.
        const QPointF q(115, 17.7), p0(60, 250);
        QCOMPARE(InspirationJar::dropPoint(q, p0, 0), q);
        const QPointF half = InspirationJar::dropPoint(q, p0, 0.5);
        // Sideways the ball slows down smoothly, 1 - 0.5³ = 0.875, while its height follows the
        // bounce curve. Halfway through it is at about (66.9, 195.6).
        QVERIFY(std::abs(half.x() - (115 - 55 * 0.875)) < 1e-9);
        QVERIFY(std::abs(half.y() - (17.7 + (250 - 17.7) * 0.765625)) < 1e-9);
        const QPointF end = InspirationJar::dropPoint(q, p0, 1);
        QVERIFY(std::abs(end.x() - p0.x()) < 1e-9 && std::abs(end.y() - p0.y()) < 1e-9);

        QCOMPARE(InspirationJar::glowOpacity(0), 0.15);
        QCOMPARE(InspirationJar::glowOpacity(30), 0.45);
        // The glow stops growing at 0.45, however many more are counted.
        QCOMPARE(InspirationJar::glowOpacity(90), 0.45);

        QCOMPARE(JarBall::expression(0.35), std::nullopt);
        QCOMPARE(JarBall::expression(0.15), std::optional(FidgetExpression::joy));
        QCOMPARE(JarBall::expression(0.999), std::optional(FidgetExpression::yawn));

        // The hop starts and ends in the resting state, so the ball does not jump when the
        // animation begins or stops.
        QCOMPARE(JarBall::hop(0), JarBall::HopState{});
        QCOMPARE(JarBall::hop(JarBall::hopSeconds), JarBall::HopState{});
        // Negative y is upwards, as in widget coordinates.
        QVERIFY(std::abs(JarBall::hop(0.27).y + 0.75) < 1e-9); // top of the jump
        QVERIFY(std::abs(JarBall::hop(0.07).stretchY - 0.82) < 1e-9);
    }

    void outline()
    {
        const QPainterPath path = JarShape::path(QRectF(0, 0, 100, 200));
        QCOMPARE(path.fillRule(), Qt::WindingFill);
        QCOMPARE(path.elementAt(0), QPainterPath::Element({29, 15, QPainterPath::MoveToElement}));
        // Elements 0 and 1 are the start and the straight neck. A cubic curve takes up three
        // elements, so element 4 is the end point of the first curve, at y = 59.4.
        QCOMPARE(QPointF(path.elementAt(1)), QPointF(29, 32));
        QCOMPARE(QPointF(path.elementAt(4)), QPointF(0, 54 + 0.3 * 18)); // end of the left shoulder
        QVERIFY(path.contains(QPointF(50, 150)));
        QVERIFY(!path.contains(QPointF(5, 20)));  // beside the neck
        QVERIFY(!path.contains(QPointF(2, 198))); // cut by the round corner
        // The path begins 15 units below the top of the given rectangle and fills the rest: 15 +
        // 185 = 200.
        QCOMPARE(path.boundingRect(), QRectF(0, 15, 100, 185));
    }

    void restingBallsStayInsideTheJar()
    {
        Rig rig(40);
        const QSizeF size = rig.jar.jarFrame().size();
        const QPainterPath outline = JarShape::path(QRectF(QPointF(0, 0), size));
        const QList<InspirationJar::Placed> placed = rig.jar.placements(size, 100);
        QCOMPARE(placed.size(), 40);
        for (const InspirationJar::Placed &at : placed) {
            QCOMPARE(at.scale, 1.0);
            QVERIFY(outline.contains(at.center));
        }
        // The first display shows every ball at rest.
        QVERIFY(!rig.jar.animating());
        // A jar at rest must leave no timer armed.
        QCOMPARE(rig.timers.pendingCount(), 0);
        QCOMPARE(rig.jar.accessibleLabel(), u"灵感瓶，40 个灵感"_s);
    }

    void dropRunsTheClockForItsTime()
    {
        Rig rig(12);
        const QSizeF size = rig.jar.jarFrame().size();
        const QPointF rest = rig.jar.placements(size, 0)[11].center;
        // Moves the clock away from zero, so the checks below fail if the drop were timed from
        // anything but the moment setDropping() is called.
        rig.timers.advance(5);
        rig.jar.setDropping(u"idea-11"_s);
        QVERIFY(rig.jar.animating());
        QVERIFY(rig.jar.frameTimerActive());
        const InspirationJar::Placed start = rig.jar.placements(size, 5)[11];
        QCOMPARE(start.center, QPointF(0.5 * size.width(), 0.06 * size.height()));
        QCOMPARE(rig.jar.placements(size, 5 + InspirationJar::dropSeconds)[11].center, rest);
        // Other balls stay where they lie.
        QCOMPARE(rig.jar.placements(size, 5.2)[3].center, rig.jar.placements(size, 0)[3].center);

        // The two steps bracket the drop's end: at 1.59 s it is still running, at 1.61 s it is
        // over and the frame timer has stopped.
        rig.timers.advance(1.59);
        QVERIFY(rig.jar.animating());
        rig.timers.advance(0.02);
        QVERIFY(!rig.jar.animating());
        QVERIFY(!rig.jar.frameTimerActive());

        // The same id again changes nothing; an unknown id moves no ball.
        rig.jar.setDropping(u"idea-11"_s);
        QVERIFY(!rig.jar.animating());
        rig.jar.setDropping(u"gone"_s);
        QCOMPARE(rig.jar.placements(size, 7)[11].center, rest);
    }

    void monthChangePopsTheBallsIn()
    {
        Rig rig(12);
        const QSizeF size = rig.jar.jarFrame().size();
        // The rig was built with 202601, and it is the change of key that starts the pop-in, here
        // at clock time 0.
        rig.jar.setAppearKey(202602);
        const QList<InspirationJar::Placed> first = rig.jar.placements(size, 0);
        QCOMPARE(first[0].scale, 0.0);
        // Balls start 0.025 s apart and are halfway through their pop 0.2 s later. Ball 4 starts
        // at 0.1 s and is halfway at 0.3 s; ball 11 starts at 0.275 s, so at 0.2 s it still has no
        // size.
        QCOMPARE(rig.jar.placements(size, 0.2)[0].scale, InspirationJar::popScale(0.5));
        QCOMPARE(rig.jar.placements(size, 0.025 * 4 + 0.2)[4].scale, InspirationJar::popScale(0.5));
        QCOMPARE(rig.jar.placements(size, 0.2)[11].scale, 0.0);

        // A drop and a pop-in together: the clock outlasts both.
        rig.timers.advance(0.3);
        rig.jar.setDropping(u"idea-0"_s);
        // The clock runs for 0.6 s plus 0.025 s per ball, which is 0.9 s for twelve.
        const double popEnd = 0.6 + 0.025 * 12;
        // Brings the clock to 0.89 s.
        rig.timers.advance(popEnd - 0.3 - 0.01);
        QVERIFY(rig.jar.animating());
        // The drop began at 0.3 s and ends at 1.9 s, after the pop-in. This step of 1.02 s takes
        // the clock to 1.91 s, just past it.
        rig.timers.advance(0.3 + 1.6 - popEnd + 0.02);
        QVERIFY(!rig.jar.animating());

        // Without a drop the clock has to stop at the end of the pop-in: running at 0.89 s, still
        // at 0.91 s.
        Rig alone(12);
        alone.jar.setAppearKey(1);
        alone.timers.advance(popEnd - 0.01);
        QVERIFY(alone.jar.animating());
        alone.timers.advance(0.02);
        QVERIFY(!alone.jar.animating());
    }

    void stillJarsNeverTick_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("reduced");
        QTest::newRow("not live") << false << false;
        QTest::newRow("reduce motion") << true << true;
    }
    void stillJarsNeverTick()
    {
        QFETCH(bool, live);
        QFETCH(bool, reduced);
        // Set before the jar exists, so that no animation can start under the normal setting.
        Motion::setReduced(reduced);
        Rig rig(12, live);
        // Both triggers are pulled, since either one would start the clock in a live jar with
        // motion allowed.
        rig.jar.setDropping(u"idea-3"_s);
        rig.jar.setAppearKey(7);
        QVERIFY(!rig.jar.animating());
        QVERIFY(!rig.jar.frameTimerActive());
        QCOMPARE(rig.timers.pendingCount(), 0);
        // Drawn at rest: the ball is found where it lies.
        const std::optional<QPointF> center = rig.jar.ballCenter(u"idea-3"_s);
        QVERIFY(center);
        QCOMPARE(rig.jar.ballAt(*center), std::optional(u"idea-3"_s));
    }

    void hoverHopsAndClickSelects()
    {
        Rig rig(12);
        QStringList picked;
        rig.jar.setOnSelect([&](const QString &id) { picked << id; });
        const QPointF center = *rig.jar.ballCenter(u"idea-5"_s);
        QCOMPARE(rig.jar.ballAt(center), std::optional(u"idea-5"_s));
        // The clock stands still between steps, so the hover below begins at exactly this moment.
        const double entered = rig.timers.now();
        hover(rig.jar, center);
        QCOMPARE(rig.jar.hovered(), std::optional(u"idea-5"_s));
        QVERIFY(rig.jar.animating());
        // The face turns happy over 0.15 s, not at once.
        QCOMPARE(rig.jar.faceProgress(u"idea-5"_s, entered), 0.0);
        const double midway = rig.jar.faceProgress(u"idea-5"_s, entered + 0.05);
        QVERIFY2(midway > 0 && midway < 1, qPrintable(QString::number(midway)));
        QCOMPARE(rig.jar.faceProgress(u"idea-5"_s, entered + InspirationJar::faceSeconds), 1.0);
        // A ball the pointer has not touched has no change of face under way, which counts as
        // finished.
        QCOMPARE(rig.jar.faceProgress(u"idea-4"_s, entered), 1.0);
        // By the end of the hop the change of face is over too, so nothing keeps the clock
        // running.
        rig.timers.advance(JarBall::hopSeconds + 0.01);
        QVERIFY(!rig.jar.animating());
        QTest::mouseClick(&rig.jar, Qt::LeftButton, {}, center.toPoint());
        QCOMPARE(picked, QStringList{u"idea-5"_s});
        // Clicking glass selects nothing.
        QTest::mouseClick(&rig.jar, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(picked.size(), 1);

        // Each ball is a button of its own for assistive technology, named
        // after its idea and pressed like a click.
        QAccessibleInterface *jar = QAccessible::queryAccessibleInterface(&rig.jar);
        QVERIFY(jar);
        QCOMPARE(jar->text(QAccessible::Name), u"灵感瓶，12 个灵感"_s);
        QCOMPARE(jar->childCount(), 12);
        QAccessibleInterface *ball = jar->child(7);
        QVERIFY(ball && ball->isValid());
        QCOMPARE(ball->text(QAccessible::Name), u"灵感 7"_s);
        QCOMPARE(ball->role(), QAccessible::Button);
        QCOMPARE(jar->indexOfChild(ball), 7);
        // Accessible rectangles are in screen coordinates, hence the mapping of the ball's centre.
        QVERIFY(ball->rect().contains(rig.jar.mapToGlobal(rig.jar.ballCenter(u"idea-7"_s)->toPoint())));
        ball->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(picked, (QStringList{u"idea-5"_s, u"idea-7"_s}));
        // Ball 7 no longer exists among three dots. Its interface can still be asked whether it is
        // valid, and must answer no.
        rig.jar.setDots(makeDots(3));
        QVERIFY(!ball->isValid());
        QCOMPARE(jar->childCount(), 3);
    }

    void pictures()
    {
        for (const bool dark : {false, true}) {
            ScopedAppearance look(dark);
            const QString suffix = dark ? u"-dark.png"_s : u"-light.png"_s;
            for (const int count : {0, 12, 40}) {
                // Not live, so the balls are painted at rest.
                Rig rig(count, false);
                render(rig.jar, u"jar-"_s + QString::number(count) + suffix);
            }
            Rig rig(12);
            rig.timers.advance(2);
            rig.jar.setDropping(u"idea-11"_s);
            const QSizeF size = rig.jar.jarFrame().size();
            // The three parts paint in the jar frame's own coordinates, so the painter moves there
            // first. The balls go over the glass and under the lid. The drop began at 2 s, so 2.35
            // shows it 0.35 s in.
            render(rig.jar, u"jar-drop"_s + suffix, [&](QPainter &p) {
                p.translate(rig.jar.jarFrame().topLeft());
                rig.jar.glass(p, size);
                rig.jar.balls(p, size, 2.35);
                rig.jar.lid(p, size);
            });
            Rig hop(12);
            hover(hop.jar, *hop.jar.ballCenter(u"idea-5"_s));
            render(hop.jar, u"jar-hop"_s + suffix, [&](QPainter &p) {
                p.translate(hop.jar.jarFrame().topLeft());
                hop.jar.glass(p, size);
                // The hover began at clock time 0, so 0.27 catches the ball at the top of its
                // jump.
                hop.jar.balls(p, size, 0.27);
                hop.jar.lid(p, size);
            });
        }
    }
};

QTEST_MAIN(InspirationJarTest)
#include "InspirationJarTest.moc"
