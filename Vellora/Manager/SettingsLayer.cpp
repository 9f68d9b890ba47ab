/*
 * Lays the settings panel over the rest of the window and fades it in and out, driven by one flag
 * in the navigation hub. Escape, a click beside the panel and the panel's close callback just
 * clear that flag; its change signal runs follow(), which opens or closes the layer. While a fade
 * runs, paintEvent() draws a picture of the panel, scaled and faded by m_progress, and the real
 * widgets appear once an opening has ended. Closing takes its picture first and then deletes the
 * panel, so only the picture fades out.
 */
#include "Manager/SettingsLayer.h"

#include "Manager/AppServices.h"
#include "Manager/ManagerPages.h"
#include "Support/Appearance.h"
#include "Support/CardSurface.h"
#include "Support/ContinuousCorners.h"
#include "Support/Easing.h"
#include "Support/Painting/Blur.h"

#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

namespace vellora {

namespace {

constexpr double shadowAlpha = 0.18;
constexpr int shadowBlur = 30;
constexpr int shadowDrop = 12;
// Room on each side of the shadow picture for the blur to spread past the panel's outline: 60, of
// which the drop of 12 leaves 48 below.
constexpr int shadowPad = 2 * shadowBlur;
constexpr double enteringScale = 0.98;

} // namespace

SettingsLayer::SettingsLayer(AppServices &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_escape(new QShortcut(QKeySequence(Qt::Key_Escape), this)),
      m_border(new CardBorder(radius, this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    // The shortcut answers wherever the focus is in the window, so it is enabled only while the
    // settings are open and leaves Escape to other views the rest of the time.
    m_escape->setContext(Qt::WindowShortcut);
    m_escape->setEnabled(false);
    m_border->hide();
    connect(m_escape, &QShortcut::activated, this, [this] { m_services.navigation.setShowSettings(false); });

    m_animation.setDuration(durationMs);
    m_animation.setEasingCurve(bubbleEasing());
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toDouble();
        update();
    });
    // Runs only when a fade reaches its end: stop() does not emit finished(), so a fade cut short
    // by open() or close() neither shows the panel nor hides the layer.
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        m_snapshot = QPixmap();
        if (m_opening) {
            if (m_panel) {
                m_panel->show();
                m_border->show();
                m_border->raise();
            }
        } else {
            hide();
        }
        update();
    });
    connect(&services.navigation, &Navigation::showSettingsChanged, this, &SettingsLayer::follow);
    hide();
}

QRect SettingsLayer::panelRect() const
{
    // A layer of 1000 × 700 gives min(900, 920) = 900 by min(760, 628) = 628, placed at (50, 36).
    // At 80 wide or less, or 72 high or less, the size is held at 0 and paintEvent() stops after
    // the backdrop.
    const int w = std::max(0, std::min(maxWidth, width() - 2 * marginX));
    const int h = std::max(0, std::min(maxHeight, height() - 2 * marginY));
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void SettingsLayer::follow()
{
    if (!m_services.navigation.showSettings()) {
        close();
        return;
    }
    // Opening draws the panel as a picture of the window's size, which lays
    // the whole window out and delivers its pending events: it waits until
    // the window is built and shown, and the root opens it then.
    if (parentWidget() && parentWidget()->isVisible())
        open();
}

void SettingsLayer::open()
{
    // Already open or opening: building the panel again would throw away its current state.
    if (m_panel && m_opening)
        return;
    m_animation.stop();
    m_snapshot = QPixmap();
    if (m_panel)
        delete m_panel;
    m_panel = ManagerPages::settingsPanel(m_services, [this] { m_services.navigation.setShowSettings(false); });
    m_panel->setParent(this);
    placePanel();
    m_opening = true;
    m_escape->setEnabled(true);
    show();
    raise();
    if (Motion::reduced()) {
        m_progress = 1;
        m_panel->show();
        m_border->show();
        m_border->raise();
    } else {
        // The panel is drawn as a picture while it grows in; the live widgets
        // appear once it stands still.
        m_panel->hide();
        m_border->hide();
        // Taken after placePanel(), so the picture has the size at which paintEvent() draws it.
        m_snapshot = m_panel->grab();
        m_animation.setStartValue(0.0);
        m_animation.setEndValue(1.0);
        m_animation.start();
    }
    m_panel->setFocus(Qt::OtherFocusReason);
    update();
}

void SettingsLayer::close()
{
    m_escape->setEnabled(false);
    // Nothing is open and no closing fade is running, so there is nothing to take down.
    if (!m_panel && !isVisible())
        return;
    m_opening = false;
    m_animation.stop();
    m_border->hide();
    if (m_panel) {
        // The picture has to be taken before the delete. When the opening is cut short the panel
        // is still hidden, and the opening's own picture is kept for the way back.
        if (!Motion::reduced() && isVisible())
            m_snapshot = m_panel->isVisible() ? m_panel->grab() : m_snapshot;
        delete m_panel;
    }
    if (Motion::reduced() || !isVisible()) {
        m_progress = 0;
        m_snapshot = QPixmap();
        hide();
        return;
    }
    // Starts from the present progress: closing at 0.6 fades from 0.6 to 0 without first jumping
    // to full strength.
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(0.0);
    m_animation.start();
}

void SettingsLayer::placePanel()
{
    // resizeEvent() also comes here while the settings are closed and no panel exists.
    if (!m_panel)
        return;
    const QRect box = panelRect();
    m_panel->setGeometry(box);
    m_border->setGeometry(box);
    // The live panel is cut to its rounded outline; the border painted over
    // the edge hides the stair steps of the cut.
    m_panel->setMask(
        QRegion(continuousRoundedRect(QRectF(0, 0, box.width(), box.height()), radius).toFillPolygon().toPolygon()));
}

// The panel's shadow is a picture of the whole panel's size: made again
// when the layer next opens, not kept while the settings are closed.
void SettingsLayer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_shadow = QImage();
    m_shadowSize = QSize();
}

void SettingsLayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePanel();
}

const QImage &SettingsLayer::shadow(QSize panelSize)
{
    // One blurred picture serves all frames until the panel's size changes or hideEvent() drops
    // it.
    if (m_shadowSize == panelSize && !m_shadow.isNull())
        return m_shadow;
    const double ratio = devicePixelRatioF();
    // A 900 × 628 panel needs 1020 × 748; at a pixel ratio of 2 the image holds 2040 × 1496
    // pixels. The painter keeps to logical units because the image carries the ratio, while the
    // blur radius is multiplied by hand to 60.
    const QSize size = panelSize + QSize(2 * shadowPad, 2 * shadowPad);
    m_shadow = QImage(size * ratio, QImage::Format_ARGB32_Premultiplied);
    m_shadow.setDevicePixelRatio(ratio);
    m_shadow.fill(Qt::transparent);
    {
        // The inner block ends the painter before blurAlpha() works on the same image.
        QPainter painter(&m_shadow);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(
                             QRectF(shadowPad, shadowPad + shadowDrop, panelSize.width(), panelSize.height()), radius),
                         QColor(0, 0, 0, int(255 * shadowAlpha)));
    }
    blurAlpha(m_shadow, int(shadowBlur * ratio));
    m_shadowSize = panelSize;
    return m_shadow;
}

void SettingsLayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double progress = (m_panel && m_opening && !animating()) ? 1.0 : m_progress;
    painter.fillRect(rect(), QColor(0, 0, 0, int(255 * backdropAlpha * progress)));

    const QRect box = panelRect();
    if (box.isEmpty())
        return;
    // Shadow, picture and border grow together about the panel's centre: at progress 0.5 the
    // factor is 0.98 + 0.02 × 0.5 = 0.99.
    const double scale = enteringScale + (1 - enteringScale) * progress;
    painter.save();
    painter.setOpacity(progress);
    painter.translate(QRectF(box).center());
    painter.scale(scale, scale);
    painter.translate(-QRectF(box).center());
    painter.drawImage(QPointF(box.left() - shadowPad, box.top() - shadowPad), shadow(box.size()));
    const QRectF outline = QRectF(box);
    // A picture exists only during a fade. At rest the live panel and m_border, being child
    // widgets, draw themselves above this shadow.
    if (!m_snapshot.isNull()) {
        painter.setClipPath(continuousRoundedRect(outline, radius));
        painter.drawPixmap(box.topLeft(), m_snapshot);
        painter.setClipping(false);
        Card::paintBorder(painter, outline, radius);
    }
    painter.restore();
}

void SettingsLayer::mousePressEvent(QMouseEvent *event)
{
    // Every click on the layer stays here; one beside the panel closes it.
    event->accept();
    if (!panelRect().contains(event->position().toPoint()))
        m_services.navigation.setShowSettings(false);
}

void SettingsLayer::mouseReleaseEvent(QMouseEvent *event)
{
    // Accepted, as in the handlers below, because an ignored mouse or wheel event would travel on
    // to the parent widget.
    event->accept();
}

void SettingsLayer::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void SettingsLayer::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void SettingsLayer::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

} // namespace vellora
