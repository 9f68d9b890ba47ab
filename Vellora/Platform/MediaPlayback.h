#pragma once

#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

class QAudioOutput;
class QMediaPlayer;

namespace vellora {

// Plays one recording file on the default sound output. One object holds
// one file for its whole life; the owner makes a new one for the next file.
class MediaPlayback : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(double seconds) = 0;
    // Seconds from the start.
    virtual double position() const = 0;
    // The length once the file has reported a finite one.
    virtual std::optional<double> duration() const = 0;

signals:
    // The length became known.
    void durationKnown();
    // Played to the end; the position stays where it ended.
    void ended();
    // The file cannot be opened or decoded, or the output gave up; the
    // reason is a short text for the user.
    void failed(const QString &reason);
};

// Makes the playback of one file.
using MediaPlaybackFactory = std::function<MediaPlayback *(const QUrl &url, QObject *parent)>;

// QMediaPlayer (GStreamer underneath) with an audio output.
class PlayerMediaPlayback : public MediaPlayback {
    Q_OBJECT

public:
    PlayerMediaPlayback(const QUrl &url, QObject *parent = nullptr);

    void play() override;
    void pause() override;
    void seek(double seconds) override;
    double position() const override;
    std::optional<double> duration() const override;

private:
    void fail();

    QMediaPlayer *m_player;
    QAudioOutput *m_output;
};

} // namespace vellora
