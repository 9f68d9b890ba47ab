#include "Platform/AudioCapture.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

namespace vellora {

namespace {

QString describe(QAudio::Error error)
{
    switch (error) {
    case QAudio::OpenError:
        return QStringLiteral("无法打开输入设备");
    case QAudio::IOError:
        return QStringLiteral("读取输入设备出错");
    case QAudio::UnderrunError:
    case QAudio::FatalError:
        return QStringLiteral("输入设备不可用");
    case QAudio::NoError:
        break;
    }
    return QStringLiteral("未知错误");
}

// Lives on the capture thread; owns the source and cuts its stream into
// buffers of a fixed frame count.
class CaptureWorker : public QObject {
public:
    CaptureWorker(QAudioDevice device, QAudioFormat format, int framesPerBuffer, AudioCapture::Tap tap)
        : m_device(std::move(device)), m_format(format), m_framesPerBuffer(framesPerBuffer), m_tap(std::move(tap))
    {
        m_buffer.format = AudioFormat{format.sampleRate(), format.channelCount()};
    }

    std::optional<QString> open()
    {
        m_source = new QAudioSource(m_device, m_format, this);
        m_io = m_source->start();
        if (!m_io || m_source->error() != QAudio::NoError) {
            const QString error = describe(m_source->error());
            close();
            return error;
        }
        connect(m_io, &QIODevice::readyRead, this, [this] { read(); });
        return std::nullopt;
    }

    void close()
    {
        if (m_source) {
            m_source->stop();
            delete m_source;
            m_source = nullptr;
            m_io = nullptr;
        }
        m_tap = nullptr;
    }

private:
    void read()
    {
        const QByteArray bytes = m_io->readAll();
        const int bytesPerSample = m_format.bytesPerSample();
        if (bytesPerSample <= 0)
            return;
        m_pending.append(bytes);
        const qsizetype samplesPerBuffer = qsizetype(m_framesPerBuffer) * m_format.channelCount();
        const qsizetype bytesPerBuffer = samplesPerBuffer * bytesPerSample;
        qsizetype offset = 0;
        while (m_pending.size() - offset >= bytesPerBuffer) {
            m_buffer.samples.resize(size_t(samplesPerBuffer));
            const char *data = m_pending.constData() + offset;
            for (qsizetype i = 0; i < samplesPerBuffer; ++i)
                m_buffer.samples[size_t(i)] = m_format.normalizedSampleValue(data + i * bytesPerSample);
            offset += bytesPerBuffer;
            if (m_tap)
                m_tap(m_buffer);
        }
        m_pending.remove(0, offset);
    }

    QAudioDevice m_device;
    QAudioFormat m_format;
    int m_framesPerBuffer;
    AudioCapture::Tap m_tap;
    QAudioSource *m_source = nullptr;
    QIODevice *m_io = nullptr;
    QByteArray m_pending;
    AudioBuffer m_buffer;
};

} // namespace

struct QtAudioCapture::Private {
    QThread thread;
    CaptureWorker *worker = nullptr;
    QAudioDevice device;
    QAudioFormat format;
};

QtAudioCapture::QtAudioCapture() : d(std::make_unique<Private>()) {}

QtAudioCapture::~QtAudioCapture()
{
    stop();
}

std::optional<AudioFormat> QtAudioCapture::inputFormat()
{
    d->device = QMediaDevices::defaultAudioInput();
    if (d->device.isNull())
        return std::nullopt;
    QAudioFormat format = d->device.preferredFormat();
    if (format.sampleRate() <= 0 || format.channelCount() <= 0)
        return std::nullopt;
    // Float samples need no conversion; any other format is read through
    // QAudioFormat's own normalisation.
    QAudioFormat floats = format;
    floats.setSampleFormat(QAudioFormat::Float);
    if (d->device.isFormatSupported(floats))
        format = floats;
    else if (format.sampleFormat() == QAudioFormat::Unknown)
        return std::nullopt;
    d->format = format;
    return AudioFormat{format.sampleRate(), format.channelCount()};
}

std::optional<QString> QtAudioCapture::start(int framesPerBuffer, Tap tap)
{
    stop();
    if ((d->device.isNull() || !d->format.isValid()) && !inputFormat())
        return QStringLiteral("没有检测到麦克风");
    d->worker = new CaptureWorker(d->device, d->format, framesPerBuffer, std::move(tap));
    d->worker->moveToThread(&d->thread);
    QObject::connect(&d->thread, &QThread::finished, d->worker, &QObject::deleteLater);
    d->thread.start();
    std::optional<QString> error;
    QMetaObject::invokeMethod(d->worker, [&] { error = d->worker->open(); }, Qt::BlockingQueuedConnection);
    if (error)
        stop();
    return error;
}

void QtAudioCapture::stop()
{
    if (!d->worker)
        return;
    // Closing on the capture thread itself means that once this returns no
    // read is running and none will start.
    QMetaObject::invokeMethod(d->worker, [worker = d->worker] { worker->close(); }, Qt::BlockingQueuedConnection);
    d->thread.quit();
    d->thread.wait();
    d->worker = nullptr;
}

bool QtAudioCapture::isRunning() const
{
    return d->worker != nullptr;
}

} // namespace vellora
