#pragma once

#include "ArticleComposer.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QWidget>

namespace vellora {

// What the writer shows while the model writes: the dictation's keywords
// circling a glowing core, the picked records flying in at the corners, and
// particles running from each record into the core. Stateless: each frame
// follows from the inputs and the seconds since start.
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
    // The frame's time in seconds since 2001-01-01 UTC.
    void setTime(double now);
    // Seconds since start of the frame to draw.
    double elapsed() const { return m_elapsed; }

    static QList<QPointF> anchors(const QSizeF &size);
    static Chip chip(int index, int count, int stage, double t, const QPointF &centre);
    static Card card(int index, double t, const QPointF &anchor, const QPointF &centre);
    static double particlePhase(int particle, int line, double t);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintScene(QPainter &painter);
    void paintCore(QPainter &painter, const QPointF &c, double t);
    const QImage &chipSprite(const QString &keyword, double ratio);

    QStringList m_keywords;
    QList<halvero::ArticleComposer::Pick> m_sources;
    int m_stage = 0;
    QDateTime m_start;
    double m_startSeconds = 0;
    double m_elapsed = 0;
    QHash<QString, QImage> m_chips;
    QImage m_frame;
};

} // namespace vellora
