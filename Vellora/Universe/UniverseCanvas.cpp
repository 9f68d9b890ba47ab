#include "Universe/UniverseCanvas.h"

#include "Support/Appearance.h"
#include "Support/Easing.h"
#include "Support/FreedMemory.h"
#include "Support/Painting/ChangedTiles.h"
#include "Support/Painting/PaintCache.h"
#include "Support/Painting/PoolDraw.h"
#include "Support/Painting/StrokeRaster.h"
#include "Universe/FoggyBall.h"
#include "Universe/NebulaTextures.h"
#include "Universe/UniverseStyle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QRadialGradient>
#include <QThreadPool>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <numbers>

namespace vellora {

using Galaxy::hash;
using halvero::BallColor;
using halvero::KnowledgeGraph;

namespace {

constexpr double pi = std::numbers::pi;
// Seconds: how long the old galaxy takes to fade, and how long it waits at
// most for the new one to be built.
constexpr double afterimageFade = 0.35;
constexpr double afterimageWait = 1.0;
// Device pixel rows per strip of the nebula: taller strips reach wider than
// the nebula at its top and bottom, shorter ones cost more draws.
constexpr int diskStripRows = 32;

QColor rgba(const BallColor &c, double alpha)
{
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(std::clamp(alpha, 0.0, 1.0)));
}

QColor white(double alpha)
{
    return QColor::fromRgbF(1, 1, 1, float(std::clamp(alpha, 0.0, 1.0)));
}

void dot(QPainter &painter, QPointF at, double radius, const QColor &colour)
{
    painter.setBrush(colour);
    painter.drawEllipse(at, radius, radius);
}

// How a placed word shows; its preparation and its drawing agree on it.
struct NodeLook {
    double near = 0;
    double alpha = 1; // of halo and core
    double labelAlpha = 1;
    double H = 0; // halo radius
    double C = 0; // core radius
    double s = 0; // label size, 1 at 16 pt
    double labelTop = 0;
};

// Other words are active, and this one is neither eased in nor joined to
// one of them.
bool dimmed(const QSet<QString> &active, const QList<bool> &lit, const Placed &entry)
{
    return !active.isEmpty() && entry.focus < 0.05 && !lit.value(entry.index);
}

NodeLook nodeLook(const Placed &entry, bool dim)
{
    NodeLook look;
    const double d = entry.depth;
    const double f = entry.focus;
    const double r = entry.r;
    look.near = d < -1 ? 0 : std::clamp((std::min(d, 1.0) + 1) / 2, 0.0, 1.0);
    look.alpha = (0.45 + 0.55 * look.near) * (dim ? 0.35 : 1);
    look.labelAlpha = std::min((0.5 + 0.5 * look.near) * (dim ? 0.45 : 1) + f, 1.0);
    look.H = (2.2 + f) * r;
    look.C = std::max(0.32 * r, 1.4);
    look.s = (10 + 4 * look.near) * (1 + 0.35 * f) / 16;
    look.labelTop = entry.p.y() + look.C + 5 - 3 * look.s;
    return look;
}

// Cuts a strip with the painter's own clip, kept as one rectangle where that
// is one, the kind Qt's raster engine clips cheaply.
void clipToStrip(QPainter &painter, const std::optional<QRegion> &within, const QRect &strip)
{
    if (!within)
        painter.setClipRect(strip);
    else if (within->rectCount() == 1)
        painter.setClipRect(strip & within->boundingRect());
    else
        painter.setClipRegion(*within & strip);
}

QPointF bezier(QPointF a, QPointF c, QPointF b, double u)
{
    const double v = 1 - u;
    return v * v * a + 2 * v * u * c + u * u * b;
}

// The three strokes of a current, widest first.
void strokeCurrent(QPainter &painter, StrokeRaster *raster, const QPolygonF &line, const std::array<QColor, 3> &inks)
{
    const std::array<StrokeRaster::Layer, 3> layers{{{inks[0], 7}, {inks[1], 3}, {inks[2], 1}}};
    if (raster) {
        raster->stroke(line, layers);
    } else {
        painter.setBrush(Qt::NoBrush);
        for (const StrokeRaster::Layer &layer : layers) {
            painter.setPen(QPen(layer.colour, layer.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPolyline(line);
        }
        painter.setPen(Qt::NoPen);
    }
}

} // namespace

UniverseCanvas::UniverseCanvas(GalaxyClock::Now now, QWidget *parent)
    : QWidget(parent), m_now(std::move(now)), m_clock(std::make_unique<GalaxyClock>(m_now))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(frameInterval);
    // A page left for a while gives its textures back too; one left only
    // for a glance at another finds them still there.
    m_texturesIdle.setSingleShot(true);
    m_texturesIdle.setInterval(texturesKeptHidden);
    connect(&m_texturesIdle, &QTimer::timeout, this, [this] {
        if (isVisible())
            return;
        m_clock->textures.reset();
        m_clock->loadingKey.reset();
        returnFreedMemory();
    });
    connect(&m_timer, &QTimer::timeout, this, &UniverseCanvas::drawAhead);
    connect(&Motion::shared(), &Motion::reducedChanged, this, &UniverseCanvas::updateTimer);
}

UniverseCanvas::~UniverseCanvas()
{
    // The manager deletes a page it leaves: once the page and the pictures
    // and textures it held are gone, the freed memory goes back as well.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { returnFreedMemory(); });
}

void UniverseCanvas::setGraph(const KnowledgeGraph &graph)
{
    if (m_graph == graph)
        return;
    m_graph = graph;
    // The last frame's places index the old node list: until the next frame
    // is drawn the pointer finds nothing rather than a node that is gone.
    m_clock->frame.clear();
    m_docsOf.reset();
    m_nodeColours.clear();
    m_halos.clear();
    m_sprites.clear();
    for (const KnowledgeGraph::Node &node : m_graph.nodes)
        m_nodeColours.append(UniverseStyle::nodeColor(node));
    update();
}

void UniverseCanvas::setHoveredKey(const std::optional<QString> &key)
{
    if (key == m_hovered)
        return;
    const std::optional<QString> before = primaryKey();
    m_hovered = key;
    primaryMayHaveChanged(before);
    emit hoveredKeyChanged(key);
}

void UniverseCanvas::setPinnedKey(const std::optional<QString> &key)
{
    if (key == m_pinned)
        return;
    const std::optional<QString> before = primaryKey();
    m_pinned = key;
    primaryMayHaveChanged(before);
    emit pinnedKeyChanged(key);
}

void UniverseCanvas::setHighlights(const QStringList &keys)
{
    if (keys == m_highlights)
        return;
    const std::optional<QString> before = primaryKey();
    m_highlights = keys;
    primaryMayHaveChanged(before);
}

void UniverseCanvas::primaryMayHaveChanged(const std::optional<QString> &before)
{
    // Currents and dots unfold afresh for each new primary word.
    if (primaryKey() != before)
        m_clock->activeSince = m_clock->now();
    update();
}

void UniverseCanvas::setBall(const BallColor &ball)
{
    if (ball == m_ball)
        return;
    m_ball = ball;
    requestTextures();
    update();
}

void UniverseCanvas::setInsets(const QMarginsF &insets)
{
    m_insets = insets;
    update();
}

void UniverseCanvas::setLive(bool live)
{
    m_live = live;
    updateTimer();
}

void UniverseCanvas::setEffects(bool effects)
{
    if (effects == m_effects)
        return;
    m_effects = effects;
    if (effects) {
        requestTextures();
    } else {
        m_clock->textures.reset();
        m_clock->loadingKey.reset();
    }
    updateTimer();
    update();
}

void UniverseCanvas::setInert(bool inert)
{
    m_inert = inert;
    if (inert)
        setCursor(Qt::ArrowCursor);
}

std::optional<QString> UniverseCanvas::primaryKey() const
{
    return Galaxy::primaryKey(m_hovered, m_pinned, m_highlights);
}

QStringList UniverseCanvas::activeKeys() const
{
    return Galaxy::activeKeys(m_hovered, m_pinned, m_highlights);
}

void UniverseCanvas::resetClock()
{
    // What the user saw stays until the new galaxy can take its place; a
    // change during a fade keeps the blend as it stands.
    keepWhatIsShown(afterimageFade);
    // The nebula depends only on the colour and the size: the new galaxy
    // starts with the same pictures rather than a bare sky until a rebuild.
    const std::shared_ptr<const NebulaTextures> textures = m_clock->textures;
    m_clock = std::make_unique<GalaxyClock>(m_now);
    m_clock->textures = textures;
    m_afterimageKept = m_clock->now();
    requestTextures();
    update();
}

bool UniverseCanvas::keepWhatIsShown(double fadeSeconds)
{
    if (!m_timer.isActive() || Motion::reduced() || m_frame.isNull())
        return false;
    QImage shown = m_frame;
    if (const double veil = afterimageOpacity(); veil > 0) {
        QPainter painter(&shown);
        painter.setOpacity(veil);
        painter.drawImage(QPointF(0, 0), m_afterimage);
    }
    m_afterimage = shown;
    m_afterimageFading.reset();
    m_afterimageSeconds = fadeSeconds;
    return true;
}

void UniverseCanvas::crossFade()
{
    if (!m_afterimage.isNull() && !m_afterimageFading) {
        fadeAfterimage();
        return;
    }
    if (keepWhatIsShown(publishSeconds))
        m_afterimageFading = m_clock->now();
    update();
}

void UniverseCanvas::fadeAfterimage()
{
    if (!m_afterimage.isNull() && !m_afterimageFading)
        m_afterimageFading = std::min(m_clock->now(), m_afterimageKept + afterimageWait);
    update();
}

double UniverseCanvas::afterimageOpacity()
{
    if (m_afterimage.isNull())
        return 0;
    // A long build shows its progress in the header; the old galaxy does
    // not stand frozen for it.
    const double since = m_afterimageFading.value_or(m_afterimageKept + afterimageWait);
    const double progress = (m_clock->now() - since) / m_afterimageSeconds;
    if (progress >= 1) {
        m_afterimage = QImage();
        m_afterimageFading.reset();
        // A paint of part of the canvas may end the fade; the rest still
        // shows a trace of the old galaxy.
        update();
        return 0;
    }
    return 1 - bubbleEasing().valueForProgress(std::max(progress, 0.0));
}

void UniverseCanvas::requestTextures()
{
    if (!m_effects)
        return;
    const QSizeF canvas = size();
    const QString key = NebulaTextures::key(m_ball, canvas);
    GalaxyClock &clock = *m_clock;
    if ((clock.textures && clock.textures->key() == key) || clock.loadingKey == key || canvas.width() <= 50)
        return;
    clock.loadingKey = key;
    QPointer<UniverseCanvas> self(this);
    GalaxyClock *target = &clock;
    const BallColor ball = m_ball;
    QThreadPool::globalInstance()->start([self, target, ball, canvas, key] {
        std::shared_ptr<const NebulaTextures> made = NebulaTextures::make(ball, canvas);
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, target, made, key] {
                // A newer request, another clock or effects turned off all
                // outdate this build.
                if (!self || self->m_clock.get() != target || target->loadingKey != key)
                    return;
                target->textures = made;
                target->loadingKey.reset();
                self->update();
                emit self->texturesChanged();
            },
            Qt::QueuedConnection);
    });
}

