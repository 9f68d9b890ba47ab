#pragma once

#include "geometry/BallColor.h"
#include "knowledge/KnowledgeGraph.h"
#include "Universe/DiskFootprint.h"
#include "Universe/GalaxyClock.h"
#include "Universe/GlintSprites.h"
#include "Universe/NodeSprites.h"

#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QPointer>
#include <QPolygonF>
#include <QSet>
#include <QTimer>
#include <QTransform>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <utility>

namespace vellora {

// The animated galaxy of one year's keywords: nodes on tilted orbits around
// the foggy ball, currents along the links of the active words, and the
// records of the primary word circling it as dots. One widget, one paint for
// all four layers; it draws at most 24 frames a second and only while it may
// move (live, effects on, motion not reduced, shown and not minimised),
// otherwise one still frame.
class UniverseCanvas : public QWidget {
    Q_OBJECT

public:
    static constexpr int frameInterval = 1000 / 24;
    // Milliseconds a hidden canvas keeps its textures.
    static constexpr int texturesKeptHidden = 30000;

    explicit UniverseCanvas(GalaxyClock::Now now = {}, QWidget *parent = nullptr);
    ~UniverseCanvas() override;

    void setGraph(const halvero::KnowledgeGraph &graph);
    const halvero::KnowledgeGraph &graph() const { return m_graph; }
    void setHoveredKey(const std::optional<QString> &key);
    const std::optional<QString> &hoveredKey() const { return m_hovered; }
    void setPinnedKey(const std::optional<QString> &key);
    const std::optional<QString> &pinnedKey() const { return m_pinned; }
    void setHighlights(const QStringList &keys);
    const QStringList &highlights() const { return m_highlights; }
    void setBall(const halvero::BallColor &ball);
    // Top, leading (left), bottom, trailing (right): the page's chrome.
    void setInsets(const QMarginsF &insets);
    void setLive(bool live);
    void setEffects(bool effects);
    // Stops hover and clicks (the empty page's backdrop).
    void setInert(bool inert);

    std::optional<QString> primaryKey() const;
    QStringList activeKeys() const;
    bool animating() const { return m_timer.isActive(); }

    // A fresh clock: time, focus and labels start again (another year is
    // another galaxy); the nebula, which depends only on the colour and the
    // size, stays. While the canvas animates, what was on screen
    // stays over the new galaxy as an afterimage until fadeAfterimage(), or a
    // second at most, and then fades out.
    void resetClock();
    // The galaxy that replaces the afterimage is there: let it fade.
    void fadeAfterimage();
    // A new graph of the same year is about to be set: what is on screen
    // fades out over it at once, over `publishSeconds`. An afterimage still
    // waiting for another year's galaxy simply starts to fade.
    void crossFade();
    static constexpr double publishSeconds = 0.4;
    bool hasAfterimage() const { return !m_afterimage.isNull(); }
    GalaxyClock &clock() { return *m_clock; }
    // Bytes of the pictures made for drawing (frame, sky, scaled textures,
    // sprites); none while the canvas is hidden.
    qint64 pictureBytes() const;

