#include "FloatingPanel.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QImage>
#include <QMoveEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace vellora {

namespace {

xcb_connection_t *x11Connection()
{
    if (auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
        return x11->connection();
    return nullptr;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t result = reply->atom;
    free(reply);
    return result;
}

using Panels = QList<QPointer<FloatingPanel>>;

Panels &allPanels()
{
    static Panels panels;
    return panels;
}

xcb_window_t rootWindow(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// The X event a native event filter is handed, when it is of this type.
template<typename Event>
const Event *xcbEvent(const QByteArray &type, void *message, uint8_t responseType)
{
    if (type != "xcb_generic_event_t")
        return nullptr;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != responseType)
        return nullptr;
    return reinterpret_cast<const Event *>(event);
}

} // namespace

FloatingPanel::FloatingPanel(QSize size, bool canKey, QWidget *parent)
    : QWidget(parent,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint
                  | (canKey ? Qt::WindowFlags() : Qt::WindowDoesNotAcceptFocus))
    , m_canKey(canKey)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11NetWmWindowTypeUtility);
    setAutoFillBackground(false);
    resize(size);
    Panels &panels = allPanels();
    panels.removeAll(QPointer<FloatingPanel>());
    panels.append(this);
    watchWindowManagerStacking();
}

void FloatingPanel::setIgnoresMouseEvents(bool ignores)
{
    m_ignoresMouse = ignores;
    setWindowFlag(Qt::WindowTransparentForInput, ignores);
    // A window manager frames its windows in windows of its own, which
    // would still catch the pointer: a click-through panel goes unmanaged.
    setWindowFlag(Qt::BypassWindowManagerHint, ignores);
    setAttribute(Qt::WA_TransparentForMouseEvents, ignores);
}

void FloatingPanel::setInputCircle(QPointF center, double radius)
{
    m_inputCircle = {center, radius};
    applyInputShape();
}

void FloatingPanel::setInputRect(std::optional<QRect> rect)
{
    if (m_inputRect == rect)
        return;
    m_inputRect = rect;
    applyInputShape();
}

void FloatingPanel::setTakesInput(bool takes)
{
    if (m_takesInput == takes)
        return;
    m_takesInput = takes;
    applyInputShape();
}

bool FloatingPanel::inputShapeContains(QPointF local) const
{
    if (m_ignoresMouse || !m_takesInput || !rect().contains(local.toPoint()))
        return false;
    xcb_connection_t *c = x11Connection();
    if (c && testAttribute(Qt::WA_WState_Created)) {
        xcb_shape_get_rectangles_reply_t *reply = xcb_shape_get_rectangles_reply(
            c, xcb_shape_get_rectangles(c, xcb_window_t(winId()), XCB_SHAPE_SK_INPUT), nullptr);
        if (reply) {
            const double scale = devicePixelRatioF();
            const QPointF device = local * scale;
            const xcb_rectangle_t *rects = xcb_shape_get_rectangles_rectangles(reply);
            const int count = xcb_shape_get_rectangles_rectangles_length(reply);
            bool inside = false;
            for (int i = 0; i < count && !inside; ++i)
                inside = device.x() >= rects[i].x && device.x() < rects[i].x + rects[i].width
                    && device.y() >= rects[i].y && device.y() < rects[i].y + rects[i].height;
            free(reply);
            return inside;
        }
    }
    if (m_inputRect)
        return m_inputRect->contains(local.toPoint());
    if (!m_inputCircle)
        return true;
    const QPointF d = local - m_inputCircle->first;
    return std::hypot(d.x(), d.y()) <= m_inputCircle->second;
}

