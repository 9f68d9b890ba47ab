#pragma once

#include "geometry/BallColor.h"
#include "geometry/BallFidget.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>

class QTimer;
class QWidget;

namespace vellora {

class SettingsStore;
using halvero::BallColor;
using halvero::BallFidget;
using halvero::BallFidgets;
using halvero::Pose;

// The ball drawn as the application's icon.
struct DockBallView {
    BallColor color;
    Pose pose;
    QPointF gaze;
    double openness = 1;
    std::optional<BallFidgets::Expression> expression;

    static constexpr double side = 128;
    QImage render(double scale) const;
};

// While one of the application's titled windows is open (the taskbar shows
// it), those windows carry the living ball as their icon: it looks around,
// blinks and now and then fidgets, about 30 frames a second. A frame is drawn
// only when it changes and handed to the windows only when the picture did.
// The icon comes in the sizes taskbars and window switchers ask for; the
// taskbar's sizes follow every frame, the larger ones a switcher shows hold
// the ball at rest. It is also where the application decides, after one of
// its windows opens or closes, whether it shows as an ordinary windowed
// program or as a background helper with only its floating ball: there is no
// activation policy to switch on this desktop, so what remains is the
// animation.
class DockIconAnimator : public QObject {
    Q_OBJECT
public:
    struct Frame {
        Pose pose;
        QPointF gaze;
        double openness = 1;
        std::optional<BallFidgets::Expression> expression;
        BallColor color;
        bool operator==(const Frame &) const = default;
    };

    static DockIconAnimator &shared();
    DockIconAnimator(SettingsStore &settings, QObject *parent = nullptr);

    // The manager window and the note windows register here: only they make
    // the application a windowed program. Other top-level widgets (the tray
    // icon's host window, the floating panels, dialogs) never count.
    void addTitledWindow(QWidget *window);
    // Call after windows open or close: installs or removes the animation.
    void update();
    // The same while `closing` is being closed: it is still visible then but
    // no longer counts.
    void update(const QWidget *closing);
    // Whether a titled window is visible; tests replace it.
    std::function<bool()> showsTaskbarEntry;
    // Receives each new picture; by default showOnWindows.
    std::function<void(const QIcon &)> present;
    // Sets the icon on each visible titled window, and on those alone: the
    // application-wide icon would be resent to every widget of the process.
    void showOnWindows(const QIcon &icon);
    // The pixel sizes the pictures are drawn at, for a screen of that scale.
    static QList<int> iconSizes(double scale);
    // Whether a picture of that size follows every frame or holds the ball at rest.
    static bool followsEveryFrame(int size, double scale);
    std::function<double()> clock;
    std::function<double(double, double)> random;

    bool installed() const { return m_installed; }
    bool timerRunning() const;
    const std::optional<Frame> &shown() const { return m_shown; }
    int framesDrawn() const { return m_framesDrawn; }
    int picturesPresented() const { return m_picturesPresented; }
    std::optional<BallFidget> fidget() const { return m_fidget; }

    void tick();
    void play(BallFidget fidget);

private:
    void render(const Pose &pose);
    void scheduleTick();

    static constexpr int frameMs = 1000 / 30;

    SettingsStore &m_settings;
    QTimer *m_timer;
    const QWidget *m_closing = nullptr;
    bool m_installed = false;
    std::optional<BallFidget> m_fidget;
    double m_fidgetStart = 0;
    std::optional<BallFidgets::Expression> m_expression;
    double m_expressionUntil = 0;
    QPointF m_gaze;
    QPointF m_gazeTarget{0.2, 0.1};
    double m_openness = 1;
    std::optional<double> m_blinkUntil;
    double m_nextBlink = 0;
    double m_nextGlance = 0;
    double m_nextFidget = 0;
    std::optional<Frame> m_shown;
    int m_framesDrawn = 0;
    QList<QPointer<QWidget>> m_titled;
    QList<QImage> m_pictures;
    QList<QImage> m_stillPictures;
    std::optional<Frame> m_stillFrame;
    double m_stillScale = 0;
    QIcon m_icon;
    int m_picturesPresented = 0;
};

} // namespace vellora
