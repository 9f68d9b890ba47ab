/*
 * Paints a message capsule that slides and fades over its parent. One value, m_shown, running from
 * 0 to 1, sets the vertical position, the opacity and whether the spinner may show. Two animations
 * feed it: m_motion drives m_shown for present() and dismiss(), m_resize drives the size after a
 * new message, and both end in follow(), which places the widget again. When DuoMotion says not to
 * animate, the same calls jump straight to the end state.
 */
#include "Duo/DuoToast.h"

#include "Duo/DuoMotion.h"
#include "Support/Appearance.h"
#include "Support/Easing.h"
#include "Support/IconButton.h"
#include "Support/Spinner.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

constexpr double paddingX = 14;
constexpr double paddingY = 8;
constexpr double gap = 8;
constexpr double shadowRoom = 10; // the shadow's blur and drop fit inside the widget

} // namespace

DuoToast::DuoToast(QWidget *parent) : QWidget(parent)
{
    // Clicks pass through to whatever lies beneath the message.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    m_motion.setDuration(DuoMotion::toastMs);
    m_motion.setEasingCurve(bubbleEasing());
    connect(&m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_shown = value.toDouble();
        follow();
    });
    // Both directions finish here, so m_leaving tells them apart: an arrival stays visible, a
    // departure hides. present() clears the flag, so a toast called back on its way out is not
    // hidden when it arrives.
    connect(&m_motion, &QVariantAnimation::finished, this, [this] {
        if (m_leaving)
            hide();
    });
    m_resize.setDuration(DuoMotion::toastMs);
    m_resize.setEasingCurve(bubbleEasing());
    connect(&m_resize, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        resize(value.toSize());
        follow();
    });
    resize(sizeHint());
}

void DuoToast::setResting(int centreX, int top)
{
    m_centreX = centreX;
    m_top = top;
    follow();
}

void DuoToast::follow()
{
    // The way is the resting top plus the full height, so 0 puts the widget just above its
    // parent's top edge. With top 12 and height 40, travel is 52: y is -40 at 0, -14 at 0.5 and 12
    // at 1.
    const int travel = m_top + height();
    move(m_centreX - width() / 2, m_top - int(std::lround(travel * (1 - m_shown))));
    // The spinner is a child and does not fade with the capsule: it shows
    // once the capsule mostly has.
    if (m_spinner)
        m_spinner->setVisible(m_busy && m_shown > 0.6);
    update();
}

void DuoToast::present()
{
    m_leaving = false;
    const bool was = isVisible();
    show();
    m_motion.stop();
    if (!DuoMotion::animates(this)) {
        m_shown = 1;
        follow();
        return;
    }
    // A toast still on its way in or out turns round where it is.
    m_motion.setStartValue(was ? m_shown : 0.0);
    m_motion.setEndValue(1.0);
    // Taken over before the animation starts, so follow() already puts the widget at its starting
    // place and a newly shown toast does not flash at rest.
    m_shown = m_motion.startValue().toDouble();
    follow();
    m_motion.start();
}

void DuoToast::dismiss()
{
    m_motion.stop();
    if (!DuoMotion::animates(this)) {
        m_leaving = false;
        hide();
        return;
    }
    m_leaving = true;
    m_motion.setStartValue(m_shown);
    m_motion.setEndValue(0.0);
    m_motion.start();
}

void DuoToast::setMessage(bool ok, const QString &text)
{
    m_ok = ok;
    m_text = text;
    setAccessibleName(text);
    const QSize target = sizeHint();
    // A resize still running would go on overwriting the size set below.
    m_resize.stop();
    // A toast coming from out of sight simply has its size.
    if (isVisible() && m_shown > 0 && size() != target && DuoMotion::animates(this)) {
        m_resize.setStartValue(size());
        m_resize.setEndValue(target);
        m_resize.start();
    } else {
        resize(target);
        follow();
    }
    update();
}

void DuoToast::setBusy(bool busy)
{
    m_busy = busy;
    // The spinner is made at the first busy call and kept as a child for later ones; the 0.6
    // threshold matches follow().
    if (busy && !m_spinner) {
        const int side = int(std::lround(signRect().width()));
        m_spinner = new Spinner({.side = side, .inset = 1.5, .lineWidth = 1.6, .colour = Theme::text2()}, this);
    }
    if (m_spinner) {
        m_spinner->move(signRect().topLeft().toPoint());
        m_spinner->setVisible(busy && m_shown > 0.6);
    }
    update();
}

// Computes the same square as the symbol in paintEvent(), so the spinner takes the sign's place; a
// change to one must be made in both.
QRectF DuoToast::signRect() const
{
    const double side = symbolSide(Theme::caption().pixelSize());
    return QRectF(shadowRoom + paddingX, height() / 2.0 - side / 2, side, side);
}

void DuoToast::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_spinner)
        m_spinner->move(signRect().topLeft().toPoint());
}

QSize DuoToast::sizeHint() const
{
    const QFontMetricsF metrics(Theme::caption());
    const double side = symbolSide(Theme::caption().pixelSize());
    // Must mirror the layout in paintEvent(). A text 100 wide with a sign of 16 gives 28 + 16 + 8
    // + 100 + 20 = 172; rounding up keeps the text from losing a fraction.
    const double width = paddingX * 2 + side + gap + metrics.horizontalAdvance(m_text) + 2 * shadowRoom;
    const double height = paddingY * 2 + std::max(side, metrics.height()) + 2 * shadowRoom;
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void DuoToast::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_shown);
    const QRectF capsule = QRectF(rect()).adjusted(shadowRoom, shadowRoom, -shadowRoom, -shadowRoom);
    const double radius = capsule.height() / 2;
    // A soft drop shadow: a few widening, fading rings below the capsule.
    for (int i = 4; i >= 1; --i) {
        QPainterPath ring;
        ring.addRoundedRect(capsule.translated(0, 2).adjusted(-i, -i, i, i), radius + i, radius + i);
        // The alpha comes to 5 of 255 for each shape, and they add up towards the capsule. The
        // widest reaches 4 + 2 = 6 below it, inside shadowRoom.
        painter.fillPath(ring, QColor(0, 0, 0, int(255 * 0.08 / 4)));
    }
    QPainterPath shape;
    shape.addRoundedRect(capsule, radius, radius);
    painter.fillPath(shape, Theme::canvas().color());
    QPainterPath border;
    // Half a pixel inwards, a pen 1 wide covers whole pixels along the straight edges and stays
    // within the capsule.
    border.addRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.setPen(QPen(Theme::cardBorder().color(), 1));
    painter.drawPath(border);

    const double side = symbolSide(Theme::caption().pixelSize());
    const QRectF symbol(capsule.left() + paddingX, capsule.center().y() - side / 2, side, side);
    if (!m_busy)
        Symbols::paint(painter, symbol, m_ok ? u"checkmark.circle"_s : u"exclamationmark.triangle"_s,
                       m_ok ? Theme::positive().color() : Theme::negative().color());
    painter.setFont(Theme::caption());
    painter.setPen(Theme::text2().color());
    painter.drawText(QRectF(symbol.right() + gap, capsule.top(), capsule.right() - paddingX - symbol.right() - gap + 1,
                            capsule.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

} // namespace vellora