void UniverseCanvas::updateTimer()
{
    const QWidget *top = window();
    const bool minimised = top && (top->windowState() & Qt::WindowMinimized);
    const bool run = m_live && m_effects && !Motion::reduced() && isVisible() && !minimised;
    if (run == m_timer.isActive())
        return;
    if (run) {
        m_clock->last.reset(); // time does not jump over the pause
        m_timer.start();
    } else {
        m_timer.stop();
        // Without motion the new galaxy shows at once.
        m_afterimage = QImage();
        m_afterimageFading.reset();
    }
    update();
}

QPointF UniverseCanvas::parallax(const GalaxyGeo &geo) const
{
    const std::optional<QPointF> &mouse = m_clock->mouse;
    if (!mouse)
        return {};
    return QPointF((mouse->x() - geo.center.x()) / std::max(geo.size.width(), 1.0),
                   (mouse->y() - geo.center.y()) / std::max(geo.size.height(), 1.0));
}

QRegion UniverseCanvas::nextFrameRegion() const
{
    if (!m_afterimage.isNull())
        return rect();
    const QSizeF canvas = size();
    const GalaxyGeo geo = GalaxyGeo::make(canvas, m_insets.top(), m_insets.left(), m_insets.bottom(), m_insets.right());
    if (!m_drawnParallax || *m_drawnParallax != parallax(geo) || m_drawnSize != canvas || m_moving.isEmpty())
        return rect();
    // One frame moves a word by a few points and grows an eased one by at
    // most its own radius.
    QRegion region(m_moving.adjusted(-24, -24, 24, 24).toAlignedRect());
    if (m_clock->textures)
        for (const QRectF &twinkle : twinkleBounds())
            region += twinkle.toAlignedRect();
    return region & rect();
}

