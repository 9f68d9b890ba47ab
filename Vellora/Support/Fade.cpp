/*
 * Animates widget opacity through a graphics effect driven by a variant animation, in two ways.
 * One-shot fades share animateOpacity, whose callback clears the effect or deletes the faded
 * widget. fadeVisible can be reversed: it records its running animation and direction as dynamic
 * properties on the widget, and a call for the other direction stops the old fade and continues
 * from the present opacity. When motion is off or the widget is off screen, the end state applies
 * without animation.
 */
#include "Support/Fade.h"

#include "Support/Appearance.h"
#include "Support/Easing.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

namespace vellora {

namespace {

const char *const fadeProperty = "vellora.fade";
const char *const leavingProperty = "vellora.fadeLeaving";

QVariantAnimation *runningFade(const QWidget *widget)
{
    return widget->property(fadeProperty).value<QVariantAnimation *>();
}

void stopFade(QWidget *widget)
{
    if (QVariantAnimation *fade = runningFade(widget)) {
        // Cleared before the stop, so that a finished signal from this fade would no longer find
        // it recorded as the running one.
        widget->setProperty(fadeProperty, QVariant());
        fade->stop();
        fade->deleteLater();
    }
    widget->setProperty(leavingProperty, false);
}

// Runs opacity from one value to another on the widget, then done.
QVariantAnimation *animateOpacity(QWidget *widget, double from, double to, int milliseconds,
                                  std::function<void()> done)
{
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(from);
    widget->setGraphicsEffect(effect);
    auto *animation = new QVariantAnimation(widget);
    animation->setDuration(milliseconds);
    animation->setEasingCurve(bubbleEasing());
    animation->setStartValue(from);
    animation->setEndValue(to);
    // Replacing or clearing a widget's effect deletes it, possibly while the animation still runs,
    // hence the guarded pointer.
    QPointer<QGraphicsOpacityEffect> guard(effect);
    QObject::connect(animation, &QVariantAnimation::valueChanged, widget, [guard](const QVariant &value) {
        if (guard)
            guard->setOpacity(value.toDouble());
    });
    QObject::connect(animation, &QVariantAnimation::finished, widget, std::move(done));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

} // namespace

bool animates(const QWidget *widget)
{
    return widget && !Motion::reduced() && widget->isVisible();
}

void easeTowards(QVariantAnimation &animation, double &amount, double target, bool animate, QWidget *widget)
{
    // Stopped first in either case, so that a running animation's handler cannot overwrite the
    // amount set below.
    animation.stop();
    if (!animate || amount == target) {
        amount = target;
        if (widget)
            widget->update();
        return;
    }
    animation.setStartValue(amount);
    animation.setEndValue(target);
    animation.start();
}

void fadeIn(QWidget *widget, int milliseconds)
{
    // A widget holds one graphics effect and a new one deletes the old, so a widget that already
    // has one appears without a fade.
    if (!animates(widget) || widget->graphicsEffect())
        return;
    animateOpacity(widget, 0, 1, milliseconds, [widget] { widget->setGraphicsEffect(nullptr); });
}

void fadeOutAndDelete(QWidget *widget, int milliseconds)
{
    if (!widget)
        return;
    if (!animates(widget)) {
        widget->hide();
        widget->deleteLater();
        return;
    }
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->raise();
    animateOpacity(widget, 1, 0, milliseconds, [widget] {
        widget->hide();
        widget->deleteLater();
    });
}

void dissolveFrom(QWidget *widget, const QPixmap &before, int milliseconds)
{
    if (!animates(widget) || before.isNull())
        return;
    auto *picture = new QLabel(widget);
    picture->setPixmap(before);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Sized in device-independent units: a picture of 400 × 200 pixels at ratio 2 covers 200 ×
    // 100.
    picture->setGeometry(QRect(QPoint(0, 0), before.deviceIndependentSize().toSize()));
    picture->show();
    picture->raise();
    animateOpacity(picture, 1, 0, milliseconds, [picture] { picture->deleteLater(); });
}

QPixmap pictureBefore(QWidget *ground, QWidget *part)
{
    if (!animates(part) || part->graphicsEffect())
        return {};
    const QList<QWidget *> inside = part->findChildren<QWidget *>();
    if (std::any_of(inside.cbegin(), inside.cend(), [](const QWidget *w) { return w->graphicsEffect(); }))
        return {};
    return ground->grab(QRect(part->mapTo(ground, QPoint(0, 0)), part->size()));
}

bool isFadingOut(const QWidget *widget)
{
    return widget && widget->property(leavingProperty).toBool();
}

void fadeVisible(QWidget *widget, bool visible, int milliseconds, std::function<void()> settled)
{
    if (!widget)
        return;
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    QWidget *parent = widget->parentWidget();
    // The parent's visibility decides, since a widget about to appear is still hidden itself.
    if (Motion::reduced() || !parent || !parent->isVisible()) {
        stopFade(widget);
        if (effect)
            widget->setGraphicsEffect(nullptr);
        widget->setVisible(visible);
        if (settled)
            settled();
        return;
    }
    // A widget that is fading out counts as hidden here, so a second request to hide changes
    // nothing while a request to show reverses the fade.
    if (visible == (!widget->isHidden() && !isFadingOut(widget)))
        return;
    const double from = effect ? effect->opacity() : (widget->isHidden() ? 0.0 : 1.0);
    stopFade(widget);
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    // Set before show(), so that a widget coming from hidden is not drawn opaque first.
    effect->setOpacity(from);
    if (visible)
        widget->show();
    widget->setProperty(leavingProperty, !visible);
    auto *fade = new QVariantAnimation(widget);
    // Only the remaining distance is timed: a 200 ms fade-out reversed at opacity 0.75 needs 200 ×
    // 0.25 = 50 ms back.
    fade->setDuration(int(milliseconds * (visible ? 1 - from : from)));
    fade->setEasingCurve(bubbleEasing());
    fade->setStartValue(from);
    fade->setEndValue(visible ? 1.0 : 0.0);
    QPointer<QGraphicsOpacityEffect> guard(effect);
    QObject::connect(fade, &QVariantAnimation::valueChanged, widget, [guard](const QVariant &value) {
        if (guard)
            guard->setOpacity(value.toDouble());
    });
    QObject::connect(fade, &QVariantAnimation::finished, widget, [widget, fade, visible, settled = std::move(settled)] {
        // A fade that has been replaced must not change the visibility or clear the effect its
        // successor is using.
        if (runningFade(widget) != fade)
            return;
        widget->setProperty(fadeProperty, QVariant());
        widget->setProperty(leavingProperty, false);
        // A settled widget draws without the offscreen pass of the effect.
        widget->setGraphicsEffect(nullptr);
        widget->setVisible(visible);
        fade->deleteLater();
        if (settled)
            settled();
    });
    // Recorded before the start, because a fade of zero duration can finish inside start() and its
    // handler must find itself here.
    widget->setProperty(fadeProperty, QVariant::fromValue(fade));
    fade->start();
}

} // namespace vellora
