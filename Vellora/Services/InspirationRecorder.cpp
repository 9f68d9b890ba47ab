/*
 * Runs a microphone capture, a speech recogniser and a file writer side by side and ends them in
 * one result for the caller. start() wires the three together; the capture callback then feeds
 * recogniser and file, and text comes back through handle(). stop() ends the capture and leaves
 * delivery to the recogniser's final result or to a timer, whichever comes first. m_session tells
 * runs apart: teardown() raises it, so late callbacks of an ended run are ignored. The completion
 * and the file's path are taken out of their members before delivery, so neither is used twice.
 */
#include "Services/InspirationRecorder.h"

#include "Platform/AacFileWriter.h"
#include "Platform/CommandRecognizer.h"
#include "Platform/MediaInfo.h"
#include "Services/VoiceInput.h"
#include "Support/NetworkMonitor.h"
#include "text/Text.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

const QString recognizerUnavailable =
    u"语音识别暂不可用。离线使用请用环境变量 VELLORA_ASR_COMMAND 指定本机的普通话识别程序。"_s;
const QString offlineWithoutModel =
    u"当前无网络，且未安装离线听写语言。请用环境变量 VELLORA_ASR_COMMAND 指定本机的普通话识别程序，或直接打字记录灵感。"_s;

// Counts seconds from this call, so only differences mean anything: started at 12.0 and read at
// 15.5 gives 3.5 s. Copies of the returned function share one timer and therefore one origin.
std::function<double()> steadyClock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return double(timer->nsecsElapsed()) / 1e9; };
}

} // namespace

InspirationRecorder::InspirationRecorder(double maxDuration, QObject *parent)
    : InspirationRecorder(maxDuration,
                          Backends{std::make_unique<CommandRecognizer>(), std::make_unique<PulseAudioCapture>(),
                                   std::make_unique<QtTimerSource>(), {},
                                   [] { return NetworkMonitor::shared().isOnline(); }, {}},
                          parent)
{
}

// A missing timer source, clock, online check or folder gets a default here. A missing recogniser
// or engine is accepted and reported by start() as unavailable.
InspirationRecorder::InspirationRecorder(double maxDuration, Backends backends, QObject *parent)
    : QObject(parent)
    , m_maxDuration(maxDuration)
    , m_recognizer(std::move(backends.recognizer))
    , m_engine(std::move(backends.engine))
    , m_timers(backends.timers ? std::move(backends.timers) : std::make_unique<QtTimerSource>())
    , m_clock(backends.clock ? std::move(backends.clock) : steadyClock())
    , m_isOnline(backends.isOnline ? std::move(backends.isOnline) : [] { return true; })
    , m_folder(backends.folder.isEmpty() ? recordingsFolder() : backends.folder)
{
}

InspirationRecorder::~InspirationRecorder()
{
    cancel();
}

QString InspirationRecorder::recordingsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/Vellora/recordings"_s;
}

void InspirationRecorder::setRecording(bool recording)
{
    if (m_isRecording == recording)
        return;
    m_isRecording = recording;
    emit isRecordingChanged();
}

void InspirationRecorder::setTranscript(const QString &text)
{
    if (m_transcript == text)
        return;
    m_transcript = text;
    emit transcriptChanged();
}

void InspirationRecorder::setElapsed(double seconds)
{
    if (m_elapsed == seconds)
        return;
    m_elapsed = seconds;
    emit elapsedChanged();
}

// Keeps the number of bars and signals even when they were already flat, unlike the setters above.
void InspirationRecorder::zeroLevels()
{
    m_levels = QList<float>(m_levels.size(), 0.0f);
    emit levelsChanged();
}

