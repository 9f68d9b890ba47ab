/*
 * Covers its parent with a translucent dark layer and draws a picture from ImageCache centred on
 * it. The constructor takes the cached picture or requests it and repaints on arrival. One
 * animation drives the opacity both ways: the constructor runs it up, close() runs it back down,
 * and onClose is called when that second fade finishes. The two buttons are not widgets but
 * rectangles derived from the current size, shared by painting, clicks, cursor and tooltips so
 * that these agree.
 */
#include "Writing/ImageLightbox.h"

#include "Writing/ImageCache.h"
#include "Platform/Workspace.h"
#include "Support/Appearance.h"
#include "Support/Symbols.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace vellora {

namespace {
constexpr int fadeMs = 180;
const QString openHelp = QStringLiteral("用默认应用打开");
const QString closeHelp = QStringLiteral("关闭");
} // namespace

ImageLightbox::ImageLightbox(const QUrl &url, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_url(url), m_onClose(std::move(onClose))
{
    const ImageCache::Lookup found = ImageCache::find(url);
    m_image = found.image;
    // Other states without a picture are not requested; the layer then shows just its buttons.
    // Passing this as context keeps the callback from running after the widget is gone.
    if (found.state == ImageCache::Lookup::State::undecoded)
        ImageCache::request(url, this, [this](QImage image) {
            m_image = std::move(image);
            update();
        });
    setAttribute(Qt::WA_NoSystemBackground);
    // Delivers moves with no button pressed, which the hand cursor depends on.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    if (parent) {
        setGeometry(parent->rect());
        // No layout manages this widget, so the filter watches the parent for size changes.
        parent->installEventFilter(this);
    }
    m_fade.setDuration(Motion::reduced() ? 0 : fadeMs);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toDouble();
        update();
    });
    connect(&m_fade, &QVariantAnimation::finished, this, [this] {
        // The fade-in ends here too; m_closing tells the two apart.
        if (m_closing && m_onClose)
            m_onClose();
    });
    m_opacity = 0;
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    m_fade.start();
    raise();
    setFocus();
}

// In a window 800 wide this starts at x = 800 - 16 - 32 = 752, and the open button 40 further
// left, at 712.
QRectF ImageLightbox::closeButtonRect() const
{
    return QRectF(width() - inset - buttonSide, inset, buttonSide, buttonSide);
}

QRectF ImageLightbox::openButtonRect() const
{
    return closeButtonRect().translated(-(buttonSide + buttonGap), 0);
}

QRectF ImageLightbox::pictureRect() const
{
    if (m_image.isNull())
        return {};
    // A 1000 x 700 window leaves 904 x 604. A picture of 1808 x 1000 is halved to 904 x 500 and
    // placed at (48, 100). The lower bound of 1 keeps the area positive in windows smaller than
    // the margins.
    const QSizeF area(std::max(width() - margin * 2, 1.0), std::max(height() - margin * 2, 1.0));
    const QSizeF own = m_image.deviceIndependentSize();
    // Never enlarged beyond the picture's own size.
    const QSizeF fitted = own.width() <= area.width() && own.height() <= area.height()
        ? own : own.scaled(area, Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void ImageLightbox::close()
{
    // Further clicks or Escape during the fade-out must not restart it.
    if (m_closing)
        return;
    m_closing = true;
    m_fade.stop();
    // Starts from the present opacity, so closing halfway through the fade-in does not flash to
    // full.
    m_fade.setStartValue(m_opacity);
    m_fade.setEndValue(0.0);
    m_fade.start();
}

void ImageLightbox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), QColor(0, 0, 0, int(0.78 * 255)));
    if (!m_image.isNull())
        painter.drawImage(pictureRect(), m_image);
    const struct {
        QRectF rect;
        const char *symbol;
    } buttons[] = {{openButtonRect(), "arrow.up.forward.square"}, {closeButtonRect(), "xmark"}};
    for (const auto &button : buttons) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, int(0.16 * 255)));
        painter.drawEllipse(button.rect);
        const double side = 13 * 1.15;
        Symbols::paint(painter, QRectF(button.rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                       QString::fromLatin1(button.symbol), Qt::white);
    }
}

void ImageLightbox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF pos = event->position();
    // Tested first because opening leaves the layer up. The close button needs no test: it falls
    // through to close() like any other spot.
    if (openButtonRect().contains(pos)) {
        Workspace::shared().open(m_url);
        return;
    }
    // The picture takes no clicks of its own: a click on it closes too.
    close();
}

void ImageLightbox::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    if (openButtonRect().contains(pos) || closeButtonRect().contains(pos))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void ImageLightbox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ImageLightbox::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches; the event still reaches the parent.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

bool ImageLightbox::event(QEvent *event)
{
    // One widget carries two tooltips, so the text is chosen by position.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (openButtonRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), openHelp, this);
        else if (closeButtonRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), closeHelp, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace vellora
