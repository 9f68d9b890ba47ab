#pragma once

#include "aids/ArticleComposer.h"
#include "Services/VoiceError.h"
#include "Support/TimerSource.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace vellora {

class AIService;
class DuoStore;
class RudeveruRecorder;

// The article writer's phases and everything that moves it from one to the
// next: the takes, the typed text, the generation run with its stage timers
// and its minimum length, the saving of the article with its recordings, the
// voice key and the demo set-up of the snapshots. It draws nothing; its sheet
// shows the phase and the state and calls the operations. Main thread only.
class RudeveruFlow : public QObject {
    Q_OBJECT

public:
    struct Phase {
        enum class Kind { idle, starting, listening, review, generating, reveal, failed };
        Kind kind = Kind::idle;
        // The failure's text; empty in every other phase.
        QString message = {};

        static Phase failed(const QString &message) { return {Kind::failed, message}; }
        bool operator==(const Phase &) const = default;
        // "idle", "starting", … as the snapshots name them.
        QString name() const;
    };
    struct Take {
        QString url;
        double duration = 0;
        bool operator==(const Take &) const = default;
    };
    struct Result {
        QString title;
        QString body;
        QString model;
    };
    // What the writer takes from the process; every empty member is the real one.
    struct Environment {
        TimerSource *timers = nullptr;     // the stages, the minimum run and the save
        std::function<double()> monotonic; // seconds, for the minimum run
        std::function<QDateTime()> clock;  // "now" for the model, the note and the effects
        std::function<std::optional<VoiceError>()> permissions;
    };

    static constexpr double minimumRun = 3.6;
    static constexpr double saveDelay = 2.5;
    static constexpr double recordingLimit = 600;
    static const QString demoText;

    // Everything the article may draw on, asked afresh for each run.
    using Sources = std::function<QList<halvero::ArticleComposer::Source>()>;

    RudeveruFlow(AIService &ai, Sources sources, DuoStore &store, RudeveruRecorder &recorder, Environment environment,
                 QObject *parent = nullptr);
    ~RudeveruFlow() override;

    // Whether the sheet is on screen: a take asked for while the sheet was
    // being closed never starts.
    std::function<bool()> isShown;

    const Phase &phase() const { return m_phase; }
    const QString &transcript() const { return m_transcript; }
    void setTranscript(const QString &text);
    bool typing() const { return m_typing; }
    void setTyping(bool typing);
    const QList<Take> &audios() const { return m_audios; }
    // Recordings already moved into the notes' assets by a save that failed.
    const QList<halvero::ArticleComposer::Recording> &kept() const { return m_kept; }
    const QList<halvero::ArticleComposer::Pick> &picks() const { return m_picks; }
    const QStringList &keywords() const { return m_keywords; }
    const std::optional<QString> &hint() const { return m_hint; }
    int stage() const { return m_stage; }
    const QDateTime &genStart() const { return m_genStart; }
    const std::optional<Result> &result() const { return m_result; }
    const std::optional<QUuid> &voiceRoute() const { return m_voiceRoute; }
    RudeveruRecorder *recorder() const;
    QDateTime now() const;

    bool hasText() const;
    double level() const;
    QString stageText() const;
    // Whether the sheet may close: never while an article is written or shown.
    bool canClose() const;

    void tapMic();
    void generate();
    void save(const std::optional<QString> &title, const std::optional<QString> &body, const QString &model);
    void setUpDemo(const Phase &phase);
    // The buttons of the record and failed areas.
    void cancelTake();
    void finishTake();
    void showReview();

    // Puts the writer on top of the voice key's routing stack.
    void routeVoiceKey();
    // The sheet leaves the screen for a while with its page: the voice key
    // goes back to the pages, and a take being recorded ends and is kept.
    void stepAside();
    // The writer is done with: off the voice key, the take cancelled, every
    // recording not in a stored article deleted or trashed. Once only.
    void cleanUp();
    bool cleanedUp() const { return m_cleanedUp; }
    // The sheet is going away. An article already on screen is stored when
    // keepShownArticle says so; a run still waiting for the model is dropped
    // and its answer never arrives (the writer is its context).
    void shutDown(bool keepShownArticle);

signals:
    // Before the phase changes, while the sheet still shows the old one.
    void phaseAboutToChange();
    void phaseChanged();
    void stateChanged();
    // The article is stored: the sheet closes.
    void saved();

private:
    void setPhase(const Phase &phase);
    void deliver(const QString &text, const std::optional<QString> &audio, double duration);
    void failTake(const VoiceError &error);
    void afterTake();
    void reveal(const Result &result);
    TimerSource::Id schedule(double seconds, std::function<void()> action);

    QPointer<AIService> m_ai;
    Sources m_sources;
    QPointer<DuoStore> m_store;
    QPointer<RudeveruRecorder> m_recorder;
    Environment m_env;
    std::unique_ptr<TimerSource> m_ownedTimers;
    QList<TimerSource::Id> m_timerIds;

    Phase m_phase;
    QString m_transcript;
    bool m_typing = false;
    QList<Take> m_audios;
    QList<halvero::ArticleComposer::Recording> m_kept;
    QList<halvero::ArticleComposer::Pick> m_picks;
    QStringList m_keywords;
    std::optional<QString> m_hint;
    int m_stage = 0;
    QDateTime m_genStart;
    double m_genStartMonotonic = 0;
    std::optional<Result> m_result;
    std::optional<QUuid> m_voiceRoute;
    bool m_cleanedUp = false;
    bool m_saving = false;
    // The article is stored: nothing may store it again, not even the sheet's end.
    bool m_saved = false;
    bool m_destroying = false;
    int m_run = 0;
};

} // namespace vellora
