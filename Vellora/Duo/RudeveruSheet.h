#pragma once

#include "aids/ArticleComposer.h"
#include "Services/VoiceError.h"
#include "Support/TimerSource.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QShortcut;
class QStackedWidget;
class QTimer;

namespace vellora {

class AppButton;
class AppServices;
class ArticleReveal;
class DuoStore;
class IconButton;
class InspirationRecorder;
class MicOrb;
class RudeveruRecorder;
class StageBar;
class SynthesisView;
class ThemedLabel;
class Voiceprint;

// The voice-to-article writer: the user speaks (several takes of up to ten
// minutes) or types, the model writes an article from the dictation and the
// user's related records, and the article becomes a new free note with its
// recordings, the dictated text and its references. Without a model, a
// rule-based tidy-up can be saved instead. A window-modal sheet over the
// free-notes page; main thread only.
class RudeveruSheet : public QDialog {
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
    // What the sheet takes from the process; every empty member is the real one.
    struct Environment {
        TimerSource *timers = nullptr;            // the stages, the minimum run and the save
        std::function<double()> monotonic;        // seconds, for the minimum run
        std::function<QDateTime()> clock;         // "now" for the model, the note and the effects
        std::function<std::optional<VoiceError>()> permissions;
        bool frames = true;                       // the effects' frame timer
    };

    static constexpr double minimumRun = 3.6;
    static constexpr double saveDelay = 2.5;
    static constexpr double recordingLimit = 600;
    static const QString demoText;

    RudeveruSheet(AppServices &services, DuoStore &store, InspirationRecorder &recorder,
                  std::optional<Phase> demo = std::nullopt, bool autoStart = false, QWidget *parent = nullptr);
    RudeveruSheet(AppServices &services, DuoStore &store, InspirationRecorder &recorder, std::optional<Phase> demo,
                  bool autoStart, QWidget *parent, Environment environment);
    RudeveruSheet(AppServices &services, DuoStore &store, RudeveruRecorder &recorder, std::optional<Phase> demo,
                  bool autoStart, QWidget *parent, Environment environment);
    ~RudeveruSheet() override;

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

    bool hasText() const;
    double level() const;
    QString stageText() const;
    // Whether the close button, Esc and the window manager may close it.
    bool canClose() const;

    void tapMic();
    void generate();
    void save(const std::optional<QString> &title, const std::optional<QString> &body, const QString &model);
    void setUpDemo(const Phase &phase);
    // The buttons of the record and failed areas.
    void cancelTake();
    void finishTake();
    void showReview();

    // Draws the effects of the current phase for the clock's time; the frame
    // timer calls it about 60 times a second while something moves.
    void tick();

    void reject() override;
    void done(int result) override;

signals:
    void phaseChanged();
    void stateChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void build();
    QWidget *buildHeader();
    QWidget *buildRecordArea();
    QWidget *buildReviewArea();
    QWidget *buildGeneratingArea();
    QWidget *buildRevealArea();
    QWidget *buildFailedArea();
    void setPhase(const Phase &phase);
    void refresh();
    void refreshFrames();
    void deliver(const QString &text, const std::optional<QString> &audio, double duration);
    void failTake(const VoiceError &error);
    void afterTake();
    void reveal(const Result &result);
    void cleanUp();
    QDateTime now() const;
    QString elapsedText() const;
    TimerSource::Id schedule(double seconds, std::function<void()> action);
    void crossFade();

    QPointer<AppServices> m_services;
    QPointer<DuoStore> m_store;
    std::unique_ptr<RudeveruRecorder> m_ownedRecorder;
    QPointer<RudeveruRecorder> m_recorder;
    std::optional<Phase> m_demo;
    bool m_autoStart;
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
    bool m_presented = false;
    bool m_cleanedUp = false;
    bool m_saving = false;
    // The article is stored: nothing may store it again, not even the sheet's end.
    bool m_saved = false;
    bool m_destroying = false;
    int m_run = 0;

    QTimer *m_frames = nullptr;
    QStackedWidget *m_areas = nullptr;
    // Where the layout puts the areas, and how far above it they reach.
    QWidget *m_areasSlot = nullptr;
    int m_areasRoom = 0;
    QWidget *m_recordArea = nullptr;
    QWidget *m_reviewArea = nullptr;
    QWidget *m_generatingArea = nullptr;
    QWidget *m_revealArea = nullptr;
    QWidget *m_failedArea = nullptr;
    IconButton *m_close = nullptr;
    MicOrb *m_orb = nullptr;
    QWidget *m_orbSlot = nullptr;
    QWidget *m_listeningLine = nullptr;
    QWidget *m_dot = nullptr;
    QLabel *m_elapsed = nullptr;
    ThemedLabel *m_statusTitle = nullptr;
    ThemedLabel *m_statusDetail = nullptr;
    Voiceprint *m_voiceprint = nullptr;
    QWidget *m_liveBox = nullptr;
    QScrollArea *m_liveScroll = nullptr;
    QLabel *m_liveText = nullptr;
    QWidget *m_liveCursor = nullptr;
    AppButton *m_typeButton = nullptr;
    AppButton *m_reviewButton = nullptr;
    AppButton *m_cancelButton = nullptr;
    AppButton *m_finishButton = nullptr;
    ThemedLabel *m_reviewTitle = nullptr;
    QLabel *m_recordings = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    ThemedLabel *m_reviewHint = nullptr;
    AppButton *m_speakButton = nullptr;
    AppButton *m_generateButton = nullptr;
    SynthesisView *m_synthesis = nullptr;
    ThemedLabel *m_stageText = nullptr;
    ThemedLabel *m_stageElapsed = nullptr;
    StageBar *m_stageBar = nullptr;
    ArticleReveal *m_reveal = nullptr;
    QLabel *m_failedMessage = nullptr;
    QShortcut *m_returnShortcut = nullptr;
    QShortcut *m_generateShortcut = nullptr;
    QPointer<QWidget> m_fade;
    // While the areas are pictured for a fade, the moving widgets draw
    // nothing beneath themselves.
    bool m_grabbingAreas = false;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace vellora
