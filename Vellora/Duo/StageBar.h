#pragma once

#include "Duo/FrameFade.h"

#include <QHash>
#include <QImage>
#include <QStringList>
#include <QWidget>


namespace vellora {

// The four steps of writing an article: done steps ticked and joined by the
// gradient, the current one spinning, those ahead dimmed with their icons.
class StageBar : public QWidget {
    Q_OBJECT

public:
    static constexpr double changeSeconds = 0.3;
    static const QStringList names;
    static const QStringList icons;

    explicit StageBar(QWidget *parent = nullptr);

    int stage() const { return m_stage; }
    void setStage(int stage);
    // Turns the current step's spinner and carries a change of stage
    // through its cross-fade, which starts at the first frame after it.
    void setTime(double t);
    // How far the cross-fade to the current stage has come, 0 to 1 (eased).
    double changeProgress() const;

    enum class Step { done, current, ahead };
    static Step step(int index, int stage);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The four labels' widths (the current one is set heavier) and the length
    // of each connector that shares out the rest of the bar.
    struct RowLayout {
        QList<double> labelWidths;
        double connector = 0;
    };
    // Kept per width and stage: the spinner's place is asked for on every frame.
    const RowLayout &rowLayout(int stage) const;

    void paintStages(QPainter &painter, int stage);
    // Everything but the spinner: it changes only with the stage.
    void paintStill(QPainter &painter, int stage);
    // The current step's badge.
    QRectF badgeRect(int stage) const;

    int m_stage = 0;
    int m_previous = 0;
    double m_t = 0;
    FrameFade m_change{changeSeconds};
    mutable QHash<int, RowLayout> m_rows;
    mutable int m_rowsWidth = -1;
    // The still part of each stage, with the colours it was drawn in.
    QHash<int, QImage> m_stills;
    QList<QRgb> m_stillsLook;
};

} // namespace vellora
