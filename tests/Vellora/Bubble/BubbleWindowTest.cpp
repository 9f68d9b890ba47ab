#include "Assistant/AssistantModel.h"
#include "Bubble/BubbleRoot.h"
#include "Bubble/BubbleWindowController.h"
#include "geometry/BubblePlacement.h"
#include "Platform/FloatingPanel.h"
#include "Services/VoiceInput.h"
#include "Support/Appearance.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <QTest>

using namespace vellora;

// The bubble's window against a real ball panel, offscreen: it follows the
// model's content, lands where the placement says, publishes the side and
// the tail, and follows a moving ball.
class BubbleWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsBesideTheBall();
    void followsTheBall();
    void fadesOutAndComesBack();
    void clicksPassThroughUnlessRevealed();
    void ignoresLayoutWhileHidden();
    void changedCardWaitsForItsWindow();
    void replacedCard_data();
    void replacedCard();

private:
    MessageBubble message(const QString &text) const;
    std::unique_ptr<AssistantModel> model;
    std::unique_ptr<VoiceInput> voice;
    std::unique_ptr<FloatingPanel> ball;
    std::unique_ptr<BubbleWindowController> bubble;
};

MessageBubble BubbleWindowTest::message(const QString &text) const
{
    MessageBubble m;
    m.icon = QStringLiteral("checkmark");
    m.tint = Qt::green;
    m.text = text;
    return m;
}

void BubbleWindowTest::init()
{
    model = std::make_unique<AssistantModel>();
    voice = std::make_unique<VoiceInput>();
    ball = std::make_unique<FloatingPanel>(QSize(104, 104), false);
    ball->move(40, 60);
    ball->orderFront();
    bubble = std::make_unique<BubbleWindowController>(model.get(), voice.get(), ball.get());
}

void BubbleWindowTest::cleanup()
{
    Motion::setReduced(false);
    bubble.reset();
    ball.reset();
    model.reset();
    voice.reset();
}

void BubbleWindowTest::showsBesideTheBall()
{
    model->show(BubbleContent{message(QStringLiteral("已添加"))});
    QTRY_VERIFY(bubble->revealed());
    QVERIFY(bubble->panel()->isVisible());
    QCOMPARE(bubble->panel()->windowOpacity(), 1.0);

    using namespace halvero;
    const QRectF visible = BubblePlacement::flipped(QRectF(QGuiApplication::primaryScreen()->availableGeometry()));
    const auto expected = BubblePlacement::place(QSizeF(bubble->root()->measure()),
                                                 BubblePlacement::flipped(QRectF(ball->frameGeometry())), visible);
    QCOMPARE(QRectF(bubble->panel()->geometry()), BubblePlacement::flipped(expected.frame));
    // A ball near the top left: the bubble to its right, tail on its left.
    QVERIFY(model->bubbleOnRight());
    QCOMPARE(model->bubbleTailY(), expected.tailY);
    // The tail's tip lies 4 points off the ball's 28-point face.
    const QRectF panel(bubble->panel()->geometry());
    QCOMPARE(panel.left() + 16 - QRectF(ball->geometry()).center().x() - 28, 4.0);
}

void BubbleWindowTest::followsTheBall()
{
    model->show(BubbleContent{message(QStringLiteral("已添加"))});
    QTRY_VERIFY(bubble->revealed());
    const QPoint before = bubble->panel()->pos();
    ball->move(ball->pos() + QPoint(30, 200));
    QTRY_COMPARE(bubble->panel()->pos(), before + QPoint(30, 200));
}

void BubbleWindowTest::fadesOutAndComesBack()
{
    model->show(BubbleContent{message(QStringLiteral("一"))});
    QTRY_VERIFY(bubble->revealed());
    model->hideBubble();
    QTRY_VERIFY(!bubble->shown());
    // A new bubble during the fade keeps the window up.
    QTest::qWait(50);
    model->show(BubbleContent{message(QStringLiteral("二"))});
    QTRY_VERIFY(bubble->revealed());
    QTest::qWait(BubbleWindowController::fadeMs + 100);
    QVERIFY(bubble->panel()->isVisible());
    QCOMPARE(bubble->panel()->windowOpacity(), 1.0);

    model->hideBubble();
    QTRY_VERIFY(!bubble->panel()->isVisible());
}

