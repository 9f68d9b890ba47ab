/*
 * Runs a popup menu of drawers beside a ball: open() lays out the items, fills the FanMenuState
 * shared with the view and shows the panel, and a timer then calls track() to update the hover. In
 * hover mode track() also closes the menu once the pointer has stayed away; in sticky mode a click
 * monitor and an application event filter do the closing. close() ends tracking at once but, when
 * animated, leaves the panel up until m_closeWork hides it. Positions are held in y-up screen
 * coordinates and converted through ScreenSpace for Qt geometry.
 */
#include "FanMenuController.h"

#include "Support/MonotonicClock.h"
#include "Ball/ScreenSpace.h"
#include "Platform/FloatingPanel.h"
#include "Platform/GlobalClickMonitor.h"
#include "Support/Appearance.h"
#include "Support/SettingsStore.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace vellora {

namespace {
constexpr double itemWidth = 138;
constexpr double itemHeight = 30;
} // namespace

// Accepting the press keeps it from passing on to the parent widget, so the matching release comes
// to this view.
void FanHostingView::mousePressEvent(QMouseEvent *event) { event->accept(); }

void FanHostingView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    // The injected pointer wins over the event's position, so a replaced pointer also decides
    // where clicks land.
    if (onClick)
        onClick(pointer ? pointer() : ScreenSpace::toUp(event->globalPosition()));
}

FanMenuController::FanMenuController(SettingsStore &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_panel(std::make_unique<FloatingPanel>(QSize(10, 10), false))
    , m_state(new FanMenuState(this))
    , m_hosting(new FanHostingView(*m_state, settings, m_panel.get()))
    , m_timer(new QTimer(this))
    , m_closeWork(new QTimer(this))
    , m_clickMonitor(new GlobalClickMonitor(this))
{
    pointer = ScreenSpace::pointer;
    clock = monotonicNow;
    // These lambdas read the members when called, so replacing the controller's clock or pointer
    // later also reaches the view.
    m_hosting->clock = [this] { return clock(); };
    m_hosting->pointer = [this] { return pointer(); };
    QPointer<FanMenuController> self(this);
    // The outline is in the view's coordinates and is shifted by the view's position into the
    // panel's.
    m_panel->setOpaqueOutline([this] { return m_hosting->outline().translated(m_hosting->pos()); });
    m_hosting->onClick = [self](QPointF point) {
        if (self)
            self->click(point);
    };
    m_timer->setInterval(1000 / 60);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &FanMenuController::track);
    m_closeWork->setSingleShot(true);
    connect(m_closeWork, &QTimer::timeout, this, [this] {
        // open() clears closingAt, so a timeout that comes after a reopening leaves the panel
        // alone.
        if (m_state->closingAt) {
            m_panel->orderOut();
            m_state->closingAt.reset();
        }
    });
    connect(m_clickMonitor, &GlobalClickMonitor::pressed, this, [this] {
        // Presses on the menu itself are its own clicks.
        if (!QRectF(m_panel->geometry()).contains(ScreenSpace::fromUp(pointer())))
            outsidePress();
    });
}

FanMenuController::~FanMenuController() { removeMonitors(); }

// A menu that is folding back counts as closed although its panel is still visible: open() may
// start it again and click() ignores it.
bool FanMenuController::isOpen() const { return m_panel->isVisible() && !m_state->closingAt; }