namespace {

// The compositing manager of screen n owns the selection _NET_WM_CM_Sn.
xcb_atom_t compositorSelection(xcb_connection_t *c)
{
    static const xcb_atom_t selection = [c] {
        int screen = 0;
        const QString display = qEnvironmentVariable("DISPLAY");
        const qsizetype dot = display.lastIndexOf(u'.');
        if (dot > display.lastIndexOf(u':'))
            screen = display.mid(dot + 1).toInt();
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
        return atom(c, name.constData());
    }();
    return selection;
}

std::optional<bool> &compositedSeen()
{
    static std::optional<bool> seen;
    return seen;
}

// Hears a compositing manager start or stop: XFixes reports every change
// of the selection's owner.
class CompositorWatch final : public QAbstractNativeEventFilter {
public:
    uint8_t notifyType = 0;
    xcb_atom_t selection = XCB_ATOM_NONE;
    std::function<void()> changed;

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        const auto *notify = xcbEvent<xcb_xfixes_selection_notify_event_t>(type, message, notifyType);
        if (notify && notify->subtype <= XCB_XFIXES_SELECTION_EVENT_SELECTION_CLIENT_CLOSE
            && notify->selection == selection && changed)
            changed();
        return false;
    }
};

// The outline as the window shape wants it: runs of covered device pixels,
// a band of equal rows as one rectangle.
std::vector<QRect> shapeOf(const QPainterPath &outline, QSize size, double scale)
{
    QImage mask(QSize(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale))),
                QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        // A pixel is in when its centre is: an edge pixel half covered would
        // be seen dark against what lies beneath, not blended into it.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.scale(scale, scale);
        painter.fillPath(outline, Qt::black);
    }
    std::vector<QRect> rects;
    std::vector<QRect> row;
    size_t bandStart = 0;
    for (int y = 0; y < mask.height(); ++y) {
        row.clear();
        const auto *line = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        for (int x = 0; x < mask.width();) {
            if (qAlpha(line[x]) == 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < mask.width() && qAlpha(line[x]) != 0)
                ++x;
            row.push_back(QRect(start, y, x - start, 1));
        }
        const size_t bandSize = rects.size() - bandStart;
        const bool same = bandSize > 0 && bandSize == row.size() && rects[bandStart].bottom() == y - 1
            && std::equal(row.begin(), row.end(), rects.begin() + qsizetype(bandStart), [](QRect a, QRect b) {
                   return a.left() == b.left() && a.width() == b.width();
               });
        if (same) {
            for (size_t i = bandStart; i < rects.size(); ++i)
                rects[i].setBottom(y);
        } else {
            bandStart = rects.size();
            rects.insert(rects.end(), row.begin(), row.end());
        }
    }
    return rects;
}

} // namespace

bool FloatingPanel::compositingAvailable()
{
    xcb_connection_t *c = x11Connection();
    if (!c)
        return true;
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, compositorSelection(c)), nullptr);
    if (!reply)
        return false;
    const bool owned = reply->owner != XCB_NONE;
    free(reply);
    return owned;
}

bool FloatingPanel::composited()
{
    std::optional<bool> &seen = compositedSeen();
    if (!seen)
        seen = compositingAvailable();
    return *seen;
}

void FloatingPanel::setComposited(bool composited)
{
    std::optional<bool> &seen = compositedSeen();
    if (seen == composited)
        return;
    seen = composited;
    // Drawings that leave out what needs blending are drawn again.
    for (const QPointer<FloatingPanel> &panel : std::as_const(allPanels()))
        if (panel) {
            panel->applyOutline();
            panel->update();
        }
}

void FloatingPanel::watchCompositingManager()
{
    static CompositorWatch *watch = nullptr;
    xcb_connection_t *c = x11Connection();
    if (watch || !c)
        return;
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return;
    // The extension answers a client only after it said which version it speaks.
    free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION,
                                                                    XCB_XFIXES_MINOR_VERSION), nullptr));
    watch = new CompositorWatch;
    watch->notifyType = uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    watch->selection = compositorSelection(c);
    watch->changed = [] { setComposited(compositingAvailable()); };
    xcb_xfixes_select_selection_input(c, rootWindow(c), watch->selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    qApp->installNativeEventFilter(watch);
    xcb_flush(c);
}

