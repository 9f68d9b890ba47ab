#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

class QAudioSink;
class QBuffer;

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

class SinkAudioPlayback : public AudioPlayback {
    Q_OBJECT

public:
    using AudioPlayback::AudioPlayback;
    ~SinkAudioPlayback() override;

    bool play(const QByteArray &pcm, int sampleRate) override;
    void stop() override;

private:
    QAudioSink *m_sink = nullptr;
    QBuffer *m_buffer = nullptr;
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
