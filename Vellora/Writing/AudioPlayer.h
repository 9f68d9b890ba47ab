#pragma once

#include "Platform/MediaPlayback.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace vellora {

// The one player of recordings in the process: starting one recording stops
// any other, and every row or chip asks it whether its file is the current
// one. Main thread only.
class AudioPlayer : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url NOTIFY urlChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(double time READ time NOTIFY timeChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)

public:
    // How often the position is published while a recording plays.
    static constexpr int positionIntervalMs = 250;

    static AudioPlayer &shared();

    explicit AudioPlayer(MediaPlaybackFactory factory = {}, QObject *parent = nullptr);

    // Tests of views swap the playback of the shared player for a fake.
    void setPlaybackFactory(MediaPlaybackFactory factory);

    QUrl url() const { return m_url; }
    bool playing() const { return m_playing; }
    double time() const { return m_time; }
    double duration() const { return m_duration; }
    // Why the current file does not play, for its views to say; empty
    // while nothing failed.
    QString failure() const { return m_failure; }

    // Plays or pauses that file, loading it first when it is not the loaded one.
    void toggle(const QUrl &url);
    // Moves that file to a fraction of its length; a file not loaded yet
    // starts from the beginning instead.
    void seek(const QUrl &url, double fraction);
    // Unloads everything and publishes the idle state.
    void stop();
    bool isCurrent(const QUrl &url) const { return !m_url.isEmpty() && url == m_url; }

    // Reads the position (and the length once known) as the timer does.
    void publishPosition();

signals:
    void urlChanged();
    void playingChanged();
    void timeChanged();
    void durationChanged();
    void failureChanged();

private:
    void start(const QUrl &url);
    void setPlaying(bool playing);
    void setTime(double time);
    void setDuration(double duration);
    void ended();
    void failed(const QString &reason);
    void setFailure(const QString &failure);

    MediaPlaybackFactory m_factory;
    QPointer<MediaPlayback> m_playback;
    QTimer m_ticker;
    QUrl m_url;
    bool m_playing = false;
    double m_time = 0;
    double m_duration = 0;
    // The loaded file could not be played; the next toggle loads it afresh.
    bool m_failed = false;
    QString m_failure;
};

} // namespace vellora
