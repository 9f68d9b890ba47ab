/*
 * Presents the painted jar to assistive technology as a group of virtual buttons, one per dot.
 * install() gives Qt a factory that wraps a jar when its interface is wanted; the wrapper makes a
 * button the first time it is asked for, registers it with QAccessible and remembers its id. A
 * button finds its dot by idea id when queried, so it survives reordering and turns invalid once
 * its idea leaves the jar. The wrapper's destructor deletes the buttons that are still registered.
 */
#include "Inspirations/JarAccessible.h"

#include "Inspirations/InspirationJar.h"

#include <QPointer>
#include <QWindow>

namespace vellora {

namespace {

class BallAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    BallAccessible(InspirationJar *jar, QString id) : m_jar(jar), m_id(std::move(id)) {}

    bool isValid() const override { return m_jar && index() >= 0; }
    // A ball is painted rather than being a widget, so it has no QObject; window() and parent() go
    // through the jar instead.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_jar ? m_jar->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_jar ? QAccessible::queryAccessibleInterface(m_jar) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        const int i = index();
        if (i < 0 || (kind != QAccessible::Name && kind != QAccessible::Description))
            return {};
        return kind == QAccessible::Name ? m_jar->dots()[i].title : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const std::optional<QRectF> box = m_jar->ballRect(m_id);
        if (!box)
            return {};
        // The ball's box is in the jar's coordinates while Qt expects screen coordinates, so the
        // corner is mapped and the size kept.
        return QRect(m_jar->mapToGlobal(box->topLeft().toPoint()), box->size().toSize());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !m_jar || !m_jar->isVisible();
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        // A reader may still hold the element after its idea has gone, so validity is checked
        // again before selecting.
        if (name == pressAction() && isValid())
            m_jar->select(m_id);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    const QString &id() const { return m_id; }

private:
    int index() const
    {
        // The QPointer turns null when the jar is destroyed, which makes a leftover element
        // invalid instead of dangling.
        if (!m_jar)
            return -1;
        const QList<InspirationJar::Dot> &dots = m_jar->dots();
        for (qsizetype i = 0; i < dots.size(); ++i)
            if (dots[i].id == m_id)
                return int(i);
        return -1;
    }

    QPointer<InspirationJar> m_jar;
    QString m_id;
};

QAccessibleInterface *jarAccessible(const QString &className, QObject *object)
{
    // Qt offers objects of other classes to this factory too; returning null lets it look
    // elsewhere.
    if (className == QLatin1String(InspirationJar::staticMetaObject.className()))
        if (auto *jar = qobject_cast<InspirationJar *>(object))
            return new JarAccessible(jar);
    return nullptr;
}

} // namespace

JarAccessible::JarAccessible(InspirationJar *jar) : QAccessibleWidget(jar, QAccessible::Grouping) {}

JarAccessible::~JarAccessible()
{
    // Qt may have dropped an interface already, so each id is looked up before it is deleted.
    for (const QAccessible::Id id : std::as_const(m_balls))
        if (QAccessible::accessibleInterface(id))
            QAccessible::deleteAccessibleInterface(id);
}

void JarAccessible::install()
{
    // The static initialiser runs once, and the comma expression turns the void call into a value
    // for it.
    static const bool installed = (QAccessible::installFactory(jarAccessible), true);
    Q_UNUSED(installed);
}

InspirationJar *JarAccessible::jar() const
{
    // The cast holds because the constructor accepts nothing but an InspirationJar.
    return static_cast<InspirationJar *>(widget());
}

int JarAccessible::childCount() const
{
    return int(jar()->dots().size());
}

QAccessibleInterface *JarAccessible::child(int index) const
{
    const QList<InspirationJar::Dot> &dots = jar()->dots();
    if (index < 0 || index >= dots.size())
        return nullptr;
    const QString &id = dots[index].id;
    // An id whose interface has since been deleted looks up as null; a fresh element is then made
    // and its id replaces the old one.
    if (const auto known = m_balls.constFind(id); known != m_balls.cend())
        if (QAccessibleInterface *ball = QAccessible::accessibleInterface(*known))
            return ball;
    auto *ball = new BallAccessible(jar(), id);
    // Registering hands ownership to QAccessible, so the element is later removed by id and not
    // with delete.
    m_balls.insert(id, QAccessible::registerAccessibleInterface(ball));
    return ball;
}

int JarAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const QList<InspirationJar::Dot> &dots = jar()->dots();
    for (qsizetype i = 0; i < dots.size(); ++i)
        if (const auto known = m_balls.constFind(dots[i].id); known != m_balls.cend())
            if (QAccessible::accessibleInterface(*known) == child)
                return int(i);
    return -1;
}

QAccessibleInterface *JarAccessible::childAt(int x, int y) const
{
    const std::optional<QString> id = jar()->ballAt(jar()->mapFromGlobal(QPoint(x, y)));
    if (!id)
        return nullptr;
    const QList<InspirationJar::Dot> &dots = jar()->dots();
    for (qsizetype i = 0; i < dots.size(); ++i)
        if (dots[i].id == *id)
            return child(int(i));
    return nullptr;
}

} // namespace vellora
