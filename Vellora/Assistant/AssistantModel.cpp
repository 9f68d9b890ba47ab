/*
 * Holds the mood and bubble state that the views watch, and announces changes through signals.
 * Delayed work goes through a replaceable scheduler: one item returns the mood to idle, another
 * hides the bubble. Each new item replaces the previous one of its kind, and the callbacks check
 * that their mood or bubble is still current before acting.
 */
#include "AssistantModel.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace vellora {

namespace {

// The timer is a member, so destroying the handle stops the work just as cancelling does. The
// owner must keep the handle until the work has run.
class TimerWork : public DelayedWork {
public:
    TimerWork(double seconds, std::function<void()> work)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [work = std::move(work)] { work(); });
        // Negative delays become zero, and fractions of a millisecond are cut off: 2.5 seconds
        // gives 2500.
        m_timer.start(int(std::max(0.0, seconds) * 1000));
    }
    void cancel() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

} // namespace

WorkScheduler mainQueueScheduler()
{
    return [](double seconds, std::function<void()> work) -> std::unique_ptr<DelayedWork> {
        return std::make_unique<TimerWork>(seconds, std::move(work));
    };
}

AssistantModel::AssistantModel(QObject *parent)
    : AssistantModel(mainQueueScheduler(), parent)
{
}

AssistantModel::AssistantModel(WorkScheduler scheduler, QObject *parent)
    : QObject(parent)
    , m_schedule(std::move(scheduler))
{
}

AssistantModel::~AssistantModel() = default;

void AssistantModel::assignMood(BallMood mood)
{
    if (m_mood == mood)
        return;
    m_mood = mood;
    emit moodChanged();
}

void AssistantModel::setMood(BallMood mood, std::optional<double> revertAfter)
{
    // Done even when the mood stays the same, so setting it again without a delay removes an
    // earlier revert.
    if (m_moodResetWork)
        m_moodResetWork->cancel();
    assignMood(mood);
    if (!revertAfter)
        return;
    // The item checks the mood it set, so a revert that fires late after a
    // newer mood leaves that mood alone.
    QPointer<AssistantModel> self(this);
    m_moodResetWork = m_schedule(*revertAfter, [self, mood] {
        if (self && self->m_mood == mood)
            self->assignMood(BallMood::idle);
    });
}

void AssistantModel::show(BubbleContent content, std::optional<double> autoHide)
{
    m_bubble = std::move(content);
    emit bubbleChanged();
    // The token is renewed after the first signal, so a slot on bubbleChanged still reads the old
    // one.
    m_bubbleToken = QUuid::createUuid();
    emit bubbleTokenChanged();
    m_autoHideDelay = autoHide;
    rescheduleAutoHide();
}

void AssistantModel::cancelAutoHide()
{
    if (m_autoHideWork)
        m_autoHideWork->cancel();
    m_autoHideWork.reset();
}

void AssistantModel::rescheduleAutoHide()
{
    cancelAutoHide();
    if (!m_autoHideDelay || m_bubbleHovering)
        return;
    QPointer<AssistantModel> self(this);
    const QUuid token = m_bubbleToken;
    // The token ties this work to one bubble, so a late run cannot hide its successor.
    m_autoHideWork = m_schedule(std::max(*m_autoHideDelay, minimumAutoHide), [self, token] {
        if (self && self->m_bubbleToken == token)
            self->hideBubble();
    });
}

void AssistantModel::hideBubble()
{
    cancelAutoHide();
    // Forgetting the delay keeps a later pointer exit from scheduling another hide.
    m_autoHideDelay.reset();
    const bool hadBubble = m_bubble.has_value();
    m_bubble.reset();
    if (hadBubble)
        emit bubbleChanged();
    switch (m_mood) {
    case BallMood::happy:
    case BallMood::confused:
    case BallMood::asking:
    case BallMood::thinking:
    case BallMood::listening:
        assignMood(BallMood::idle);
        break;
    // Alert and sleeping outlast the bubble.
    case BallMood::alert:
    case BallMood::sleeping:
    case BallMood::idle:
        break;
    }
}

void AssistantModel::setBallHovering(bool value)
{
    if (m_ballHovering == value)
        return;
    m_ballHovering = value;
    emit ballHoveringChanged();
}

void AssistantModel::setMenuOpen(bool value)
{
    if (m_menuOpen == value)
        return;
    m_menuOpen = value;
    emit menuOpenChanged();
}

void AssistantModel::setBallPressed(bool value)
{
    if (m_ballPressed == value)
        return;
    m_ballPressed = value;
    emit ballPressedChanged();
}

void AssistantModel::setBubbleHovering(bool value)
{
    if (m_bubbleHovering == value)
        return;
    m_bubbleHovering = value;
    emit bubbleHoveringChanged();
    // Cancelling keeps the stored delay, which is why leaving can start it afresh.
    if (value)
        cancelAutoHide();
    else
        rescheduleAutoHide();
}

void AssistantModel::setBubbleOnRight(bool value)
{
    if (m_bubbleOnRight == value)
        return;
    m_bubbleOnRight = value;
    emit bubbleOnRightChanged();
}

void AssistantModel::setBubbleTailY(double value)
{
    if (m_bubbleTailY == value)
        return;
    m_bubbleTailY = value;
    emit bubbleTailYChanged();
}

} // namespace vellora
