/*
 * Runs one dictation session from microphone to text. start() picks a recogniser mode, opens a
 * recognition session and then the capture; makeTap() feeds audio to the session and posts levels
 * back to this object's thread, while handle() takes the results. A silence timer or the session
 * cap leads to stop(), which leaves the recogniser a short drain time. Outcomes of a started
 * session meet in finish(), where m_finished lets just the first one through. m_session lets late
 * callbacks of a replaced run be recognised and dropped.
 */
#include "Services/VoiceInput.h"

#include "Platform/CommandRecognizer.h"
#include "Support/NetworkMonitor.h"
#include "text/Text.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

const QString recognizerUnavailable =
    u"语音识别暂不可用。离线使用请用环境变量 VELLORA_ASR_COMMAND 指定本机的普通话识别程序。"_s;
const QString offlineWithoutModel =
    u"当前无网络，且未安装离线听写语言。请用环境变量 VELLORA_ASR_COMMAND 指定本机的普通话识别程序，或直接在气泡里打字。"_s;

} // namespace

VoiceInput::VoiceInput(QObject *parent)
    : VoiceInput(Backends{std::make_unique<CommandRecognizer>(), std::make_unique<PulseAudioCapture>(),
                          std::make_unique<QtTimerSource>(), [] { return NetworkMonitor::shared().isOnline(); }},
                 parent)
{
}

// Missing timers become real ones and a missing isOnline counts as online. The recogniser and the
// engine may stay null; start() reports that as an error.
VoiceInput::VoiceInput(Backends backends, QObject *parent)
    : QObject(parent),
      m_recognizer(std::move(backends.recognizer)),
      m_engine(std::move(backends.engine)),
      m_timers(backends.timers ? std::move(backends.timers) : std::make_unique<QtTimerSource>()),
      m_isOnline(backends.isOnline ? std::move(backends.isOnline) : [] { return true; })
{
}

VoiceInput::~VoiceInput()
{
    // The capture thread must be quiet before the object it posts to goes.
    m_completion = nullptr;
    m_finished = true;
    if (m_engine)
        m_engine->stop();
    if (m_request)
        m_request->cancel();
}

std::optional<VoiceError> VoiceInput::requestPermissions()
{
    return std::nullopt;
}

void VoiceInput::start(Completion completion, std::optional<double> silenceLimit)
{
    // Drops a running session without calling its callback, so the new run begins with no timers
    // or request left over.
    cancel();
    m_runSilence = silenceLimit;

    // The early failures here call the completion directly, before start() returns, and leave the
    // session number unchanged.
    if (!m_recognizer || !(m_recognizer->isAvailable() || m_recognizer->supportsOnDeviceRecognition())) {
        completion(VoiceError::unavailable(recognizerUnavailable));
        return;
    }
    bool onDevice = false;
    // Server mode wins when the network and the recogniser are both there. Otherwise on-device
    // recognition is used if supported, even when online. The last branch is the offline case,
    // since the check above has ruled out a recogniser with neither mode.
    if (m_isOnline() && m_recognizer->isAvailable()) {
        onDevice = false;
    } else if (m_recognizer->supportsOnDeviceRecognition()) {
        onDevice = true;
    } else {
        completion(VoiceError::unavailable(offlineWithoutModel));
        return;
    }

    // From here on the run counts as started: finish() works only once m_finished is false, and
    // the callbacks below compare their copy of this number.
    const int session = ++m_session;
    m_completion = std::move(completion);
    m_finished = false;
    m_transcript.clear();
    emit transcriptChanged();
    m_lastErrorCode.reset();

    // The microphone is looked at before the recogniser is started, so that a
    // missing one does not start the recogniser's program for nothing.
    const std::optional<AudioFormat> format = m_engine ? m_engine->inputFormat() : std::nullopt;
    if (!format || format->sampleRate <= 0 || format->channels <= 0) {
        finish(VoiceError::unavailable(u"没有检测到麦克风"_s));
        return;
    }

    SpeechRecognizer::Options options;
    options.shouldReportPartialResults = true;
    options.addsPunctuation = true;
    options.requiresOnDeviceRecognition = onDevice;
    QPointer<VoiceInput> self(this);
    m_request = m_recognizer->startSession(options, [self, session](const RecognitionResult &result) {
        if (self && self->m_session == session)
            self->handle(result);
    });
    if (!m_request) {
        finish(VoiceError::unavailable(recognizerUnavailable));
        return;
    }

    if (const std::optional<QString> error = m_engine->start(framesPerBuffer, makeTap(m_request))) {
        finish(VoiceError::failed(u"无法启动麦克风："_s + *error));
        return;
    }

    setListening(true);
    scheduleSilence(true);
    m_maxTimer = m_timers->schedule(sessionCap, [this, session] {
        m_maxTimer.reset();
        if (m_session == session)
            stop();
    });
}

