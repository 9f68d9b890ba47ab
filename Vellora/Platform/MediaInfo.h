#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace vellora {

// What a media file says about itself, read with libavformat.
namespace MediaInfo {

// The playing time in seconds; nullopt when the file cannot be opened as
// media or states no finite duration. Blocks while it reads.
std::optional<double> duration(const QString &path);

// The same on the shared thread pool; done runs on context's thread, and not
// at all when context is gone by then.
void loadDuration(const QString &path, QObject *context, std::function<void(std::optional<double>)> done);

} // namespace MediaInfo
} // namespace vellora
