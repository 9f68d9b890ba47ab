#pragma once

#include <QWidget>

namespace vellora {

// A text caret in cyan mix: half a second bright, half a second dim.
class BlinkingCursor : public QWidget {
    Q_OBJECT

public:
    explicit BlinkingCursor(QWidget *parent = nullptr);

    void setTime(double t);
    // For t in seconds since 2001-01-01 UTC.
    static double opacity(double t);
    static void paint(QPainter &painter, const QPointF &topLeft, double t);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_t = 0;
};

} // namespace vellora
