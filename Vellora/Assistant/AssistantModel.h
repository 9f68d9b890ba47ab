#pragma once

#include "Services/ReminderScheduler.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace vellora {

// The ball's expression and animation state.
enum class BallMood { idle, listening, thinking, asking, happy, confused, alert, sleeping };

// One button or answer chip of the speech bubble.
struct BubbleAction {
    enum class Style { primary, normal, subtle, destructive };

    QUuid id = QUuid::createUuid();
    QString title;
    Style style = Style::normal;
    std::optional<QColor> dot; // a calendar's colour in the calendar question
    std::optional<QString> note;
    std::function<void()> handler;

    static BubbleAction make(QString title, Style style, std::function<void()> handler,
                             std::optional<QColor> dot = std::nullopt, std::optional<QString> note = std::nullopt)
    {
        BubbleAction action;
        action.title = std::move(title);
        action.style = style;
        action.handler = std::move(handler);
        action.dot = std::move(dot);
        action.note = std::move(note);
        return action;
    }
};

struct MessageBubble {
    QString icon; // symbol name
    QColor tint;
    std::optional<QString> title;
    QString text;
    QList<BubbleAction> actions;
    bool allowsInput = false;
};

struct CreatedBubble {
    QString title;
    QDateTime start;
    QDateTime end;
    QString calendarTitle;
    QColor calendarColor;
    QString alarmText;
    std::optional<QString> location;
    QString sourceLabel;
    std::optional<QString> hint;
    QList<BubbleAction> actions;
    QString status;
};

struct AgendaItem {
    QUuid id = QUuid::createUuid();
    QString time;
    QString title;
    QColor color;
};

struct AgendaBubble {
    QString title;
    QList<AgendaItem> items;
    int more = 0;
    QList<BubbleAction> actions;
};

// What the speech bubble shows.
struct BubbleContent {
    struct Listening {
        std::optional<QString> prompt;
        QList<BubbleAction> actions;
    };
    struct Thinking {
        QString text;
    };
    std::variant<Listening, Thinking, MessageBubble, CreatedBubble, AgendaBubble, MeetingReminder> value;
};

// Runs work on the main thread after a delay; the returned handle cancels it.
// Tests replace it to step time by hand.
class DelayedWork {
public:
    virtual ~DelayedWork() = default;
    virtual void cancel() = 0;
};
using WorkScheduler = std::function<std::unique_ptr<DelayedWork>(double seconds, std::function<void()> work)>;
WorkScheduler mainQueueScheduler();

// The state the ball, the speech bubble and the dialogue share: the mood,
// the bubble's content and token, pointer flags, where the bubble sits, and
// the callbacks behind the bubble's own buttons.
class AssistantModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ballHovering READ ballHovering WRITE setBallHovering NOTIFY ballHoveringChanged)
    Q_PROPERTY(bool menuOpen READ menuOpen WRITE setMenuOpen NOTIFY menuOpenChanged)
    Q_PROPERTY(bool ballPressed READ ballPressed WRITE setBallPressed NOTIFY ballPressedChanged)
    Q_PROPERTY(bool bubbleHovering READ bubbleHovering WRITE setBubbleHovering NOTIFY bubbleHoveringChanged)
    Q_PROPERTY(bool bubbleOnRight READ bubbleOnRight WRITE setBubbleOnRight NOTIFY bubbleOnRightChanged)
    Q_PROPERTY(double bubbleTailY READ bubbleTailY WRITE setBubbleTailY NOTIFY bubbleTailYChanged)
public:
    explicit AssistantModel(QObject *parent = nullptr);
    AssistantModel(WorkScheduler scheduler, QObject *parent = nullptr);
    ~AssistantModel() override;

    BallMood mood() const { return m_mood; }
    // Sets the mood directly; only hiding the bubble and the eye tracker's
    // sleep and wake use this, the dialogue goes through setMood(_, revertAfter).
    void assignMood(BallMood mood);
    // With a delay the mood returns to idle later, unless it changed meanwhile.
    void setMood(BallMood mood, std::optional<double> revertAfter = std::nullopt);

    const std::optional<BubbleContent> &bubble() const { return m_bubble; }
    QUuid bubbleToken() const { return m_bubbleToken; }
    // Shows a bubble; with a delay (raised to at least 2.5 s) it hides itself.
    void show(BubbleContent content, std::optional<double> autoHide = std::nullopt);
    // Hides the bubble and returns the transient moods to idle.
    void hideBubble();

    bool ballHovering() const { return m_ballHovering; }
    void setBallHovering(bool value);
    bool menuOpen() const { return m_menuOpen; }
    void setMenuOpen(bool value);
    bool ballPressed() const { return m_ballPressed; }
    void setBallPressed(bool value);
    bool bubbleHovering() const { return m_bubbleHovering; }
    // The pointer on the bubble pauses its auto-hide; leaving starts the full
    // delay again.
    void setBubbleHovering(bool value);
    bool bubbleOnRight() const { return m_bubbleOnRight; }
    void setBubbleOnRight(bool value);
    double bubbleTailY() const { return m_bubbleTailY; }
    void setBubbleTailY(double value);

    std::function<void(const QString &)> onSubmitText;
    std::function<void(const MeetingReminder &)> onDismissReminder;
    std::function<void(const MeetingReminder &, int)> onSnoozeReminder;
    std::function<void(const MeetingReminder &)> onJoinReminder;
    std::function<void()> onStopListening;
    std::function<void()> onStartTyping;

    static constexpr double minimumAutoHide = 2.5;

signals:
    void moodChanged();
    void bubbleChanged();
    void bubbleTokenChanged();
    void ballHoveringChanged();
    void menuOpenChanged();
    void ballPressedChanged();
    void bubbleHoveringChanged();
    void bubbleOnRightChanged();
    void bubbleTailYChanged();

private:
    void rescheduleAutoHide();
    void cancelAutoHide();

    WorkScheduler m_schedule;
    BallMood m_mood = BallMood::idle;
    std::optional<BubbleContent> m_bubble;
    QUuid m_bubbleToken = QUuid::createUuid();
    bool m_ballHovering = false;
    bool m_menuOpen = false;
    bool m_ballPressed = false;
    bool m_bubbleHovering = false;
    bool m_bubbleOnRight = false;
    double m_bubbleTailY = 40;
    std::unique_ptr<DelayedWork> m_autoHideWork;
    std::optional<double> m_autoHideDelay;
    std::unique_ptr<DelayedWork> m_moodResetWork;
};

} // namespace vellora

Q_DECLARE_METATYPE(vellora::BallMood)