// The tap shares ownership of the session, so the capture thread can still append to it after
// teardown() has reset m_request.
AudioCapture::Tap VoiceInput::makeTap(std::shared_ptr<RecognitionSession> request)
{
    // Runs on the capture thread: hands the audio on and measures it, the
    // rest happens on the main thread.
    return [this, request = std::move(request)](const AudioBuffer &buffer) {
        request->appendAudio(buffer);
        if (buffer.samples.empty() || buffer.frameCount() == 0)
            return;
        const float level = rawLevel(buffer);
        QMetaObject::invokeMethod(this, [this, level] { applyLevel(level); }, Qt::QueuedConnection);
    };
}

// Levels are queued, so some arrive after stop(); they are dropped to keep the meter at rest. The
// average halves each jump: from 0, two levels of 0.8 give 0.4 and then 0.6.
void VoiceInput::applyLevel(float level)
{
    if (!m_isListening)
        return;
    m_level = 0.5f * m_level + 0.5f * level;
    emit levelChanged();
    pushLevel(m_level);
}

void VoiceInput::setLevelHistory(const QList<float> &levels)
{
    // Twenty levels lose their first two; five levels get thirteen zeros in front.
    QList<float> history = levels.mid(std::max(qsizetype(0), levels.size() - historyLength));
    while (history.size() < historyLength)
        history.prepend(0.0f);
    m_levelHistory = history;
    emit levelHistoryChanged();
}

void VoiceInput::pushLevel(float level)
{
    // Every third level enters the history. With 1024 frames at 48 kHz that is one entry per 64
    // ms, so 18 entries cover a little over a second.
    ++m_levelTick;
    if (m_levelTick % 3 != 0)
        return;
    m_levelHistory.removeFirst();
    m_levelHistory.append(level);
    emit levelHistoryChanged();
}

float VoiceInput::rawLevel(const AudioBuffer &buffer)
{
    const qsizetype frames = buffer.frameCount();
    const int channels = buffer.format.channels;
    if (frames == 0)
        return 0;
    double sum = 0;
    for (qsizetype frame = 0; frame < frames; frame += 4) {
        // Samples are interleaved, so frame * channels is the first channel's sample of that
        // frame.
        const double sample = buffer.samples[size_t(frame * channels)];
        sum += sample * sample;
    }
    const qsizetype divisor = frames >= 4 ? frames / 4 : 1;
    const double rms = std::sqrt(sum / double(divisor));
    // The floor keeps log10 away from zero. An RMS of 0.1 is -20 dB, which gives (-20 + 55) / 45,
    // about 0.78.
    const double level = (20.0 * std::log10(std::max(rms, 0.00001)) + 55.0) / 45.0;
    return float(std::clamp(level, 0.0, 1.0));
}

void VoiceInput::handle(const RecognitionResult &result)
{
    if (m_finished)
        return;
    // Only changed text restarts the silence timer; a recogniser repeating the same partial result
    // does not keep the session open.
    if (!result.text.isEmpty() && result.text != m_transcript) {
        m_transcript = result.text;
        emit transcriptChanged();
        scheduleSilence(false);
    }
    if (result.errorCode) {
        m_lastErrorCode = result.errorCode;
        finishWithTranscript();
    } else if (result.isFinal) {
        finishWithTranscript();
    }
}

