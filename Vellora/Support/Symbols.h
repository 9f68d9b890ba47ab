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
// The same with a rim of the halo colour around every stroke, so that the
// symbol reads on a background of either tone: a tray's panel is the
// desktop's, light or dark whatever the app's look.
QIcon icon(const QString &name, const QColor &tint, const QColor &halo);
// The square pixel sizes an icon lists as its own: the usual icon sizes at
// ratio 1 and at each of the ratios given, none over 64 pixels. A tray host
// reached over D-Bus is sent a picture for each of these and nothing else,
// so a slot of 22 points on a screen at ratio 2 finds its 44 pixels here.
QList<int> iconSizes(const QList<double> &ratios);

// The plain text as rich text in which each marker is the symbol, tinted and
// of side size, sitting on the middle of the line. Fonts have no glyph that
// looks like the app's buttons, so a sentence that points at one shows the
// button's own symbol.
QString inlineText(const QString &text, QChar marker, const QString &name, double size, const QColor &tint,
                   double devicePixelRatio = 1);

} // namespace Symbols
} // namespace vellora