void FanMenuController::open(const QList<FanItem> &items, FloatingPanel &ball, Mode mode)
{
    m_closeWork->stop();
    // An open menu keeps its items and position. A sticky request upgrades a hover menu, but a
    // hover request never downgrades a sticky one.
    if (isOpen()) {
        if (mode == Mode::sticky) {
            m_mode = Mode::sticky;
            installMonitors();
        }
        return;
    }
    m_mode = mode;
    const QRectF ballFrame = ScreenSpace::frame(ball);
    const QPointF center = ballFrame.center();
    QRectF screen;
    if (QScreen *s = ball.screen() ? ball.screen() : ScreenSpace::screenContaining(center))
        screen = ScreenSpace::visibleFrame(*s);
    else
        screen = ballFrame.adjusted(-400, -400, 400, 400);

    QList<QSizeF> sizes;
    std::set<int> gaps;
    for (int i = 0; i < items.size(); ++i) {
        sizes.append(QSizeF(itemWidth, itemHeight));
        if (items[i].gapAfter)
            gaps.insert(i);
    }
    const double radius = m_state->ballRadius;
    const auto layout = FanLayout::compute(center, radius, sizes, gaps, screen, 5, 9, 20, 40, 16, 8);
    QRectF frame(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    for (const QRectF &f : layout.frames)
        frame = frame.united(f);
    // The margin leaves room for what is painted outside the layout: the opening ring reaches 21
    // beyond the ball's radius and a hovered drawer's shadow spreads by 10.
    frame.adjust(-28, -28, 28, 28);
    // Rounds outward to whole units, so 10.3 to 50.2 becomes 10 to 51 and no edge is cut when the
    // geometry turns into integers.
    frame = QRectF(QPointF(std::floor(frame.left()), std::floor(frame.top())),
                   QPointF(std::ceil(frame.right()), std::ceil(frame.bottom())));

    m_state->items = items;
    m_state->layout = layout;
    m_state->ballCenter = center;
    m_state->frame = frame;
    m_state->setHovered(std::nullopt);
    m_state->closingAt.reset();
    m_state->openedAt = clock();

    m_panel->setGeometry(ScreenSpace::fromUp(frame).toRect());
    m_hosting->setGeometry(0, 0, m_panel->width(), m_panel->height());
    m_panel->orderBelow(ball);
    m_state->changed();

    // A time left from the previous opening would let the first track() outside close the new menu
    // at once.
    m_outsideSince.reset();
    startTracking();
    if (m_mode == Mode::sticky)
        installMonitors();
    if (onOpenChange)
        onOpenChange(true);
}

void FanMenuController::close(bool animated)
{
    // Does nothing when hidden or already closing, so onOpenChange(false) is sent once per
    // opening.
    if (!m_panel->isVisible() || m_state->closingAt)
        return;
    m_timer->stop();
    removeMonitors();
    if (onOpenChange)
        onOpenChange(false);
    if (animated && !Motion::reduced()) {
        m_state->closingAt = clock();
        m_state->changed();
        // appear() brings the drawers to 0 within 0.14 s, so the panel is hidden just after they
        // have gone.
        m_closeWork->start(160);
    } else {
        m_panel->orderOut();
    }
}

void FanMenuController::click(QPointF point)
{
    if (!isOpen())
        return;
    const auto index = FanLayout::itemAt(point, m_state->layout, 2);
    if (index && *index < m_state->items.size()) {
        // Copied because the callbacks run by close() may change the state's list. The action
        // waits 50 ms, and with this as the timer's context it is dropped if the controller is
        // destroyed first.
        const FanItem item = m_state->items[*index];
        close(true);
        QTimer::singleShot(50, this, [action = item.action] {
            if (action)
                action();
        });
        return;
    }
    if (!FanLayout::contains(point, m_state->ballCenter, m_state->ballRadius, m_state->layout, 12))
        close(true);
}

void FanMenuController::startTracking() { m_timer->start(); }

void FanMenuController::track()
{
    const QPointF p = pointer();
    // Uses the same arguments as click(), so the highlighted item is the one a click would run.
    const auto index = FanLayout::itemAt(p, m_state->layout, 2);
    if (index != m_state->hovered()) {
        m_state->setHovered(index);
        // Moving from an item to empty space changes the hover but gives no tick.
        if (index) {
            ++hapticTicks;
            if (onHapticTick)
                onHapticTick();
        }
    }
    if (m_mode == Mode::sticky)
        return;
    // Leaving starts a countdown and coming back cancels it. Out at 5.0 and back at 5.2 keeps the
    // menu open; still out at 5.4 closes it.
    if (FanLayout::contains(p, m_state->ballCenter, m_state->ballRadius, m_state->layout, 12)) {
        m_outsideSince.reset();
    } else if (!m_outsideSince) {
        m_outsideSince = clock();
    } else if (clock() - *m_outsideSince > 0.3) {
        close(true);
    }
}

void FanMenuController::installMonitors()
{
    // Both open() paths may call this for the same menu, and the flag keeps the pair installed
    // once.
    if (m_monitorsInstalled)
        return;
    m_monitorsInstalled = true;
    m_clickMonitor->start();
    qApp->installEventFilter(this);
}

void FanMenuController::removeMonitors()
{
    if (!m_monitorsInstalled)
        return;
    m_monitorsInstalled = false;
    m_clickMonitor->stop();
    // qApp is null once the application object is gone, and the destructor may run after that.
    if (qApp)
        qApp->removeEventFilter(this);
}

void FanMenuController::outsidePress()
{
    // Stored before close(), so an onOpenChange handler can already read it.
    dismissedByClickAt = clock();
    close(true);
}

bool FanMenuController::eventFilter(QObject *watched, QEvent *event)
{
    // Without a display-wide monitor (no X11), presses in this
    // application's own windows still close the menu.
    if (!m_clickMonitor->isActive() && event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->window() != m_panel.get())
            outsidePress();
        // The press is passed on, so it still acts on the widget it hit; Escape below is swallowed
        // instead.
        return false;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        close(true);
        return true;
    }
    return false;
}

} // namespace vellora

