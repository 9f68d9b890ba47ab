#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace vellora {

// The soft shadow of a rounded card floating over a page: a widget of its
// own, just under the card in the stacking order, that follows the card's
// geometry and visibility and takes no clicks, so the card itself needs no
// transparent margin around it.
class DropShadow : public QWidget {
    Q_OBJECT
public:
    struct Look {
        double radius = 8;  // the card's corner radius
        double alpha = 0.08;
        int blur = 8;
        QPointF offset{0, 2};
    };

    // Lives as long as the card, as its sibling.
    DropShadow(QWidget *card, Look look);

    // Points the shadow reaches beyond the card on every side.
    int reach() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QPointer<QWidget> m_card;
    Look m_look;
    QImage m_picture;
};

} // namespace vellora
