#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace vellora {

// The interface's symbols by name ("mic", "eye.slash"), drawn with the line
// icons listed in Support/Symbols.txt and tinted when drawn.
namespace Symbols {

// Whether the name has an icon.
bool has(const QString &name);
// Every name that has one.
QStringList names();

// Draws the symbol into the rectangle in the tint; nothing for an unknown name.
void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &tint);
// A square image of side size (logical pixels) at the device pixel ratio.
QPixmap pixmap(const QString &name, double size, const QColor &tint, double devicePixelRatio = 1);
QIcon icon(const QString &name, const QColor &tint);

} // namespace Symbols
} // namespace vellora
