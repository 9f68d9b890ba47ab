#include "DockIconAnimator.h"

#include "Support/MonotonicClock.h"
#include "Ball/BallSphere.h"
#include "Ball/FaceView.h"
#include "Support/Appearance.h"
#include "Support/SettingsStore.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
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

// Window icons go to the window manager as plain pixel pictures, yet Qt asks
// an icon for each size it lists multiplied by the application's pixel
// ratio: a set of pixmaps would answer 32 with its 64-pixel picture at ratio
// 2, and the window would offer 64, 96, 96 instead of 32, 64, 96. This engine
// hands out each picture at the size it lists, whatever ratio the asker
// assumes; a size it does not list is scaled from the nearest larger one.
class WindowIconEngine final : public QIconEngine {
public:
    explicit WindowIconEngine(QList<QImage> pictures)
        : m_pictures(std::move(pictures))
    {
        std::sort(m_pictures.begin(), m_pictures.end(),
                  [](const QImage &a, const QImage &b) { return a.width() < b.width(); });
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(rect, nearest(int(std::ceil(std::min(rect.width(), rect.height()) * ratio))));
        painter->restore();
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode, QIcon::State, qreal scale) override
    {
        const int side = std::min(size.width(), size.height());
        const int listed = int(std::lround(side / scale));
        for (const QImage &picture : std::as_const(m_pictures))
            if (picture.width() == listed)
                return QPixmap::fromImage(picture);
        const QImage source = nearest(side);
        if (source.isNull())
            return {};
        return QPixmap::fromImage(source.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const QImage &picture : std::as_const(m_pictures))
            sizes.append(picture.size());
        return sizes;
    }

    QString key() const override { return QStringLiteral("VelloraWindowIcon"); }
    QIconEngine *clone() const override { return new WindowIconEngine(m_pictures); }
    bool isNull() override { return m_pictures.isEmpty(); }

private:
    // The smallest picture at least that big, else the biggest.
    QImage nearest(int side) const
    {
        for (const QImage &picture : m_pictures)
            if (picture.width() >= side)
                return picture;
        return m_pictures.isEmpty() ? QImage() : m_pictures.last();
    }

    QList<QImage> m_pictures;
};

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
    // Taskbars and window menus draw window icons at 16 to 48 points, so
    // those follow the screen's scale; switchers and docks pick from 16 to
    // 256 pixels and upscale what is missing.
    QList<int> sizes{16, 32, 48, 64, 128, 256};
    for (const int size : {16, 32, 48})
        sizes.append(int(std::lround(size * scale)));
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

bool DockIconAnimator::followsEveryFrame(int size, double scale)
{
    // A switcher shows its big icon for a moment. Drawing 128 and 256 pixels
    // for every frame, or even each time the ball comes to rest, costs more
    // than the rest of the animation, so those show the ball at rest and are
    // drawn again only when its colour or the screen's scale changes.
    return size <= std::lround(48 * scale);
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
        m_stillPictures.clear();
        m_stillFrame.reset();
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
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double scale = screen ? screen->devicePixelRatio() : 2;
    // The eyes where they settle when the animation is off.
    const Frame still{Pose::rest(), glances[0], 1, std::nullopt, frame.color};
    const bool stillDue = m_stillFrame != still || m_stillScale != scale;
    if (m_shown && *m_shown == frame && !stillDue)
        return;
    auto draw = [&scale](const Frame &shown, bool everyFrame) {
        const DockBallView view{shown.color, shown.pose, shown.gaze, shown.openness, shown.expression};
        QList<QImage> pictures;
        for (const int size : iconSizes(scale))
            if (followsEveryFrame(size, scale) == everyFrame) {
                QImage picture = view.render(size / DockBallView::side);
                picture.setDevicePixelRatio(1);
                pictures.append(picture);
            }
        return pictures;
    };
    bool changed = false;
    if (!m_shown || *m_shown != frame) {
        m_shown = frame;
        ++m_framesDrawn;
        // Small pictures often come out the same for frames that differ a
        // little (the last steps of a glance): the windows keep what they have.
        QList<QImage> pictures = draw(frame, true);
        if (pictures != m_pictures) {
            m_pictures = std::move(pictures);
            changed = true;
        }
    }
    if (stillDue) {
        m_stillFrame = still;
        m_stillScale = scale;
        m_stillPictures = draw(still, false);
        changed = true;
    }
    if (!changed)
        return;
    m_icon = QIcon(new WindowIconEngine(m_pictures + m_stillPictures));
    ++m_picturesPresented;
    present(m_icon);
}

} // namespace vellora
