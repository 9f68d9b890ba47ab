/*
 * Sorts mouse events on the ball into gestures and turns those into changes of the model, the fan
 * menu and the panel's place. The hosting view follows one left press at a time: downLocation
 * marks it as running, and a timer and the distance moved settle whether it becomes a long press,
 * a drag or a click. It reports through callbacks that the controller fills in its constructor. A
 * hover starts a dwell timer that opens the fan, and a finished drag is clamped to the screen and
 * saved.
 */
#include "BallWindowController.h"

#include "Ball/BallHaloWindow.h"
#include "Ball/BallView.h"
#include "Ball/EyeTracker.h"
#include "Ball/FanMenuController.h"
#include "Ball/ScreenSpace.h"
#include "Support/TypingActivity.h"
#include "Platform/FloatingPanel.h"
#include "Platform/PointerMotionMonitor.h"
#include "Support/SettingsStore.h"

#include <QMouseEvent>
#include <QPainterPath>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <cmath>

namespace vellora {

BallHostingView::BallHostingView(QWidget *parent)
    : QWidget(parent)
    , m_longPressTimer(new QTimer(this))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    m_longPressTimer->setSingleShot(true);
    m_longPressTimer->setInterval(longPressMs);
    // Runs 600 ms after a press that is still down and has not become a drag. The pressed state
    // ends here, where the long press begins; the release later sends onLongPress(false).
    connect(m_longPressTimer, &QTimer::timeout, this, [this] {
        if (!downLocation || dragged)
            return;
        longPressing = true;
        if (onPress)
            onPress(false);
        if (onLongPress)
            onLongPress(true);
    });
}

bool BallHostingView::hits(QPointF local) const
{
    // In the 104 by 104 view the centre is (52, 52), so (80, 80) lies about 39.6 away and misses
    // the radius of 34, though inTrackingSquare() accepts it: the square's corners hover but take
    // no press.
    const QPointF c = QRectF(rect()).center();
    return std::hypot(local.x() - c.x(), local.y() - c.y()) <= hitRadius;
}

void BallHostingView::setHovering(bool value)
{
    if (hovering == value)
        return;
    hovering = value;
    if (onHover)
        onHover(value);
}

// Begins a gesture. A press outside the circle is ignored, which lets Qt offer it to the parent
// widget, and it leaves downLocation unset, so no drag or click follows. A right click acts at
// once on the press.
void BallHostingView::press(QMouseEvent *event, int clickCount)
{
    if (!hits(event->position())) {
        event->ignore();
        return;
    }
    if (event->button() == Qt::RightButton) {
        if (onRightClick)
            onRightClick();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Qt sends press, release, double click, release. The first release therefore reports onClick
    // and the second, with a count of 2, onDoubleClick.
    m_clickCount = clickCount;
    downLocation = ScreenSpace::toUp(event->globalPosition());
    originAtDown = window() ? ScreenSpace::frame(*window()).topLeft() : QPointF();
    // frame().topLeft() of a y-up rectangle is its lower-left corner.
    dragged = false;
    longPressing = false;
    if (onPress)
        onPress(true);
    m_longPressTimer->start();
}

void BallHostingView::mousePressEvent(QMouseEvent *event) { press(event, 1); }

void BallHostingView::mouseDoubleClickEvent(QMouseEvent *event) { press(event, 2); }

bool BallHostingView::inTrackingSquare(QPointF local) const
{
    const QPointF c = QRectF(rect()).center();
    return std::abs(local.x() - c.x()) <= trackingSide / 2 && std::abs(local.y() - c.y()) <= trackingSide / 2;
}

void BallHostingView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // Entering again after a window was stacked over the ball and away.
    setHovering(inTrackingSquare(event->position()));
}

void BallHostingView::mouseMoveEvent(QMouseEvent *event)
{
    setHovering(inTrackingSquare(event->position()));

    if (!downLocation || !window() || longPressing)
        return;
    const QPointF now = ScreenSpace::toUp(event->globalPosition());
    const QPointF delta = now - *downLocation;
    if (!dragged) {
        if (std::hypot(delta.x(), delta.y()) < dragThreshold)
            return;
        if (onPress)
            onPress(false);
        if (onDragBegan)
            onDragBegan();
        // A drag and a long press exclude each other: the timer stops here, and once it has fired,
        // the longPressing test above returns before a drag can begin.
        m_longPressTimer->stop();
    }
    dragged = true;
    // Computed from the origin at the press and the whole distance since then, so rounding in
    // single moves does not add up.
    ScreenSpace::setOrigin(*window(), originAtDown + delta);
}

