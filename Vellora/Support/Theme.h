#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace vellora {

// A colour with a light and a dark value, resolved by the appearance at the
// moment it is drawn.
struct DynamicColor {
    QColor light;
    QColor dark;

    QColor resolved(bool darkAppearance) const { return darkAppearance ? dark : light; }
    // In the current appearance.
    QColor color() const;
    // In the look of the widget, which a page may hold dark on its own.
    QColor color(const QWidget *widget) const;
    DynamicColor withAlpha(double alpha) const;
};

// The shared palette and fonts. One design point is one logical pixel.
namespace Theme {

// 24-bit RGB values (red in the high byte) for the light and the dark look.
DynamicColor dynamic(quint32 light, quint32 dark, double alpha = 1);

DynamicColor surface();
DynamicColor raised();
DynamicColor text();
DynamicColor text2();
DynamicColor text3();
DynamicColor hairline();
DynamicColor sidebar();
DynamicColor canvas();
DynamicColor card();
DynamicColor cardHover();
DynamicColor cardBorder();
DynamicColor selection();
DynamicColor positive();
DynamicColor negative();
DynamicColor alarmText();

// The same in both looks.
QColor alarmTop();
QColor alarmBottom();
QColor face();
QColor pupil();
QColor binding();

// The interface font at a size in points (= logical pixels).
QFont font(double size, QFont::Weight weight = QFont::Normal);
QFont monospacedDigits(double size, QFont::Weight weight = QFont::Normal);
// The interface font in a rounded design, for big figures; the plain
// interface font where the rounded one is not installed.
QFont rounded(double size, QFont::Weight weight = QFont::Normal);

QFont meta();
QFont caption();
QFont body();
QFont bodyMedium();
QFont title();

} // namespace Theme
} // namespace vellora
