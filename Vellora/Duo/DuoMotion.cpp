#include "Duo/DuoMotion.h"

#include "Support/Appearance.h"
#include "Support/Easing.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>

namespace vellora {

namespace DuoMotion {

namespace {

void fade(QWidget *widget, int ms, double from, double to, std::function<void()> done)
{
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(from);
    // The effect it replaces takes its running fade along.
    widget->setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setDuration(ms);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setEasingCurve(bubbleEasing());
    QPointer<QWidget> target(widget);
    QPointer<QGraphicsOpacityEffect> mine(effect);
    // However the fade ends (finished, replaced, its widget gone), done runs
    // once, and a plain widget, which paints faster and sharper, is left.
    QObject::connect(animation, &QObject::destroyed, [target, mine, done = std::move(done)] {
        if (target && mine && target->graphicsEffect() == mine)
            target->setGraphicsEffect(nullptr);
        if (done)
            done();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

bool animates(const QWidget *widget)
{
    return widget && widget->isVisible() && !Motion::reduced();
}

void fadeIn(QWidget *widget, int ms)
{
    if (!animates(widget))
        return;
    fade(widget, ms, 0, 1, {});
}

void fadeOut(QWidget *widget, int ms, std::function<void()> done)
{
    if (!animates(widget)) {
        if (done)
            done();
        return;
    }
    fade(widget, ms, 1, 0, std::move(done));
}

} // namespace DuoMotion

} // namespace vellora
