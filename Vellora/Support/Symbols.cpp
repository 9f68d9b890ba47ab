#include "Support/Symbols.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QMutex>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <numbers>

// The icons sit in a resource of this static library; nothing else refers to
// it, so it is pulled in by hand.
static void initSymbolResources()
{
    Q_INIT_RESOURCE(symbols);
}

namespace vellora::Symbols {

namespace {

const QString &prefix()
{
    static const QString path = [] {
        initSymbolResources();
        return QStringLiteral(":/symbols/");
    }();
    return path;
}

// The icon's source, with its stroke colour left open for the tint. PDF
// pages are drawn off the main thread, so the cache is shared under a lock.
QByteArray source(const QString &name)
{
    static QHash<QString, QByteArray> cache;
    static QMutex lock;
    const QMutexLocker locked(&lock);
    const auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QFile file(prefix() + name + QStringLiteral(".svg"));
    QByteArray data;
    if (!name.isEmpty() && file.open(QIODevice::ReadOnly))
        data = file.readAll();
    cache.insert(name, data);
    return data;
}

} // namespace

bool has(const QString &name)
{
    return !source(name).isEmpty();
}

QStringList names()
{
    QStringList list;
    const QStringList files = QDir(prefix()).entryList(QDir::Files, QDir::Name);
    for (const QString &file : files)
        list.append(file.chopped(4));
    return list;
}

void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &tint)
{
    QByteArray svg = source(name);
    if (svg.isEmpty())
        return;
    svg.replace("currentColor", tint.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * tint.alphaF());
    renderer.render(&painter, rect);
    painter.restore();
}

QPixmap pixmap(const QString &name, double size, const QColor &tint, double devicePixelRatio)
{
    const int side = qMax(1, qRound(size * devicePixelRatio));
    QPixmap image(side, side);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter, QRectF(0, 0, side, side), name, tint);
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

namespace {

// Draws the symbol at whatever size and device pixel ratio the icon is asked
// for: a tray slot or a menu on a finer screen gets a picture made for it
// rather than one resampled from the nearest of a few fixed sizes.
class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(const QString &name, const QColor &tint, const QColor &halo = {})
        : m_name(name)
        , m_tint(tint)
        , m_halo(halo)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        if (mode == QIcon::Normal || mode == QIcon::Active) {
            if (m_halo.isValid())
                painter->drawPixmap(rect,
                                    haloed(int(std::lround(std::min(rect.width(), rect.height()) * ratio)), ratio));
            else
                Symbols::paint(*painter, rect, m_name, m_tint);
            return;
        }
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, ratio));
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        return {side, side};
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1);
    }

    // The size is in device pixels: the icon asks for the logical size times the scale.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        QPixmap image = m_halo.isValid()
            ? haloed(qMin(size.width(), size.height()), scale)
            : Symbols::pixmap(m_name, qMin(size.width(), size.height()) / scale, m_tint, scale);
        if (mode == QIcon::Normal || mode == QIcon::Active || !qApp)
            return image;
        // Disabled and selected looks come from the style, as for any other icon.
        QStyleOption option;
        option.palette = QGuiApplication::palette();
        if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance()))
            return application->style()->generatedIconPixmap(mode, image, &option);
        return image;
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<double> ratios;
        for (const QScreen *screen : QGuiApplication::screens())
            ratios.append(screen->devicePixelRatio());
        QList<QSize> sizes;
        for (const int side : iconSizes(ratios))
            sizes.append({side, side});
        return sizes;
    }

    QString key() const override { return QStringLiteral("VelloraSymbol"); }
    QIconEngine *clone() const override { return new SymbolIconEngine(m_name, m_tint, m_halo); }
    bool isNull() override { return !has(m_name); }

private:
    // The symbol shrunk a little to leave room for its rim, the rim drawn as
    // the symbol in the halo colour stamped around a small circle.
    QPixmap haloed(int side, double scale) const
    {
        const int rim = std::max(1, int(std::lround(side / 16.0)));
        const QRectF glyph(rim, rim, side - 2 * rim, side - 2 * rim);
        QImage halo(side, side, QImage::Format_ARGB32_Premultiplied);
        halo.fill(Qt::transparent);
        {
            QPainter painter(&halo);
            painter.setRenderHint(QPainter::Antialiasing);
            Symbols::paint(painter, glyph, m_name, QColor(m_halo.rgb()));
        }
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setOpacity(m_halo.alphaF());
            constexpr int steps = 12;
            for (int i = 0; i < steps; ++i) {
                const double angle = 2 * std::numbers::pi * i / steps;
                painter.drawImage(QPointF(rim * std::cos(angle), rim * std::sin(angle)), halo);
            }
            painter.setOpacity(1);
            Symbols::paint(painter, glyph, m_name, m_tint);
        }
        QPixmap result = QPixmap::fromImage(image);
        result.setDevicePixelRatio(scale);
        return result;
    }

    QString m_name;
    QColor m_tint;
    QColor m_halo;
};

} // namespace

QIcon icon(const QString &name, const QColor &tint)
{
    return QIcon(new SymbolIconEngine(name, tint));
}

QIcon icon(const QString &name, const QColor &tint, const QColor &halo)
{
    return QIcon(new SymbolIconEngine(name, tint, halo));
}

QList<int> iconSizes(const QList<double> &ratios)
{
    // Tray hosts cap what they are sent at 64 pixels; the engine draws any
    // other size on demand anyway.
    constexpr int largest = 64;
    QList<int> sizes;
    for (const double ratio : QList<double>{1.0} + ratios)
        for (const int size : {16, 22, 24, 32, 48, 64}) {
            const int side = int(std::lround(size * ratio));
            if (side <= largest && !sizes.contains(side))
                sizes.append(side);
        }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

QString inlineText(const QString &text, QChar marker, const QString &name, double size, const QColor &tint,
                   double devicePixelRatio)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixmap(name, size, tint, devicePixelRatio).save(&buffer, "PNG");
    const QString image = QStringLiteral("<img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%2\" "
                                         "style=\"vertical-align: middle\">")
                              .arg(QString::fromLatin1(png.toBase64()))
                              .arg(qRound(size));
    QStringList parts;
    for (const QString &part : text.split(marker))
        parts.append(part.toHtmlEscaped());
    return parts.join(image);
}

} // namespace vellora::Symbols
