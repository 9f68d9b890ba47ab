#pragma once

#include <QPointF>

class QPainter;

namespace vellora {

// The small waveform of a recording chip: twelve bars that light up from the
// left as the recording plays.
namespace WaveGlyph {

constexpr double barWidth = 1.5;
constexpr double barGap = 1.5;
constexpr int barCount = 12;
constexpr double height = 12;
constexpr double width = barCount * barWidth + (barCount - 1) * barGap;

// Bars lit for a progress (fraction 0…1): none at 0, the first as soon as
// anything has played, all twelve at 1.
int litBars(double progress);
// Draws the glyph with its top left corner at origin.
void paint(QPainter &painter, QPointF origin, double progress);

} // namespace WaveGlyph
} // namespace vellora
