#include "Support/Symbols.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QBuffer>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>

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

QIcon icon(const QString &name, const QColor &tint)
{
    QIcon result;
    for (int side : {16, 22, 24, 32, 48, 64})
        result.addPixmap(pixmap(name, side, tint));
    return result;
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
