#pragma once

#include "Assistant/AssistantModel.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QSize>
#include <QTimer>
#include <QWidget>

namespace vellora {

class BubbleRoot;
class FloatingPanel;
class VoiceInput;

// Owns the speech bubble's window: shows it when the model has bubble
// content, fades it out when the content is cleared, and keeps it beside the
// ball on the side with more room, its tail aimed at the ball's centre. It
// writes the side and the tail position back into the model, from which the
// bubble draws its outline.
class BubbleWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr int fadeMs = 160;
    static constexpr int holdLimitMs = 1500;

    BubbleWindowController(AssistantModel *model, VoiceInput *voice, QWidget *ball, QObject *parent = nullptr);
    ~BubbleWindowController() override;

    FloatingPanel *panel() const { return m_panel; }
    BubbleRoot *root() const { return m_root; }
    bool shown() const { return m_shown; }
    bool revealed() const { return m_revealed; }
    QSize measured() const { return m_measured; }
    // Whether the bubble still waits for its window to reach its new size.
    bool holding() const { return m_hold.isActive(); }

    void present();
    void fadeOut();
    // Coalesces requests: any number in one turn of the event loop lay out once.
    void setNeedsLayout();
    void layout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setClickThrough(bool through);
    // The window system resizes a window later than Qt lays it out: a bubble
    // whose window changes size paints nothing until the window has that
    // size, so no card is ever seen cut off or out of place; meanwhile the
    // window shows its last picture where it stood.
    void holdUntil(QSize size);
    void windowResized(QSize size);
    void releaseHold();

    QPointer<AssistantModel> m_model;
    QPointer<QWidget> m_ball;
    FloatingPanel *m_panel;
    BubbleRoot *m_root;
    QPropertyAnimation *m_fade;
    QSize m_measured;
    bool m_shown = false;
    bool m_revealed = false;
    bool m_pendingLayout = false;
    QTimer m_hold;
    QSize m_holdSize;
    bool m_watchingWindow = false;
};

} // namespace vellora
