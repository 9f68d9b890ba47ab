#pragma once

#include <QAccessibleWidget>
#include <QHash>

namespace vellora {

class InspirationJar;

// The jar for assistive technology: one container named after its count,
// holding one pressable element per ball, named after the ball's idea.
class JarAccessible : public QAccessibleWidget {
public:
    explicit JarAccessible(InspirationJar *jar);
    ~JarAccessible() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    // Installed once; later calls do nothing.
    static void install();

private:
    InspirationJar *jar() const;
    // One element per idea id, made when first asked for and kept while
    // the jar lives, so a reader sees the same element for the same ball.
    mutable QHash<QString, QAccessible::Id> m_balls;
};

} // namespace vellora