void InspirationRecorder::start(Completion completion)
{
    // A run still in progress is dropped without its completion being called, and its undelivered
    // file is deleted.
    cancel();

    if (!m_recognizer || !(m_recognizer->isAvailable() || m_recognizer->supportsOnDeviceRecognition())) {
        completion(VoiceError::unavailable(recognizerUnavailable));
        return;
    }
    // Server recognition is preferred and needs both the network and an available recogniser;
    // otherwise on-device recognition is required. The last branch is reached only offline, with a
    // recogniser that cannot work on the device.
    bool onDevice = false;
    if (m_isOnline() && m_recognizer->isAvailable())
        onDevice = false;
    else if (m_recognizer->supportsOnDeviceRecognition())
        onDevice = true;
    else {
        completion(VoiceError::unavailable(offlineWithoutModel));
        return;
    }

    // cancel() has already raised the number once, so on a new recorder it goes 0, 1, 2 and the
    // first run is 2. The callbacks below carry that value and stop matching once teardown() makes
    // it 3.
    const int session = ++m_session;
    m_finishing = std::move(completion);
    setTranscript(QString());
    m_finalText.reset();
    m_fileLength.reset();
    setElapsed(0);
    // A demo fill may have left no history at all; a meter needs its bars.
    if (m_levels.isEmpty())
        m_levels = QList<float>(historyLength, 0.0f);
    zeroLevels();

    const std::optional<AudioFormat> format = m_engine ? m_engine->inputFormat() : std::nullopt;
    if (!format || format->sampleRate <= 0 || format->channels <= 0) {
        fail(VoiceError::unavailable(u"没有检测到麦克风"_s));
        return;
    }

    // Without a file the words still count; the result then has no audio.
    const QString url = makeFileURL();
    if (!url.isEmpty())
        if (auto writer = AacFileWriter::create(url, *format)) {
            m_file = std::move(writer);
            m_fileURL = url;
        }

    SpeechRecognizer::Options options;
    options.shouldReportPartialResults = true;
    options.addsPunctuation = true;
    options.requiresOnDeviceRecognition = onDevice;
    QPointer<InspirationRecorder> self(this);
    m_request = m_recognizer->startSession(options, [self, session](const RecognitionResult &result) {
        if (self)
            self->handle(session, result);
    });
    // From here on failures go through fail(), which also undoes the file and the session opened
    // so far.
    if (!m_request) {
        fail(VoiceError::unavailable(recognizerUnavailable));
        return;
    }

    if (const std::optional<QString> error = m_engine->start(framesPerBuffer, makeTap(m_request, m_file))) {
        fail(VoiceError::failed(u"无法启动麦克风："_s + *error));
        return;
    }

    // Set only once the microphone runs, so a failed start never shows as recording.
    setRecording(true);
    m_started = m_clock();
    scheduleTick(session);
}

