/*
 * Checks the AAC writer from outside, by reading its files back with FFmpeg. The round trip feeds
 * a 440 Hz sine through feedTone, finishes the file, decodes it with probe and looks for the same
 * pitch with peakFrequency, so wrong resampling or channel handling would show as a shifted tone.
 * The other tests cover refusal and failure: no new file may remain after a failed setup, a
 * dropped writer or a failed finish. The disk limit is simulated with RLIMIT_FSIZE, once in this
 * process and once in a forked child.
 */
#include "Platform/AacFileWriter.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace vellora;

namespace {

// What a player finds in the file: the stream, and the first channel decoded.
struct Probe {
    int streams = 0;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int sampleRate = 0;
    int channels = 0;
    double duration = 0;
    std::vector<float> samples;
};

// Empty only when the file cannot be opened as media; the fields describe stream 0, so callers
// check the stream count as well.
std::optional<Probe> probe(const QString &path)
{
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return std::nullopt;
    Probe result;
    avformat_find_stream_info(format, nullptr);
    result.streams = int(format->nb_streams);
    AVStream *stream = format->streams[0];
    result.codec = stream->codecpar->codec_id;
    result.sampleRate = stream->codecpar->sample_rate;
    result.channels = stream->codecpar->ch_layout.nb_channels;
    // The container counts duration in AV_TIME_BASE units, a million per second, so 3000000
    // becomes 3.0.
    result.duration = double(format->duration) / AV_TIME_BASE;

    const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext *codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, stream->codecpar);
    avcodec_open2(codec, decoder, nullptr);
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    // One packet need not yield exactly one frame, so the decoder is emptied after each send.
    auto drain = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            // FFmpeg's AAC decoder delivers planar floats, so data[0] holds the first channel
            // alone and needs no stride.
            const auto *plane = reinterpret_cast<const float *>(frame->data[0]);
            result.samples.insert(result.samples.end(), plane, plane + frame->nb_samples);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
        drain();
    }
    // A null packet starts the flush: the decoder then hands out frames it still holds, which
    // would otherwise be missing from the end.
    avcodec_send_packet(codec, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return result;
}

// The strongest frequency between 200 and 1000 Hz, in 5 Hz steps, over the
// middle second.
double peakFrequency(const std::vector<float> &samples, int rate)
{
    // For three seconds at 48000 Hz this is samples 48000 up to 96000, which keeps the codec's
    // start and end effects out of the measurement. With less than a second of sound the range is
    // empty and the result is 200.
    const size_t from = size_t(rate), to = std::min(samples.size(), size_t(2 * rate));
    double best = 0, bestPower = -1;
    for (double f = 200; f <= 1000; f += 5) {
        double re = 0, im = 0;
        for (size_t i = from; i < to; ++i) {
            // Correlates the sound with a cosine and a sine at f; the sum of both squares does not
            // depend on the tone's phase.
            const double phase = 2 * M_PI * f * double(i) / rate;
            re += samples[i] * std::cos(phase);
            im += samples[i] * std::sin(phase);
        }
        // The first candidate always beats -1, and on a tie the lower frequency stays.
        if (re * re + im * im > bestPower) {
            bestPower = re * re + im * im;
            best = f;
        }
    }
    return best;
}

int mode(const QString &path)
{
    struct stat info {};
    // Keeps the nine permission bits; -1 stands for a file that cannot be examined and matches no
    // real mode.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

void feedTone(AacFileWriter &writer, const AudioFormat &format, double seconds)
{
    // Three seconds at 48000 Hz are 144000 frames: 140 buffers of 1024 and a last one of 640.
    const qint64 total = qint64(seconds * format.sampleRate);
    for (qint64 start = 0; start < total; start += 1024) {
        AudioBuffer buffer{format, {}};
        const qint64 frames = std::min<qint64>(1024, total - start);
        // Samples are interleaved, with the same value for each channel of a frame. The phase
        // counts from start + f, so the tone runs on without a click between buffers.
        for (qint64 f = 0; f < frames; ++f)
            for (int c = 0; c < format.channels; ++c)
                buffer.samples.push_back(float(0.5 * std::sin(2 * M_PI * 440 * double(start + f) / format.sampleRate)));
        writer.append(buffer);
    }
}

} // namespace

