#include "Platform/AudioPlayback.h"

#include "Platform/PulseSession.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdio>

namespace vellora {

namespace {

// Said once when sound stops being possible, and again only after it worked in between.
void reportSilence(bool silent)
{
    static bool reported = false;
    if (silent && !reported)
        std::fputs("澜序：找不到声音输出，朗读暂时保持安静。\n", stderr);
    reported = silent;
}

} // namespace

// One piece on its own stream. Its callbacks run on the session's loop
// thread; the only thing they hand out is a queued call to the owner, which
// drops it unless the piece is still the current one.
struct PulseAudioPlayback::Piece {
    PulseSession session;
    pa_stream *stream = nullptr;
    QByteArray pcm;
    qsizetype written = 0;
    bool draining = false;
    bool ended = false;
    PulseAudioPlayback *owner = nullptr;
    quint64 generation = 0;

    ~Piece()
    {
        session.endStream(stream);
    }

    // Loop thread, lock held.
    void end()
    {
        if (ended)
            return;
        ended = true;
        // The owner outlives the loop thread: its destructor stops the piece first.
        PulseAudioPlayback *target = owner;
        QMetaObject::invokeMethod(target, [target, id = generation] { target->pieceEnded(id); },
                                  Qt::QueuedConnection);
    }

    // Loop thread, lock held: feeds what the server asks for, then waits for
    // the last of it to be heard.
    void write(size_t wanted)
    {
        const qsizetype left = pcm.size() - written;
        const qsizetype count = std::min(qsizetype(wanted), left);
        if (count > 0) {
            if (pa_stream_write(stream, pcm.constData() + written, size_t(count), nullptr, 0, PA_SEEK_RELATIVE) < 0) {
                end();
                return;
            }
            written += count;
        }
        if (written < pcm.size() || draining)
            return;
        draining = true;
        pa_operation *drain = pa_stream_drain(
            stream, [](pa_stream *, int, void *piece) { static_cast<Piece *>(piece)->end(); }, this);
        if (drain)
            pa_operation_unref(drain);
        else
            end();
    }
};

PulseAudioPlayback::PulseAudioPlayback(QObject *parent) : AudioPlayback(parent) {}

PulseAudioPlayback::~PulseAudioPlayback()
{
    stop();
}

bool PulseAudioPlayback::play(const QByteArray &pcm, int sampleRate)
{
    stop();
    if (pcm.isEmpty() || sampleRate <= 0)
        return false;
    auto piece = std::make_unique<Piece>();
    if (piece->session.error()) {
        reportSilence(true);
        return false;
    }
    piece->pcm = pcm;
    piece->owner = this;
    piece->generation = ++m_generation;

    const pa_sample_spec spec{PA_SAMPLE_S16NE, uint32_t(sampleRate), 1};
    bool ready = false;
    {
        PulseLock hold(piece->session);
        piece->stream = pa_stream_new(piece->session.context(), "朗读", &spec, nullptr);
        if (piece->stream) {
            Piece *raw = piece.get();
            pa_stream_set_state_callback(
                raw->stream,
                [](pa_stream *stream, void *data) {
                    auto *piece = static_cast<Piece *>(data);
                    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
                        piece->end();
                    piece->session.wake();
                },
                raw);
            pa_stream_set_write_callback(
                raw->stream, [](pa_stream *, size_t wanted, void *data) { static_cast<Piece *>(data)->write(wanted); },
                raw);
            if (pa_stream_connect_playback(raw->stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) == 0)
                ready = raw->session.waitUntil([raw] { return pa_stream_get_state(raw->stream) == PA_STREAM_READY; });
        }
    }
    if (!ready) {
        reportSilence(true);
        return false;
    }
    reportSilence(false);
    m_piece = std::move(piece);
    return true;
}

void PulseAudioPlayback::stop()
{
    // Bumping the generation first makes any end already on its way a stale one.
    ++m_generation;
    m_piece.reset();
}

void PulseAudioPlayback::pieceEnded(quint64 generation)
{
    if (!m_piece || m_piece->generation != generation)
        return;
    m_piece.reset();
    emit finished();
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
