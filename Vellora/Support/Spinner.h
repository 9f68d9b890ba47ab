#pragma once

#include "Support/Theme.h"

#include <QRectF>
#include <QTimer>
#include <QWidget>

class QPainter;

namespace vellora {

// The indeterminate progress indicator: three quarters of a ring turning
// clockwise. It turns only while shown and stands still when motion is
// reduced. Each place sets its size, ink and pace through a Style; the
// default is the smallest, the one beside "正在理解".
class Spinner : public QWidget {
    Q_OBJECT

public:
    struct Style {
        int side = 12;           // the square the spinner fills
        double inset = 1;        // from the square to the ring's centre line
        double lineWidth = 1.6;
        DynamicColor colour = Theme::text2();
        int frameMs = 1000 / 12;
        int stepDegrees = 30;    // turned per frame
        int startDegrees = 270;  // clockwise from three o'clock to the ring's head
    };

    explicit Spinner(QWidget *parent = nullptr);
    explicit Spinner(const Style &style, QWidget *parent = nullptr);

    const Style &style() const { return m_style; }
    void setColour(const DynamicColor &colour);
    // Clockwise from three o'clock, in degrees.
    int angle() const { return m_angle; }

    // The ring as the spinner draws it, for views that paint one inside
    // their own picture: inset from the square to the line's centre, its head
    // `angle` degrees clockwise from three o'clock.
    static void paintRing(QPainter &painter, const QRectF &square, double inset, double lineWidth,
                          const QColor &colour, double angle);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Style m_style;
    QTimer m_frame;
    int m_angle;
};

} // namespace vellora
