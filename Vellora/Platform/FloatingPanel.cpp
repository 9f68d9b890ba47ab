#include "FloatingPanel.h"

#include <QGuiApplication>
#include <QMoveEvent>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

xcb_window_t rootWindow(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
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

bool FloatingPanel::compositingAvailable()
{
    xcb_connection_t *c = x11Connection();
    if (!c)
        return true;
    // The compositing manager of screen n owns the selection _NET_WM_CM_Sn.
    int screen = 0;
    const QString display = qEnvironmentVariable("DISPLAY");
    const qsizetype dot = display.lastIndexOf(u'.');
    if (dot > display.lastIndexOf(u':'))
        screen = display.mid(dot + 1).toInt();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    const xcb_atom_t selection = atom(c, name.constData());
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    if (!reply)
        return false;
    const bool owned = reply->owner != XCB_NONE;
    free(reply);
    return owned;
}

namespace {

QList<QPointer<FloatingPanel>> &keptInFront()
{
    static QList<QPointer<FloatingPanel>> panels;
    return panels;
}

} // namespace

void FloatingPanel::orderFront()
{
    show();
    raise();
    for (FloatingPanel *child : childPanels()) {
        child->show();
        child->raise();
    }
    raiseKeptInFront();
}

void FloatingPanel::setKeptInFront(bool kept)
{
    QList<QPointer<FloatingPanel>> &panels = keptInFront();
    panels.removeAll(QPointer<FloatingPanel>(this));
    panels.removeAll(QPointer<FloatingPanel>());
    if (kept)
        panels.append(this);
}

void FloatingPanel::raiseKeptInFront()
{
    for (const QPointer<FloatingPanel> &panel : std::as_const(keptInFront()))
        if (panel && panel != this && panel->isVisible())
            panel->raise();
}

void FloatingPanel::orderOut() { hide(); }

void FloatingPanel::orderBelow(FloatingPanel &other)
{
    // Raising this panel and then the other one leaves this one directly
    // under it, whatever the window manager's own sibling rules.
    if (!isVisible())
        show();
    raise();
    other.raise();
    for (FloatingPanel *child : other.childPanels())
        child->raise();
    raiseKeptInFront();
}

void FloatingPanel::addChildPanel(FloatingPanel *child)
{
    if (!child || child->m_parentPanel == this)
        return;
    if (child->m_parentPanel)
        child->m_parentPanel->removeChildPanel(child);
    child->m_parentPanel = this;
    m_children.append(child);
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
    applyWindowManagerHints();
    applyInputShape();
    applyPictureGravity();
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

QList<quint64> FloatingPanel::stackingOrderFrontToBack()
{
    QList<quint64> result;
    xcb_connection_t *c = x11Connection();
    if (!c)
        return result;
    const xcb_atom_t stacking = atom(c, "_NET_CLIENT_LIST_STACKING");
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, rootWindow(c), stacking, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    if (!reply)
        return result;
    const auto *windows = static_cast<const xcb_window_t *>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_window_t));
    // The property lists bottom to top.
    for (int i = count - 1; i >= 0; --i)
        result.append(windows[i]);
    free(reply);
    return result;
}

} // namespace vellora
