#pragma once

#include "Duo/RudeveruFlow.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>

#include <memory>
#include <optional>

class QLabel;
class QTextEdit;
class QScrollArea;
class QShortcut;
class QStackedWidget;
class QTimer;

namespace vellora {

class AppButton;
class AIService;
class ArticleReveal;
class BlinkingCursor;
class DuoStore;
class IconButton;
class InspirationRecorder;
class ListeningDot;
class LiveBox;
class MicOrb;
class RudeveruRecorder;
class StageBar;
class StageCaption;
class SynthesisView;
class ThemedLabel;
class Voiceprint;

// The voice-to-article writer: the user speaks (several takes of up to ten
// minutes) or types, the model writes an article from the dictation and the
// user's related records, and the article becomes a new free note with its
// recordings, the dictated text and its references. Without a model, a
// rule-based tidy-up can be saved instead. A window-modal sheet over the
// free-notes page; main thread only. The sheet draws the phase of its flow
// (RudeveruFlow), which holds the state and the transitions.
class RudeveruSheet : public QDialog {
    Q_OBJECT

public:
    using Phase = RudeveruFlow::Phase;
    using Take = RudeveruFlow::Take;
    using Result = RudeveruFlow::Result;
    // What the sheet takes from the process; every empty member is the real one.
    struct Environment : RudeveruFlow::Environment {
        bool frames = true; // the effects' frame timer
    };

    static constexpr double recordingLimit = RudeveruFlow::recordingLimit;

    RudeveruSheet(AIService &ai, RudeveruFlow::Sources sources, DuoStore &store, InspirationRecorder &recorder,
                  std::optional<Phase> demo = std::nullopt, bool autoStart = false, QWidget *parent = nullptr);
    RudeveruSheet(AIService &ai, RudeveruFlow::Sources sources, DuoStore &store, InspirationRecorder &recorder,
                  std::optional<Phase> demo, bool autoStart, QWidget *parent, Environment environment);
    RudeveruSheet(AIService &ai, RudeveruFlow::Sources sources, DuoStore &store, RudeveruRecorder &recorder,
                  std::optional<Phase> demo, bool autoStart, QWidget *parent, Environment environment);
    ~RudeveruSheet() override;

    RudeveruFlow &flow() { return *m_flow; }
    const RudeveruFlow &flow() const { return *m_flow; }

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
    void refresh();
    void refreshFrames();
    // The review's editor shows the flow's transcript.
    void syncEditor();
    void cleanUp();
    QDateTime now() const;
    QString elapsedText() const;
    void crossFade();

    std::unique_ptr<RudeveruRecorder> m_ownedRecorder;
    // After the recorder it may own: the flow lets go of the recorder first.
    std::unique_ptr<RudeveruFlow> m_flow;
    std::optional<Phase> m_demo;
    bool m_autoStart;
    bool m_framesWanted;
    bool m_presented = false;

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
    ListeningDot *m_dot = nullptr;
    QLabel *m_elapsed = nullptr;
    ThemedLabel *m_statusTitle = nullptr;
    ThemedLabel *m_statusDetail = nullptr;
    Voiceprint *m_voiceprint = nullptr;
    LiveBox *m_liveBox = nullptr;
    QScrollArea *m_liveScroll = nullptr;
    QLabel *m_liveText = nullptr;
    BlinkingCursor *m_liveCursor = nullptr;
    AppButton *m_typeButton = nullptr;
    AppButton *m_reviewButton = nullptr;
    AppButton *m_cancelButton = nullptr;
    AppButton *m_finishButton = nullptr;
    ThemedLabel *m_reviewTitle = nullptr;
    QWidget *m_recordingsMark = nullptr;
    QLabel *m_recordings = nullptr;
    QTextEdit *m_editor = nullptr;
    ThemedLabel *m_reviewHint = nullptr;
    AppButton *m_speakButton = nullptr;
    AppButton *m_generateButton = nullptr;
    SynthesisView *m_synthesis = nullptr;
    StageCaption *m_stageText = nullptr;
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