void BallHostingView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !downLocation)
        return;
    m_longPressTimer->stop();
    if (onPress)
        onPress(false);
    // Tested in this order so that a long press or a drag does not also count as a click.
    if (longPressing) {
        longPressing = false;
        if (onLongPress)
            onLongPress(false);
    } else if (dragged) {
        if (onMoved)
            onMoved();
    } else if (m_clickCount == 2) {
        if (onDoubleClick)
            onDoubleClick();
    } else if (m_clickCount == 1) {
        if (onClick)
            onClick();
    }
    downLocation.reset();
}

void BallHostingView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

// The view needs the tracker and the hosting view, and the halo needs the panel, so the declared
// order of these members matters. Panel, hosting view and ball view coincide and share one
// coordinate system.
BallWindowController::BallWindowController(AssistantModel &model, SettingsStore &settings, ItemSource items,
                                           QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_settings(settings)
    , m_items(std::move(items))
    , m_panel(std::make_unique<FloatingPanel>(QSize(int(side), int(side)), false))
    , m_fan(new FanMenuController(settings, this))
    , m_tracker(new EyeTracker(model, settings, this))
    , m_halo(new BallHaloWindow(model, settings, *m_panel, this))
    , m_hosting(new BallHostingView(m_panel.get()))
    , m_view(new BallView(model, *m_tracker, settings, m_hosting))
    , m_dwell(new QTimer(this))
{
    m_hosting->setGeometry(0, 0, int(side), int(side));
    m_view->setGeometry(0, 0, int(side), int(side));
    m_panel->setInputCircle(QPointF(side / 2, side / 2), BallHostingView::hitRadius);
    m_panel->setOpaqueOutline([this] { return m_view->outline().translated(m_view->pos()); });
    m_tracker->window = m_panel.get();
    // A still pointer costs nothing: the tracker reads it only after X says
    // it moved.
    auto *motion = new PointerMotionMonitor(this);
    m_tracker->watchPointer = [motion](bool on) {
        if (!on) {
            motion->disarm();
            return false;
        }
        return motion->arm();
    };
    connect(motion, &PointerMotionMonitor::moved, m_tracker, &EyeTracker::pointerMoved);
    connect(m_tracker, &EyeTracker::tChanged, &m_halo->view(), &BallHaloView::beat);
    TypingActivity &typing = TypingActivity::shared();
    m_tracker->typing = [&typing] { return typing.typing(); };
    connect(&typing, &TypingActivity::typingChanged, m_view, [this, &typing] { m_view->setTypingActive(typing.typing()); });
    connect(&typing, &TypingActivity::tickChanged, m_view, &BallView::nod);
    m_dwell->setSingleShot(true);
    m_dwell->setInterval(400);
    // The conditions are checked when the 400 ms are over, because a press may have come meanwhile
    // or the panel may have turned transparent, as it does while BalloonEggController shows its
    // balloon in the ball's place.
    connect(m_dwell, &QTimer::timeout, this, [this] {
        if (m_model.ballHovering() && !m_model.ballPressed() && m_panel->windowOpacity() > 0.9 && canHoverOpen())
            m_fan->open(m_items(), *m_panel, FanMenuController::Mode::hover);
    });

    QPointer<BallWindowController> self(this);
    // The target is looked up at the time of the click, so ballClicked and ballDoubleClicked can
    // be assigned after construction.
    auto clickRule = [self](bool twice) {
        if (!self || self->clickIgnored())
            return;
        self->m_tracker->poke();
        self->m_fan->close(true);
        const auto &call = twice ? self->ballDoubleClicked : self->ballClicked;
        if (call)
            call();
    };
    m_hosting->onClick = [clickRule] { clickRule(false); };
    m_hosting->onDoubleClick = [clickRule] { clickRule(true); };
    m_hosting->onHover = [self](bool hovering) {
        if (!self)
            return;
        self->m_model.setBallHovering(hovering);
        if (!hovering) {
            self->cancelDwell();
        } else {
            self->m_tracker->poke();
            self->scheduleHoverMenu();
        }
    };
    m_hosting->onPress = [self](bool pressed) {
        if (!self)
            return;
        self->m_model.setBallPressed(pressed);
        if (pressed)
            self->cancelDwell();
    };
    m_hosting->onDragBegan = [self] {
        if (self)
            self->m_fan->close(false);
    };
    m_hosting->onLongPress = [self](bool began) {
        if (!self)
            return;
        if (began) {
            self->cancelDwell();
            self->m_fan->close(false);
        }
        if (self->onLongPress)
            self->onLongPress(began);
    };
    m_hosting->onMoved = [self] {
        if (self)
            self->settle();
    };
    m_hosting->onRightClick = [self] {
        if (self)
            self->rightClick();
    };
    m_fan->onOpenChange = [self](bool open) {
        if (self)
            self->m_model.setMenuOpen(open);
    };
    restorePosition();
}

BallWindowController::~BallWindowController() = default;

bool BallWindowController::clickIgnored() const
{
    // With a dismissal at 10.0 on the fan's clock, a ball click at 10.4 is dropped and one at 10.7
    // counts. Otherwise a click that closed the menu could also act on the ball.
    return m_fan->dismissedByClickAt && m_fan->clock() - *m_fan->dismissedByClickAt < 0.6;
}

void BallWindowController::rightClick()
{
    cancelDwell();
    m_tracker->poke();
    // Toggles the sticky fan. A fan open in hover mode does not match here, so a right click can
    // turn it sticky instead of closing it.
    if (m_fan->isOpen() && m_fan->mode() == FanMenuController::Mode::sticky) {
        m_fan->close(true);
    } else if (clickIgnored()) {
        m_fan->close(true);
    } else {
        m_fan->open(m_items(), *m_panel, FanMenuController::Mode::sticky);
    }
}

void BallWindowController::scheduleHoverMenu()
{
    // A repeated call starts the wait again from zero.
    cancelDwell();
    if (!m_settings.ballHoverMenu() || m_fan->isOpen())
        return;
    m_dwell->start();
}

void BallWindowController::cancelDwell() { m_dwell->stop(); }

bool BallWindowController::dwellPending() const { return m_dwell->isActive(); }

void BallWindowController::settle()
{
    // Clamping comes first so that the saved origin is the one the panel ends up with.
    clampToScreen();
    const QPointF origin = ScreenSpace::frame(*m_panel).topLeft();
    m_settings.preferences().setValue(QStringLiteral("ballX"), origin.x());
    m_settings.preferences().setValue(QStringLiteral("ballY"), origin.y());
}

void BallWindowController::restorePosition()
{
    QSettings &preferences = m_settings.preferences();
    if (preferences.contains(QStringLiteral("ballX"))) {
        const QPointF origin(preferences.value(QStringLiteral("ballX")).toDouble(),
                             preferences.value(QStringLiteral("ballY")).toDouble());
        // The panel is moved before the clamp, which picks the screen from the panel's current
        // frame.
        ScreenSpace::setOrigin(*m_panel, origin);
        clampToScreen();
    } else if (const auto visible = ScreenSpace::mainVisibleFrame()) {
        // With a visible frame 1920 wide at x 0, x becomes 1920 - 104 - 16 = 1800; y is 120 above
        // the bottom edge.
        ScreenSpace::setOrigin(*m_panel, {visible->x() + visible->width() - side - 16, visible->y() + 120});
    }
}

void BallWindowController::clampToScreen()
{
    const QRectF frame = ScreenSpace::frame(*m_panel);
    QScreen *screen = ScreenSpace::screenContaining(frame.center());
    if (!screen)
        return;
    const QRectF v = ScreenSpace::visibleFrame(*screen);
    // On a frame 1920 wide at x 0, x may run from -20 to 1920 - 104 + 20 = 1836. A 56 wide ball
    // centred in the panel has 24 of room on each side, so with 20 of overhang it stays 4 inside
    // the edge.
    const double x = std::min(std::max(frame.x(), v.x() - overhang), v.x() + v.width() - frame.width() + overhang);
    const double y = std::min(std::max(frame.y(), v.y() - overhang), v.y() + v.height() - frame.height() + overhang);
    ScreenSpace::setOrigin(*m_panel, {x, y});
}

} // namespace vellora