    // Lays out and draws one frame; no date is a still frame.
    void drawFrame(QPainter &painter, std::optional<double> date);
    // Starts a texture build when the colour or size bucket changed.
    void requestTextures();
    // What the next animated frame may change: everything that moves in the
    // last frame, a margin for the motion of one frame, and the twinkling
    // stars; the whole canvas when the view shifted or nothing was drawn yet.
    // Panels over the rest of the page are then left alone.
    QRegion nextFrameRegion() const;

signals:
    void hoveredKeyChanged(const std::optional<QString> &key);
    void pinnedKeyChanged(const std::optional<QString> &key);
    void texturesChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateTimer();
    // An animated frame: drawn ahead of its paint over what may move, and
    // only the tiles whose pixels changed are repainted. The panels over
    // the canvas are translucent, so each repainted pixel of the canvas
    // repaints them too.
    void drawAhead();
    // Drops every picture made for drawing; the next frame makes them again.
    void releasePictures();
    double afterimageOpacity();
    // Takes what is on screen, a fade underway included, as the afterimage
    // that fades over the given time; false when nothing should move.
    bool keepWhatIsShown(double fadeSeconds);
    QPointF parallax(const GalaxyGeo &geo) const;
    void primaryMayHaveChanged(const std::optional<QString> &before);
    using Glint = GlintSprites::Glint;
    // What one link draws: a current along its path, or a faint hairline
    // between its two ends (`inks[0]`).
    struct Link {
        bool current = false;
        QPolygonF line;
        std::array<QColor, 3> inks; // glow, body and core of a current
        QRectF curve;               // the whole curve, drawn or not
        QList<Glint> glints;        // the head and the sparks
    };
    // What one frame draws, laid out once on this thread. Drawing only
    // reads it, so it can happen on another thread.
    struct Scene {
        double t = 0;
        double wall = 0;
        double elapsed = 0;
        double now = 0;
        double ratio = 1;
        GalaxyGeo geo;
        QPointF parallax;
        QList<Placed> placed;
        QSet<QString> active;
        QList<bool> lit;
        std::optional<int> primary;
        std::optional<Placed> primaryPlaced;
        QList<halvero::KnowledgeDoc> primaryDocs;
        // Per entry of `placed`: its halo (resting words) and label, at the
        // size and place they are shown.
        QList<NodeSprites::Sprite> halos;
        QList<NodeSprites::Sprite> labels;
        QPointF ballAt;
        QPointF gaze;
        bool textures = false;
        QTransform diskTurn;
        // Rows of points the turned nebula can change, and all of them at
        // once.
        QList<QRect> diskStrips;
        QRectF diskReach;
        QList<Link> links;
        QList<Glint> twinkles;
        QList<Glint> dots;
        QRectF dotsReach;
    };
    // What the painter of a frame can reach, and where the frame has what
    // moves (drawn or not).
    struct Band {
        QRectF view;
        QRectF moving;
        bool sees(const QRectF &r) const { return view.intersects(r); }
    };
    Scene prepareFrame(std::optional<double> date, double ratio);
    // Draws the scene through the painter's clip.
    void drawScene(QPainter &painter, const Scene &scene, Band &band) const;
    void prepareBackdrop(Scene &scene);
    // The backdrop with the star field at that place (device pixels), or
    // without the field.
    void composeSky(const Scene &scene, std::optional<QPoint> starsAt);
    void drawBackdrop(QPainter &painter, const Scene &scene, Band &band) const;
    // The turned nebula through those strips (points), at the painter's
    // own pixels.
    void drawDisk(QPainter &painter, const Scene &scene, const QList<QRect> &strips) const;
    void drawTwinkles(QPainter &painter, const Scene &scene, const Band &band) const;
    QList<QRectF> twinkleBounds() const;
    void drawEdges(QPainter &painter, const Scene &scene, Band &band) const;
    void drawNode(QPainter &painter, const Scene &scene, qsizetype k, Band &band) const;
    // The halo of a word at rest, or fully eased in, at opacity 1.
    const QImage &haloSprite(int index, bool focused);
    void prepareLinks(Scene &scene);
    void prepareGlints(Scene &scene);
    void drawDots(QPainter &painter, const Scene &scene, Band &band) const;

    halvero::KnowledgeGraph m_graph;
    QList<halvero::BallColor> m_nodeColours;
    std::optional<QString> m_hovered;
    std::optional<QString> m_pinned;
    QStringList m_highlights;
    halvero::BallColor m_ball = halvero::BallColor::ink();
    QMarginsF m_insets;
    bool m_live = true;
    bool m_effects = true;
    bool m_inert = false;
    bool m_pressed = false;
    GalaxyClock::Now m_now;
    std::unique_ptr<GalaxyClock> m_clock;
    QTimer m_timer;
    QTimer m_texturesIdle;
    QPointer<QWidget> m_watchedWindow;

    // Per-size pictures, so a frame only blits and transforms them.
    std::optional<std::array<double, 10>> m_backdropKey;
    QImage m_backdrop;
    const void *m_starsFor = nullptr;
    double m_starsRatio = 0;
    QImage m_stars;
    // The backdrop and the star field as one picture, rebuilt when the
    // view moves the field by a device pixel.
    std::optional<std::optional<QPoint>> m_skyKey;
    QImage m_sky;
    std::optional<std::pair<const void *, int>> m_diskKey;
    QImage m_disk;
    // Where the nebula is turned on a finer screen than one pixel a point,
    // before it is enlarged; drawn on the frame's thread.
    mutable QImage m_soft;
    // What the canvas shows, but for the tiles in `m_ahead`: drawn ahead,
    // to be copied by the next paint.
    QImage m_frame;
    QRegion m_ahead;
    // Drawn into the frame by a paint that may not have reached the
    // screen: the next frame drawn ahead shows it, changed or not.
    QRegion m_unsure;
    // Where an animated frame is drawn before what changed is known.
    QImage m_scratch;
    QHash<QString, QImage> m_halos;
    NodeSprites m_sprites;
    GlintSprites m_glints;
    // The records of the primary word, kept while the word and the graph
    // stay: gathering them each frame held up the frame's own thread.
    std::optional<int> m_docsOf;
    QList<halvero::KnowledgeDoc> m_docs;
    DiskFootprint m_diskFootprint;

    // The last picture of the galaxy before the clock was reset; no start
    // of its fade while the new galaxy is still being built.
    QImage m_afterimage;
    double m_afterimageKept = 0;
    std::optional<double> m_afterimageFading;
    double m_afterimageSeconds = 0;

    // Where the last frame drew what moves, and from which view point.
    QRectF m_moving;
    std::optional<QPointF> m_drawnParallax;
    QSizeF m_drawnSize;
};

} // namespace vellora