void FloatingPanel::setOpaqueOutline(std::function<QPainterPath()> outline)
{
    m_outline = std::move(outline);
    watchCompositingManager();
    applyOutline();
}

void FloatingPanel::applyOutline()
{
    if (!m_outline || !testAttribute(Qt::WA_WState_Created))
        return;
    xcb_connection_t *c = x11Connection();
    if (!c)
        return;
    const xcb_window_t window = xcb_window_t(winId());
    // A window made anew (a changed window flag) starts without a shape.
    if (window != m_shapedWindow) {
        m_shapedWindow = window;
        m_shapeSent.reset();
    }
    std::optional<std::vector<QRect>> wanted;
    if (!composited())
        wanted = shapeOf(m_outline(), size(), devicePixelRatioF());
    if (wanted == m_shapeSent)
        return;
    if (wanted) {
        std::vector<xcb_rectangle_t> rects;
        rects.reserve(wanted->size());
        for (const QRect &r : *wanted)
            rects.push_back({int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                             uint32_t(rects.size()), rects.data());
    } else {
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, 0, 0, XCB_NONE);
    }
    m_shapeSent = std::move(wanted);
    xcb_flush(c);
}

namespace {

Panels &keptInFront()
{
    static Panels panels;
    return panels;
}

// Fixes made since the last ordering asked for, so that a window manager
// that will not stack as asked is not asked for ever.
int &fixesLeft()
{
    static int left = 0;
    return left;
}
constexpr int fixesPerRequest = 4;

// Hears the window manager restack its windows: it rewrites the root
// window's _NET_CLIENT_LIST_STACKING after every change.
class StackingWatch final : public QAbstractNativeEventFilter {
public:
    xcb_window_t root = XCB_NONE;
    xcb_atom_t stacking = XCB_ATOM_NONE;
    std::function<void()> restacked;

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        const auto *change = xcbEvent<xcb_property_notify_event_t>(type, message, XCB_PROPERTY_NOTIFY);
        if (change && change->window == root && change->atom == stacking && restacked)
            restacked();
        return false;
    }
};

} // namespace

void FloatingPanel::orderFront()
{
    fixesLeft() = fixesPerRequest;
    show();
    if (m_parentPanel && m_parentPanel->isVisible()) {
        // A child comes forward only as far as directly above its parent.
        m_parentPanel->stackChildren();
    } else {
        raise();
        for (FloatingPanel *child : childPanels())
            child->show();
        stackChildren();
    }
    raiseKeptInFront(this);
}

void FloatingPanel::setKeptInFront(bool kept)
{
    Panels &panels = keptInFront();
    panels.removeAll(QPointer<FloatingPanel>(this));
    panels.removeAll(QPointer<FloatingPanel>());
    if (kept)
        panels.append(this);
}

void FloatingPanel::raiseKeptInFront(const FloatingPanel *except)
{
    bool raised = false;
    for (const QPointer<FloatingPanel> &panel : std::as_const(keptInFront()))
        if (panel && panel != except && panel->isVisible()) {
            panel->raise();
            raised = true;
        }
    // What was asked last stands: a panel that stood over them no longer does.
    if (raised || (except && keptInFront().contains(except)))
        for (const QPointer<FloatingPanel> &panel : std::as_const(allPanels()))
            if (panel)
                panel->m_over = nullptr;
}

void FloatingPanel::orderOut()
{
    fixesLeft() = fixesPerRequest;
    hide();
    if (m_over) {
        m_over = nullptr;
        raiseKeptInFront(this);
    }
}

void FloatingPanel::orderBelow(FloatingPanel &other)
{
    fixesLeft() = fixesPerRequest;
    // Raising this panel and then the other one leaves this one directly
    // under it, whatever the window manager's own sibling rules. What is
    // kept in front stays behind both: a menu is used, not read around.
    if (!isVisible())
        show();
    raise();
    other.raise();
    other.stackChildren();
    m_over = &other;
}