// Before its first layout and while it fades, the bubble's window is on
// screen but must leave every click to the windows beneath it.
void BubbleWindowTest::clicksPassThroughUnlessRevealed()
{
    FloatingPanel *panel = bubble->panel();
    model->show(BubbleContent{message(QStringLiteral("一"))});
    bubble->present();
    QVERIFY(!bubble->revealed());
    QVERIFY(panel->isVisible());
    QVERIFY(!panel->inputShapeContains(QPointF(panel->rect().center())));
    QTRY_VERIFY(bubble->revealed());
    QVERIFY(panel->inputShapeContains(QPointF(panel->rect().center())));

    model->hideBubble();
    QTRY_VERIFY(!bubble->shown());
    QVERIFY(panel->isVisible());
    QVERIFY(!panel->inputShapeContains(QPointF(panel->rect().center())));
    QTRY_VERIFY(!panel->isVisible());
}

void BubbleWindowTest::ignoresLayoutWhileHidden()
{
    const QRect before = bubble->panel()->geometry();
    bubble->layout();
    QCOMPARE(bubble->panel()->geometry(), before);
    QVERIFY(!bubble->panel()->isVisible());
}

void BubbleWindowTest::changedCardWaitsForItsWindow()
{
    model->show(BubbleContent{message(QStringLiteral("短"))});
    QTRY_VERIFY(bubble->revealed());
    QTRY_VERIFY(!bubble->holding());
    const int small = bubble->panel()->height();

    // Nothing is painted at a size the window system has not yet given the
    // window; once it has, the bubble is painted whole.
    int paintedAt = 0;
    QWindow *window = bubble->panel()->windowHandle();
    struct PaintWatch : QObject {
        std::function<void()> painted;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted();
            return false;
        }
    } watch;
    watch.painted = [&] {
        QVERIFY2(bubble->panel()->size() == window->size(), "painted at a size the window does not have yet");
        ++paintedAt;
    };
    bubble->root()->installEventFilter(&watch);
    model->show(BubbleContent{message(QString(400, QChar(u'长')))});
    QTRY_VERIFY(bubble->panel()->height() > small);
    QTRY_VERIFY(!bubble->holding());
    QVERIFY(bubble->panel()->updatesEnabled());
    QTRY_VERIFY(paintedAt > 0);

    // Shrinking waits the same way, once the taller card's picture has faded.
    model->show(BubbleContent{message(QStringLiteral("短"))});
    QTRY_COMPARE(bubble->panel()->height(), small);
    QTRY_VERIFY(!bubble->holding());
}

void BubbleWindowTest::replacedCard_data()
{
    QTest::addColumn<bool>("reduced");
    QTest::newRow("fades out, then makes room") << false;
    QTest::newRow("reduced motion: at once") << true;
}

// The card a new token replaces leaves as its last picture, fading where it
// stood while the window keeps room for it; the new card's fade waits until
// its window has its size. Less motion switches at once.
void BubbleWindowTest::replacedCard()
{
    QFETCH(bool, reduced);
    Motion::setReduced(reduced);
    MessageBubble tall = message(QString(200, QChar(u'长')));
    tall.allowsInput = true;
    model->show(BubbleContent{tall});
    QTRY_VERIFY(bubble->revealed());
    QTRY_VERIFY(!bubble->holding());
    BubbleRoot *root = bubble->root();
    root->settle();
    const QRect before = bubble->panel()->geometry();
    QPointer<QLineEdit> field = root->card()->findChild<QLineEdit *>();
    QVERIFY(field);
    field->setText(QStringLiteral("打了一半"));

    model->show(BubbleContent{message(QStringLiteral("短"))});
    root->rebuild();
    if (reduced) {
        QVERIFY(root->leavingArea().isEmpty());
        QVERIFY(!root->changeWaiting());
        QVERIFY(!root->card()->graphicsEffect());
    } else {
        // What was typed is not carried into the old card's last picture.
        QVERIFY(field && field->text().isEmpty());
        QCOMPARE(root->leavingArea(), before);
        QVERIFY(root->changeWaiting());
        QTRY_VERIFY(!root->changeWaiting());
        // The window holds the old picture until it has faded...
        QTest::qWait(100);
        QCOMPARE(bubble->panel()->geometry(), before);
        QTRY_VERIFY(root->leavingArea().isEmpty());
    }
    // ...and then fits the new bubble.
    QTRY_COMPARE(bubble->panel()->size(), root->measure());
    QCOMPARE(bubble->panel()->pos(), before.topLeft());
}

QTEST_MAIN(BubbleWindowTest)
#include "BubbleWindowTest.moc"
