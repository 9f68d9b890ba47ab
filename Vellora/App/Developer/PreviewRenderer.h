#pragma once

#include "Assistant/AssistantModel.h"
#include "Ball/BallSphere.h"
#include "Ball/FaceView.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class QWidget;

namespace vellora {

// The developer gallery: sample views drawn offscreen, once light and once
// dark, into PNG files a person can look through.
namespace PreviewRenderer {

constexpr int padding = 16;
constexpr double scale = 2;

// Writes the gallery into the folder (made when missing) and prints where.
// Runs without an event loop: nothing it builds is shown or started.
void run(const QString &path);

// The view at its own ideal size on the look's backdrop, padded, at twice
// the pixel density; none when it cannot be drawn. Takes the view over.
std::optional<QImage> render(QWidget *view, bool dark);
// Saves "<base>.png" or "<base>-dark.png" in the folder; a failure is
// skipped silently.
void save(const std::optional<QImage> &image, const QString &base, bool dark, const QString &folder);

// The speech bubble's six states, timed from the moment of the call.
QList<QPair<QString, BubbleContent>> bubbles();
// One still ball of that colour with a face, 80 × 80.
QWidget *ballSample(std::optional<FidgetExpression> expression, const BallColor &colour);

} // namespace PreviewRenderer
} // namespace vellora
