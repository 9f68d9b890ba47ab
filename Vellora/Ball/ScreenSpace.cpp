/*
 * Converts points and rectangles between Qt's y-down global coordinates and y-up ones by mirroring
 * y about the bottom edge of the primary screen. The window, pointer and screen helpers go through
 * the same flips, so their results can be compared with each other directly.
 */
#include "ScreenSpace.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vellora::ScreenSpace {

namespace {

// The y-down coordinate of the primary screen's bottom edge: y-up zero.
double baseline()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return 0;
    const QRect g = primary->geometry();
    // Added up by hand because QRect::bottom() is one less than this edge.
    return g.y() + g.height();
}

} // namespace

QPointF toUp(QPointF p) { return {p.x(), baseline() - p.y()}; }
QPointF fromUp(QPointF p) { return {p.x(), baseline() - p.y()}; }

// A flipped rectangle's y is its lower edge: with the baseline at 1080, y 100 and height 200 give
// 1080 - 300 = 780, and the same sum turns 780 back into 100.
QRectF toUp(const QRectF &r) { return {r.x(), baseline() - (r.y() + r.height()), r.width(), r.height()}; }
QRectF fromUp(const QRectF &r) { return {r.x(), baseline() - (r.y() + r.height()), r.width(), r.height()}; }

QRectF frame(const QWidget &window) { return toUp(QRectF(window.geometry())); }

void setOrigin(QWidget &window, QPointF upOrigin)
{
    // Uses the window's present size, so a resize has to come before the move.
    const QRectF qt = fromUp(QRectF(upOrigin, QSizeF(window.size())));
    window.move(qRound(qt.x()), qRound(qt.y()));
}

QPointF pointer() { return toUp(QPointF(QCursor::pos())); }

QRectF screenFrame(const QScreen &screen) { return toUp(QRectF(screen.geometry())); }
QRectF visibleFrame(const QScreen &screen) { return toUp(QRectF(screen.availableGeometry())); }

std::optional<QRectF> mainVisibleFrame()
{
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        return visibleFrame(*primary);
    return std::nullopt;
}

QScreen *screenContaining(QPointF upPoint)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screenFrame(*screen).contains(upPoint))
            return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace vellora::ScreenSpace
