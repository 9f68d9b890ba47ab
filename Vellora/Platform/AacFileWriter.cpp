/*
 * Encodes interleaved float audio to AAC in an MPEG-4 file on a worker thread. create() sets up
 * the file, encoder, resampler and sample queue, then starts the worker. append() copies samples
 * into a queue under a mutex; run() takes them out, convert() resamples them into a FIFO, and
 * encodeFrame() and send() carry whole frames through the encoder to the muxer. finish() joins the
 * worker before close() drains each stage, so the codec state is used by one thread at a time. The
 * first failure sets a flag that stops further encoding and makes finish() delete the file.
 */
#include "Platform/AacFileWriter.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

constexpr int fallbackRate = 48000;
constexpr int bitRatePerChannel = 64000;

// A recording that grows past the process's file size limit must end as a
// failed write, reported like a full disk, not take the application with it:
// the signal that limit raises kills by default.
void ignoreFileSizeSignal()
{
    // Only the default action is replaced; a handler the application has installed stays in place.
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        ::signal(SIGXFSZ, SIG_IGN);
}

QString describe(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

const AVCodec *aacEncoder()
{
    return avcodec_find_encoder_by_name("aac");
}

} // namespace

// The mutex guards queue and closing. The codec, resampler and FIFO belong to the worker until
// stopThread() has joined it, then to the caller.
struct AacFileWriter::Private {
    AudioFormat input;
    AudioFormat output;
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVStream *stream = nullptr;
    SwrContext *swr = nullptr;
    AVAudioFifo *fifo = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    // Counted in samples, matching the codec time base of 1/sampleRate.
    int64_t pts = 0;
    // Set by the worker and not reset; finish() reads it after the join, so it needs no lock.
    bool failed = false;
    bool finished = false;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::vector<float>> queue;
    bool closing = false;
    std::thread thread;
    std::vector<std::vector<float>> planes;

    ~Private()
    {
        // The worker uses everything released below, so it must have ended first.
        stopThread();
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
        avcodec_free_context(&codec);
        swr_free(&swr);
        if (fifo)
            av_audio_fifo_free(fifo);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    // closing changes under the mutex so the worker cannot miss it between testing its condition
    // and going to sleep. A second call, as from the destructor after finish(), finds no joinable
    // thread and does nothing more.
    void stopThread()
    {
        {
            std::lock_guard lock(mutex);
            closing = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }

    void run()
    {
        for (;;) {
            std::deque<std::vector<float>> batch;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return closing || !queue.empty(); });
                // Taking the whole queue at once frees the mutex before the slow work, so append()
                // waits for a swap at most. The worker leaves only when closing is set and nothing
                // was queued, so buffers accepted before the end are still handled.
                batch.swap(queue);
                if (batch.empty() && closing)
                    return;
            }
            for (const std::vector<float> &samples : batch)
                if (!failed)
                    convert(samples.data(), int(samples.size() / size_t(input.channels)));
        }
    }

    // Into the encoder's planar float at its rate, then out in whole frames.
    void convert(const float *samples, int frames)
    {
        // An upper bound that includes samples the resampler has buffered; the actual count comes
        // from swr_convert().
        const int room = swr_get_out_samples(swr, frames);
        if (room < 0) {
            failed = true;
            return;
        }
        planes.resize(size_t(output.channels));
        std::vector<uint8_t *> pointers;
        for (std::vector<float> &plane : planes) {
            // At least one element, so each plane has a real address even when room is 0.
            plane.resize(size_t(std::max(room, 1)));
            pointers.push_back(reinterpret_cast<uint8_t *>(plane.data()));
        }
        const uint8_t *in = reinterpret_cast<const uint8_t *>(samples);
        // A null input flushes the resampler, which close() relies on.
        const int converted = swr_convert(swr, pointers.data(), room, samples ? &in : nullptr, frames);
        if (converted < 0) {
            failed = true;
            return;
        }
        if (converted > 0
            && av_audio_fifo_write(fifo, reinterpret_cast<void **>(pointers.data()), converted) < converted) {
            failed = true;
            return;
        }
        // With a frame size of 1024 and 2500 samples waiting, two frames are encoded and 452
        // samples stay for the next call.
        while (!failed && av_audio_fifo_size(fifo) >= codec->frame_size)
            encodeFrame(codec->frame_size);
    }

    void encodeFrame(int samples)
    {
        // The encoder may still hold a reference to the previous buffer, so each frame gets a new
        // one.
        av_frame_unref(frame);
        frame->nb_samples = samples;
        frame->format = codec->sample_fmt;
        frame->sample_rate = codec->sample_rate;
        if (av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout) < 0 || av_frame_get_buffer(frame, 0) < 0
            || av_audio_fifo_read(fifo, reinterpret_cast<void **>(frame->data), samples) < samples) {
            failed = true;
            return;
        }
        // Full frames of 1024 samples are stamped 0, 1024, 2048 and so on.
        frame->pts = pts;
        pts += samples;
        send(frame);
    }

    // A null frame drains the encoder.
    void send(AVFrame *toSend)
    {
        if (avcodec_send_frame(codec, toSend) < 0) {
            failed = true;
            return;
        }
        for (;;) {
            const int received = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants more input, EOF that it is fully drained; both are
            // normal ends.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return;
            if (received < 0) {
                failed = true;
                return;
            }
            // Writing the header may change the stream's time base, so timestamps are converted
            // from the codec's.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) {
                failed = true;
                return;
            }
        }
    }

    // Must run after the worker is joined. The order follows the data: resampler, FIFO, encoder,
    // trailer.
    bool close()
    {
        if (!failed) {
            // What the resampler still holds, then a short last frame.
            convert(nullptr, 0);
            if (!failed && av_audio_fifo_size(fifo) > 0)
                encodeFrame(av_audio_fifo_size(fifo));
            if (!failed)
                send(nullptr);
        }
        if (!failed && av_write_trailer(format) < 0)
            failed = true;
        if (format->pb) {
            // Buffered bytes may fail only now, so the flush and the close are both checked before
            // success is reported. avio_closep() also nulls pb, which keeps the destructor from
            // closing it again.
            avio_flush(format->pb);
            if (format->pb->error < 0)
                failed = true;
            if (avio_closep(&format->pb) < 0)
                failed = true;
        }
        return !failed;
    }
};

