/*
 * Reads a media file's length through libavformat, either directly or as a pool task that posts
 * the answer to another object's thread. The second way calls the first, so both follow the same
 * rules.
 */
#include "Platform/MediaInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
}

namespace vellora::MediaInfo {

std::optional<double> duration(const QString &path)
{
    // Only regular files: a pipe or device would block the reader forever.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    AVFormatContext *context = nullptr;
    // On failure avformat_open_input frees the context itself, so only the path past this check
    // has to close it.
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return std::nullopt;
    std::optional<double> seconds;
    if (avformat_find_stream_info(context, nullptr) >= 0 && context->duration != AV_NOPTS_VALUE
        && context->duration >= 0) {
        // The duration counts in units of AV_TIME_BASE, a million to the second: 2500000 gives
        // 2.5.
        const double value = double(context->duration) / AV_TIME_BASE;
        if (std::isfinite(value))
            seconds = value;
    }
    avformat_close_input(&context);
    return seconds;
}

void loadDuration(const QString &path, QObject *context, std::function<void(std::optional<double>)> done)
{
    // Turns null once context is destroyed, and the result is then dropped.
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([path, guard, done = std::move(done)] {
        const auto seconds = duration(path);
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, done, seconds] {
                if (guard)
                    done(seconds);
            },
            Qt::QueuedConnection);
    });
}

} // namespace vellora::MediaInfo
