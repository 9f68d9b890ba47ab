#include "Platform/FloatingPanel.h"

#include <QProcess>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

// The floating panels on a real desktop (tests/desktop-session): a window
// manager raises what is clicked, and the panels must put their own order
// back after it, however often the user clicks.
class FloatingPanelDesktopTest : public QObject {
    Q_OBJECT
private slots:
    void keptInFrontAfterClicks();
};

namespace {

// Not --sync: that waits for a move that never comes when the pointer is
// already there, as it is from the second click on.
bool xClick(QPoint at)
{
    return QProcess::execute(u"xdotool"_s, {u"mousemove"_s, QString::number(at.x()), QString::number(at.y()),
                                            u"click"_s, u"1"_s})
        == 0;
}

int depth(const QList<quint64> &order, const FloatingPanel &panel)
{
    const quint64 window = panel.screenWindow();
    return window ? int(order.indexOf(window)) : -1;
}

} // namespace

// A ball with its click-through halo and a bubble beside it that overlaps
// the halo, as the assistant lays them out. Every click on the ball raises
// it with its halo; the bubble must come back over both each time, not
// only for the first few clicks.
void FloatingPanelDesktopTest::keptInFrontAfterClicks()
{
    FloatingPanel ball(QSize(104, 104), false);
    FloatingPanel halo(QSize(168, 168), false);
    halo.setIgnoresMouseEvents(true);
    FloatingPanel bubble(QSize(340, 200), true);
    bubble.setKeptInFront(true);

    ball.move(700, 400);
    ball.orderFront();
    halo.move(700 - 32, 400 - 32);
    ball.addChildPanel(&halo);
    halo.orderFront();
    bubble.move(700 - 300, 400 - 40);
    bubble.orderFront();
    // A private desktop started beside a full parallel test run can take
    // longer than the default five seconds to show a new window.
    QVERIFY(QTest::qWaitForWindowExposed(&bubble, 20000));
    QTest::qWait(300);

    const QPoint onBall = ball.geometry().center();
    for (int click = 1; click <= 8; ++click) {
        QVERIFY(xClick(onBall));
        QTest::qWait(250);
        const QList<quint64> order = FloatingPanel::screenOrderFrontToBack();
        const int bubbleAt = depth(order, bubble);
        const int haloAt = depth(order, halo);
        const int ballAt = depth(order, ball);
        QVERIFY2(bubbleAt >= 0 && haloAt >= 0 && ballAt >= 0, "all three panels are on screen");
        QVERIFY2(bubbleAt < haloAt && haloAt < ballAt,
                 qPrintable(u"click %1: bubble %2, halo %3, ball %4 (front is 0)"_s.arg(click).arg(bubbleAt).arg(haloAt)
                                .arg(ballAt)));
    }
}

QTEST_MAIN(FloatingPanelDesktopTest)
#include "FloatingPanelDesktopTest.moc"