void UniverseCanvas::drawAhead()
{
    const double ratio = std::max(1.0, devicePixelRatioF());
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    const QRegion region = nextFrameRegion();
    // A fade blends two galaxies on the way to the screen; a frame not made
    // yet has nothing to compare with.
    if (!m_afterimage.isNull() || m_frame.size() != pixels || m_frame.devicePixelRatio() != ratio) {
        update(region);
        return;
    }
    if (m_scratch.size() != pixels) {
        m_scratch = QImage(pixels, QImage::Format_RGB32);
        m_scratch.setDevicePixelRatio(ratio);
    }
    const Scene scene = prepareFrame(m_clock->now(), ratio);
    Band band;
    band.view = region.boundingRect();
    QRegion changed;
    drawOnPool([&] {
        {
            QPainter painter(&m_scratch);
            painter.setClipRegion(region);
            drawScene(painter, scene, band);
        }
        changed = copyChangedTiles(m_scratch, m_frame, region);
    });
    m_moving = band.moving;
    const QRegion repaint = changed + m_unsure;
    m_unsure = QRegion();
    m_ahead += repaint;
    update(repaint);
}

void UniverseCanvas::paintEvent(QPaintEvent *event)
{
    const double ratio = std::max(1.0, devicePixelRatioF());
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    QRegion region = event->region();
    if (m_frame.size() == pixels && (region - m_ahead).isEmpty()) {
        // Drawn ahead: only copied.
        m_ahead -= region;
        QPainter screen(this);
        PaintCache::drawPicture(screen, m_frame);
        return;
    }
    const std::optional<double> date = m_timer.isActive() ? std::optional<double>(m_clock->now()) : std::nullopt;
    // A new frame holds nothing yet: all of it is drawn.
    if (m_frame.size() != pixels) {
        // The backdrop covers every pixel, so the frame needs no alpha.
        m_frame = QImage(pixels, QImage::Format_RGB32);
        m_frame.setDevicePixelRatio(ratio);
        region = rect();
    }
    m_ahead -= region;
    // A grab draws here too, and then the screen may not hold what the
    // frame holds.
    m_unsure += region;
    const Scene scene = prepareFrame(date, ratio);
    const double veil = afterimageOpacity();
    // One thread draws the frame and copies it to the screen. Drawn in bands
    // on several threads it finished sooner but cost half as much CPU again,
    // and a page shown all day is judged by its CPU. A pool thread, as Qt's
    // raster engine would otherwise hand each tall fill, the copy included,
    // to the pool and wait for it.
    Band band;
    band.view = region.boundingRect();
    QPainter screen(this);
    drawOnPool([&] {
        {
            QPainter painter(&m_frame);
            painter.setClipRegion(region);
            drawScene(painter, scene, band);
        }
        screen.drawImage(QPointF(0, 0), m_frame);
        if (veil > 0) {
            screen.setOpacity(veil);
            screen.drawImage(QPointF(0, 0), m_afterimage);
        }
    });
    m_moving = band.moving;
}

void UniverseCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    requestTextures();
}

void UniverseCanvas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (QWidget *top = window(); top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
    m_texturesIdle.stop();
    requestTextures();
    updateTimer();
}

void UniverseCanvas::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTimer();
    releasePictures();
    m_texturesIdle.start();
}

qint64 UniverseCanvas::pictureBytes() const
{
    qint64 bytes = m_sprites.bytes() + m_glints.bytes();
    for (const QImage *image : std::initializer_list<const QImage *>{&m_frame, &m_scratch, &m_backdrop, &m_sky, &m_stars,
                                                                     &m_disk, &m_soft, &m_afterimage})
        bytes += image->sizeInBytes();
    for (const QImage &halo : m_halos)
        bytes += halo.sizeInBytes();
    return bytes;
}

