#include "Bubble/BubbleWindowController.h"

#include "Bubble/BubbleRoot.h"
#include "geometry/BubblePlacement.h"
#include "Platform/FloatingPanel.h"
#include "Services/VoiceInput.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace vellora {

BubbleWindowController::BubbleWindowController(AssistantModel *model, VoiceInput *voice, QWidget *ball, QObject *parent)
    : QObject(parent), m_model(model), m_ball(ball)
{
    // A floating, frameless window beside the ball that never takes the
    // keyboard by being shown; the input row asks for it when clicked.
    m_panel = new FloatingPanel(QSize(340, 200), true);
    // The halo's dust passes beside the tail; it must not paint over the text.
    m_panel->setKeptInFront(true);
    // A card change resizes the window; until it is repainted at its new
    // size, the last picture must stay where the user saw it.
    m_panel->setKeepsPictureInPlace(true);

    m_root = new BubbleRoot(model, voice, [this](QSize) { setNeedsLayout(); }, m_panel);
    m_root->setGeometry(0, 0, 340, 200);
    m_panel->setOpaqueOutline([this] { return m_root->outline().translated(m_root->pos()); });

    // A window manager that never grants the size must not freeze the bubble.
    m_hold.setSingleShot(true);
    m_hold.setInterval(holdLimitMs);
    connect(&m_hold, &QTimer::timeout, this, &BubbleWindowController::releaseHold);

    m_fade = new QPropertyAnimation(m_panel, "windowOpacity", this);
    m_fade->setDuration(fadeMs);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        // A bubble that came back during the fade stays on screen.
        if (!m_shown)
            m_panel->hide();
    });

    if (model) {
        connect(model, &AssistantModel::bubbleChanged, this, [this] {
            if (m_model && m_model->bubble())
                present();
            else
                fadeOut();
        }, Qt::QueuedConnection);
        connect(model, &AssistantModel::bubbleTokenChanged, this, &BubbleWindowController::setNeedsLayout);
    }
    if (voice)
        connect(voice, &VoiceInput::transcriptChanged, this, &BubbleWindowController::setNeedsLayout);
    if (ball)
        ball->installEventFilter(this);
}

BubbleWindowController::~BubbleWindowController()
{
    delete m_panel;
}

bool BubbleWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Follow a dragged ball at once, not on the next turn.
    if (watched == m_ball && event->type() == QEvent::Move)
        layout();
    return QObject::eventFilter(watched, event);
}

void BubbleWindowController::setClickThrough(bool through)
{
    // Not through the window's input flags: changing them on X11 recreates
    // the window, which would flash it while it fades. An empty input shape
    // lets the clicks reach the windows beneath it instead.
    m_root->setAttribute(Qt::WA_TransparentForMouseEvents, through);
    m_panel->setTakesInput(!through);
}

void BubbleWindowController::present()
{
    if (!m_shown) {
        m_shown = true;
        m_revealed = false;
        m_fade->stop();
        m_panel->setWindowOpacity(0);
        setClickThrough(true);
        m_panel->orderFront();
    }
    if (!m_watchingWindow && m_panel->windowHandle()) {
        // Sent when the window system reports the window's real size, not
        // when Qt asks for one.
        m_watchingWindow = true;
        QWindow *window = m_panel->windowHandle();
        const auto report = [this, window] { windowResized(window->size()); };
        connect(window, &QWindow::widthChanged, this, report);
        connect(window, &QWindow::heightChanged, this, report);
    }
    QTimer::singleShot(0, this, [this] {
        layout();
        if (m_shown && !m_revealed && m_measured.height() > 0) {
            m_revealed = true;
            // The first layout may have moved the tail to the other side,
            // which changes the bubble's size.
            layout();
            setClickThrough(false);
            m_fade->stop();
            m_panel->setWindowOpacity(1);
        }
    });
}

void BubbleWindowController::fadeOut()
{
    if (!m_shown)
        return;
    m_shown = false;
    m_revealed = false;
    releaseHold();
    setClickThrough(true);
    m_fade->stop();
    m_fade->setStartValue(m_panel->windowOpacity());
    m_fade->setEndValue(0.0);
    m_fade->start();
}

void BubbleWindowController::setNeedsLayout()
{
    if (m_pendingLayout)
        return;
    m_pendingLayout = true;
    QTimer::singleShot(0, this, [this] {
        m_pendingLayout = false;
        layout();
    });
}

void BubbleWindowController::layout()
{
    if (!m_ball || !m_shown || !m_model)
        return;
    m_measured = m_root->measure();
    if (m_measured.height() <= 0)
        return;

    const QRectF ball = halvero::BubblePlacement::flipped(QRectF(m_ball->frameGeometry()));
    QRectF visible = QRectF(m_ball->frameGeometry());
    if (QScreen *screen = m_ball->screen() ? m_ball->screen() : QGuiApplication::primaryScreen())
        visible = screen->availableGeometry();
    const auto placed = halvero::BubblePlacement::place(QSizeF(m_measured), ball,
                                                        halvero::BubblePlacement::flipped(visible));

    if (placed.onRight != m_model->bubbleOnRight())
        m_model->setBubbleOnRight(placed.onRight);
    if (halvero::BubblePlacement::tailMoved(m_model->bubbleTailY(), placed.tailY))
        m_model->setBubbleTailY(placed.tailY);

    const QRect frame = halvero::BubblePlacement::flipped(placed.frame).toRect();
    QRect window = frame;
    if (m_revealed) {
        // While a replaced card's picture fades out where it stood, the
        // window covers it too.
        window = window.united(m_root->leavingArea());
        // A window manager moves a window's old picture along with its
        // corner, and a move is seen before the repaint: a window that
        // already holds the bubble keeps its place rather than shrink
        // towards it.
        const QRect now = m_panel->geometry();
        if (now.contains(window) && now.topLeft() != window.topLeft())
            window = now;
    }
    if (m_revealed && m_panel->isVisible() && window.size() != m_panel->size())
        holdUntil(window.size());
    m_panel->setGeometry(window);
    m_root->setGeometry(0, 0, window.width(), window.height());
    m_root->setBubbleOrigin(frame.topLeft() - window.topLeft());
    // Clicks beside the bubble reach what lies beneath.
    m_panel->setInputRect(window == frame ? std::nullopt : std::optional<QRect>(frame.translated(-window.topLeft())));
    m_panel->update();
}

void BubbleWindowController::holdUntil(QSize size)
{
    m_holdSize = size;
    if (!m_hold.isActive())
        m_panel->setUpdatesEnabled(false);
    m_hold.start();
}

void BubbleWindowController::windowResized(QSize size)
{
    if (!m_hold.isActive() || size != m_holdSize)
        return;
    releaseHold();
    // Painted now rather than on the next turn: until then the window shows
    // its old picture at the new place.
    m_panel->repaint();
}

void BubbleWindowController::releaseHold()
{
    m_hold.stop();
    if (!m_panel->updatesEnabled()) {
        m_panel->setUpdatesEnabled(true);
        m_panel->update();
    }
}

} // namespace vellora
