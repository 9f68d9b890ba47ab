#pragma once

#include <QImage>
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
void run(const QString &path);

// The view at its own ideal size on the look's backdrop, padded, at twice
// the pixel density; none when it cannot be drawn. Takes the view over.
std::optional<QImage> render(QWidget *view, bool dark);
// Saves "<base>.png" or "<base>-dark.png" in the folder; a failure is
// skipped silently.
void save(const std::optional<QImage> &image, const QString &base, bool dark, const QString &folder);

} // namespace PreviewRenderer
} // namespace vellora
