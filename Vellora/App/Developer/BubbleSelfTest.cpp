/*
 * Measures where the speech bubble lands beside a ball and how the windows stack. A plain test
 * ball is moved to five places for each of two contents; the tail's tip is worked out from the
 * bubble panel's frame and the model's values, then compared with the ball's centre. Rectangles
 * are flipped to y up before any arithmetic, so larger y means higher on the screen. A last case
 * adds the halo and reads the stacking order from the window system. Failures are collected and do
 * not stop the run.
 */
#include "App/Developer/BubbleSelfTest.h"

#include "Assistant/AssistantModel.h"
#include "Ball/BallHaloWindow.h"
#include "Bubble/BubbleWindowController.h"
#include "geometry/BubblePlacement.h"
#include "Platform/FloatingPanel.h"
#include "Services/VoiceInput.h"
#include "Support/SettingsStore.h"
#include "App/Developer/SelfTestKit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <cstdio>

namespace vellora::BubbleSelfTest {

namespace {
using halvero::BubblePlacement::flipped;

// Distance from the panel's frame to the bubble's edge, used both sideways and from the top when
// the tail's tip is located.
constexpr double tailInset = 16;
constexpr double ballRadius = 28;
constexpr double expectedGap = 4;
// How far the panel's frame may reach past the available screen area and still count as inside.
constexpr double screenMargin = 17;

using SelfTest::check;
using SelfTest::wait;

// A stand-in for the ball's window: the same kind of floating panel, with a
// plain disc so that a screenshot of the run shows where the ball is.
class TestBall : public FloatingPanel {
public:
    // The disc is drawn at the centre, 52 from each side, so the centre of the frame is also the
    // centre of the visible ball.
    TestBall() : FloatingPanel(QSize(104, 104), false) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x32, 0x3D, 0x57));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(rect()).center(), ballRadius, ballRadius);
    }
};

struct Position {
    const char *name;
    QPointF origin; // lower-left corner, y up
};
} // namespace

bool run()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::puts("no screen");
        std::fflush(stdout);
        return false;
    }
    // After the flip minY is the bottom edge and maxY the top edge of the usable area.
    const QRectF v = flipped(QRectF(screen->availableGeometry()));
    const double minX = v.x(), maxX = v.x() + v.width(), minY = v.y(), maxY = v.y() + v.height();

    AssistantModel model;
    VoiceInput voice;
    TestBall ball;
    ball.orderFront();
    // Receives pointers to the three objects above, so it is declared after them and destroyed
    // before them.
    BubbleWindowController bubble(&model, &voice, &ball);

    const MeetingReminder reminder = SelfTest::sampleReminder();

    const QList<std::pair<const char *, BubbleContent>> contents = {
        {"聆听", BubbleContent{BubbleContent::Listening{}}},
        {"提醒", BubbleContent{reminder}},
    };
    // The ball is 104 wide, so an origin at maxX - 120 leaves 16 free on the right, the same as
    // minX + 16 leaves on the left.
    const QList<Position> positions = {
        {"右下", {maxX - 120, minY + 16}},
        {"右上", {maxX - 120, maxY - 120}},
        {"左下", {minX + 16, minY + 16}},
        {"左上", {minX + 16, maxY - 120}},
        {"中间", {(minX + maxX) / 2 - 52, (minY + maxY) / 2 - 52}},
    };

    bool passed = true;
    for (const auto &[contentName, content] : contents) {
        for (const Position &position : positions) {
            // The whole rectangle is flipped, not just its origin: the window's top-left corner in
            // y-down coordinates depends on the height too.
            ball.move(flipped(QRectF(position.origin, QSizeF(104, 104))).topLeft().toPoint());
            // No delay: the bubble stays until the case hides it.
            model.show(content);
            wait(0.4);

            QWidget *panel = bubble.panel();
            const QRectF b = flipped(QRectF(panel->frameGeometry()));
            const QRectF l = flipped(QRectF(ball.frameGeometry()));
            const bool shown = panel->isVisible() && panel->windowOpacity() > 0.9;
            // A bubble to the right of the ball has its tail on its left side, and the other way
            // round.
            const double tailX = model.bubbleOnRight() ? b.x() + tailInset : b.x() + b.width() - tailInset;
            // With y up, y plus height is the top edge, and the tail is measured down from there.
            // A frame at y 100 with height 200 and a tail value of 50 gives 300 - 16 - 50 = 234.
            const double tailY = b.y() + b.height() - tailInset - model.bubbleTailY();
            // A tail tip 32 from the ball's centre gives a gap of 4, the expected value; less than
            // 1 either way is accepted.
            const double gap = std::abs(tailX - l.center().x()) - ballRadius;
            const double offset = tailY - l.center().y();
            const QRectF allowed = v.adjusted(-screenMargin, -screenMargin, screenMargin, screenMargin);
            const bool inside = allowed.contains(b);
            const bool ok = shown && std::abs(gap - expectedGap) < 1 && std::abs(offset) < 1.5 && inside;
            passed = passed && ok;

            check(ok, QString::asprintf("%s %s", contentName, position.name),
                  QString::asprintf(" 显示=%s 尾巴离球面=%.1fpt 垂直偏差=%.1fpt 气泡=%.0fx%.0f", shown ? "是" : "否", gap,
                                    offset, b.width(), b.height()));

            model.hideBubble();
            wait(0.3);
        }
    }

    // The ball's own halo, an unmanaged child of the ball, comes forward
    // with the ball; the bubble stays in front of both, as the X server
    // stacks them.
    BallHaloWindow halo(model, SettingsStore::shared(), ball);
    halo.attach(ball);
    model.show(contents.first().second);
    wait(0.4);
    // Raised again after the halo and bubble are up, because raising the ball is what could bring
    // it or its halo in front of the bubble.
    ball.orderFront();
    wait(0.3);
    const QList<quint64> order = FloatingPanel::screenOrderFrontToBack();
    const int bubbleIndex = int(order.indexOf(bubble.panel()->screenWindow()));
    const int haloIndex = int(order.indexOf(halo.panel().screenWindow()));
    const int ballIndex = int(order.indexOf(ball.screenWindow()));
    // A smaller index is nearer the front. A window not found has index -1, which would pass as
    // frontmost, so all three are first required to be in the list.
    const bool inFront = bubbleIndex >= 0 && haloIndex >= 0 && ballIndex >= 0 && bubbleIndex < haloIndex
        && haloIndex < ballIndex;
    passed = passed && inFront;
    check(inFront, QStringLiteral("小球和星河回到前面后，气泡仍在最前，星河在小球上面"),
          QStringLiteral(" 气泡 %1 星河 %2 小球 %3").arg(bubbleIndex).arg(haloIndex).arg(ballIndex));
    model.hideBubble();
    // The halo refers to the ball, so it is detached while the ball still exists.
    halo.detach();
    wait(0.3);
    return passed;
}

} // namespace vellora::BubbleSelfTest
