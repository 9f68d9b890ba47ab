#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QTimer>
#include <QWidget>

class QPainter;

namespace vellora {

// Whether the user is typing in one of our own text fields: raised on each
// key press or input-method commit that reaches a focused text widget of
// this application, lowered 1.6 s after the last one. Only events delivered
// to this process are seen; nothing watches the keyboard globally.
class TypingActivity : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool typing READ typing WRITE setTyping NOTIFY typingChanged)
    Q_PROPERTY(int tick READ tick NOTIFY tickChanged)
public:
    static constexpr int quietMs = 1600;

    static TypingActivity &shared();

    // Installs the application event filter once; later calls do nothing.
    void install();
    bool installed() const { return m_installed; }
    // Records one qualifying keystroke.
    void keystroke();

    bool typing() const { return m_typing; }
    // Set directly by previews; a later keystroke burst takes over again.
    void setTyping(bool typing);
    int tick() const { return m_tick; }

    // Whether a key or commit event sent to this object counts: our text
    // widgets with the focus, no Ctrl held (shortcuts are not typing).
    static bool qualifies(QObject *watched, QEvent *event);

signals:
    void typingChanged();
    void tickChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TypingActivity();

    bool m_typing = false;
    int m_tick = 0;
    bool m_installed = false;
    QTimer m_stop;
};

// Three dots hopping one after the other, drawn on the ball's face while the
// user types. They stand still, and their frame clock pauses, when motion
// is reduced.
class TypingDots : public QWidget {
    Q_OBJECT
public:
    static constexpr double dot = 3;
    static constexpr double spacing = 1.6;
    static constexpr double hop = 2.2;

    explicit TypingDots(QColor color, QWidget *parent = nullptr);
    // The vertical offset of dot i (0...2) at t seconds; negative is up.
    static double offset(int index, double seconds);
    // Seconds since 1 January 2001 UTC, so the hop phase matches other
    // clocks drawing the same dots.
    static double now();
    // Draws the three dots centred on the point as they stand at t seconds
    // (at rest with reduced motion).
    static void paint(QPainter &painter, QPointF center, QColor color, double seconds);
    QSize sizeHint() const override;
    void setColor(QColor color);
    // Whether the frame clock runs: only while shown and motion is not reduced.
    bool running() const { return m_frame.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    QTimer m_frame;
};

} // namespace vellora