void UniverseCanvas::releasePictures()
{
    // The page may stay hidden all day: what is drawn from the textures at
    // the current size is made again, in a frame's time, when it shows.
    // The textures themselves stay, as rebuilding them takes long enough to
    // show a bare sky first.
    m_frame = QImage();
    m_scratch = QImage();
    m_ahead = QRegion();
    m_unsure = QRegion();
    m_backdrop = QImage();
    m_backdropKey.reset();
    m_sky = QImage();
    m_skyKey.reset();
    m_stars = QImage();
    m_starsFor = nullptr;
    m_disk = QImage();
    m_diskKey.reset();
    m_soft = QImage();
    m_halos.clear();
    m_sprites.clear();
    m_glints.clear();
    m_afterimage = QImage();
    m_afterimageFading.reset();
    m_moving = QRectF();
    m_drawnParallax.reset();
    returnFreedMemory();
}

bool UniverseCanvas::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange)
        updateTimer();
    return QWidget::eventFilter(watched, event);
}

void UniverseCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (m_inert)
        return;
    m_clock->mouse = event->position();
    const std::optional<int> index = m_clock->hit(event->position());
    const std::optional<QString> key = index ? std::optional(m_graph.nodes[*index].key) : std::nullopt;
    setCursor(key ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setHoveredKey(key);
    if (!animating())
        update();
}

void UniverseCanvas::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_clock->mouse.reset();
    setHoveredKey(std::nullopt);
    setCursor(Qt::ArrowCursor);
    update();
}

void UniverseCanvas::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
}

void UniverseCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_inert || !m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    const std::optional<int> index = m_clock->hit(event->position());
    const std::optional<QString> key = index ? std::optional(m_graph.nodes[*index].key) : std::nullopt;
    setPinnedKey(!key || key == m_pinned ? std::nullopt : key);
}

void UniverseCanvas::drawFrame(QPainter &painter, std::optional<double> date)
{
    const double ratio = std::max(1.0, painter.device()->devicePixelRatioF());
    const Scene scene = prepareFrame(date, ratio);
    Band band;
    band.view = painter.hasClipping() ? painter.clipBoundingRect() : QRectF(rect());
    drawScene(painter, scene, band);
    m_moving = band.moving;
}

UniverseCanvas::Scene UniverseCanvas::prepareFrame(std::optional<double> date, double ratio)
{
    GalaxyClock &clock = *m_clock;
    Scene scene;
    const bool still = !date;
    const QStringList activeList = activeKeys();
    scene.active = QSet<QString>(activeList.cbegin(), activeList.cend());
    scene.t = clock.tick(date, !scene.active.isEmpty());
    scene.wall = date.value_or(40);
    scene.now = clock.now();
    scene.ratio = ratio;
    const QSizeF canvas = size();
    scene.geo = GalaxyGeo::make(canvas, m_insets.top(), m_insets.left(), m_insets.bottom(), m_insets.right());
    scene.parallax = still ? QPointF() : this->parallax(scene.geo);
    m_drawnParallax = scene.parallax;
    m_drawnSize = canvas;
    scene.placed = Galaxy::place(clock, m_graph, scene.geo, scene.t, scene.active, still, scene.parallax);
    scene.elapsed = still ? 10 : *date - clock.activeSince;
    if (const std::optional<QString> key = primaryKey())
        for (int i = 0; i < m_graph.nodes.size() && !scene.primary; ++i)
            if (m_graph.nodes[i].key == *key)
                scene.primary = i;
    for (const Placed &entry : scene.placed)
        if (scene.primary && entry.index == *scene.primary)
            scene.primaryPlaced = entry;
    if (scene.primaryPlaced) {
        if (m_docsOf != scene.primaryPlaced->index) {
            m_docsOf = scene.primaryPlaced->index;
            m_docs = m_graph.documents(*m_docsOf);
        }
        scene.primaryDocs = m_docs;
    }
    clock.frame = scene.placed;

    // Which nodes are joined to an active one, once per frame.
    scene.lit = QList<bool>(m_graph.nodes.size(), false);
    if (!scene.active.isEmpty())
        for (const KnowledgeGraph::Edge &edge : m_graph.edges) {
            if (edge.a >= scene.lit.size() || edge.b >= scene.lit.size())
                continue;
            if (scene.active.contains(m_graph.nodes[edge.b].key))
                scene.lit[edge.a] = true;
            if (scene.active.contains(m_graph.nodes[edge.a].key))
                scene.lit[edge.b] = true;
        }

    // Every picture the frame needs is made here, before any drawing.
    scene.halos.reserve(scene.placed.size());
    scene.labels.reserve(scene.placed.size());
    for (const Placed &entry : scene.placed) {
        const NodeLook look = nodeLook(entry, dimmed(scene.active, scene.lit, entry));
        const int index = entry.index;
        // Words at rest and words fully eased in: only a word still easing
        // changes the shape of its halo's gradient.
        const bool focused = entry.focus == 1;
        scene.halos.append((entry.focus == 0 || focused) && look.H > 0
                               ? m_sprites.halo(index, focused, entry.p, look.H, ratio,
                                                [&] { return &haloSprite(index, focused); })
                               : NodeSprites::Sprite());
        const bool bold = entry.focus > 0.5;
        scene.labels.append(m_sprites.label(index, bold, entry.p.x(), look.labelTop, 0.5 * look.s, ratio,
                                            [&] { return clock.labels.image(m_graph.nodes[index].word, bold); }));
    }
    prepareBackdrop(scene);
    prepareLinks(scene);
    prepareGlints(scene);

    scene.ballAt = scene.geo.center + QPointF(scene.parallax.x() * -10, scene.parallax.y() * -8);
    scene.gaze = QPointF(0.5 * std::sin(0.4 * scene.t), 0.15);
    const std::optional<QPointF> look = scene.primaryPlaced ? std::optional(scene.primaryPlaced->p) : clock.mouse;
    if (look) {
        const QPointF d = *look - scene.ballAt;
        scene.gaze = QPointF(std::clamp(d.x() / (0.35 * canvas.width()), -1.0, 1.0),
                             std::clamp(d.y() / (0.35 * canvas.height()), -1.0, 1.0));
    }
    FoggyBall{m_ball, scene.gaze, scene.wall, m_effects}.prepare(ratio);
    m_sprites.frameDone();
    m_glints.frameDone();
    return scene;
}