void FloatingPanel::stackChildren()
{
    const QList<FloatingPanel *> children = childPanels();
    if (children.isEmpty() || !isVisible())
        return;
    xcb_connection_t *c = x11Connection();
    const xcb_window_t parent = c ? xcb_window_t(screenWindow()) : XCB_NONE;
    for (FloatingPanel *child : children) {
        if (!child->isVisible())
            continue;
        // A window manager stacks only what it manages: an unmanaged child
        // raised would stand above every managed window, the bubble kept in
        // front included. The server puts it directly above its parent at
        // once; the window manager's later restacks are followed in
        // keepStackingOrder().
        if (parent != XCB_NONE && child->unmanaged()) {
            const uint32_t values[] = {parent, XCB_STACK_MODE_ABOVE};
            xcb_configure_window(c, xcb_window_t(child->winId()),
                                 XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        } else {
            child->raise();
        }
    }
    if (c)
        xcb_flush(c);
}

bool FloatingPanel::unmanaged() const
{
    return testAttribute(Qt::WA_WState_Created) && windowFlags().testFlag(Qt::BypassWindowManagerHint);
}

void FloatingPanel::keepStackingOrder()
{
    QList<FloatingPanel *> shown;
    for (const QPointer<FloatingPanel> &panel : std::as_const(allPanels()))
        if (panel && panel->isVisible())
            shown.append(panel);
    for (FloatingPanel *panel : std::as_const(shown))
        if (!panel->childPanels().isEmpty())
            panel->stackChildren();

    // A window manager places a window it starts managing, and raises one
    // that is clicked, by rules of its own, after the raises asked for: the
    // order asked for is asked for again until it holds.
    QList<FloatingPanel *> kept;
    for (const QPointer<FloatingPanel> &panel : std::as_const(keptInFront()))
        if (panel && panel->isVisible() && !panel->unmanaged())
            kept.append(panel);
    if (kept.isEmpty() || fixesLeft() <= 0)
        return;
    const QList<quint64> order = screenOrderFrontToBack();
    const auto depth = [&order](const FloatingPanel *panel) {
        const quint64 window = panel->screenWindow();
        return window ? int(order.indexOf(window)) : -1;
    };
    for (FloatingPanel *panel : std::as_const(shown)) {
        if (!panel->m_over || !panel->m_over->isVisible())
            continue;
        const int at = depth(panel);
        for (const FloatingPanel *k : std::as_const(kept))
            if (at >= 0 && depth(k) >= 0 && depth(k) < at) {
                --fixesLeft();
                panel->raise();
                panel->m_over->raise();
                panel->m_over->stackChildren();
                return;
            }
        return;
    }
    for (const FloatingPanel *k : std::as_const(kept)) {
        const int at = depth(k);
        for (const FloatingPanel *panel : std::as_const(shown)) {
            if (kept.contains(panel) || panel->unmanaged())
                continue;
            const int other = depth(panel);
            if (at >= 0 && other >= 0 && other < at) {
                --fixesLeft();
                for (FloatingPanel *front : std::as_const(kept))
                    front->raise();
                return;
            }
        }
    }
}

void FloatingPanel::watchWindowManagerStacking()
{
    static StackingWatch *watch = nullptr;
    xcb_connection_t *c = x11Connection();
    if (watch || !c)
        return;
    watch = new StackingWatch;
    watch->root = rootWindow(c);
    watch->stacking = atom(c, "_NET_CLIENT_LIST_STACKING");
    watch->restacked = [] { keepStackingOrder(); };
    // Added to whatever Qt itself listens for on the root window.
    if (xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, watch->root), nullptr)) {
        const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        if (mask != attributes->your_event_mask)
            xcb_change_window_attributes(c, watch->root, XCB_CW_EVENT_MASK, &mask);
        free(attributes);
    }
    qApp->installNativeEventFilter(watch);
    xcb_flush(c);
}

void FloatingPanel::addChildPanel(FloatingPanel *child)
{
    if (!child || child->m_parentPanel == this)
        return;
    if (child->m_parentPanel)
        child->m_parentPanel->removeChildPanel(child);
    child->m_parentPanel = this;
    m_children.append(child);
    stackChildren();
}

