/*
 * Keeps a registry of widgets by identifier together with one focused identifier, and moves,
 * activates and displays that focus. remoteFocus() attaches a RemoteAnchor to a control; the
 * anchor registers the control when created, shown or reparented, and unregisters it when
 * destroyed. Changing the focus only stores an identifier and emits focusedIDChanged; every anchor
 * then compares it with its own and shows or fades its FocusRing. Queries filter and sort the
 * registry afresh on each call, so they follow the current layout and visibility.
 */
#include "Support/ContinuousCorners.h"
#include "Support/RemoteFocus.h"

#include "remote/RemoteNav.h"
#include "Support/AccentStore.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QTimer>

namespace vellora {

RemoteFocus &RemoteFocus::shared()
{
    // Never deleted, so anchors destroyed late in shutdown can still unregister.
    static RemoteFocus *focus = new RemoteFocus;
    return *focus;
}

// Emits even when the identifier is unchanged, and does not look it up: an unregistered one simply
// matches no entry.
void RemoteFocus::setFocusedID(std::optional<QString> id)
{
    m_focusedID = std::move(id);
    emit focusedIDChanged();
}

QList<std::shared_ptr<RemoteFocus::Entry>> RemoteFocus::items(QWidget *window,
                                                              const std::optional<QString> &group) const
{
    // These two lists grow in step, so an index into places is also an index into candidates.
    QList<std::shared_ptr<Entry>> candidates;
    QList<halvero::RemoteNav::Place> places;
    if (!window)
        return candidates;
    for (const std::shared_ptr<Entry> &entry : m_entries) {
        QWidget *view = entry->view;
        // isVisibleTo() ignores whether the window itself is shown, so a hidden window still lists
        // its controls.
        if (!view || view->window() != window || !view->isVisibleTo(window))
            continue;
        if (view->width() <= 1 || view->height() <= 1)
            continue;
        if (group && entry->group != *group)
            continue;
        // Window coordinates make controls with different parents comparable.
        const QPoint origin = view == window ? QPoint() : view->mapTo(window, QPoint());
        candidates.append(entry);
        places.append({double(origin.y()), double(origin.x()), double(view->height())});
    }
    // The hash iterates in no useful order; the sequence comes from readingOrder() alone.
    QList<std::shared_ptr<Entry>> ordered;
    for (int index : halvero::RemoteNav::readingOrder(places))
        ordered.append(candidates[index]);
    return ordered;
}

bool RemoteFocus::move(int step, QWidget *window, const std::optional<QString> &group)
{
    const QList<std::shared_ptr<Entry>> list = items(window, group);
    // Stays empty when the focused control is hidden, in another window or outside the group;
    // moveFocus() then gets no starting point.
    std::optional<int> current;
    for (int i = 0; i < list.size(); ++i) {
        if (m_focusedID && list[i]->id == *m_focusedID)
            current = i;
    }
    const std::optional<int> next = halvero::RemoteNav::moveFocus(int(list.size()), current, step);
    setFocusedID(next ? std::optional<QString>(list[*next]->id) : std::nullopt);
    return next.has_value();
}

bool RemoteFocus::activate(QWidget *window, const std::optional<QString> &group)
{
    if (!m_focusedID)
        return false;
    // The list shares ownership of its entries, so one stays alive even if its action unregisters
    // it. A focused control without an action still counts as activated.
    for (const std::shared_ptr<Entry> &entry : items(window, group)) {
        if (entry->id == *m_focusedID) {
            if (entry->action)
                entry->action();
            return true;
        }
    }
    return false;
}

bool RemoteFocus::hasFocus(QWidget *window, const std::optional<QString> &group) const
{
    if (!m_focusedID)
        return false;
    for (const std::shared_ptr<Entry> &entry : items(window, group)) {
        if (entry->id == *m_focusedID)
            return true;
    }
    return false;
}

void RemoteFocus::registerControl(const QString &id, QWidget *view, const QString &group,
                                  std::function<void()> action)
{
    const std::shared_ptr<Entry> existing = m_entries.value(id);
    // The same view is updated in place, so holders of the shared entry see the new group and
    // action. Another view gets a fresh entry, and holders of the old one keep it unchanged.
    if (existing && existing->view == view) {
        existing->group = group;
        existing->action = std::move(action);
        return;
    }
    m_entries.insert(id, std::make_shared<Entry>(Entry{id, view, group, std::move(action)}));
}

// The view check stops a dying control from removing a successor that took over its identifier.
// The focused identifier is left alone, so a control shown later under it gets the ring again.
void RemoteFocus::unregister(const QString &id, QWidget *view)
{
    const std::shared_ptr<Entry> existing = m_entries.value(id);
    if (existing && existing->view && existing->view == view)
        m_entries.remove(id);
}

namespace {

QString groupOf(QWidget *control)
{
    for (QWidget *w = control; w; w = w->parentWidget()) {
        const QVariant group = w->property(RemoteFocus::groupProperty);
        // Tests validity, not content, so an empty string set on a near ancestor still ends the
        // search.
        if (group.isValid())
            return group.toString();
    }
    return RemoteFocus::defaultGroup;
}

// The accent outline 4 px outside a focused control; takes no input.
class FocusRing : public QWidget {
public:
    static constexpr int outset = 4;
    static constexpr int glow = 6;