// Before the first words the fixed initial wait applies, afterwards this run's own limit or else
// the general one. The callback resets its id first, so a timer that has fired is not cancelled
// later.
void VoiceInput::scheduleSilence(bool initial)
{
    cancelTimer(m_silenceTimer);
    const int session = m_session;
    const double limit = initial ? initialSilence : m_runSilence.value_or(m_silenceTimeout);
    m_silenceTimer = m_timers->schedule(limit, [this, session] {
        m_silenceTimer.reset();
        if (m_session == session)
            stop();
    });
}

void VoiceInput::stop()
{
    if (!m_isListening || m_finished)
        return;
    const int session = m_session;
    // Capture stops before endAudio(), so that the end mark follows the last buffer. A final
    // result or an error may finish the session during the drain; otherwise the timer finishes it
    // with the text so far.
    if (m_engine)
        m_engine->stop();
    if (m_request)
        m_request->endAudio();
    setListening(false);
    cancelTimer(m_drainTimer);
    m_drainTimer = m_timers->schedule(drainTime, [this, session] {
        m_drainTimer.reset();
        if (m_session == session)
            finishWithTranscript();
    });
}

void VoiceInput::cancel()
{
    m_completion = nullptr;
    m_finished = true;
    teardown();
}

// Strips whitespace, 。 and ， from both ends and keeps those inside: "，好的，明天。" becomes "好的，明天".
// Text made of nothing else comes back empty and counts as no text.
QString VoiceInput::trimmedTranscript(const QString &text)
{
    auto trimmed = [](QChar c) {
        return halvero::Text::isWhitespaceOrNewline(c.unicode()) || c == u'。' || c == u'，';
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && trimmed(text.at(begin)))
        ++begin;
    while (end > begin && trimmed(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

void VoiceInput::finishWithTranscript()
{
    // Text wins over an error code, so words heard before a failure are still delivered. Codes the
    // recogniser lists as quiet are reported as nothing heard.
    const QString text = trimmedTranscript(m_transcript);
    if (!text.isEmpty()) {
        finish(text);
        return;
    }
    const QList<int> quiet = m_recognizer ? m_recognizer->quietErrorCodes() : QList<int>();
    if (m_lastErrorCode && !quiet.contains(*m_lastErrorCode)) {
        finish(VoiceError::failed(u"语音识别出错（"_s + QString::number(*m_lastErrorCode)
                                  + u"）。离线使用请用环境变量 VELLORA_ASR_COMMAND 指定本机的普通话识别程序。"_s));
        return;
    }
    finish(VoiceError::nothingHeard());
}

void VoiceInput::finish(const Result &result)
{
    if (m_finished)
        return;
    // The flag is set and the callback moved out before teardown, and the callback runs last. It
    // can therefore call start() at once without this teardown ending the new session.
    m_finished = true;
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    teardown();
    if (completion)
        completion(result);
}

void VoiceInput::teardown()
{
    cancelTimer(m_silenceTimer);
    cancelTimer(m_maxTimer);
    cancelTimer(m_drainTimer);
    if (m_engine && m_engine->isRunning())
        m_engine->stop();
    if (m_request) {
        m_request->cancel();
        m_request.reset();
    }
    setListening(false);
    m_level = 0;
    emit levelChanged();
    std::fill(m_levelHistory.begin(), m_levelHistory.end(), 0.0f);
    emit levelHistoryChanged();
}

void VoiceInput::setListening(bool listening)
{
    if (m_isListening == listening)
        return;
    m_isListening = listening;
    emit isListeningChanged();
}

void VoiceInput::cancelTimer(std::optional<TimerSource::Id> &timer)
{
    if (timer)
        m_timers->cancel(*timer);
    timer.reset();
}

} // namespace vellora
