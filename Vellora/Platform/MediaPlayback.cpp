/*
 * Wraps a QMediaPlayer so that its owner sees seconds and three signals instead of milliseconds
 * and player states. Calls go straight to the player, while its signals are sifted in the
 * constructor and passed on as durationKnown, ended or failed.
 */
#include "MediaPlayback.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>

namespace vellora {

PlayerMediaPlayback::PlayerMediaPlayback(const QUrl &url, QObject *parent)
    : MediaPlayback(parent), m_player(new QMediaPlayer(this)), m_output(new QAudioOutput(this))
{
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
        // The same test as in duration(): zero means no length yet and must not be announced as
        // one.
        if (ms > 0)
            emit durationKnown();
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            emit ended();
        else if (status == QMediaPlayer::InvalidMedia)
            fail();
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        if (error != QMediaPlayer::NoError)
            fail();
    });
    // Set last, so that nothing the player reports about the file can come before the connections.
    m_player->setSource(url);
}

void PlayerMediaPlayback::fail()
{
    // Without a sound server every file fails, and the file is not to blame.
    emit failed(QMediaDevices::audioOutputs().isEmpty() ? QStringLiteral("找不到声音输出")
                                                        : QStringLiteral("录音无法播放"));
}

void PlayerMediaPlayback::play()
{
    m_player->play();
}

void PlayerMediaPlayback::pause()
{
    m_player->pause();
}

void PlayerMediaPlayback::seek(double seconds)
{
    // The cast drops fractions of a millisecond: 1.2345 seconds becomes 1234.
    m_player->setPosition(qint64(seconds * 1000));
}

double PlayerMediaPlayback::position() const
{
    return double(m_player->position()) / 1000;
}

std::optional<double> PlayerMediaPlayback::duration() const
{
    const qint64 ms = m_player->duration();
    if (ms <= 0)
        return std::nullopt;
    return double(ms) / 1000;
}

} // namespace vellora
