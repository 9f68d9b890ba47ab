#include "DockIconAnimator.h"

#include "Support/MonotonicClock.h"
#include "Ball/BallSphere.h"
#include "Ball/FaceView.h"
#include "Support/Appearance.h"
#include "Support/SettingsStore.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <random>

namespace vellora {

namespace {

const QPointF glances[] = {{0.2, 0.1}, {-0.6, 0}, {0.6, -0.2}, {0, -0.5}, {-0.3, 0.3}, {0, 0}};

double uniform(double low, double high)
{
    static std::mt19937_64 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(low, std::nextafter(high, high + 1))(engine);
}

} // namespace

QImage DockBallView::render(double scale) const
{
    QImage image(QSize(int(side * scale), int(side * scale)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double size = 92;
    const QPointF centre(side / 2, side / 2);
    p.translate(centre + QPointF(0.6 * size * pose.dx, 0.4 * size * pose.dy + 3));
    p.rotate(pose.rotation);
    p.translate(0, size / 2);
    p.scale(pose.scaleX(), pose.squash);
    p.translate(0, -size / 2);
    BallSphere{false, size, color, 1}.paint(p, {0, 0});
    FaceView face;
    face.gaze = gaze;
    face.openness = openness;
    face.size = size;
    face.ink = faceInk(color, false);
    face.expression = expression;
    face.paint(p, {0, 0});
    return image;
}

DockIconAnimator &DockIconAnimator::shared()
{
    static DockIconAnimator *instance = new DockIconAnimator(SettingsStore::shared(), qApp);
    return *instance;
}

DockIconAnimator::DockIconAnimator(SettingsStore &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_timer(new QTimer(this))
{
    showsTaskbarEntry = [this] {
        for (const QPointer<QWidget> &window : std::as_const(m_titled))
            if (window && window != m_closing && window->isVisible())
                return true;
        return false;
    };
    present = [this](const QIcon &icon) { showOnWindows(icon); };
    clock = monotonicNow;
    random = uniform;
    const double now = clock();
    m_nextBlink = now + 2;
    m_nextGlance = now + 3;
    m_nextFidget = now + random(12, 25);
    m_timer->setInterval(frameMs);
    connect(m_timer, &QTimer::timeout, this, &DockIconAnimator::tick);
    // The frame after a change of these comes at once, whatever the wait.
    for (auto signal : {&SettingsStore::dockAnimatedChanged, &SettingsStore::ballColorChanged})
        connect(&settings, signal, this, [this] {
            if (m_installed)
                m_timer->start(frameMs);
        });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_installed && !m_fidget && m_settings.dockAnimated())
            play(BallFidget::hop);
    });
}

bool DockIconAnimator::timerRunning() const { return m_timer->isActive(); }

void DockIconAnimator::addTitledWindow(QWidget *window)
{
    m_titled.removeAll(nullptr);
    if (!m_titled.contains(window))
        m_titled.append(window);
}

void DockIconAnimator::showOnWindows(const QIcon &icon)
{
    for (const QPointer<QWidget> &window : std::as_const(m_titled))
        if (window && window->isVisible())
            if (QWindow *handle = window->windowHandle())
                handle->setIcon(icon);
}

QList<int> DockIconAnimator::iconSizes(double scale)
{
    // Taskbars, window menus and switchers draw window icons at 16 to 48
    // pixels; a bigger picture only costs drawing and sending every frame.
    QList<int> sizes;
    for (const int size : {16, 32, 48})
        sizes.append(int(std::lround(size * scale)));
    return sizes;
}

void DockIconAnimator::update(const QWidget *closing)
{
    m_closing = closing;
    update();
    m_closing = nullptr;
}

void DockIconAnimator::update()
{
    if (!showsTaskbarEntry()) {
        m_installed = false;
        m_timer->stop();
        return;
    }
    if (!m_installed) {
        m_installed = true;
        m_shown.reset();
        m_pictures.clear();
        render(Pose::rest());
    } else if (!m_icon.isNull()) {
        // A window opened since the last picture shows it too.
        present(m_icon);
    }
    if (!m_timer->isActive())
        m_timer->start(frameMs);
}

void DockIconAnimator::play(BallFidget fidget)
{
    const double now = clock();
    m_fidget = fidget;
    m_fidgetStart = now;
    m_expression = BallFidgets::expression(fidget);
    m_expressionUntil = now + BallFidgets::duration(fidget) + 0.6;
    m_nextFidget = now + random(25, 50);
    if (m_installed)
        m_timer->start(frameMs);
}

void DockIconAnimator::tick()
{
    const double now = clock();
    Pose pose = Pose::rest();
    if (m_settings.dockAnimated()) {
        if (m_fidget) {
            const double t = now - m_fidgetStart;
            if (t >= BallFidgets::duration(*m_fidget)) {
                m_fidget.reset();
            } else {
                if (!Motion::reduced())
                    pose = BallFidgets::pose(*m_fidget, t);
                if (auto look = BallFidgets::gaze(*m_fidget, t))
                    m_gazeTarget = *look;
            }
        }
        if (m_expression && now >= m_expressionUntil)
            m_expression.reset();
        if (!m_fidget) {
            if (now >= m_nextFidget) {
                static const BallFidget choices[] = {BallFidget::bounce, BallFidget::jelly, BallFidget::shake,
                                                     BallFidget::lookAround, BallFidget::hop};
                play(choices[std::min(int(random(0, 1) * 5), 4)]);
            }
            if (!m_fidget && now >= m_nextGlance) {
                QList<QPointF> others;
                for (const QPointF &g : glances)
                    if (g != m_gazeTarget)
                        others.append(g);
                m_gazeTarget = others[std::min(int(random(0, 1) * others.size()), int(others.size()) - 1)];
                m_nextGlance = now + random(2.5, 6);
            }
        }
        if (!m_blinkUntil && now >= m_nextBlink && !m_expression) {
            m_blinkUntil = now + 0.13;
            m_nextBlink = random(0, 1) < 0.2 ? now + 0.3 : now + random(2.5, 6);
        } else if (m_blinkUntil && now >= *m_blinkUntil) {
            m_blinkUntil.reset();
        }
        m_openness = m_blinkUntil ? 0.08 : 1;
    } else {
        m_fidget.reset();
        m_expression.reset();
        m_gazeTarget = {0.2, 0.1};
        m_openness = 1;
    }
    const QPointF remaining = m_gazeTarget - m_gaze;
    if (std::abs(remaining.x()) < 0.004 && std::abs(remaining.y()) < 0.004)
        m_gaze = m_gazeTarget;
    else
        m_gaze += remaining * 0.18;
    render(pose);
    scheduleTick();
}

void DockIconAnimator::scheduleTick()
{
    if (!m_installed)
        return;
    // While something moves, every frame; at rest the picture cannot change
    // before the next blink, glance, fidget or the end of an expression, so
    // the timer sleeps until then instead of waking thirty times a second
    // to draw nothing.
    if (m_fidget || m_blinkUntil || m_gaze != m_gazeTarget) {
        m_timer->start(frameMs);
        return;
    }
    if (!m_settings.dockAnimated()) {
        m_timer->stop();
        return;
    }
    double next = std::min({m_nextBlink, m_nextGlance, m_nextFidget});
    if (m_expression)
        next = std::min(next, m_expressionUntil);
    m_timer->start(std::max(frameMs, int(std::ceil((next - clock()) * 1000))));
}

void DockIconAnimator::render(const Pose &pose)
{
    if (!m_installed)
        return;
    const Frame frame{pose, m_gaze, m_openness, m_expression, m_settings.ballColor()};
    if (m_shown && *m_shown == frame)
        return;
    m_shown = frame;
    ++m_framesDrawn;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double scale = screen ? screen->devicePixelRatio() : 2;
    const DockBallView view{frame.color, pose, m_gaze, m_openness, m_expression};
    QList<QImage> pictures;
    for (const int size : iconSizes(scale)) {
        QImage picture = view.render(size / DockBallView::side);
        picture.setDevicePixelRatio(1);
        pictures.append(picture);
    }
    // Small pictures often come out the same for frames that differ a
    // little (the last steps of a glance): the windows keep what they have.
    if (pictures == m_pictures)
        return;
    m_pictures = pictures;
    m_icon = QIcon();
    for (const QImage &picture : std::as_const(pictures))
        m_icon.addPixmap(QPixmap::fromImage(picture));
    ++m_picturesPresented;
    present(m_icon);
}

} // namespace vellora
