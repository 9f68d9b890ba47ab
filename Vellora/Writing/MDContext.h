#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace vellora {

// What leaves the renderer goes through the embedding page: resolving image
// sources and scheme-less links, ticking a task, enlarging a picture.
struct MDContext {
    // An image source or link target as written → a file or web URL.
    std::function<std::optional<QUrl>(const QString &source)> resolve;
    // Called with the line of a task whose box was clicked; empty: read-only boxes.
    std::function<void(int line)> toggleTask;
    // Called with the file URL of a clicked local picture.
    std::function<void(const QUrl &file)> openImage;
    // The record's folder: a local file a link points to opens only inside
    // it and is shown in the file manager otherwise. Empty: never opened.
    QString folder;
};

} // namespace vellora
