#include "Platform/AudioCapture.h"

#include "Platform/PulseSession.h"

#include <pulse/pulseaudio.h>

#include <cstring>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

// The format the server's default source delivers, asked on a session that
// is already connected; none when there is no default source.
std::optional<AudioFormat> defaultSourceFormat(PulseSession &session)
{
    struct Query {
        PulseSession *session = nullptr;
        bool done = false;
        QByteArray name;
        std::optional<AudioFormat> format;
    } query;
    query.session = &session;
    PulseLock hold(session);
    pa_operation *info = pa_context_get_server_info(
        session.context(),
        [](pa_context *, const pa_server_info *server, void *data) {
            auto *query = static_cast<Query *>(data);
            if (server && server->default_source_name)
                query->name = server->default_source_name;
            query->done = true;
            query->session->wake();
        },
        &query);
    if (!info)
        return std::nullopt;
    session.waitUntil([&query] { return query.done; });
    // The operation is given up before the query goes out of scope, so a late answer finds no one.
    pa_operation_cancel(info);
    pa_operation_unref(info);
    if (query.name.isEmpty())
        return std::nullopt;

    query.done = false;
    pa_operation *source = pa_context_get_source_info_by_name(
        session.context(), query.name.constData(),
        [](pa_context *, const pa_source_info *source, int last, void *data) {
            auto *query = static_cast<Query *>(data);
            if (source && source->sample_spec.rate > 0 && source->sample_spec.channels > 0)
                query->format = AudioFormat{int(source->sample_spec.rate), int(source->sample_spec.channels)};
            if (last != 0 || source)
                query->done = true;
            query->session->wake();
        },
        &query);
    if (!source)
        return std::nullopt;
    session.waitUntil([&query] { return query.done; });
    pa_operation_cancel(source);
    pa_operation_unref(source);
    return query.format;
}

} // namespace

// One recording stream. Its callbacks run on the session's loop thread with
// the lock held; the tap is called there and nowhere else.
struct PulseAudioCapture::Stream {
    PulseSession session;
    pa_stream *stream = nullptr;
    AudioFormat format;
    int framesPerBuffer = 0;
    Tap tap;
    std::vector<float> pending;
    AudioBuffer buffer;

    ~Stream()
    {
        session.endStream(stream);
    }

    // Loop thread, lock held: cuts what arrived into buffers of a fixed frame count.
    void read()
    {
        const size_t samplesPerBuffer = size_t(framesPerBuffer) * size_t(format.channels);
        while (pa_stream_readable_size(stream) > 0) {
            const void *data = nullptr;
            size_t bytes = 0;
            if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
                return;
            // A hole in the stream (data null) has nothing to read, only to drop.
            if (data) {
                const size_t count = bytes / sizeof(float);
                const size_t at = pending.size();
                pending.resize(at + count);
                std::memcpy(pending.data() + at, data, count * sizeof(float));
            }
            pa_stream_drop(stream);
        }
        size_t offset = 0;
        while (pending.size() - offset >= samplesPerBuffer) {
            buffer.samples.assign(pending.begin() + qsizetype(offset), pending.begin() + qsizetype(offset + samplesPerBuffer));
            offset += samplesPerBuffer;
            if (tap)
                tap(buffer);
        }
        pending.erase(pending.begin(), pending.begin() + qsizetype(offset));
    }
};

PulseAudioCapture::PulseAudioCapture() = default;

PulseAudioCapture::~PulseAudioCapture()
{
    stop();
}

std::optional<AudioFormat> PulseAudioCapture::inputFormat()
{
    PulseSession session;
    m_format = session.error() ? std::nullopt : defaultSourceFormat(session);
    return m_format;
}

std::optional<QString> PulseAudioCapture::start(int framesPerBuffer, Tap tap)
{
    stop();
    if (framesPerBuffer <= 0)
        return u"无法打开输入设备"_s;
    auto stream = std::make_unique<Stream>();
    if (const std::optional<QString> error = stream->session.error())
        return *error;
    const std::optional<AudioFormat> format = m_format ? m_format : defaultSourceFormat(stream->session);
    if (!format)
        return u"没有检测到麦克风"_s;
    stream->format = *format;
    stream->framesPerBuffer = framesPerBuffer;
    stream->tap = std::move(tap);
    stream->buffer.format = *format;

    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, uint32_t(format->sampleRate), uint8_t(format->channels)};
    // Ask for fragments of about one buffer, so levels move as the user speaks.
    pa_buffer_attr attributes{uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1)};
    attributes.fragsize = uint32_t(size_t(framesPerBuffer) * size_t(format->channels) * sizeof(float));
    bool ready = false;
    {
        Stream *raw = stream.get();
        PulseLock hold(raw->session);
        raw->stream = pa_stream_new(raw->session.context(), "听写", &spec, nullptr);
        if (raw->stream) {
            pa_stream_set_state_callback(
                raw->stream, [](pa_stream *, void *data) { static_cast<Stream *>(data)->session.wake(); }, raw);
            pa_stream_set_read_callback(
                raw->stream, [](pa_stream *, size_t, void *data) { static_cast<Stream *>(data)->read(); }, raw);
            if (pa_stream_connect_record(raw->stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY) == 0)
                ready = raw->session.waitUntil([raw] { return pa_stream_get_state(raw->stream) == PA_STREAM_READY; });
        }
    }
    if (!ready)
        return u"无法打开输入设备"_s;
    m_stream = std::move(stream);
    return std::nullopt;
}

void PulseAudioCapture::stop()
{
    m_stream.reset();
}

bool PulseAudioCapture::isRunning() const
{
    return m_stream != nullptr;
}

} // namespace vellora
