/*
 * Keeps a picture of what a widget last drew and shows it again while a key naming that look stays
 * the same. A keeper is a child of its widget and filters its events: a paint whose key matches is
 * answered from the picture, while another goes on to the widget and may schedule take, which
 * renders the new picture later. The key function names what the drawing depends on, and
 * currentKey adds the size and pixel ratio. An empty key turns the keeping off.
 */
#include "Support/LookKeeper.h"

#include "Support/Painting/PaintCache.h"

#include "Support/Appearance.h"
#include "Support/IconButton.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

const char *const keptProperty = "vellora.lookKept";

} // namespace

LookKeeper::LookKeeper(QWidget *widget, Key key) : QObject(widget), m_widget(widget), m_key(std::move(key))
{
    widget->installEventFilter(this);
}

void LookKeeper::keep(QWidget *widget, Key key)
{
    // A second call for the same widget changes nothing: the first key stays, and no two filters
    // compete for one paint.
    if (!widget || kept(widget))
        return;
    widget->setProperty(keptProperty, true);
    new LookKeeper(widget, std::move(key));
}

bool LookKeeper::kept(const QWidget *widget)
{
    return widget && widget->property(keptProperty).toBool();
}

void LookKeeper::keepLabels(QWidget *root)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        // A picture or a movie is not text this key can name.
        if (label->pixmap().isNull() && !label->movie())
            keep(label, labelKey);
}

QString LookKeeper::labelKey(const QWidget &widget)
{
    const auto &label = static_cast<const QLabel &>(widget);
    // Rich text may show links that change under the pointer.
    if (label.textFormat() == Qt::RichText
        || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text())))
        return {};
    // The null characters keep neighbouring fields apart, so that two different labels do not run
    // together into one key.
    return label.text() + QChar(0) + label.font().key() + QChar(0)
           + QString::number(label.palette().color(label.isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                    label.foregroundRole())
                                 .rgba(),
                             16)
           + QChar(0) + QString::number(int(label.alignment())) + QChar(0) + QString::number(label.wordWrap())
           + QString::number(label.margin()) + QChar(0) + QString::number(label.indent()) + QChar(0)
           + QString::number(label.contentsMargins().left()) + u',' + QString::number(label.contentsMargins().top())
           + u',' + QString::number(label.contentsMargins().right()) + u','
           + QString::number(label.contentsMargins().bottom()) + QChar(0) + QString::number(int(label.layoutDirection()));
}

QString LookKeeper::iconButtonKey(const QWidget &widget)
{
    const auto &button = static_cast<const IconButton &>(widget);
    return button.icon() + QChar(0) + QString::number(button.hover()) + QString::number(button.isEnabled())
           + QString::number(Appearance::isDark(&button));
}

QString LookKeeper::currentKey(double ratio) const
{
    const QString key = m_key(*m_widget);
    if (key.isEmpty())
        return {};
    return key + QChar(0) + QString::number(m_widget->width()) + u'x'
           + QString::number(m_widget->height()) + u'@' + QString::number(ratio);
}

bool LookKeeper::eventFilter(QObject *watched, QEvent *event)
{
    // While take renders, the widget's paint comes through this filter too and has to reach the
    // widget itself.
    if (watched != m_widget || event->type() != QEvent::Paint || m_taking)
        return false;
    QPainter painter(m_widget);
    // The ratio of the device really painted on: a widget rendered into a
    // doubled image reports its screen's ratio, not the image's.
    const QTransform &device = painter.deviceTransform();
    // The length of the matrix's first row is the horizontal scale, also under a rotation; a
    // doubled image gives 2.
    const double ratio = std::max(1.0, std::hypot(device.m11(), device.m12()));
    const QString key = currentKey(ratio);
    if (!m_picture.isNull() && !key.isEmpty() && m_pictureKey == key) {
        PaintCache::drawPicture(painter, m_picture);
        return true;
    }
    // A device takes one painter at a time, so this one has to end before the widget opens its
    // own.
    painter.end();
    // take renders at the widget's own ratio, so a paint at another one would schedule a picture
    // whose key does not match it. The flag keeps several paints in a row to one timer.
    if (!m_scheduled && !key.isEmpty() && ratio == std::max(1.0, m_widget->devicePixelRatioF())) {
        m_scheduled = true;
        QTimer::singleShot(0, this, [this] { take(); });
    }
    return false;
}

void LookKeeper::take()
{
    m_scheduled = false;
    if (!m_widget->isVisible() || m_widget->size().isEmpty())
        return;
    const double ratio = std::max(1.0, m_widget->devicePixelRatioF());
    QImage picture((QSizeF(m_widget->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return;
    picture.setDevicePixelRatio(ratio);
    // A new image holds undefined pixels. Without render flags neither the window background nor
    // the children are drawn, so what the widget leaves bare stays transparent.
    picture.fill(Qt::transparent);
    m_taking = true;
    m_widget->render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
    m_taking = false;
    m_picture = picture;
    // Read again after rendering, so that the key names the state just drawn and not the one that
    // scheduled it.
    m_pictureKey = currentKey(ratio);
    if (m_pictureKey.isEmpty())
        m_picture = QImage();
}

} // namespace vellora
