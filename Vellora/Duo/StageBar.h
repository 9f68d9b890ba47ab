#pragma once

#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

namespace vellora {

// The four steps of writing an article: done steps ticked and joined by the
// gradient, the current one spinning, those ahead dimmed with their icons.
class StageBar : public QWidget {
    Q_OBJECT

public:
    static const QStringList names;
    static const QStringList icons;

    explicit StageBar(QWidget *parent = nullptr);

    int stage() const { return m_stage; }
    void setStage(int stage);
    // Turns the current step's spinner.
    void setTime(double t);

    enum class Step { done, current, ahead };
    static Step step(int index, int stage);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintStages(QPainter &painter, int stage);
    // Everything but the spinner: it changes only with the stage.
    void paintStill(QPainter &painter, int stage);
    // The current step's badge.
    QRectF badgeRect(int stage) const;

    int m_stage = 0;
    int m_previous = 0;
    double m_t = 0;
    QVariantAnimation m_change;
};

} // namespace vellora
