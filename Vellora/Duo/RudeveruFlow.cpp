/*
 * Runs the voice-to-article writer as a state machine: takes from the recorder add to one
 * transcript, generate() sends it with matching records to the AI service, and the answer is
 * revealed and then saved to the store as an article. Phase changes go through setPhase, while
 * other changes are announced with stateChanged. Delayed steps and answers check the phase again
 * when they arrive, because the user may have moved on meanwhile. Recordings wait in m_audios
 * until a save moves them into the store, then in m_kept until the article exists. At the end,
 * shutDown must come before cleanUp if a revealed article is to keep its recordings, since cleanUp
 * deletes those not yet moved.
 */
#include "Duo/RudeveruFlow.h"

#include "command/Calendar.h"
#include "Duo/DuoStore.h"
#include "Duo/RudeveruRecorder.h"
#include "records/Trash.h"
#include "Services/AIService.h"
#include "Services/VoiceInput.h"
#include "Services/VoiceRouter.h"
#include "Support/MonotonicClock.h"

#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using halvero::ArticleComposer::Pick;

namespace vellora {

const QString RudeveruFlow::demoText =
    u"嗯，我想把这次产品评审的结论整理一下。首页还是保留快捷入口，列表按时间分组，纪要要支持图片和录音。然后周报那块可以每周五根据纪要和待办自动生成草稿。"_s;

namespace {

using Kind = RudeveruFlow::Phase::Kind;

QString trimmed(const QString &text)
{
    return text.trimmed();
}

} // namespace

QString RudeveruFlow::Phase::name() const
{
    // There is no default case, so a compiler's switch warning can point out a new kind without a
    // name; the empty string covers only values outside the enum.
    switch (kind) {
    case Kind::idle:
        return u"idle"_s;
    case Kind::starting:
        return u"starting"_s;
    case Kind::listening:
        return u"listening"_s;
    case Kind::review:
        return u"review"_s;
    case Kind::generating:
        return u"generating"_s;
    case Kind::reveal:
        return u"reveal"_s;
    case Kind::failed:
        return u"failed"_s;
    }
    return {};
}

RudeveruFlow::RudeveruFlow(AIService &ai, Sources sources, DuoStore &store, RudeveruRecorder &recorder,
                           Environment environment, QObject *parent)
    : QObject(parent), m_ai(&ai), m_sources(std::move(sources)), m_store(&store), m_recorder(&recorder),
      m_env(std::move(environment))
{
    // Each hook left empty gets a real one here. This must come before now(), which calls the
    // clock. A timer source passed in has to outlive the writer, whose destructor still cancels
    // through it.
    if (!m_env.timers) {
        m_ownedTimers = std::make_unique<QtTimerSource>();
        m_env.timers = m_ownedTimers.get();
    }
    if (!m_env.monotonic)
        m_env.monotonic = [] { return monotonicNow(); };
    if (!m_env.clock)
        m_env.clock = [] { return QDateTime::currentDateTime(); };
    if (!m_env.permissions)
        m_env.permissions = [] { return VoiceInput::requestPermissions(); };
    m_genStart = now();

    connect(m_recorder, &RudeveruRecorder::isRecordingChanged, this, [this] {
        // Only the start of the take moves the writer on; its end arrives
        // through the completion.
        if (m_recorder && m_recorder->isRecording() && m_phase.kind == Kind::starting)
            setPhase({Kind::listening});
    });
}

RudeveruFlow::~RudeveruFlow()
{
    for (TimerSource::Id id : std::as_const(m_timerIds))
        m_env.timers->cancel(id);
}

RudeveruRecorder *RudeveruFlow::recorder() const
{
    return m_recorder;
}

QDateTime RudeveruFlow::now() const
{
    return m_env.clock();
}

TimerSource::Id RudeveruFlow::schedule(double seconds, std::function<void()> action)
{
    const TimerSource::Id id = m_env.timers->schedule(seconds, std::move(action));
    // Ids stay in the list after their timer has fired, so cancel is also called with ids that are
    // already done.
    m_timerIds.append(id);
    return id;
}

// MARK: - State

void RudeveruFlow::setTranscript(const QString &text)
{
    // Returning on equal text stops a view that writes back what it was just shown from setting
    // off another round of signals.
    if (text == m_transcript)
        return;
    m_transcript = text;
    emit stateChanged();
}

void RudeveruFlow::setTyping(bool typing)
{
    if (typing == m_typing)
        return;
    m_typing = typing;
    emit stateChanged();
}

bool RudeveruFlow::hasText() const
{
    return !trimmed(m_transcript).isEmpty();
}

double RudeveruFlow::level() const
{
    if (!m_recorder)
        return 0;
    // The newest level is the last in the list; with no recorder or no levels yet the result is 0.
    const QList<float> levels = m_recorder->levels();
    return levels.isEmpty() ? 0.0 : double(levels.last());
}

QString RudeveruFlow::stageText() const
{
    const bool found = !m_picks.isEmpty();
    switch (m_stage) {
    case 0:
        return u"正在分析你的口述，提炼关键词…"_s;
    case 1:
        return found ? u"找到 "_s + QString::number(m_picks.size()) + u" 篇相关记录"_s
                     : u"在你的记录里没找到相关内容，只根据口述来写"_s;
    case 2:
        return found ? u"正在汇总相关信息…"_s : u"整理口述的要点…"_s;
    default:
        return u"AI 正在撰写文章…"_s;
    }
}

bool RudeveruFlow::canClose() const
{
    // A successful save leaves the phase at reveal, so this stays false after it; a failed save
    // moves to failed and makes it true again.
    return m_phase.kind != Kind::generating && m_phase.kind != Kind::reveal;
}

void RudeveruFlow::setPhase(const Phase &phase)
{
    if (phase == m_phase)
        return;
    // Listeners of phaseAboutToChange still see the old phase, those of phaseChanged the new one.
    // Setting an equal phase sends neither, which is why callers that changed other state emit
    // stateChanged themselves.
    emit phaseAboutToChange();
    m_phase = phase;
    emit phaseChanged();
}

// MARK: - Takes

void RudeveruFlow::tapMic()
{
    if (m_phase.kind == Kind::listening) {
        if (m_recorder)
            m_recorder->stop();
        return;
    }
    if (m_phase.kind == Kind::starting)
        return;
    m_hint.reset();
    setPhase({Kind::starting});
    // Deferred to the next turn of the event loop, so the starting phase is in place before the
    // permissions are asked. The phase is tested again because cancelTake or stepAside may have
    // left it by then.
    QTimer::singleShot(0, this, [this] {
        if (m_phase.kind != Kind::starting)
            return;
        if (const std::optional<VoiceError> refused = m_env.permissions()) {
            m_hint = refused->message();
            setPhase({hasText() ? Kind::review : Kind::idle});
            return;
        }
        // Closed while the permissions were asked: the microphone stays off.
        if (m_cleanedUp || !(isShown && isShown()) || !m_recorder)
            return;
        // The recorder may finish after the writer is gone, so the completion holds a guarded
        // pointer instead of this.
        QPointer<RudeveruFlow> self(this);
        m_recorder->start([self](const InspirationRecorder::Result &result) {
            if (!self)
                return;
            if (const auto *recording = std::get_if<InspirationRecorder::Recording>(&result))
                self->deliver(recording->text, recording->audio, recording->duration);
            else
                self->failTake(std::get<VoiceError>(result));
        });
    });
}

void RudeveruFlow::deliver(const QString &text, const std::optional<QString> &audio, double duration)
{
    // A further take goes on a new line below the earlier ones: "A" followed by "B" becomes
    // "A\nB". The member is set directly so that text, recording and phase are all in place before
    // the one stateChanged.
    m_transcript = m_transcript.isEmpty() ? text : m_transcript + u'\n' + text;
    if (audio)
        m_audios.append({*audio, duration});
    setPhase({Kind::review});
    emit stateChanged();
}

void RudeveruFlow::failTake(const VoiceError &error)
{
    m_hint = error.message();
    afterTake();
}

void RudeveruFlow::afterTake()
{
    // A failed or cancelled take leaves the text of earlier takes alone: with some text the writer
    // returns to review, with none or only white space to idle.
    setPhase({hasText() ? Kind::review : Kind::idle});
    emit stateChanged();
}

void RudeveruFlow::cancelTake()
{
    if (m_recorder)
        m_recorder->cancel();
    afterTake();
}

void RudeveruFlow::finishTake()
{
    // Unlike tapMic, this never starts a take; outside listening it does nothing.
    if (m_phase.kind == Kind::listening && m_recorder)
        m_recorder->stop();
}

void RudeveruFlow::showReview()
{
    // Transcript and recordings are left as they are, so after a failure the user can edit the
    // text and generate again.
    setPhase({Kind::review});
}

// MARK: - Generation

void RudeveruFlow::generate()
{
    const QString text = trimmed(m_transcript);
    if (text.isEmpty() || !m_ai || !m_store)
        return;
    if (m_phase.kind == Kind::generating || m_phase.kind == Kind::reveal)
        return;
    m_hint.reset();
    m_store->flush();
    // Keywords and picks are worked out before the service is asked whether it is available, so
    // they are set even when the run ends in failed at once.
    m_keywords = halvero::ArticleComposer::keywords(text, 8);
    m_picks = halvero::ArticleComposer::pick(text, m_sources ? m_sources() : QList<halvero::ArticleComposer::Source>(),
                                             4, 900, 3);
    if (const std::optional<QString> reason = m_ai->unavailableReason()) {
        setPhase(Phase::failed(*reason));
        return;
    }
    m_stage = 0;
    m_genStart = now();
    m_genStartMonotonic = m_env.monotonic();
    // Numbers this run so that a late answer can be told from a current one: if the user leaves
    // run 1 and starts run 2, the answer to run 1 finds m_run at 2 and is dropped.
    const int run = ++m_run;
    setPhase({Kind::generating});
    for (int stage = 1; stage <= 3; ++stage) {
        // The stages follow the clock, not the service's real progress: stage 1 at 0.9 s, 2 at 1.9
        // s and 3 at 3.0 s. A timer can only raise the stage, never lower it.
        schedule(stage == 1       ? 0.9
                     : stage == 2 ? 1.9
                                  : 3.0,
                 [this, stage] {
                     if (m_phase.kind != Kind::generating)
                         return;
                     m_stage = std::max(m_stage, stage);
                     emit stateChanged();
                 });
    }
    m_ai->article(text, m_picks, m_genStart, this, [this, run](Outcome<AIService::Article> outcome) {
        if (run != m_run || m_phase.kind != Kind::generating)
            return;
        if (!outcome.hasValue()) {
            setPhase(Phase::failed(u"生成失败："_s + outcome.errorDescription()));
            return;
        }
        const AIService::Article &article = outcome.value();
        const Result result{article.title, article.body, article.source};
        // Holds back a quick answer until the run has lasted minimumRun. If that were 4 s, an
        // answer after 2.5 s would wait 1.5 s and one after 5 s would show at once. The monotonic
        // clock keeps a change of the system time out of this sum.
        const double wait = std::max(0.0, minimumRun - (m_env.monotonic() - m_genStartMonotonic));
        if (wait <= 0) {
            reveal(result);
            return;
        }
        schedule(wait, [this, result, run] {
            if (run == m_run && m_phase.kind == Kind::generating)
                reveal(result);
        });
    });
}

void RudeveruFlow::reveal(const Result &result)
{
    m_result = result;
    m_genStart = now();
    setPhase({Kind::reveal});
    // The article is shown first and saved after saveDelay. If the writer is shut down in between,
    // shutDown cancels this timer and can save in its place.
    schedule(saveDelay, [this, result] {
        if (m_phase.kind == Kind::reveal)
            save(result.title, result.body, result.model);
    });
}

void RudeveruFlow::save(const std::optional<QString> &title, const std::optional<QString> &body, const QString &model)
{
    if (!m_store)
        return;
    // While this is set, shutDown does not begin a second save of the same article.
    m_saving = true;
    const QString text = trimmed(m_transcript);
    const halvero::ArticleComposer::Article fallback = halvero::ArticleComposer::offline(text);
    for (const Take &take : std::as_const(m_audios)) {
        // A recording that cannot be moved stays where it is and out of the
        // article; the store says why.
        if (const std::optional<QString> path = m_store->keepAudio(take.url))
            m_kept.append({*path, take.duration});
    }
    // Emptied whole, including recordings that could not be moved, so cleanUp will not delete
    // those files.
    m_audios.clear();
    const QString finalTitle = title.value_or(fallback.title);
    const QString finalBody = body.value_or(fallback.body);
    // The picks are cited only when a body was passed in; the offline fallback is made from the
    // transcript alone and used none of them.
    const QList<Pick> references = body ? m_picks : QList<Pick>{};
    const QString markdown = halvero::ArticleComposer::note(finalTitle, finalBody, text, m_kept, references, model,
                                                            now(), halvero::Calendar::chinaWeek());
    const std::optional<QString> created = m_store->createArticle(finalTitle, markdown);
    m_saving = false;
    if (!created) {
        // The dictation and the recordings already in the assets stay with
        // the writer, so nothing is lost and a retry links them again.
        setPhase(Phase::failed(u"保存失败："_s + m_store->lastError().value_or(u"未知错误"_s)));
        emit stateChanged();
        return;
    }
    m_saved = true;
    m_kept.clear();
    emit stateChanged();
    // During teardown the article is still written, but saved() is withheld so that no listener
    // acts on a writer that is going away.
    if (!m_destroying && !m_cleanedUp)
        emit saved();
}

// MARK: - Demo

void RudeveruFlow::setUpDemo(const Phase &phase)
{
    switch (phase.kind) {
    case Kind::listening: {
        QList<float> levels;
        // Gives a wave of bars between 0.25 and 0.85: i = 0 yields 0.25, and i = 3, where the sine
        // is almost 1, yields about 0.85.
        for (int i = 0; i < 28; ++i)
            levels.append(std::abs(std::sin(0.55f * float(i))) * 0.6f + 0.25f);
        if (m_recorder)
            m_recorder->debugFill(levels, demoText, 23);
        break;
    }
    case Kind::review:
        setTranscript(demoText);
        // Two takes with no file behind them, so the header shows the
        // recordings' count and length.
        m_audios = {{QString(), 23}, {QString(), 41}};
        break;
    case Kind::generating:
        setTranscript(demoText);
        m_keywords = halvero::ArticleComposer::keywords(demoText, 8);
        if (m_sources)
            m_picks = halvero::ArticleComposer::pick(demoText, m_sources(), 4, 900, 3);
        m_stage = 2;
        // Matches the stage set above: 2.6 s into a run the 1.9 s step has passed and the 3.0 s
        // step has not. No timer or request is started, so the demo stays at this point.
        m_genStart = now().addMSecs(-2600);
        break;
    case Kind::reveal:
        m_result = Result{
            u"首页改版与周报自动化"_s,
            u"本次产品评审确定了首页和会议纪要功能的方向，并提出用纪要和待办自动生成周报的设想。\n\n## 首页\n\n- 保留快捷入口，列表按时间分组"_s,
            u"DeepSeek"_s};
        m_genStart = now().addMSecs(-800);
        break;
    default:
        break;
    }
    // Set last, so that listeners of phaseChanged find the demo's data already filled in.
    setPhase(phase);
    emit stateChanged();
}

// MARK: - Voice key and the end

void RudeveruFlow::routeVoiceKey()
{
    QPointer<RudeveruFlow> self(this);
    m_voiceRoute = VoiceRouter::shared().push({
        [self] {
            if (!self)
                return;
            // A press is ignored in these phases because tapMic would end a take that is
            // listening, and would pull the writer out of generating or reveal, so that the
            // pending answer or save would be dropped.
            const Kind kind = self->m_phase.kind;
            if (kind == Kind::listening || kind == Kind::starting || kind == Kind::generating || kind == Kind::reveal)
                return;
            self->tapMic();
        },
        [self] {
            if (self && self->m_phase.kind == Kind::listening && self->m_recorder)
                self->m_recorder->stop();
        },
        [self] { return self && (self->m_phase.kind == Kind::listening || self->m_phase.kind == Kind::starting); },
    });
}

void RudeveruFlow::stepAside()
{
    if (m_cleanedUp)
        return;
    VoiceRouter::shared().unregister(m_voiceRoute);
    m_voiceRoute.reset();
    // Stopping, unlike the cancel in cleanUp, lets the take finish and arrive through the
    // recorder's completion. A run that is generating or revealing is not touched and goes on to
    // its save.
    if (m_phase.kind == Kind::listening && m_recorder)
        m_recorder->stop();
    else if (m_phase.kind == Kind::starting)
        // The microphone would not open for a hidden sheet; the writer must
        // not be left waiting for it.
        afterTake();
}

void RudeveruFlow::cleanUp()
{
    if (m_cleanedUp)
        return;
    // Set before anything is torn down: a start still queued by tapMic then leaves the microphone
    // off, and a later save no longer emits saved().
    m_cleanedUp = true;
    VoiceRouter::shared().unregister(m_voiceRoute);
    m_voiceRoute.reset();
    if (m_recorder)
        m_recorder->cancel();
    for (const Take &take : std::as_const(m_audios))
        if (!take.url.isEmpty())
            QFile::remove(take.url);
    m_audios.clear();
    // Recordings a failed save had already moved go where a deleted note's
    // would: the Trash, not oblivion.
    if (m_store) {
        // Only recordings of an article that was not created are left here, since a successful
        // save empties the list. Their paths are relative to the store's root, so it is put in
        // front.
        for (const halvero::ArticleComposer::Recording &kept : std::as_const(m_kept))
            halvero::Trash::moveToTrash(m_store->repo().root() + u'/' + kept.path);
    }
    m_kept.clear();
}

void RudeveruFlow::shutDown(bool keepShownArticle)
{
    m_destroying = true;
    // Covers the time between reveal and the delayed save: the shown article is saved now, because
    // its timer is cancelled below. One already being saved or saved is not written twice.
    if (keepShownArticle && m_phase.kind == Kind::reveal && m_result && !m_saving && !m_saved) {
        const Result result = *m_result;
        m_saving = true;
        save(result.title, result.body, result.model);
    }
    for (TimerSource::Id id : std::as_const(m_timerIds))
        m_env.timers->cancel(id);
    // Cleared so that the destructor does not cancel the same ids again.
    m_timerIds.clear();
}

} // namespace vellora
