#include "Platform/AudioPlayback.h"

#include "Platform/SoundOutput.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

namespace vellora {

SinkAudioPlayback::~SinkAudioPlayback()
{
    stop();
}

bool SinkAudioPlayback::play(const QByteArray &pcm, int sampleRate)
{
    stop();
    if (!SoundOutput::available())
        return false;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return false;

    m_buffer = new QBuffer(this);
    m_buffer->setData(pcm);
    m_buffer->open(QIODevice::ReadOnly);
    m_sink = new QAudioSink(device, format, this);
    QAudioSink *sink = m_sink;
    connect(sink, &QAudioSink::stateChanged, this, [this, sink](QAudio::State state) {
        if (sink != m_sink)
            return;
        const bool ended = state == QAudio::IdleState
            || (state == QAudio::StoppedState && sink->error() != QAudio::NoError);
        if (!ended)
            return;
        // The sink is let go of after its own signal has returned.
        m_sink = nullptr;
        sink->deleteLater();
        m_buffer->deleteLater();
        m_buffer = nullptr;
        emit finished();
    });
    m_sink->start(m_buffer);
    if (m_sink->error() != QAudio::NoError) {
        stop();
        return false;
    }
    return true;
}

void SinkAudioPlayback::stop()
{
    if (m_sink) {
        QAudioSink *sink = m_sink;
        m_sink = nullptr;
        sink->stop();
        sink->deleteLater();
    }
    if (m_buffer) {
        m_buffer->deleteLater();
        m_buffer = nullptr;
    }
}

bool BufferAudioPlayback::play(const QByteArray &pcm, int sampleRate)
{
    if (!m_hasDevice)
        return false;
    m_played.append(pcm);
    m_sampleRate = sampleRate;
    m_playing = true;
    return true;
}

void BufferAudioPlayback::finishPlaying()
{
    if (!m_playing)
        return;
    m_playing = false;
    emit finished();
}

} // namespace vellora