void UniverseCanvas::drawScene(QPainter &painter, const Scene &scene, Band &band) const
{
    // A margin for antialiased edges: what lies beyond the view is skipped.
    band.view.adjust(-2, -2, 2, 2);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawBackdrop(painter, scene, band);
    painter.setPen(Qt::NoPen);
    if (scene.textures)
        drawTwinkles(painter, scene, band);
    drawEdges(painter, scene, band);
    for (qsizetype k = 0; k < scene.placed.size(); ++k)
        if (scene.placed[k].depth < 0)
            drawNode(painter, scene, k, band);

    const QRectF ball(scene.ballAt - QPointF(FoggyBall::frameSide, FoggyBall::frameSide),
                      QSizeF(2 * FoggyBall::frameSide, 2 * FoggyBall::frameSide));
    band.moving |= ball;
    if (band.sees(ball))
        FoggyBall{m_ball, scene.gaze, scene.wall, m_effects}.paint(painter, scene.ballAt);

    painter.setPen(Qt::NoPen);
    for (qsizetype k = 0; k < scene.placed.size(); ++k)
        if (scene.placed[k].depth >= 0)
            drawNode(painter, scene, k, band);
    if (scene.primaryPlaced)
        drawDots(painter, scene, band);
}

void UniverseCanvas::prepareBackdrop(Scene &scene)
{
    const GalaxyGeo &geo = scene.geo;
    const double ratio = scene.ratio;
    const std::shared_ptr<const NebulaTextures> &textures = m_clock->textures;
    scene.textures = textures != nullptr;
    const QSize pixels = (geo.size * ratio).toSize();
    // The gradient (and, without textures, the still stars and the glow)
    // only change with the size, the colour and the galaxy's place. Numbers,
    // not a formatted text: the key is checked on the frame's own thread.
    const std::array<double, 10> key{
        double(pixels.width()), double(pixels.height()), ratio,          m_ball.r,  m_ball.g, m_ball.b,
        textures ? 1.0 : 0.0,   geo.center.x(),          geo.center.y(), geo.radius};
    if (key != m_backdropKey) {
        m_backdropKey = key;
        m_skyKey.reset();
        m_backdrop = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_backdrop.setDevicePixelRatio(ratio);
        QPainter p(&m_backdrop);
        p.setRenderHint(QPainter::Antialiasing);
        const BallColor dusk = *BallColor::fromHex(QStringLiteral("#0A0E1A"));
        QLinearGradient gradient(QPointF(0, 0), QPointF(geo.size.width() / 2, geo.size.height()));
        gradient.setColorAt(0, rgba(m_ball.mix(BallColor::black(), 0.62).mix(dusk, 0.55), 1));
        gradient.setColorAt(1, rgba(m_ball.mix(BallColor::black(), 0.8).mix(dusk, 0.7), 1));
        p.fillRect(QRectF(QPointF(), geo.size), gradient);
        if (!textures) {
            p.setPen(Qt::NoPen);
            for (int i = 0; i < 160; ++i)
                dot(p, QPointF(hash(i, 1) * geo.size.width(), hash(i, 2) * geo.size.height()), 0.3 + 0.8 * hash(i, 3),
                    white(0.12 + 0.4 * hash(i, 6)));
            QRadialGradient glowGradient(geo.center, geo.radius);
            glowGradient.setColorAt(0, rgba(m_ball.mix(BallColor::white(), 0.6), 0.16));
            glowGradient.setColorAt(1, rgba(m_ball.mix(BallColor::white(), 0.6), 0));
            p.setBrush(glowGradient);
            p.drawEllipse(geo.center, geo.radius, geo.radius * 0.62);
        }
    }
    if (!textures) {
        composeSky(scene, {});
        return;
    }

    if (m_starsFor != textures.get() || m_starsRatio != ratio) {
        m_starsFor = textures.get();
        m_starsRatio = ratio;
        const QImage &source = textures->stars();
        m_stars = source.scaled((QSizeF(source.size()) / NebulaTextures::starScale * ratio).toSize(),
                                Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_stars.setDevicePixelRatio(ratio);
        m_skyKey.reset();
    }
    const QSizeF field = m_stars.deviceIndependentSize();
    const QPointF starsAt = QPointF(geo.size.width() / 2, geo.size.height() / 2)
        + QPointF(scene.parallax.x() * -8, scene.parallax.y() * -6) - QPointF(field.width() / 2, field.height() / 2);
    // Whole device pixels: the field is copied, never resampled.
    composeSky(scene, QPoint(int(std::lround(starsAt.x() * ratio)), int(std::lround(starsAt.y() * ratio))));

    // The nebula is soft through and through: it is turned and sampled at
    // one pixel a point whatever the screen, and a finer screen gets that
    // picture enlarged (drawBackdrop).
    const double side = 2 * 1.28 * geo.radius;
    const int sidePixels = int(std::lround(side));
    const std::pair<const void *, int> diskKey{textures.get(), sidePixels};
    if (diskKey != m_diskKey) {
        m_diskKey = diskKey;
        m_disk = textures->disk().scaled(sidePixels, sidePixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_diskFootprint = DiskFootprint(m_disk);
    }
    scene.diskTurn.translate(geo.center.x() + scene.parallax.x() * -12, geo.center.y() + scene.parallax.y() * -9);
    scene.diskTurn.scale(1, 0.62);
    scene.diskTurn.rotate(0.05 * scene.t * 180 / pi);
    // The picture's pixels to points, as the painter places it.
    const QTransform toPoints = QTransform::fromTranslate(-side / 2, -side / 2) * scene.diskTurn;
    scene.diskStrips = m_diskFootprint.strips(toPoints, diskStripRows);
    scene.diskReach = m_diskFootprint.bounds(toPoints);
    const QSize soft = geo.size.toSize();
    if (ratio > 1 && m_soft.size() != soft)
        m_soft = QImage(soft, QImage::Format_ARGB32_Premultiplied);
    else if (ratio <= 1)
        m_soft = QImage();
}

void UniverseCanvas::composeSky(const Scene &scene, std::optional<QPoint> starsAt)
{
    if (m_skyKey && *m_skyKey == starsAt && !m_sky.isNull())
        return;
    m_skyKey = starsAt;
    // Opaque, so a frame copies it rather than blending it.
    m_sky = m_backdrop.convertToFormat(QImage::Format_RGB32);
    m_sky.setDevicePixelRatio(scene.ratio);
    if (!starsAt)
        return;
    QPainter p(&m_sky);
    p.drawImage(QPointF(starsAt->x() / scene.ratio, starsAt->y() / scene.ratio), m_stars);
}

void UniverseCanvas::drawBackdrop(QPainter &painter, const Scene &scene, Band &band) const
{
    painter.drawImage(QPointF(0, 0), m_sky);
    if (!scene.textures)
        return;

    band.moving |= scene.diskReach;
    if (!band.sees(scene.diskReach))
        return;
    QList<QRect> strips;
    for (const QRect &strip : scene.diskStrips)
        if (band.sees(strip))
            strips.append(strip);
    if (scene.ratio <= 1 || m_soft.isNull()) {
        drawDisk(painter, scene, strips);
        return;
    }
    // Turned at one pixel a point into a picture of its own, cleared first
    // a pixel beyond every strip, so that enlarging a strip samples its
    // neighbours' pixels or clear ones, never an older frame's.
    {
        QPainter soft(&m_soft);
        soft.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect &strip : std::as_const(strips))
            soft.fillRect(strip.adjusted(-1, -1, 1, 1), Qt::transparent);
        soft.setCompositionMode(QPainter::CompositionMode_SourceOver);
        soft.setRenderHint(QPainter::SmoothPixmapTransform);
        drawDisk(soft, scene, strips);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const std::optional<QRegion> within = painter.hasClipping() ? std::optional(painter.clipRegion()) : std::nullopt;
    for (const QRect &strip : std::as_const(strips)) {
        clipToStrip(painter, within, strip);
        const QRect sampled = strip.adjusted(-1, -1, 1, 1) & QRect(QPoint(), m_soft.size());
        painter.drawImage(QRectF(sampled), m_soft, QRectF(sampled));
    }
    painter.restore();
}

void UniverseCanvas::drawDisk(QPainter &painter, const Scene &scene, const QList<QRect> &strips) const
{
    const double side = 2 * 1.28 * scene.geo.radius;
    const QRectF square(-side / 2, -side / 2, side, side);
    const QTransform kept = painter.worldTransform();
    painter.save();
    // The nebula fades out well inside its square: antialiasing the
    // square's edges changes no pixel but sends the whole picture through
    // Qt's far slower coverage path.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Only where the nebula is: its clear corners and rims would cost a
    // smooth sample for every pixel of the square just the same.
    const std::optional<QRegion> within = painter.hasClipping() ? std::optional(painter.clipRegion()) : std::nullopt;
    for (const QRect &strip : strips) {
        painter.setWorldTransform(kept);
        clipToStrip(painter, within, strip);
        painter.setWorldTransform(scene.diskTurn * kept);
        painter.drawImage(square.topLeft(), m_disk);
    }
    painter.restore();
}

void UniverseCanvas::drawTwinkles(QPainter &painter, const Scene &scene, const Band &band) const
{
    GlintSprites::draw(painter, scene.twinkles, scene.ratio, band.view);
}

QList<QRectF> UniverseCanvas::twinkleBounds() const
{
    const QSizeF canvas = size();
    QList<QRectF> bounds;
    for (int i = 0; i < 24; ++i) {
        const QPointF at(hash(i, 1) * canvas.width(), hash(i, 2) * canvas.height());
        const double reach = 3 * (0.6 + 0.9 * hash(i, 3)) + 1;
        bounds.append(QRectF(at - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)));
    }
    return bounds;
}

void UniverseCanvas::drawEdges(QPainter &painter, const Scene &scene, Band &band) const
{
    // Lines go straight into the frame where the painter allows it.
    StrokeRaster raster(painter);
    StrokeRaster *direct = raster.usable() ? &raster : nullptr;
    QPen hairline(Qt::white, 0);
    hairline.setCosmetic(true);
    for (const Link &link : scene.links) {
        if (link.current) {
            band.moving |= link.curve;
            // Beyond the curve: the jitter, half the widest stroke and the
            // head's glow.
            if (!band.sees(link.curve.adjusted(-13, -13, 13, 13)))
                continue;
            strokeCurrent(painter, direct, link.line, link.inks);
            GlintSprites::draw(painter, link.glints, scene.ratio, band.view);
            continue;
        }
        const QPointF a = link.line[0];
        const QPointF b = link.line[1];
        if (!band.sees(QRectF(a, b).normalized().adjusted(-1, -1, 1, 1)))
            continue;
        if (direct) {
            const StrokeRaster::Layer layer{link.inks[0], 0};
            direct->stroke(link.line, {&layer, 1});
        } else {
            hairline.setColor(link.inks[0]);
            painter.setPen(hairline);
            painter.drawLine(a, b);
        }
    }
    painter.setPen(Qt::NoPen);
}

void UniverseCanvas::prepareLinks(Scene &scene)
{
    const QSet<QString> &active = scene.active;
    QList<const Placed *> at(m_graph.nodes.size(), nullptr);
    for (const Placed &entry : scene.placed)
        at[entry.index] = &entry;
    QSet<int> A;
    for (int i = 0; i < m_graph.nodes.size(); ++i)
        if (active.contains(m_graph.nodes[i].key))
            A.insert(i);
    QHash<int, QList<int>> neighbours;
    // The faint links as hairlines: a one-pixel line with the ink of the
    // thinner one.
    const double ink = 0.7 * scene.ratio;
    const double t = scene.wall;
    for (const KnowledgeGraph::Edge &edge : m_graph.edges) {
        if (edge.a >= at.size() || edge.b >= at.size() || !at[edge.a] || !at[edge.b])
            continue;
        const Placed &a = *at[edge.a];
        const Placed &b = *at[edge.b];
        Link link;
        if (A.isEmpty() || !(A.contains(edge.a) || A.contains(edge.b))) {
            const double g = (std::min(a.depth, 1.0) + std::min(b.depth, 1.0)) / 2;
            const double opacity = (0.04 + 0.1 * edge.weight) * (0.55 + 0.225 * (g + 1)) * (A.isEmpty() ? 1 : 0.35);
            link.line = QPolygonF({a.p, b.p});
            link.inks[0] = white(opacity * ink);
            scene.links.append(link);
            continue;
        }
        // A jittering lightning line from the active word toward the
        // other, with its head while it grows and two sparks running
        // along it.
        const int source = A.contains(edge.a) ? edge.a : edge.b;
        const int target = edge.other(source);
        if (!neighbours.contains(source))
            neighbours.insert(source, m_graph.neighbors(source));
        const qsizetype order = neighbours.value(source).indexOf(target);
        const double progress = Galaxy::currentProgress(scene.elapsed, Galaxy::currentDelay(order));
        if (progress <= 0)
            continue;
        const int seed = std::min(edge.a, edge.b) * 31 + std::max(edge.a, edge.b);
        const double strength = (0.55 + 0.45 * edge.weight) * (scene.primary == source ? 1 : 0.75);
        const BallColor colour = m_nodeColours.value(source);
        const QPointF from = at[source]->p;
        const QPointF to = at[target]->p;
        const QPointF d = to - from;
        const double L = std::max(std::hypot(d.x(), d.y()), 1.0);
        const QPointF n(-d.y() / L, d.x() / L);
        const QPointF control = (from + to) / 2 + n * (0.12 * L) * (seed % 2 ? -1 : 1);
        link.current = true;
        // The curve stays inside the triangle of its ends and control point.
        link.curve = QRectF(from, to).normalized() | QRectF(from, control).normalized();
        const int m = int(14 * t);
        const int N = std::max(1, int(22 * progress));
        link.line.reserve(N + 1);
        link.line.append(from);
        for (int i = 1; i <= N; ++i) {
            const double u = progress * i / N;
            const double j = 1.8 * std::sin(pi * u) * (2 * hash(m * 97 + i, seed) - 1);
            link.line.append(bezier(from, control, to, u) + n * j);
        }
        const double k = 0.82 + 0.18 * std::sin(37 * t + seed);
        link.inks = {rgba(colour, 0.18 * strength * k), rgba(colour, 0.45 * strength * k), white(0.85 * strength * k)};
        const QColor hue = rgba(colour, 1);
        if (progress < 1) {
            const QPointF head = bezier(from, control, to, progress);
            link.glints.append(m_glints.make(GlintSprites::Shape::glow, hue, 10.24, head, scene.ratio, 0.55));
            link.glints.append(m_glints.make(GlintSprites::Shape::dot, Qt::white, 1.6, head, scene.ratio));
        }
        const double base = 0.55 * t;
        const double q = hash(seed, 9);
        for (double u : {std::fmod(base + q, 1.0), std::fmod(base + 0.5 + q, 1.0)}) {
            if (u > progress)
                continue;
            const QPointF spark = bezier(from, control, to, u);
            link.glints.append(m_glints.make(GlintSprites::Shape::glow, hue, 6.4, spark, scene.ratio, 0.4675));
            link.glints.append(m_glints.make(GlintSprites::Shape::dot, Qt::white, 1, spark, scene.ratio, 0.85));
        }
        scene.links.append(link);
    }
}

void UniverseCanvas::prepareGlints(Scene &scene)
{
    if (scene.textures) {
        const QSizeF canvas = size();
        for (int i = 0; i < 24; ++i) {
            const double speed = (0.5 + 1.2 * hash(i, 4)) * scene.wall;
            const double v = std::sin(6.28 * hash(i, 5) + speed);
            if (v <= 0.02)
                continue;
            const QPointF at(hash(i, 1) * canvas.width(), hash(i, 2) * canvas.height());
            const double z = 0.6 + 0.9 * hash(i, 3);
            scene.twinkles.append(m_glints.make(GlintSprites::Shape::glow, Qt::white, 3 * z, at, scene.ratio, 0.3 * v));
            scene.twinkles.append(m_glints.make(GlintSprites::Shape::dot, Qt::white, z / 2, at, scene.ratio, 0.9 * v));
        }
    }

    if (!scene.primaryPlaced)
        return;
    // The primary word's records circling it.
    const Placed &primary = *scene.primaryPlaced;
    const QList<halvero::KnowledgeDoc> &docs = scene.primaryDocs;
    const int n = Galaxy::dotCount(docs.size());
    const double e = std::min(2 * scene.elapsed, 1.0);
    const double rho0 = 1.6 * primary.r + 12;
    const double spin = 0.6 * scene.wall;
    for (int i = 0; i < n; ++i) {
        const double rho = rho0 + 6 * (i % 3);
        const double theta = spin * (i % 2 == 0 ? 1.0 : 0.8) + 2 * pi * i / n;
        const QPointF at(primary.p.x() + std::cos(theta) * rho * e, primary.p.y() + std::sin(theta) * rho * 0.55 * e);
        const QColor colour = rgba(UniverseStyle::kindColor(docs[i].kind), 1);
        const double Rd = Galaxy::dotRadius(docs[i].occurrences);
        scene.dotsReach |= QRectF(at - QPointF(2.4 * Rd, 2.4 * Rd), QSizeF(4.8 * Rd, 4.8 * Rd));
        scene.dots.append(m_glints.make(GlintSprites::Shape::glow, colour, 2.4 * Rd, at, scene.ratio, 0.5 * e));
        scene.dots.append(m_glints.make(GlintSprites::Shape::dot, colour, Rd, at, scene.ratio, e));
    }
}

void UniverseCanvas::drawNode(QPainter &painter, const Scene &scene, qsizetype k, Band &band) const
{
    const Placed &entry = scene.placed[k];
    const double now = scene.now;
    const BallColor c = m_nodeColours.value(entry.index);
    const double f = entry.focus;
    const double r = entry.r;
    const NodeLook look = nodeLook(entry, dimmed(scene.active, scene.lit, entry));
    const double alpha = look.alpha;
    const double H = look.H;
    const double reach = std::max({H, f > 0.5 ? 0.9 * r + 24 + 1 : 0.0, look.C});
    const QRectF reachRect(entry.p - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach));
    band.moving |= reachRect;
    const bool seen = band.sees(reachRect);
    if (seen && H > 0 && (f == 0 || f == 1)) {
        // Resting and focused words: a picture of their halo at the size
        // shown; only its opacity changes.
        if (const NodeSprites::Sprite &halo = scene.halos[k]; !halo.isNull()) {
            painter.setOpacity(alpha);
            painter.drawImage(halo.at, halo.image);
            painter.setOpacity(1);
        }
    } else if (seen && H > 0) {
        QRadialGradient halo(entry.p, H);
        halo.setColorAt(0, rgba(c, (0.42 + 0.3 * f) * alpha));
        halo.setColorAt(0.4, rgba(c, 0.12 * alpha));
        halo.setColorAt(1, rgba(c, 0));
        painter.setBrush(halo);
        painter.drawEllipse(entry.p, H, H);
    }
    const double C = look.C;
    if (seen) {
        QRadialGradient core(entry.p, C);
        core.setColorAt(0, white(alpha));
        core.setColorAt(1, rgba(c.mix(BallColor::white(), 0.5), 0.9 * alpha));
        painter.setBrush(core);
        painter.drawEllipse(entry.p, C, C);
    }
    if (seen && f > 0.5) {
        painter.setBrush(Qt::NoBrush);
        for (double offset : {0.0, 0.5}) {
            const double x = 0.7 * now + offset;
            const double phi = x - std::floor(x);
            painter.setPen(QPen(rgba(c, 0.5 * f * (1 - phi)), 1));
            const double radius = 0.9 * r + 24 * phi;
            painter.drawEllipse(entry.p, radius, radius);
        }
        painter.setPen(Qt::NoPen);
    }
    if (const NodeSprites::Sprite &label = scene.labels[k]; !label.isNull()) {
        const QRectF labelRect(label.at, label.image.deviceIndependentSize());
        band.moving |= labelRect;
        if (band.sees(labelRect)) {
            painter.setOpacity(look.labelAlpha);
            painter.drawImage(label.at, label.image);
            painter.setOpacity(1);
        }
    }
}

const QImage &UniverseCanvas::haloSprite(int index, bool focused)
{
    const BallColor c = m_nodeColours.value(index);
    const QString key = c.hex() + (focused ? u'*' : u' ');
    auto found = m_halos.constFind(key);
    if (found != m_halos.cend())
        return *found;
    // Large enough that the biggest halo of a resting word, or of a focused
    // one (twice the size, and some), is not enlarged on a doubled screen.
    const int radius = focused ? 320 : 96;
    QImage sprite(2 * radius, 2 * radius, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    QPainter p(&sprite);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(radius, radius);
    QRadialGradient halo(centre, radius);
    halo.setColorAt(0, rgba(c, focused ? 0.72 : 0.42));
    halo.setColorAt(0.4, rgba(c, 0.12));
    halo.setColorAt(1, rgba(c, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(centre, radius, radius);
    p.end();
    return *m_halos.insert(key, sprite);
}

void UniverseCanvas::drawDots(QPainter &painter, const Scene &scene, Band &band) const
{
    band.moving |= scene.dotsReach;
    GlintSprites::draw(painter, scene.dots, scene.ratio, band.view);
}

} // namespace vellora