void FloatingPanel::removeChildPanel(FloatingPanel *child)
{
    m_children.removeAll(child);
    if (child && child->m_parentPanel == this)
        child->m_parentPanel = nullptr;
}

QList<FloatingPanel *> FloatingPanel::childPanels() const
{
    QList<FloatingPanel *> result;
    for (const auto &child : m_children)
        if (child)
            result.append(child);
    return result;
}

void FloatingPanel::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    const QPoint delta = event->pos() - event->oldPos();
    if (delta.isNull())
        return;
    for (FloatingPanel *child : childPanels())
        child->move(child->pos() + delta);
}

void FloatingPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (QWindow *window = windowHandle()) {
        window->removeEventFilter(this);
        window->installEventFilter(this);
    }
    applyWindowManagerHints();
    applyInputShape();
    applyPictureGravity();
    if (m_outline) {
        // Looked at again on every showing, in case no change was heard.
        setComposited(compositingAvailable());
        applyOutline();
    }
}

void FloatingPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyOutline();
}

bool FloatingPanel::event(QEvent *event)
{
    // Before the panel paints, its shape follows what it is about to draw.
    if (event->type() == QEvent::UpdateRequest && m_outline && !composited())
        applyOutline();
    return QWidget::event(event);
}

bool FloatingPanel::eventFilter(QObject *watched, QEvent *event)
{
    // A window manager raises a window that is clicked, by rules of its own:
    // each click is a new reason to ask for the order again, however many
    // fixes the clicks before it took. Its restack may have been heard
    // before the click reaches us, so the order is looked at once more.
    if (event->type() == QEvent::MouseButtonPress && watched == windowHandle()) {
        fixesLeft() = fixesPerRequest;
        QTimer::singleShot(0, qApp, [] { keepStackingOrder(); });
    }
    return QWidget::eventFilter(watched, event);
}

void FloatingPanel::setKeepsPictureInPlace(bool keeps)
{
    if (m_keepsPictureInPlace == keeps)
        return;
    m_keepsPictureInPlace = keeps;
    applyPictureGravity();
}

void FloatingPanel::applyPictureGravity()
{
    if (!testAttribute(Qt::WA_WState_Created))
        return;
    xcb_connection_t *c = x11Connection();
    if (!c)
        return;
    // Static gravity keeps the window's pixels fixed to the screen through a
    // move and resize; a transparent background pixel (the panel is
    // translucent) clears what the resize uncovers instead of leaving
    // whatever the server had there. Qt's own choice is north-west gravity
    // with no background.
    const uint32_t values[] = {0, m_keepsPictureInPlace ? XCB_GRAVITY_STATIC : XCB_GRAVITY_NORTH_WEST};
    if (m_keepsPictureInPlace)
        xcb_change_window_attributes(c, xcb_window_t(winId()), XCB_CW_BACK_PIXEL | XCB_CW_BIT_GRAVITY, values);
    else
        xcb_change_window_attributes(c, xcb_window_t(winId()), XCB_CW_BIT_GRAVITY, values + 1);
    xcb_flush(c);
}

void FloatingPanel::applyWindowManagerHints()
{
    xcb_connection_t *c = x11Connection();
    if (!c)
        return;
    const xcb_window_t window = xcb_window_t(winId());
    const xcb_atom_t netWmState = atom(c, "_NET_WM_STATE");
    // On every desktop, out of taskbars, pagers and the window switcher
    // (window managers leave skip-taskbar windows out of focus cycling), above
    // ordinary windows.
    const xcb_atom_t states[] = {atom(c, "_NET_WM_STATE_STICKY"), atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 atom(c, "_NET_WM_STATE_SKIP_PAGER"), atom(c, "_NET_WM_STATE_ABOVE")};
    const uint32_t allDesktops = 0xFFFFFFFF;

    // The show event comes before the window is mapped, and a window manager
    // reads an unmapped window's states from its properties only: messages
    // sent now would reach it before it manages the window and be lost. The
    // states Qt itself writes at mapping are kept beside ours.
    std::vector<xcb_atom_t> wanted;
    if (xcb_get_property_reply_t *reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, netWmState, XCB_ATOM_ATOM, 0, 64), nullptr)) {
        const auto *present = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        wanted.assign(present, present + xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t)));
        free(reply);
    }
    for (xcb_atom_t state : states)
        if (std::find(wanted.begin(), wanted.end(), state) == wanted.end())
            wanted.push_back(state);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, netWmState, XCB_ATOM_ATOM, 32, uint32_t(wanted.size()),
                        wanted.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);

    xcb_flush(c);
}

