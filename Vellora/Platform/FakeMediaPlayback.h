#pragma once

#include "Platform/MediaPlayback.h"

#include <QList>
#include <QPointer>

namespace vellora {

// A playback that plays nothing: the test says how long the file is and
// when it ends or fails, and reads what it was told to do.
class FakeMediaPlayback : public MediaPlayback {
    Q_OBJECT

public:
    FakeMediaPlayback(const QUrl &url, QObject *parent = nullptr) : MediaPlayback(parent), url(url) {}

    void play() override { playing = true; }
    void pause() override { playing = false; }
    void seek(double seconds) override
    {
        m_position = seconds;
        seeks.append(seconds);
    }
    double position() const override { return m_position; }
    std::optional<double> duration() const override { return m_duration; }

    // The file reports its length.
    void load(double seconds)
    {
        m_duration = seconds;
        emit durationKnown();
    }
    // Time passes while playing.
    void advance(double seconds)
    {
        if (playing)
            m_position += seconds;
    }
    void reachEnd()
    {
        playing = false;
        if (m_duration)
            m_position = *m_duration;
        emit ended();
    }
    void fail(const QString &reason = QStringLiteral("录音无法播放"))
    {
        playing = false;
        emit failed(reason);
    }

    QUrl url;
    bool playing = false;
    QList<double> seeks;

private:
    double m_position = 0;
    std::optional<double> m_duration;
};

// Makes fakes and keeps the latest, for a test's AudioPlayer.
struct FakeMediaPlaybackFactory {
    QList<QPointer<FakeMediaPlayback>> made;

    MediaPlaybackFactory factory()
    {
        return [this](const QUrl &url, QObject *parent) {
            auto *playback = new FakeMediaPlayback(url, parent);
            made.append(playback);
            return playback;
        };
    }
    FakeMediaPlayback *last() const { return made.isEmpty() ? nullptr : made.last().data(); }
};

} // namespace vellora