class AacFileWriterTest : public QObject {
    Q_OBJECT

private slots:
    void toneRoundTrip_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("fileRate");
        QTest::addColumn<int>("fileChannels");
        QTest::newRow("48 kHz mono") << 48000 << 1 << 48000 << 1;
        QTest::newRow("44.1 kHz stereo") << 44100 << 2 << 44100 << 2;
        // AAC has no 37.8 kHz, and files carry at most two channels.
        QTest::newRow("odd rate, four channels") << 37800 << 4 << 48000 << 2;
    }

    void toneRoundTrip()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, fileRate);
        QFETCH(int, fileChannels);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"tone.m4a"_s);
        const AudioFormat input{rate, channels};
        QString error;
        auto writer = AacFileWriter::create(path, input, &error);
        QVERIFY2(writer, qPrintable(error));
        QCOMPARE(writer->outputFormat(), (AudioFormat{fileRate, fileChannels}));
        // Checked before any sound is fed, so the file must be private from its creation and not
        // just once finished.
        QCOMPARE(mode(path), 0600);
        feedTone(*writer, input, 3.0);
        QVERIFY(writer->finish());

        const std::optional<Probe> file = probe(path);
        QVERIFY(file);
        QCOMPARE(file->streams, 1);
        QCOMPARE(file->codec, AV_CODEC_ID_AAC);
        QCOMPARE(file->sampleRate, fileRate);
        QCOMPARE(file->channels, fileChannels);
        // The tolerance leaves room for AAC's whole frames of 1024 samples, about 21 ms each at
        // 48000 Hz.
        QVERIFY2(std::abs(file->duration - 3.0) <= 0.1, qPrintable(QString::number(file->duration)));
        // An exact comparison works because 440 lies on the search grid: 200 plus 48 steps of 5.
        QCOMPARE(peakFrequency(file->samples, fileRate), 440.0);
        QCOMPARE(mode(path), 0600);
        // To listen to the files or open them in other players, name a folder.
        if (const QString keep = qEnvironmentVariable("VELLORA_KEEP_TEST_RECORDINGS"); !keep.isEmpty())
            QFile::copy(path, keep + u'/' + QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-') + u".m4a"_s);
    }

    void setupAndWriteFailuresLeaveNothing()
    {
        QTemporaryDir dir;
        QVERIFY(!AacFileWriter::create(dir.filePath(u"missing/x.m4a"_s), {48000, 1}));
        QVERIFY(!AacFileWriter::create(dir.filePath(u"none.m4a"_s), {0, 1}));
        QVERIFY(!QFile::exists(dir.filePath(u"none.m4a"_s)));
        // An existing file is never taken over.
        QFile existing(dir.filePath(u"taken.m4a"_s));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("mine");
        existing.close();
        QVERIFY(!AacFileWriter::create(existing.fileName(), {48000, 1}));
        // Four bytes are the length of "mine", so the refused create has not truncated the file.
        QCOMPARE(QFileInfo(existing.fileName()).size(), 4);

        // A writer dropped unfinished takes its file with it.
        const QString dropped = dir.filePath(u"dropped.m4a"_s);
        AacFileWriter::create(dropped, {48000, 1}).reset();
        QVERIFY(!QFile::exists(dropped));

        // A disk that takes no more than a few kilobytes: finish reports the
        // failure and no partial file is left to be mistaken for a recording.
        const QString full = dir.filePath(u"full.m4a"_s);
        auto writer = AacFileWriter::create(full, {48000, 1});
        QVERIFY(writer);
        feedTone(*writer, {48000, 1}, 3.0);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // By default SIGXFSZ ends the process; ignored, the oversized write fails with an error
        // the writer can report.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit drops, so the process may raise it again afterwards.
        small.rlim_cur = 2000;
        setrlimit(RLIMIT_FSIZE, &small);
        const bool written = writer->finish();
        // Limit and signal handling are restored before the checks, because a failing QVERIFY
        // returns at once and would leave later tests under the limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!written);
        QVERIFY(!QFile::exists(full));
    }

    // Under a file size limit, with the signal it raises left as the system
    // sets it, the writer's failure is a failed finish, not the death of the
    // process. A child process runs it, so a death shows as a failure here.
    void fileSizeLimitFailsTheWriteWithoutKilling()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"limited.m4a"_s);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child leaves through _exit on each path, so it neither runs on into the test
        // framework nor removes the temporary folder it shares with the parent.
        if (child == 0) {
            // Set explicitly, since a fork inherits the parent's signal handling.
            std::signal(SIGXFSZ, SIG_DFL);
            auto writer = AacFileWriter::create(path, {48000, 1});
            if (!writer)
                ::_exit(2);
            feedTone(*writer, {48000, 1}, 3.0);
            rlimit small{};
            getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = 2000;
            setrlimit(RLIMIT_FSIZE, &small);
            const bool written = writer->finish();
            ::_exit(!written && !QFile::exists(path) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // Has to come before the exit code is read, which means something only for a process that
        // exited by itself.
        QVERIFY2(!WIFSIGNALED(status), qPrintable(u"killed by signal %1"_s.arg(WTERMSIG(status))));
        // Exit code 1 means finish reported success or left the file behind; 2 means no writer
        // could be created.
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

QTEST_MAIN(AacFileWriterTest)
#include "AacFileWriterTest.moc"