    FocusRing(double radius, QWidget *parent) : QWidget(parent), m_radius(radius)
    {
        // The ring is raised over the control and would otherwise swallow its clicks.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        auto *opacity = new QGraphicsOpacityEffect(this);
        opacity->setOpacity(0);
        setGraphicsEffect(opacity);
        m_fade = new QPropertyAnimation(opacity, "opacity", this);
        m_fade->setDuration(160);
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.22, 1), QPointF(0.36, 1), QPointF(1, 1));
        m_fade->setEasingCurve(curve);
        // Checks m_shown because this also runs at the end of a fade-in, which must leave the ring
        // visible.
        connect(m_fade, &QPropertyAnimation::finished, this, [this] {
            if (!m_shown)
                hide();
        });
        hide();
    }

    // Fades in or out; hidden once faded out.
    void setShown(bool shown)
    {
        if (shown == m_shown)
            return;
        m_shown = shown;
        if (shown)
            show();
        // With no start value set, a stopped animation restarts from the current opacity: a fade
        // reversed at 0.4 continues from 0.4.
        m_fade->stop();
        m_fade->setEndValue(shown ? 1.0 : 0.0);
        m_fade->start();
    }
    // False as soon as a fade-out begins, though the widget is still on screen.
    bool shown() const { return m_shown; }

    void follow(const QWidget *control)
    {
        // geometry() is in the parent's coordinates, so ring and control must be siblings. A 100
        // by 40 control at (20, 30) gets a 120 by 60 ring widget at (10, 20).
        const int margin = outset + glow;
        setGeometry(control->geometry().adjusted(-margin, -margin, margin, margin));
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = AccentStore::shared().color().color();
        const QRectF ring = QRectF(rect()).adjusted(glow, glow, -glow, -glow);
        const double radius = m_radius + 3;
        // A soft shadow of the accent, then the line drawn inside the edge.
        for (int i = glow; i > 0; --i) {
            QColor shade = accent;
            // Rises inwards: the outermost line (i = 6) has alpha 0.1125 / 6, about 0.019, and the
            // innermost (i = 1) has 0.1125.
            shade.setAlphaF(float(0.45 * 0.25 * (glow - i + 1) / glow));
            painter.setPen(QPen(shade, 1));
            const QPainterPath halo = continuousRoundedRect(ring.adjusted(-i, -i, i, i), radius + i);
            painter.drawPath(halo);
        }
        // Insetting by half the 2.5 pen keeps the line's outer edge on the ring's edge.
        const QPainterPath path = continuousRoundedRect(ring.adjusted(1.25, 1.25, -1.25, -1.25), radius - 1.25);
        painter.setPen(QPen(accent, 2.5));
        painter.drawPath(path);
    }

private:
    double m_radius;
    QPropertyAnimation *m_fade;
    bool m_shown = false;
};

// Keeps a control's registration in step with its window and draws its ring.
class RemoteAnchor : public QObject {
public:
    RemoteAnchor(QWidget *control, QString id, double radius, std::function<void()> action)
        : QObject(control), m_control(control), m_id(std::move(id)), m_radius(radius), m_action(std::move(action))
    {
        control->installEventFilter(this);
        connect(&RemoteFocus::shared(), &RemoteFocus::focusedIDChanged, this, &RemoteAnchor::updateFocus);
        configure();
    }

    ~RemoteAnchor() override
    {
        // QWidget deletes its children before QPointers to it are cleared, so m_control still
        // matches the entry here.
        RemoteFocus::shared().unregister(m_id, m_control);
        // The ring belongs to the control's parent and would outlive the control; the QPointer is
        // null if that parent deleted it first.
        delete m_ring;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_control) {
            switch (event->type()) {
            case QEvent::Show:
            case QEvent::ParentChange:
                configure();
                updateFocus();
                break;
            case QEvent::Move:
            case QEvent::Resize:
                // A hidden ring may lag behind, as updateFocus() repositions it before showing it.
                if (m_ring && m_ring->shown())
                    m_ring->follow(m_control);
                break;
            case QEvent::Hide:
                if (m_ring)
                    m_ring->setShown(false);
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    void configure()
    {
        if (!m_control)
            return;
        RemoteFocus::shared().registerControl(m_id, m_control, groupOf(m_control), m_action);
    }

    void updateFocus()
    {
        if (!m_control)
            return;
        const std::optional<QString> focused = RemoteFocus::shared().focusedID();
        const bool isFocused = focused && *focused == m_id && m_control->isVisible();
        QWidget *parent = m_control->parentWidget();
        if (isFocused && parent) {
            // A reparented control needs a new ring, since the old one sits in the former parent.
            if (!m_ring || m_ring->parentWidget() != parent) {
                delete m_ring;
                m_ring = new FocusRing(m_radius, parent);
            }
            m_ring->follow(m_control);
            m_ring->setShown(true);
            // Scrolls only on gaining focus; updateFocus() also runs for repeated signals and
            // shows, which must not pull the page back.
            if (!m_wasFocused) {
                // Let enclosing scroll areas reveal the control with a margin.
                QPointer<QWidget> control = m_control;
                QTimer::singleShot(0, this, [control] {
                    for (QWidget *w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget()) {
                        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
                            scroll->ensureWidgetVisible(control, 6, 24);
                            // Stops at the nearest scroll area; outer ones are not asked to
                            // scroll.
                            break;
                        }
                    }
                });
            }
        } else if (m_ring) {
            m_ring->setShown(false);
        }
        m_wasFocused = isFocused;
    }

    QPointer<QWidget> m_control;
    QString m_id;
    double m_radius;
    std::function<void()> m_action;
    QPointer<FocusRing> m_ring;
    bool m_wasFocused = false;
};

} // namespace

void remoteFocus(QWidget *control, const QString &id, double radius, std::function<void()> action)
{
    // The control owns the anchor and deletes it with itself; it must not be null, as the
    // constructor dereferences it.
    new RemoteAnchor(control, id, radius, std::move(action));
}

} // namespace vellora