QString InspirationRecorder::makeFileURL()
{
    // Recordings are the user's own words: a folder only the user can enter.
    if (!QDir().mkpath(m_folder))
        return {};
    // If the folder cannot be made private, nothing is written to it and the run goes on without
    // audio.
    if (!QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return {};
    return m_folder + u"/inspiration-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u".m4a"_s;
}

AudioCapture::Tap InspirationRecorder::makeTap(std::shared_ptr<RecognitionSession> request,
                                               std::shared_ptr<AacFileWriter> file)
{
    // Capture thread: only hands the audio on; the level of one buffer in
    // three crosses to the main thread.
    auto counter = std::make_shared<int>(0);
    return [this, request = std::move(request), file = std::move(file), counter](const AudioBuffer &buffer) {
        request->appendAudio(buffer);
        if (file)
            file->append(buffer);
        // The counter goes up before the empty check, so empty buffers count too. With 1024 frames
        // at 48 kHz a level passes about every 64 ms, and 28 bars then span about 1.8 s.
        if (++*counter % 3 != 0 || buffer.frameCount() == 0)
            return;
        const float level = VoiceInput::rawLevel(buffer);
        QMetaObject::invokeMethod(
            this,
            [this, level] {
                // A queued level can arrive after the run has ended; without this check it would
                // move bars that teardown() has flattened.
                if (m_isRecording)
                    pushLevel(level);
            },
            Qt::QueuedConnection);
    };
}

void InspirationRecorder::pushLevel(float level)
{
    // An empty history has no bar to move.
    if (m_levels.isEmpty())
        return;
    m_levels.removeFirst();
    m_levels.append(level);
    emit levelsChanged();
}

void InspirationRecorder::handle(int session, const RecognitionResult &result)
{
    if (session != m_session)
        return;
    // An empty result keeps the last words: a partial text followed by an error without text still
    // ends with that partial text.
    if (!result.text.isEmpty())
        setTranscript(result.text);
    const bool finished = result.isFinal || result.errorCode.has_value();
    if (!finished)
        return;
    // A recogniser may finish while the microphone is still on. The text is then kept for stop()
    // to deliver; after stop() it is delivered at once.
    m_finalText = m_transcript;
    if (!m_isRecording)
        deliver();
}

void InspirationRecorder::scheduleTick(int session)
{
    m_timer = m_timers->schedule(tickInterval, [this, session] {
        // The timer has fired, so its id is dropped before stop() below could try to cancel it.
        // Each tick schedules the next one, and with a limit of 60 s a tick at 60.05 stops the run
        // there.
        m_timer.reset();
        if (session != m_session || !m_isRecording)
            return;
        setElapsed(m_clock() - m_started);
        if (m_elapsed >= m_maxDuration) {
            stop();
            return;
        }
        scheduleTick(session);
    });
}

void InspirationRecorder::stop()
{
    if (!m_isRecording)
        return;
    const int session = m_session;
    setElapsed(m_clock() - m_started);
    setRecording(false);
    // Capture stops before endAudio(), so no buffer is appended after the recogniser was told the
    // audio is over.
    stopAudio();
    if (m_request)
        m_request->endAudio();
    if (m_finalText) {
        deliver();
        return;
    }
    // Waits at most 1.5 s for the final text, then delivers the latest partial one. This timer is
    // not kept in m_timer and is never cancelled; if the final result came first, the session
    // check makes it do nothing.
    m_timers->schedule(finalWait, [self = QPointer<InspirationRecorder>(this), session] {
        if (self && self->m_session == session)
            self->deliver();
    });
}

void InspirationRecorder::stopAudio()
{
    if (m_engine && m_engine->isRunning())
        m_engine->stop();
    if (m_timer) {
        m_timers->cancel(*m_timer);
        m_timer.reset();
    }
    // No buffer reaches the file any more: it is completed now, so it is
    // whole by the time anyone receives it.
    if (m_file) {
        // A file that cannot be completed is forgotten, and the text is delivered without audio.
        if (!m_file->finish())
            m_fileURL.reset();
        else
            // The length shown is the file's: the microphone runs a little
            // after the start and the last buffers land after the stop, so
            // the time the button was down is not what plays.
            m_fileLength = MediaInfo::duration(m_file->path());
        // Makes a second call harmless: deliver() calls this again after stop() has.
        m_file.reset();
    }
}

void InspirationRecorder::deliver()
{
    const QString text = halvero::Text::trimmingWhitespaceAndNewlines(m_finalText.value_or(m_transcript));
    stopAudio();
    // Emptying the member passes the file on: a later cancel(), also the one in start() or the
    // destructor, no longer finds a path to delete.
    const std::optional<QString> url = std::exchange(m_fileURL, std::nullopt);
    Completion completion = std::exchange(m_finishing, nullptr);
    if (text.isEmpty()) {
        if (url)
            QFile::remove(*url);
        teardown();
        if (completion)
            completion(VoiceError::nothingHeard());
        return;
    }
    // State is cleared before the completion runs, so the completion may call start() again. The
    // duration can still be read afterwards because teardown() leaves m_elapsed and m_fileLength
    // alone.
    teardown();
    if (completion)
        completion(Recording{text, url, url && m_fileLength ? *m_fileLength : m_elapsed});
}

void InspirationRecorder::fail(const VoiceError &error)
{
    Completion completion = std::exchange(m_finishing, nullptr);
    teardown();
    if (completion)
        completion(error);
}

void InspirationRecorder::teardown()
{
    // Raised first, so anything the calls below set off already belongs to an old session.
    ++m_session;
    if (m_engine && m_engine->isRunning())
        m_engine->stop();
    if (m_timer) {
        m_timers->cancel(*m_timer);
        m_timer.reset();
    }
    if (m_request) {
        m_request->cancel();
        m_request.reset();
    }
    // An unfinished file is of no use to anyone: the writer deletes it.
    m_file.reset();
    setRecording(false);
    zeroLevels();
}

void InspirationRecorder::cancel()
{
    // Cleared before teardown() so that nobody is called back. The file is removed after it, once
    // the recorder has let go of the writer.
    m_finishing = nullptr;
    teardown();
    if (m_fileURL) {
        QFile::remove(*m_fileURL);
        m_fileURL.reset();
    }
}

// Opens no session and schedules no tick, so the given values stay until something else changes
// them.
void InspirationRecorder::debugFill(const QList<float> &levels, const QString &transcript, double elapsed)
{
    m_levels = levels;
    emit levelsChanged();
    setTranscript(transcript);
    setElapsed(elapsed);
    setRecording(true);
}

} // namespace vellora
