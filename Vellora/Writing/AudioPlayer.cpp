/*
 * Holds at most one playback object at a time and mirrors its state into fields that views read
 * after the change signals. toggle and seek load a file through start, which first runs stop, so
 * the old playback is gone before the factory makes the next. While playing, the ticker polls the
 * position; the playback's own signals report the length, the end and a failure.
 */
#include "AudioPlayer.h"

#include <QCoreApplication>

#include <cmath>

namespace vellora {

AudioPlayer &AudioPlayer::shared()
{
    // Made on the first call and owned by the application object, so that object must exist by
    // then.
    static AudioPlayer *player = new AudioPlayer({}, QCoreApplication::instance());
    return *player;
}

AudioPlayer::AudioPlayer(MediaPlaybackFactory factory, QObject *parent) : QObject(parent)
{
    setPlaybackFactory(std::move(factory));
    m_ticker.setInterval(positionIntervalMs);
    connect(&m_ticker, &QTimer::timeout, this, &AudioPlayer::publishPosition);
}

void AudioPlayer::setPlaybackFactory(MediaPlaybackFactory factory)
{
    if (!factory)
        factory = [](const QUrl &url, QObject *parent) { return new PlayerMediaPlayback(url, parent); };
    m_factory = std::move(factory);
}

void AudioPlayer::toggle(const QUrl &url)
{
    if (isCurrent(url) && m_playback && !m_failed) {
        if (m_playing)
            m_playback->pause();
        else
            m_playback->play();
        setPlaying(!m_playing);
        return;
    }
    start(url);
}

void AudioPlayer::seek(const QUrl &url, double fraction)
{
    // A file that failed is loaded afresh, as toggle does.
    if (!isCurrent(url) || !m_playback || m_failed)
        start(url);
    // A fraction means nothing without a length. start has reset it to 0, so a newly loaded file
    // plays from its beginning.
    if (m_duration <= 0 || !m_playback)
        return;
    // NaN fails every comparison, so it is caught by name and treated as the end. With a length of
    // 80, a fraction of 0.25 gives 20.
    if (std::isnan(fraction) || fraction >= 1)
        fraction = 1;
    else if (fraction < 0)
        fraction = 0;
    setTime(m_duration * fraction);
    m_playback->seek(m_time);
}

void AudioPlayer::stop()
{
    m_ticker.stop();
    if (m_playback) {
        m_playback->pause();
        // Cut off before deletion, so no late signal from the old playback reaches the new state.
        m_playback->disconnect(this);
        delete m_playback.data();
    }
    m_failed = false;
    setFailure(QString());
    // These fields are cleared before their signals go out, so a slot on urlChanged already reads
    // the idle values.
    m_url.clear();
    m_playing = false;
    m_time = 0;
    m_duration = 0;
    emit urlChanged();
    emit playingChanged();
    emit timeChanged();
    emit durationChanged();
}

void AudioPlayer::start(const QUrl &url)
{
    stop();
    m_playback = m_factory(url, this);
    connect(m_playback, &MediaPlayback::durationKnown, this, &AudioPlayer::publishPosition);
    connect(m_playback, &MediaPlayback::ended, this, &AudioPlayer::ended);
    connect(m_playback, &MediaPlayback::failed, this, &AudioPlayer::failed);
    m_url = url;
    emit urlChanged();
    m_playback->play();
    setPlaying(true);
}

void AudioPlayer::publishPosition()
{
    if (!m_playback)
        return;
    setTime(m_playback->position());
    // An unknown or non-finite length leaves the last one in place.
    if (const auto length = m_playback->duration(); length && std::isfinite(*length))
        setDuration(*length);
}

void AudioPlayer::ended()
{
    setPlaying(false);
    setTime(0);
    // The file stays loaded and rewound, so the next toggle plays it from the start.
    if (m_playback)
        m_playback->seek(0);
}

// An unplayable file must not look as if it were playing: it stays the
// current one, paused at 0, says why, and a toggle tries it again.
void AudioPlayer::failed(const QString &reason)
{
    m_failed = true;
    setFailure(reason);
    setPlaying(false);
    setTime(0);
}

void AudioPlayer::setFailure(const QString &failure)
{
    if (failure == m_failure)
        return;
    m_failure = failure;
    emit failureChanged();
}

void AudioPlayer::setPlaying(bool playing)
{
    m_playing = playing;
    if (playing)
        m_ticker.start();
    else
        m_ticker.stop();
    emit playingChanged();
}

void AudioPlayer::setTime(double time)
{
    m_time = time;
    emit timeChanged();
}

void AudioPlayer::setDuration(double duration)
{
    m_duration = duration;
    emit durationChanged();
}

} // namespace vellora