void FloatingPanel::applyInputShape()
{
    if (m_ignoresMouse || !testAttribute(Qt::WA_WState_Created))
        return;
    xcb_connection_t *c = x11Connection();
    if (!c)
        return;
    if (!m_takesInput) {
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                             xcb_window_t(winId()), 0, 0, 0, nullptr);
        m_shapeEmptied = true;
        xcb_flush(c);
        return;
    }
    if (m_inputRect) {
        const double scale = devicePixelRatioF();
        const QRect device = QRectF(QPointF(m_inputRect->topLeft()) * scale, QSizeF(m_inputRect->size()) * scale).toRect();
        const xcb_rectangle_t shape{int16_t(device.x()), int16_t(device.y()), uint16_t(std::max(0, device.width())),
                                    uint16_t(std::max(0, device.height()))};
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, xcb_window_t(winId()),
                             0, 0, 1, &shape);
        m_shapeEmptied = true;
        xcb_flush(c);
        return;
    }
    if (!m_inputCircle) {
        // Back to the whole window after a shape of our own.
        if (m_shapeEmptied)
            xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, xcb_window_t(winId()), 0, 0, XCB_NONE);
        m_shapeEmptied = false;
        xcb_flush(c);
        return;
    }
    m_shapeEmptied = false;
    // The circle as one rectangle per pixel row, in device pixels.
    const double scale = devicePixelRatioF();
    const double cx = m_inputCircle->first.x() * scale;
    const double cy = m_inputCircle->first.y() * scale;
    const double r = m_inputCircle->second * scale;
    std::vector<xcb_rectangle_t> rows;
    for (int y = int(std::floor(cy - r)); y < int(std::ceil(cy + r)); ++y) {
        const double dy = y + 0.5 - cy;
        if (std::abs(dy) > r)
            continue;
        const double half = std::sqrt(r * r - dy * dy);
        const int x0 = int(std::lround(cx - half));
        const int x1 = int(std::lround(cx + half));
        if (x1 > x0)
            rows.push_back({int16_t(x0), int16_t(y), uint16_t(x1 - x0), 1});
    }
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, xcb_window_t(winId()), 0,
                         0, uint32_t(rows.size()), rows.data());
    xcb_flush(c);
}

QList<quint64> FloatingPanel::screenOrderFrontToBack()
{
    QList<quint64> result;
    xcb_connection_t *c = x11Connection();
    if (!c)
        return result;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, rootWindow(c)), nullptr);
    if (!tree)
        return result;
    const xcb_window_t *windows = xcb_query_tree_children(tree);
    // The server lists the root's children bottom to top.
    for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0; --i)
        result.append(windows[i]);
    free(tree);
    return result;
}

quint64 FloatingPanel::screenWindow() const
{
    xcb_connection_t *c = x11Connection();
    if (!c || !testAttribute(Qt::WA_WState_Created) || !isVisible())
        return 0;
    // Up from the panel's window to the root's child that holds it.
    xcb_window_t window = xcb_window_t(winId());
    for (int depth = 0; depth < 8; ++depth) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!tree)
            return 0;
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        free(tree);
        if (parent == root || parent == XCB_NONE)
            return window;
        window = parent;
    }
    return 0;
}

} // namespace vellora
