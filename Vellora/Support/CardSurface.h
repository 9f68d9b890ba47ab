#pragma once

#include <QRectF>
#include <QWidget>

class QPainter;

namespace vellora {

// The card surface behind a page's content: a rounded fill (the hover fill
// while the caller says so) under a one-pixel border. No padding, no shadow;
// a page that wants hover keeps its own flag.
namespace Card {

// hover runs from 0 (the plain fill) to 1 (the hover fill), so a card can
// ease between them; false and true are the two ends.
void paintBackground(QPainter &painter, const QRectF &rect, double radius, double hover);
void paintBorder(QPainter &painter, const QRectF &rect, double radius);

} // namespace Card

// The one-pixel card border as a widget of its own, placed over other
// widgets so that it is drawn above them; takes no input.
class CardBorder : public QWidget {
    Q_OBJECT

public:
    CardBorder(double radius, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_radius;
};

// A container drawn as a card: the border goes over its children.
class CardFrame : public QWidget {
    Q_OBJECT

public:
    explicit CardFrame(double radius = 12, QWidget *parent = nullptr);

    void setHover(bool hover);
    bool hover() const { return m_hover; }
    double radius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void placeBorder();

    double m_radius;
    bool m_hover = false;
    CardBorder *m_border = nullptr;
};

} // namespace vellora
