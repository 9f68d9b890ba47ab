/*
 * Keeps a blurred picture under a sibling card. An event filter on the card turns its move,
 * resize, show, hide and stacking events into calls of follow(), which copies the geometry and
 * visibility. Painting renders the picture anew only when its pixel size no longer matches the
 * widget.
 */
#include "Support/DropShadow.h"

#include "Support/ContinuousCorners.h"
#include "Support/Painting/Blur.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace vellora {

DropShadow::DropShadow(QWidget *card, Look look) : QWidget(card->parentWidget()), m_card(card), m_look(look)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    card->installEventFilter(this);
    connect(card, &QObject::destroyed, this, &QObject::deleteLater);
    follow();
}

int DropShadow::reach() const
{
    // A blur spreads about twice its radius; the offset pushes one side
    // further.
    return 2 * m_look.blur + int(std::ceil(std::max(std::abs(m_look.offset.x()), std::abs(m_look.offset.y()))));
}

void DropShadow::follow()
{
    if (!m_card)
        return;
    const int pad = reach();
    setGeometry(m_card->geometry().adjusted(-pad, -pad, pad, pad));
    // Asks whether the card would show once its parent does, so a shadow made before the page
    // appears is not left hidden.
    setVisible(m_card->isVisibleTo(parentWidget()));
    stackUnder(m_card);
}

bool DropShadow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_card) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DropShadow::paintEvent(QPaintEvent *)
{
    const double ratio = devicePixelRatioF();
    if (m_picture.size() != size() * ratio) {
        const int pad = reach();
        // Taking the reach off again gives the card's rectangle in the shadow's coordinates; the
        // default look reaches 2 × 8 + 2 = 18.
        const QPainterPath card = continuousRoundedRect(QRectF(rect()).adjusted(pad, pad, -pad, -pad), m_look.radius);
        m_picture = shadowOf(card, size(), ratio, m_look.alpha, m_look.blur, m_look.offset);
    }
    QPainter(this).drawImage(QPointF(0, 0), m_picture);
}

} // namespace vellora
