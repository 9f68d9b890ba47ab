#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

#include <memory>

namespace vellora {

// Plays one piece of mono signed 16-bit PCM at a time on the default output.
class AudioPlayback : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // False when there is no output device or it cannot play this format.
    virtual bool play(const QByteArray &pcm, int sampleRate) = 0;
    // Ends the playing piece without finished().
    virtual void stop() = 0;

signals:
    // The playing piece ran to its end (or the device gave up on it).
    void finished();
};

// Plays through the sound server with a stream of its own per piece. The
// stream's whole life is ours: a piece that fails or whose server goes away
// ends with finished(), and nothing of it is touched after stop().
class PulseAudioPlayback : public AudioPlayback {
    Q_OBJECT

public:
    explicit PulseAudioPlayback(QObject *parent = nullptr);
    ~PulseAudioPlayback() override;

    bool play(const QByteArray &pcm, int sampleRate) override;
    void stop() override;

private:
    struct Piece;
    void pieceEnded(quint64 generation);

    std::unique_ptr<Piece> m_piece;
    quint64 m_generation = 0;
};

// Keeps what it is given instead of playing it, for tests and machines
// without sound: a piece finishes when finishPlaying() is called.
class BufferAudioPlayback : public AudioPlayback {
    Q_OBJECT

public:
    using AudioPlayback::AudioPlayback;

    bool play(const QByteArray &pcm, int sampleRate) override;
    void stop() override { m_playing = false; }

    void setHasDevice(bool hasDevice) { m_hasDevice = hasDevice; }
    bool isPlaying() const { return m_playing; }
    const QList<QByteArray> &played() const { return m_played; }
    int sampleRate() const { return m_sampleRate; }
    // Lets the playing piece end by itself.
    void finishPlaying();

private:
    bool m_hasDevice = true;
    bool m_playing = false;
    int m_sampleRate = 0;
    QList<QByteArray> m_played;
};

} // namespace vellora
