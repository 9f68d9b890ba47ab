#pragma once

#include "aids/ArticleComposer.h"
#include "Duo/Neon.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QRegion>
#include <QStringList>
#include <QWidget>

namespace vellora {

// What the writer shows while the model writes: the dictation's keywords
// circling a glowing core, the picked records flying in at the corners, and
// particles running from each record into the core. Each frame follows from
// the inputs and the seconds since start; a new time repaints only what moved
// since the last one.
class SynthesisView : public QWidget {
    Q_OBJECT

public:
    struct Chip {
        QPointF centre;
        double scale = 1;
        double opacity = 1;
    };
    struct Card {
        QPointF centre;
        double opacity = 0;
    };

    explicit SynthesisView(QWidget *parent = nullptr);

    void setKeywords(const QStringList &keywords);
    void setSources(const QList<halvero::ArticleComposer::Pick> &sources);
    void setStage(int stage);
    void setStart(const QDateTime &start);
    // What lies beneath the view: each frame starts from it and replaces
    // the view's pixels, so nothing beneath is painted again.
    void setBackdrop(Neon::Backdrop backdrop);
    // The frame's time in seconds since 2001-01-01 UTC.
    void setTime(double now);
    // Seconds since start of the frame to draw.
    double elapsed() const { return m_elapsed; }

    static QList<QPointF> anchors(const QSizeF &size);
    static Chip chip(int index, int count, int stage, double t, const QPointF &centre);
    static Card card(int index, double t, const QPointF &anchor, const QPointF &centre);
    static double particlePhase(int particle, int line, double t);

    // The part of the view that differs between the frames at elapsed times
    // from and to (the still lines, settled cards and empty room stay).
    QRegion changed(double from, double to);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintScene(QPainter &painter);
    // Clips painter to the box around the part of box being painted; false
    // when none of it is.
    bool clipTo(QPainter &painter, const QRectF &box) const;
    void paintCore(QPainter &painter, const QPointF &c, double t);
    // What a keyword's picture is drawn in (colours, pixel ratio), as part
    // of its key: worked out once per frame, not per keyword.
    static QString chipKey(double ratio);
    const QImage &chipSprite(const QString &keyword, const QString &look, double ratio);
    // The keyword at index's picture at size (device pixels): a scale kept
    // until the size moves by a pixel, instead of resampled on every frame.
    const QImage &scaledChip(int index, const QImage &sprite, const QSize &size);
    // The colours every kept layer is drawn in.
    static QList<QRgb> look();
    // The still pictures of a frame, made again when the colours, the pixel
    // ratio, the records or the size change.
    struct Layers {
        QList<QRgb> look;
        double ratio = 0;
        QImage disc;
        QImage icon;
        QImage particles[2];
        QList<QImage> cards;
        // The dashed lines from the records to the core, over the whole view.
        QImage lines;
        qsizetype lineCount = -1;
    };
    const Layers &layers(double ratio);

    QStringList m_keywords;
    QList<halvero::ArticleComposer::Pick> m_sources;
    int m_stage = 0;
    QDateTime m_start;
    double m_startSeconds = 0;
    double m_elapsed = 0;
    QHash<QString, QImage> m_chips;
    struct ScaledChip {
        qint64 source = 0;
        QImage image;
    };
    QList<ScaledChip> m_scaled;
    QImage m_frame;
    // The region of the paint under way.
    QRegion m_painting;
    QList<QRgb> m_look;
    Neon::Backdrop m_backdrop;
    Layers m_layers;
    QSizeF m_cardSize;
};

} // namespace vellora