AacFileWriter::AacFileWriter(std::unique_ptr<Private> d)
    : d(std::move(d))
{
}

AacFileWriter::~AacFileWriter()
{
    // d is null when create() gave up, and abandon() has then removed the file. Otherwise the
    // reset joins the worker and closes the file before it is deleted.
    if (d && !d->finished) {
        d.reset();
        QFile::remove(m_path);
    }
}

AudioFormat AacFileWriter::outputFormat(const AudioFormat &input)
{
    AudioFormat output{fallbackRate, std::clamp(input.channels, 1, 2)};
    // The rate list ends with 0. Six channels at a listed rate give two channels at that rate; an
    // unlisted rate gives 48000.
    if (const AVCodec *encoder = aacEncoder(); encoder && encoder->supported_samplerates)
        for (const int *rate = encoder->supported_samplerates; *rate; ++rate)
            if (*rate == input.sampleRate)
                output.sampleRate = input.sampleRate;
    return output;
}

AudioFormat AacFileWriter::outputFormat() const
{
    return d->output;
}

std::unique_ptr<AacFileWriter> AacFileWriter::create(const QString &path, const AudioFormat &input, QString *error)
{
    auto fail = [&](const QString &reason) -> std::unique_ptr<AacFileWriter> {
        if (error)
            *error = reason;
        return nullptr;
    };
    if (input.sampleRate <= 0 || input.channels <= 0)
        return fail(u"没有可用的音频格式"_s);
    ignoreFileSizeSignal();
    // The encoder's statistics would land on the user's terminal.
    if (av_log_get_level() > AV_LOG_ERROR)
        av_log_set_level(AV_LOG_ERROR);
    const AVCodec *encoder = aacEncoder();
    if (!encoder)
        return fail(u"没有 AAC 编码器"_s);

    // The file exists, private, before the muxer opens it: a recording is
    // never readable by others, not even for a moment.
    const QByteArray local = QFile::encodeName(path);
    // O_EXCL refuses an existing path, so the deletions on later failures cannot hit an earlier
    // recording.
    const int fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(u"无法创建录音文件：%1"_s.arg(QString::fromLocal8Bit(strerror(errno))));
    ::close(fd);

    auto d = std::make_unique<Private>();
    auto writer = std::unique_ptr<AacFileWriter>(new AacFileWriter(nullptr));
    writer->m_path = path;
    auto abandon = [&](const QString &reason) {
        // Closes the file and frees the half-built state before the file is removed.
        d.reset();
        QFile::remove(path);
        return fail(reason);
    };

    d->input = input;
    d->output = outputFormat(input);
    int code = avformat_alloc_output_context2(&d->format, nullptr, "ipod", local.constData());
    if (code < 0 || !d->format)
        return abandon(describe(code));
    d->codec = avcodec_alloc_context3(encoder);
    if (!d->codec)
        return abandon(u"内存不足"_s);
    d->codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    d->codec->sample_rate = d->output.sampleRate;
    av_channel_layout_default(&d->codec->ch_layout, d->output.channels);
    // Two channels give 128000 bit/s.
    d->codec->bit_rate = int64_t(d->output.channels) * bitRatePerChannel;
    d->codec->time_base = AVRational{1, d->output.sampleRate};
    // Must be set before avcodec_open2(), so the encoder puts its configuration in the extradata
    // that is copied to the stream below.
    if (d->format->oformat->flags & AVFMT_GLOBALHEADER)
        d->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // At 64 kbit/s a channel the fast coder sounds the same for speech and
    // costs a fraction of the default search, on a thread beside live audio.
    av_opt_set(d->codec->priv_data, "aac_coder", "fast", 0);
    if ((code = avcodec_open2(d->codec, encoder, nullptr)) < 0)
        return abandon(describe(code));

    d->stream = avformat_new_stream(d->format, nullptr);
    if (!d->stream || avcodec_parameters_from_context(d->stream->codecpar, d->codec) < 0)
        return abandon(u"无法准备录音文件"_s);
    d->stream->time_base = d->codec->time_base;

    AVChannelLayout inLayout;
    av_channel_layout_default(&inLayout, input.channels);
    code = swr_alloc_set_opts2(&d->swr, &d->codec->ch_layout, AV_SAMPLE_FMT_FLTP, d->output.sampleRate, &inLayout,
                               AV_SAMPLE_FMT_FLT, input.sampleRate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (code < 0 || (code = swr_init(d->swr)) < 0)
        return abandon(describe(code));
    // Room for four frames to start with; writing more makes the FIFO grow.
    d->fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, d->output.channels, d->codec->frame_size * 4);
    d->frame = av_frame_alloc();
    d->packet = av_packet_alloc();
    if (!d->fifo || !d->frame || !d->packet)
        return abandon(u"内存不足"_s);

    if ((code = avio_open(&d->format->pb, local.constData(), AVIO_FLAG_WRITE)) < 0)
        return abandon(describe(code));
    if ((code = avformat_write_header(d->format, nullptr)) < 0)
        return abandon(describe(code));

    // Started last, so no setup failure meets a running worker. The raw pointer stays valid
    // because moving d transfers ownership without moving the object.
    Private *raw = d.get();
    d->thread = std::thread([raw] { raw->run(); });
    writer->d = std::move(d);
    return writer;
}

void AacFileWriter::append(const AudioBuffer &buffer)
{
    // run() divides by the input's channel count, so a buffer with another count would be split
    // into wrong frames.
    if (buffer.format.channels != d->input.channels || buffer.frameCount() == 0)
        return;
    {
        std::lock_guard lock(d->mutex);
        // Checked under the same lock that sets it, so nothing is queued after the worker has
        // left.
        if (d->closing)
            return;
        // Copies whole frames only: 7 stereo samples make 3 frames, so 6 are queued.
        d->queue.emplace_back(buffer.samples.begin(),
                              buffer.samples.begin() + buffer.frameCount() * buffer.format.channels);
    }
    d->wake.notify_one();
}

bool AacFileWriter::finish()
{
    // A repeated call returns the first result without touching the closed file.
    if (d->finished)
        return !d->failed;
    d->stopThread();
    const bool written = d->close();
    // Tells the destructor to leave the file alone.
    d->finished = true;
    if (!written)
        QFile::remove(m_path);
    return written;
}

} // namespace vellora
