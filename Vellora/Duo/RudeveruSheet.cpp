/*
 * Shows the article writer as a frameless dialog whose state lives in the flow it owns. Clicks,
 * shortcuts and remote focus call the flow; the flow's and the recorder's signals come back and
 * end in refresh, which reads everything afresh, picks one of five stacked areas and fills it. A
 * 16 ms timer moves the animated parts through tick while the phase has any, and refreshFrames
 * decides whether it runs. Closing passes through canClose and then cleanUp, whichever way it was
 * asked for, except that a saved article and the destructor skip the question.
 */
#include "Duo/RudeveruSheet.h"

#include "Duo/ArticleReveal.h"
#include "Duo/BlinkingCursor.h"
#include "Duo/FadeOut.h"
#include "Duo/ListeningDot.h"
#include "Duo/LiveBox.h"
#include "Duo/MicOrb.h"
#include "Duo/Neon.h"
#include "Duo/RudeveruRecorder.h"
#include "Duo/StageBar.h"
#include "Duo/StageCaption.h"
#include "Duo/SynthesisView.h"
#include "Duo/Voiceprint.h"
#include "Support/AccentStore.h"
#include "Support/AppButton.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/Easing.h"
#include "Support/Fmt.h"
#include "Support/IconButton.h"
#include "Support/Painting/PoolDraw.h"
#include "Support/RemoteFocus.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"
#include "Support/ThinScrollBar.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

using Kind = RudeveruSheet::Phase::Kind;

// The orb's square is 1.9 times its ring; the slot is a little shorter so
// the record area fits the sheet's fixed height with its buttons.
constexpr int orbSlotHeight = 208;

// Colours what the user should notice: the hints and the failed area's icon and message.
DynamicColor violet()
{
    return AccentStore::shared().color(u"#C45CE0"_s, 0.55, 1);
}

// Colours what belongs to the recording: the running time, the wave mark and the total length of
// the takes.
DynamicColor cyan()
{
    return AccentStore::shared().color(u"#2BB8E0"_s, 0.6, 1);
}

// The accent-tinted tile with the wand in the header.
class WandTile : public QWidget {
public:
    explicit WandTile(QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(36, 36); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 10), Neon::accentTint());
        // 10 + 16 + 10 = 36, so the symbol sits in the middle of the tile.
        const QRectF icon(10, 10, 16, 16);
        Neon::paintSymbol(painter, icon, u"wand.and.stars"_s, Neon::gradient(icon));
    }
};

QFont sheetFont(double size, QFont::Weight weight = QFont::Normal)
{
    return Theme::font(size, weight);
}

// A phase's area: a column without margins.
QVBoxLayout *areaColumn(QWidget *area, int spacing)
{
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// The layout comes back without a parent: the caller has to add it to another layout or set it on
// a widget, which then owns it.
QHBoxLayout *row(int spacing)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The dictated text is set loose, with room between its lines.
constexpr double dictationLineSpacing = 5;

QTextBlockFormat dictationLines()
{
    QTextBlockFormat format;
    // LineDistanceHeight adds the 5 pixels between lines and leaves the lines' own height to the
    // font, so the spacing holds at any font size.
    format.setLineHeight(dictationLineSpacing, QTextBlockFormat::LineDistanceHeight);
    return format;
}

// A label has no line spacing of its own: the text goes in as one
// paragraph of rich text that keeps its spaces and breaks.
QString spacedText(const QString &text)
{
    // Escaping keeps a dictated "<" or "&" from being read as markup. The text goes in with the
    // last arg: were it put in first, a "%1" that somebody dictated or typed would be replaced by
    // the line spacing.
    return u"<p style=\"margin: 0; white-space: pre-wrap; line-height: %1px; -qt-line-height-type: line-distance\">%2</p>"_s
        .arg(dictationLineSpacing)
        .arg(text.toHtmlEscaped());
}

// The symbol before the length of the recordings.
class WaveMark : public QWidget {
public:
    explicit WaveMark(double side, QWidget *parent = nullptr) : QWidget(parent)
    {
        // Rounded up, so that a fractional side does not cut off the symbol's edge: 13.2 becomes
        // 14.
        setFixedSize(int(std::ceil(side)), int(std::ceil(side)));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(painter, QRectF(rect()), u"waveform"_s, cyan().color());
    }
};

} // namespace

RudeveruSheet::RudeveruSheet(AIService &ai, RudeveruFlow::Sources sources, DuoStore &store,
                             InspirationRecorder &recorder, std::optional<Phase> demo, bool autoStart, QWidget *parent)
    : RudeveruSheet(ai, std::move(sources), store, recorder, demo, autoStart, parent, Environment())
{
}

// Wraps the page's recorder in an adapter created here. The constructor it delegates to takes a
// plain reference and does not own it, so ownership is settled in the body.
RudeveruSheet::RudeveruSheet(AIService &ai, RudeveruFlow::Sources sources, DuoStore &store,
                             InspirationRecorder &recorder, std::optional<Phase> demo, bool autoStart, QWidget *parent,
                             Environment environment)
    : RudeveruSheet(ai, std::move(sources), store, *new InspirationRudeveruRecorder(recorder), demo, autoStart, parent,
                    std::move(environment))
{
    // A delegating constructor can't initialise members itself, so the adapter's address is
    // fetched back from the flow. From here on the sheet deletes the adapter, which the flow knows
    // merely through a QPointer.
    m_ownedRecorder.reset(m_flow->recorder());
}

// The constructor the other two end in. The environment is copied into the flow and not moved,
// because the sheet still reads its frames setting from it.
RudeveruSheet::RudeveruSheet(AIService &ai, RudeveruFlow::Sources sources, DuoStore &store, RudeveruRecorder &recorder,
                             std::optional<Phase> demo, bool autoStart, QWidget *parent, Environment environment)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_flow(std::make_unique<RudeveruFlow>(ai, std::move(sources), store, recorder, environment)), m_demo(demo),
      m_autoStart(autoStart), m_framesWanted(environment.frames)
{
    // A function and not a value, so the flow gets the answer of the moment it asks. It captures
    // the sheet, which owns the flow and so outlives it.
    m_flow->isShown = [this] { return isVisible(); };
    // Blocks the parent window while the sheet is open and leaves the program's unrelated windows
    // usable.
    setWindowModality(Qt::WindowModal);
    setFixedSize(680, 600);
    // The painted background covers every pixel: nothing to clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The group's name is also the prefix of the ids given to remoteFocus in the areas, such as
    // "rudeveru.orb".
    setProperty(RemoteFocus::groupProperty, u"rudeveru"_s);
    setAccessibleName(halvero::ArticleComposer::name);
    // Everything is built before the signals are connected, so none of them can reach a half-built
    // sheet.
    build();

    // Switching reduced motion on or off stops or restarts the animation at once, without waiting
    // for the next change of phase.
    connect(&Motion::shared(), &Motion::reducedChanged, this, &RudeveruSheet::refreshFrames);
    // The editor is brought up to date first, so that the picture crossFade takes of the old area
    // shows the current text.
    connect(m_flow.get(), &RudeveruFlow::phaseAboutToChange, this, [this] {
        syncEditor();
        crossFade();
    });
    // The widgets are refreshed before the sheet's own signals go out, so a listener finds the
    // sheet already in the new phase.
    connect(m_flow.get(), &RudeveruFlow::phaseChanged, this, [this] {
        refresh();
        emit phaseChanged();
        emit stateChanged();
    });
    // refresh syncs the editor just while the review area is on screen. Doing it here as well
    // keeps the hidden editor equal to the transcript, ready for when its area appears.
    connect(m_flow.get(), &RudeveruFlow::stateChanged, this, [this] {
        syncEditor();
        refresh();
        emit stateChanged();
    });
    // Calls the base class's done by name: the override would turn the call away for as long as
    // canClose says no, and the sheet would stay open after its article was stored.
    connect(m_flow.get(), &RudeveruFlow::saved, this, [this] {
        cleanUp();
        QDialog::done(QDialog::Accepted);
    });
    RudeveruRecorder *taker = m_flow->recorder();
    connect(taker, &RudeveruRecorder::transcriptChanged, this, [this] {
        refresh();
        // The scroll bar's range grows once the layout has taken in the new text, which is after
        // this call returns. Scrolling from the event loop reaches the new end; scrolling right
        // here would stop at the old one.
        if (m_liveScroll)
            QTimer::singleShot(0, this, [this] {
                m_liveScroll->verticalScrollBar()->setValue(m_liveScroll->verticalScrollBar()->maximum());
            });
    });
    // Outside a take the levels and the elapsed time change nothing worth a whole refresh, so both
    // signals are dropped unless the phase is listening.
    connect(taker, &RudeveruRecorder::levelsChanged, this, [this] {
        if (m_flow->phase().kind == Kind::listening)
            refresh();
    });
    connect(taker, &RudeveruRecorder::elapsedChanged, this, [this] {
        if (m_flow->phase().kind == Kind::listening)
            refresh();
    });
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    connect(&AccentStore::shared(), &AccentStore::ballChanged, this, qOverload<>(&QWidget::update));
    // The window under the sheet is watched for its close event, which eventFilter can hold back.
    // Without a parent there is nothing to watch.
    if (parent && parent->window()) {
        m_watchedWindow = parent->window();
        m_watchedWindow->installEventFilter(this);
    }
    refresh();
}

RudeveruSheet::~RudeveruSheet()
{
    // Quitting may take the sheet down in the middle of a run: an article
    // already on screen is kept; a run still waiting for the model is
    // dropped. A demo stores nothing.
    m_flow->shutDown(!m_demo);
    // Has to follow shutDown: the flow's clean-up discards recordings that no stored article
    // holds, so the article must be stored before it. The flow is still alive here, as members are
    // destroyed after this body.
    cleanUp();
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
}

// The flow's clock and not the system's, so that a replaced clock moves the animations and the
// elapsed text together.
QDateTime RudeveruSheet::now() const
{
    return m_flow->now();
}

// Carries the transcript from the flow into the editor; the textChanged connection in
// buildReviewArea carries it the other way.
void RudeveruSheet::syncEditor()
{
    // Stops the round trip: text the user has just typed comes back equal and is left alone.
    // Setting it again would throw the cursor to the start and empty the undo history with each
    // key.
    if (!m_editor || m_editor->toPlainText() == m_flow->transcript())
        return;
    m_editor->setPlainText(m_flow->transcript());
    // New text comes with plain paragraphs; spacing them is no step to undo.
    QTextDocument *document = m_editor->document();
    // Switching undo off also clears its stack, so the first Ctrl+Z after new text arrived can't
    // take back the line spacing.
    document->setUndoRedoEnabled(false);
    QTextCursor all(document);
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(dictationLines());
    document->setUndoRedoEnabled(true);
}

// MARK: - Closing

void RudeveruSheet::reject()
{
    // Escape and the header's button arrive here, and so does a window close by way of
    // QDialog::closeEvent. While canClose says no, they all do nothing.
    if (!m_flow->canClose())
        return;
    // The base class goes on to done with Rejected, and the override there does the cleaning up.
    QDialog::reject();
}

// Asks canClose again, because accept or a direct call gets here without passing reject.
void RudeveruSheet::done(int result)
{
    if (!m_flow->canClose())
        return;
    // Before the base call, which hides the sheet: hideEvent then runs with the flow already
    // cleaned up and the frame timer stopped.
    cleanUp();
    QDialog::done(result);
}

// The refusal has to be told to the event as well, or the window system would take the close as
// accepted.
void RudeveruSheet::closeEvent(QCloseEvent *event)
{
    if (!m_flow->canClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// An UpdateRequest is the moment Qt paints all that is due in the window, so work done ahead of it
// here is ready for the children's paint events. Other events, and updates while another area is
// shown, pass straight through.
bool RudeveruSheet::event(QEvent *event)
{
    if (event->type() != QEvent::UpdateRequest || !m_areas || m_areas->currentWidget() != m_recordArea)
        return QDialog::event(event);
    // The orb and the voiceprint are a listening frame's slow parts: both
    // are drawn at once, ahead of the paint events, which then only copy
    // them. Nothing can change them in between: the paint follows at once.
    drawPartsOnPool(2, [this](int part) {
        // Each part touches one widget and nothing of the other, which is what allows the two to
        // be drawn side by side.
        if (part == 0)
            m_orb->prepareFrame();
        else
            m_voiceprint->prepareFrame();
    });
    const bool handled = QDialog::event(event);
    // The prepared frames belong to this one paint. They are dropped after it, so that a later
    // paint with another time or level doesn't show them again.
    m_orb->forgetFrame();
    m_voiceprint->forgetFrame();
    return handled;
}

// Serves three watched objects: the two empty slots, whose geometry the floating orb and areas
// must follow because no layout places them, and the window under the sheet.
bool RudeveruSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_orbSlot && m_orb && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        // The slot and the orb share the record area as parent, so the slot's geometry can be used
        // for the orb unconverted.
        const QPoint centre = m_orbSlot->geometry().center();
        m_orb->move(centre - QPoint(m_orb->width() / 2, m_orb->height() / 2));
        // The event is only observed: returning false lets the slot handle its own move or resize.
        return false;
    }
    if (watched == m_areasSlot && m_areas && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        // The top edge is raised by m_areasRoom while the other three stay on the slot, which
        // makes the stack taller than its place in the layout.
        m_areas->setGeometry(m_areasSlot->geometry().adjusted(0, -m_areasRoom, 0, 0));
        return false;
    }
    // The window underneath may not close while an article is being
    // written or shown: the run would end on a page that is gone.
    if (watched == m_watchedWindow && event->type() == QEvent::Close && isVisible() && !m_flow->canClose()) {
        // Ignoring keeps the window open, and returning true keeps the event from it, so its own
        // closing code doesn't run. A sheet that is set aside is not visible and holds nothing
        // back.
        event->ignore();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Reached from a save, from done and from the destructor, often twice for one sheet. That is fine:
// the flow cleans up once, and stopping a stopped timer does nothing. refreshFrames tests
// cleanedUp, so the timer stays off afterwards.
void RudeveruSheet::cleanUp()
{
    m_flow->cleanUp();
    if (m_frames)
        m_frames->stop();
}

// MARK: - Showing

void RudeveruSheet::showEvent(QShowEvent *event)
{
    // The base class may place the dialog itself, so it runs before the move below and not after
    // it.
    QDialog::showEvent(event);
    if (parentWidget() && parentWidget()->window()) {
        const QRect host = parentWidget()->window()->geometry();
        // Runs at every show, so the sheet follows a window that was moved while the sheet was
        // aside. Example: over a window of 1200 × 800 at (100, 50), whose centre Qt gives as (699,
        // 449), the sheet goes to (359, 149).
        move(host.center() - QPoint(width() / 2, height() / 2));
    }
    // The first show alone sets up the demo or starts a take. Without the flag, coming back with
    // the page would start recording again unasked.
    if (!m_presented) {
        m_presented = true;
        if (m_demo) {
            m_flow->setUpDemo(*m_demo);
        } else {
            // The voice key is routed to the writer before the automatic take begins. A demo takes
            // no route at all.
            m_flow->routeVoiceKey();
            if (m_autoStart)
                m_flow->tapMic();
        }
    } else if (!m_demo && !m_flow->voiceRoute() && !m_flow->cleanedUp()) {
        // Back with its page after being set aside.
        m_flow->routeVoiceKey();
    }
    // Needed even if the flow has signalled nothing: the frame timer depends on isVisible, which
    // was still false at the constructor's refresh.
    refresh();
}

// Runs both when the sheet closes and when it leaves with its page; a demo steps aside from
// nothing, as it never routed the key.
void RudeveruSheet::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Hidden by the program, not minimised with the window: the sheet is
    // closing or set aside with its page.
    if (!event->spontaneous() && m_presented && !m_demo)
        m_flow->stepAside();
    // After a hide by the program isVisible is false, and this stops the timer.
    refreshFrames();
}

void RudeveruSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The backdrop in build repeats this very call. The two have to stay alike, or the orb, the
    // voiceprint and the synthesis would stand in visible rectangles.
    Neon::paintBackground(painter, QRectF(rect()), Theme::hairline().color());
}

// Lays a picture of the old area over the stack and lets it fade. It has to be called before the
// phase changes, while the stack still shows that area.
void RudeveruSheet::crossFade()
{
    if (!m_areas || !isVisible() || Motion::reduced() || m_demo)
        return;
    // deleteLater leaves a fade that is still running in place until the event loop, so the
    // picture taken below includes it and a quick second change starts from what is on screen.
    if (m_fade)
        m_fade->deleteLater();
    // The picture must be clear where the areas are: fading out, the
    // sheet's background in it would veil the new content.
    m_grabbingAreas = true;
    const QPixmap picture = m_areas->grab();
    // Reset straight after the grab, or the moving parts would go on painting without their
    // background.
    m_grabbingAreas = false;
    // A child of the stack but not one of its pages, so the picture stays when the page changes.
    m_fade = new FadeOut(picture, m_areas);
    m_fade->setGeometry(m_areas->rect());
    m_fade->show();
    m_fade->raise();
}

// MARK: - Frames

void RudeveruSheet::refreshFrames()
{
    // The timer is the last thing build creates; before that there is nothing to start or stop.
    if (!m_frames)
        return;
    const Kind kind = m_flow->phase().kind;
    // The phases with moving parts, the same ones tick handles. Review and failed show still text,
    // so no timer runs for them.
    const bool effects = kind == Kind::idle || kind == Kind::starting || kind == Kind::listening
        || kind == Kind::generating || kind == Kind::reveal;
    // Every condition must hold. Idle counts as still while typing, because refresh then shows the
    // editor and not the orb.
    const bool run = m_framesWanted && isVisible() && !m_flow->cleanedUp() && effects && !Motion::reduced()
        && !(kind == Kind::idle && m_flow->typing());
    // A running timer is left alone: start would begin its interval anew, and refresh comes here
    // with each level and elapsed change, so the ticks could be put off again and again.
    if (run && !m_frames->isActive())
        m_frames->start();
    else if (!run)
        m_frames->stop();
}

// A run begun 12,900 ms ago reads as 12 seconds. A clock set back during the run gives 0 and not a
// negative number, and so does a start that isn't set, for which msecsTo returns 0.
QString RudeveruSheet::elapsedText() const
{
    // Whole seconds, truncated.
    return u"已用 "_s + QString::number(qint64(std::max(0.0, double(m_flow->genStart().msecsTo(now())) / 1000.0)))
        + u" 秒"_s;
}

void RudeveruSheet::tick()
{
    // Read once per tick, so that all parts of one frame agree on the time.
    const double t = Neon::referenceSeconds(now());
    switch (m_flow->phase().kind) {
    case Kind::idle:
    case Kind::starting:
    case Kind::listening:
        m_orb->setTime(t);
        m_voiceprint->setTime(t);
        if (m_liveCursor)
            m_liveCursor->setTime(t);
        break;
    case Kind::generating:
        m_synthesis->setTime(t);
        m_stageBar->setTime(t);
        m_stageText->setTime(t);
        // The text has no timer of its own; it counts along with the frames.
        m_stageElapsed->setText(elapsedText());
        break;
    case Kind::reveal:
        m_reveal->setTime(t);
        break;
    default:
        break;
    }
}

// MARK: - Layout

void RudeveruSheet::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget *header = buildHeader();
    auto *headerBox = new QVBoxLayout;
    headerBox->setContentsMargins(26, 22, 26, 0);
    headerBox->addWidget(header);
    column->addLayout(headerBox);

    m_areas = new QStackedWidget;
    // The areas are built before the room above them is worked out, because that needs the orb
    // buildRecordArea creates.
    m_recordArea = buildRecordArea();
    m_reviewArea = buildReviewArea();
    m_generatingArea = buildGeneratingArea();
    m_revealArea = buildRevealArea();
    m_failedArea = buildFailedArea();
    // The orb's ripples reach above the record area, into the margin under
    // the header, and a widget clips its children. So the areas float over
    // a slot of the layout, taller by that much at the top, and each holds
    // its content down by the same height: nothing moves, and the ripples
    // pass under the header as they pass under the status line.
    m_areasRoom = std::max(0, (m_orb->height() - orbSlotHeight + 1) / 2);
    // Each area's content starts lower by the room the stack gains on top. For an orb 221 high the
    // room is (221 - 208 + 1) / 2 = 7: with its slot at y = 7 the orb's top comes to 0, just
    // inside the area.
    for (QWidget *area : {m_recordArea, m_reviewArea, m_generatingArea, m_revealArea, m_failedArea}) {
        area->layout()->setContentsMargins(0, m_areasRoom, 0, 0);
        m_areas->addWidget(area);
    }
    m_areasSlot = new QWidget;
    // The slot merely reserves space. It lets the mouse through and lies at the bottom, so clicks
    // reach the areas that float over it.
    m_areasSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_areasSlot->installEventFilter(this);
    auto *contentBox = new QVBoxLayout;
    contentBox->setContentsMargins(26, 18, 26, 18);
    contentBox->addWidget(m_areasSlot, 1);
    column->addLayout(contentBox, 1);
    // Given the sheet as parent but no layout: eventFilter sets its geometry whenever the slot
    // moves or changes size.
    m_areas->setParent(this);
    m_areasSlot->lower();
    // The header stays on top where the two overlap, for its close button.
    m_areas->stackUnder(header);

    // refresh enables this one during a take alone, so that Return otherwise reaches the focused
    // widget, such as the editor, where it breaks the line.
    m_returnShortcut = new QShortcut(QKeySequence(Qt::Key_Return), this);
    connect(m_returnShortcut, &QShortcut::activated, m_flow.get(), &RudeveruFlow::finishTake);
    m_generateShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // generate is asked for with text alone. The shortcut has to test that itself, since refresh
    // enables it for the whole review area, empty or not.
    connect(m_generateShortcut, &QShortcut::activated, this, [this] {
        if (m_flow->hasText())
            m_flow->generate();
    });

    // The orb, the voiceprint and the synthesis move every frame: each draws
    // the sheet's background under itself, so the sheet is not painted again
    // beneath them and their frames are copied rather than blended.
    const Neon::Backdrop backdrop = [this](QPainter &painter) {
        // False tells the part that nothing was drawn beneath it, which keeps the picture for the
        // fade clear.
        if (m_grabbingAreas)
            return false;
        // Drawn over the sheet's whole rectangle, so the painter has to come in the sheet's
        // coordinates for the background to line up.
        Neon::paintBackground(painter, QRectF(rect()), Theme::hairline().color());
        return true;
    };
    m_orb->setBackdrop(backdrop);
    m_voiceprint->setBackdrop(backdrop);
    m_synthesis->setBackdrop(backdrop);

    m_frames = new QTimer(this);
    // 16 ms gives about 62 frames a second. The precise type matters at this length, as Qt's
    // default timers may be a few per cent off.
    m_frames->setInterval(16);
    m_frames->setTimerType(Qt::PreciseTimer);
    connect(m_frames, &QTimer::timeout, this, &RudeveruSheet::tick);
}

QWidget *RudeveruSheet::buildHeader()
{
    auto *header = new QWidget;
    auto *layout = row(12);
    header->setLayout(layout);
    layout->addWidget(new WandTile, 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(new ThemedLabel(halvero::ArticleComposer::name, sheetFont(19, QFont::DemiBold), Theme::text()));
    names->addWidget(
        new ThemedLabel(u"语音生成文章 · 结合你的会议纪要、灵感日记和笔记"_s, Theme::caption(), Theme::text3()));
    layout->addLayout(names);
    layout->addStretch(1);
    m_close = new IconButton(u"xmark"_s, u"关闭（Esc）"_s, Theme::text2(), 30);
    // Goes through the sheet's reject and so through canClose; refresh also greys the button out
    // while closing is refused.
    connect(m_close, &QAbstractButton::clicked, this, &RudeveruSheet::reject);
    layout->addWidget(m_close, 0, Qt::AlignVCenter);
    return header;
}

// Builds the widgets of idle, starting and listening together. refresh then shows, hides and words
// them for the phase, so nothing is created or deleted during a take.
QWidget *RudeveruSheet::buildRecordArea()
{
    auto *area = new QWidget;
    auto *column = areaColumn(area, 0);
    column->addStretch(1);

    // The ripples reach past the orb's square, so the orb floats over a slot
    // of the layout instead of sitting in it (a widget clips its painting).
    m_orbSlot = new QWidget;
    // With a ring of 116 the orb's square is about 1.9 × 116 = 220, some 12 more than the slot, so
    // it reaches about 6 past the slot above and below.
    m_orbSlot->setFixedHeight(orbSlotHeight);
    m_orbSlot->installEventFilter(this);
    // The orb sits beneath the slot so its ripples pass under the status
    // line; clicks must go through the empty slot to reach it.
    m_orbSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_orbSlot);
    // A child of the area but in no layout: eventFilter centres it on the slot whenever the slot
    // moves or changes size.
    m_orb = new MicOrb(area);
    m_orb->setOrbSize(116);
    m_orb->lower();
    connect(m_orb, &QAbstractButton::clicked, m_flow.get(), &RudeveruFlow::tapMic);
    remoteFocus(m_orb, u"rudeveru.orb"_s, 60, [this] { m_flow->tapMic(); });
    column->addSpacing(4);

    auto *status = new QWidget;
    status->setMaximumWidth(460);
    auto *statusColumn = new QVBoxLayout(status);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(5);
    // This line and m_statusTitle take turns in the same place: refresh shows this one while
    // listening and the title otherwise.
    m_listeningLine = new QWidget;
    auto *listening = row(8);
    m_listeningLine->setLayout(listening);
    listening->addStretch(1);
    m_dot = new ListeningDot;
    listening->addWidget(m_dot);
    listening->addWidget(new ThemedLabel(u"正在聆听"_s, sheetFont(15, QFont::DemiBold), Theme::text()));
    // Digits of equal width keep the line from shifting as the time counts.
    m_elapsed = new ThemedLabel(Fmt::timecode(0), Theme::monospacedDigits(13, QFont::Medium), cyan());
    listening->addWidget(m_elapsed);
    listening->addStretch(1);
    statusColumn->addWidget(m_listeningLine);
    m_statusTitle = new ThemedLabel({}, sheetFont(15, QFont::DemiBold), Theme::text());
    m_statusTitle->setAlignment(Qt::AlignCenter);
    statusColumn->addWidget(m_statusTitle);
    m_statusDetail = new ThemedLabel({}, sheetFont(11.5), Theme::text3());
    m_statusDetail->setAlignment(Qt::AlignCenter);
    m_statusDetail->setWordWrap(true);
    statusColumn->addWidget(m_statusDetail);
    // Stretches of 1, 4 and 1 centre the status. Of the 680 - 2 × 26 = 628 pixels inside the
    // margins it gets about 418, which stays under its maximum of 460.
    auto *statusRow = row(0);
    statusRow->addStretch(1);
    statusRow->addWidget(status, 4);
    statusRow->addStretch(1);
    column->addLayout(statusRow);
    column->addSpacing(18);

    m_voiceprint = new Voiceprint(56, 72);
    auto *printRow = row(0);
    printRow->addStretch(1);
    printRow->addWidget(m_voiceprint);
    printRow->addStretch(1);
    column->addLayout(printRow);
    column->addSpacing(18);

    auto *box = new LiveBox;
    m_liveBox = box;
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    m_liveScroll = new QScrollArea;
    m_liveScroll->setFrameShape(QFrame::NoFrame);
    m_liveScroll->setWidgetResizable(true);
    m_liveScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_liveScroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    ThinScrollBar::apply(m_liveScroll);
    m_liveScroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *textRow = new QHBoxLayout(content);
    textRow->setContentsMargins(14, 14, 14, 14);
    textRow->setSpacing(2);
    m_liveText = new QLabel;
    // Set outright because spacedText delivers markup; the user's own characters are escaped
    // there.
    m_liveText->setTextFormat(Qt::RichText);
    m_liveText->setWordWrap(true);
    m_liveText->setFont(sheetFont(14));
    m_liveText->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_liveText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Kept at the bottom, so a short text stands on the lowest line beside the cursor and grows
    // upwards.
    textRow->addWidget(m_liveText, 1, Qt::AlignBottom);
    m_liveCursor = new BlinkingCursor;
    // The text's last line keeps its line spacing below it; the cursor
    // stands on that line, not under it.
    auto *cursorColumn = new QVBoxLayout;
    cursorColumn->setContentsMargins(0, 0, 0, 0);
    cursorColumn->setSpacing(0);
    cursorColumn->addStretch(1);
    cursorColumn->addWidget(m_liveCursor);
    cursorColumn->addSpacing(int(dictationLineSpacing));
    textRow->addLayout(cursorColumn);
    m_liveScroll->setWidget(content);
    // setWidget turns the fill on; the box underneath draws the background.
    content->setAutoFillBackground(false);
    boxLayout->addWidget(m_liveScroll);
    column->addWidget(box);
    column->addSpacing(12);

    auto *buttons = row(10);
    buttons->addStretch(1);
    m_typeButton = new AppButton(u"改为打字"_s);
    m_typeButton->setSymbol(u"keyboard"_s);
    // Leaves the phase at idle; the typing flag alone makes refresh show the review area in place
    // of this one.
    connect(m_typeButton, &QAbstractButton::clicked, this, [this] { m_flow->setTyping(true); });
    remoteFocus(m_typeButton, u"rudeveru.type"_s, 8, [this] { m_flow->setTyping(true); });
    m_reviewButton = new AppButton(u"查看已录内容"_s);
    m_reviewButton->setSymbol(u"text.alignleft"_s);
    connect(m_reviewButton, &QAbstractButton::clicked, m_flow.get(), &RudeveruFlow::showReview);
    m_cancelButton = new AppButton(u"取消"_s);
    connect(m_cancelButton, &QAbstractButton::clicked, m_flow.get(), &RudeveruFlow::cancelTake);
    m_finishButton = new AppButton(u"说完了"_s, true);
    m_finishButton->setSymbol(u"checkmark"_s);
    connect(m_finishButton, &QAbstractButton::clicked, m_flow.get(), &RudeveruFlow::finishTake);
    // All four share one row, and refresh picks among them: idle shows typing, plus the review
    // button once there is text; listening shows cancel and finish; starting shows none.
    for (AppButton *button : {m_typeButton, m_reviewButton, m_cancelButton, m_finishButton})
        buttons->addWidget(button);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    return area;
}

QWidget *RudeveruSheet::buildReviewArea()
{
    auto *area = new QWidget;
    auto *column = areaColumn(area, 12);
    auto *top = row(6);
    m_reviewTitle = new ThemedLabel({}, sheetFont(12, QFont::Medium), Theme::text2());
    top->addWidget(m_reviewTitle);
    top->addStretch(1);
    m_recordingsMark = new WaveMark(symbolSide(11.5));
    top->addWidget(m_recordingsMark);
    // The row already puts 6 between its widgets. Adding 4 - 6 = -2 leaves 4 between the wave mark
    // and its text.
    top->addSpacing(4 - top->spacing());
    m_recordings = new ThemedLabel({}, sheetFont(11.5), cyan());
    top->addWidget(m_recordings);
    column->addLayout(top);

    // A rich-text editor that takes plain text only: the plain editor's
    // layout knows no line spacing.
    m_editor = new QTextEdit;
    m_editor->setAcceptRichText(false);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(sheetFont(14));
    m_editor->setStyleSheet(u"QTextEdit { background: transparent; padding: 12px; }"_s);
    ThinScrollBar::apply(m_editor);
    m_editor->viewport()->setAutoFillBackground(false);
    // Spaces the empty document, and paragraphs typed from there take the format over. It comes
    // before the connection below, so formatting is not reported to the flow as a change of text.
    QTextCursor(m_editor->document()).setBlockFormat(dictationLines());
    connect(m_editor, &QTextEdit::textChanged, this, [this] { m_flow->setTranscript(m_editor->toPlainText()); });
    auto *editorBox = new LiveBox;
    // Frees the box's height in both directions, so that the editor takes all the room between the
    // title row and the buttons.
    editorBox->setMinimumHeight(0);
    editorBox->setMaximumHeight(QWIDGETSIZE_MAX);
    editorBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *editorLayout = new QVBoxLayout(editorBox);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->addWidget(m_editor);
    column->addWidget(editorBox, 1);

    m_reviewHint = new ThemedLabel({}, sheetFont(11.5), violet());
    m_reviewHint->setWordWrap(true);
    column->addWidget(m_reviewHint);

    auto *buttons = row(10);
    m_speakButton = new AppButton(u"改为说话"_s);
    m_speakButton->setSymbol(u"mic.fill"_s);
    auto speak = [this] {
        // Typing goes off first: while it is on, an idle phase shows this area and not the orb the
        // user is about to speak to.
        m_flow->setTyping(false);
        m_flow->tapMic();
    };
    connect(m_speakButton, &QAbstractButton::clicked, this, speak);
    remoteFocus(m_speakButton, u"rudeveru.speak"_s, 8, speak);
    buttons->addWidget(m_speakButton);
    buttons->addStretch(1);
    m_generateButton = new AppButton(u"生成文章"_s, true);
    m_generateButton->setSymbol(u"wand.and.stars"_s);
    m_generateButton->setToolTip(u"Ctrl+Return"_s);
    connect(m_generateButton, &QAbstractButton::clicked, m_flow.get(), &RudeveruFlow::generate);
    // The callback tests for text itself, as the shortcut does. The click needs no test because
    // refresh disables the button without text.
    remoteFocus(m_generateButton, u"rudeveru.generate"_s, 8, [this] {
        if (m_flow->hasText())
            m_flow->generate();
    });
    buttons->addWidget(m_generateButton);
    column->addLayout(buttons);
    return area;
}

QWidget *RudeveruSheet::buildGeneratingArea()
{
    auto *area = new QWidget;
    auto *column = areaColumn(area, 16);
    m_synthesis = new SynthesisView;
    column->addWidget(m_synthesis, 1);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    m_stageText = new StageCaption;
    texts->addWidget(m_stageText);
    m_stageElapsed = new ThemedLabel(u"已用 0 秒"_s, Theme::monospacedDigits(11), Theme::text3());
    m_stageElapsed->setAlignment(Qt::AlignCenter);
    texts->addWidget(m_stageElapsed);
    column->addLayout(texts);
    m_stageBar = new StageBar;
    column->addWidget(m_stageBar);
    return area;
}

QWidget *RudeveruSheet::buildRevealArea()
{
    auto *area = new QWidget;
    auto *column = areaColumn(area, 14);
    m_reveal = new ArticleReveal;
    column->addWidget(m_reveal, 1);
    auto *saving = new ThemedLabel(u"正在存入 Duo 笔记…"_s, sheetFont(11.5), Theme::text3());
    saving->setAlignment(Qt::AlignCenter);
    column->addWidget(saving);
    return area;
}

QWidget *RudeveruSheet::buildFailedArea()
{
    auto *area = new QWidget;
    auto *column = areaColumn(area, 14);
    column->addStretch(1);
    auto *messageRow = row(6);
    auto *icon = new QLabel;
    icon->setPixmap(Symbols::pixmap(u"exclamationmark.triangle.fill"_s, 16, violet().color(), devicePixelRatioF()));
    messageRow->addWidget(icon, 0, Qt::AlignTop);
    m_failedMessage = new ThemedLabel({}, sheetFont(14, QFont::DemiBold), violet());
    m_failedMessage->setWordWrap(true);
    // Shown literally: a failure's text may contain "<" or "&", which a label could otherwise take
    // for markup.
    m_failedMessage->setTextFormat(Qt::PlainText);
    messageRow->addWidget(m_failedMessage, 1);
    column->addLayout(messageRow);
    auto *explain = new ThemedLabel(u"口述内容还在，可以重试；或者先做基础整理（去掉口头禅、分好段），之后再自己改。"_s,
                                    sheetFont(12.5), Theme::text2());
    explain->setWordWrap(true);
    column->addWidget(explain);
    auto *buttons = row(10);
    auto *back = new AppButton(u"返回修改"_s);
    connect(back, &QAbstractButton::clicked, m_flow.get(), &RudeveruFlow::showReview);
    auto *basic = new AppButton(u"只做基础整理"_s);
    // No model wrote anything here, so title and body are passed as absent, and the label for
    // offline tidying stands where the model's name would.
    connect(basic, &QAbstractButton::clicked, this,
            [this] { m_flow->save(std::nullopt, std::nullopt, u"离线整理"_s); });
    auto *retry = new AppButton(u"重试"_s, true);
    retry->setSymbol(u"arrow.clockwise"_s);
    connect(retry, &QAbstractButton::clicked, m_flow.get(), &RudeveruFlow::generate);
    remoteFocus(retry, u"rudeveru.retry"_s, 8, [this] { m_flow->generate(); });
    buttons->addWidget(back);
    buttons->addWidget(basic);
    buttons->addStretch(1);
    buttons->addWidget(retry);
    column->addLayout(buttons);
    column->addStretch(1);
    return area;
}

// Brings every visible widget in line with the flow. It keeps no memory of what was shown before,
// so it may be called at any time and any number of times, and a new signal just needs to end
// here.
void RudeveruSheet::refresh()
{
    if (!m_areas)
        return;
    const RudeveruFlow &flow = *m_flow;
    const Kind kind = flow.phase().kind;
    const bool text = flow.hasText();
    // May be null, as the flow holds the recorder in a QPointer; the uses below test it.
    RudeveruRecorder *recorder = flow.recorder();
    const bool listening = kind == Kind::listening;

    // The record area is the fallback: it serves idle without typing, starting and listening.
    QWidget *area = m_recordArea;
    if (kind == Kind::review || (kind == Kind::idle && flow.typing()))
        area = m_reviewArea;
    else if (kind == Kind::generating)
        area = m_generatingArea;
    else if (kind == Kind::reveal)
        area = m_revealArea;
    else if (kind == Kind::failed)
        area = m_failedArea;
    m_areas->setCurrentWidget(area);
    m_close->setEnabled(flow.canClose());

    if (area == m_recordArea) {
        m_orb->setMode(kind == Kind::starting ? MicOrb::Mode::starting
                           : listening        ? MicOrb::Mode::listening
                                              : MicOrb::Mode::idle);
        const double level = flow.level();
        m_orb->setLevel(level);
        m_listeningLine->setVisible(listening);
        m_dot->setLevel(level);
        // Without a recorder the last time stays as it is.
        if (recorder)
            m_elapsed->setText(Fmt::timecode(recorder->elapsed()));
        m_statusTitle->setVisible(!listening);
        if (listening) {
            m_statusDetail->setText(u"想到哪说到哪，AI 会帮你理顺。点光球或按回车结束"_s);
            m_statusDetail->setColour(Theme::text3());
        } else if (kind == Kind::starting) {
            m_statusTitle->setText(u"正在唤醒麦克风…"_s);
            m_statusDetail->setText(u"第一次使用需要允许麦克风和语音识别"_s);
            m_statusDetail->setColour(Theme::text3());
        } else {
            m_statusTitle->setText(text ? u"点光球接着补充"_s : u"点光球，开始说"_s);
            // A hint from the flow takes the place of the standing advice, and the violet below
            // marks it as news.
            m_statusDetail->setText(flow.hint().value_or(u"最长 10 分钟，原声会和文章一起保存"_s));
            m_statusDetail->setColour(flow.hint() ? violet() : Theme::text3());
        }
        if (recorder)
            m_voiceprint->setLevels(recorder->levels());
        m_voiceprint->setActive(listening);
        m_voiceprint->setOpacity(kind == Kind::idle ? 0.35 : 1.0);

        // Earlier text and the live words of the running take are joined by a line break only when
        // both exist: "A" and "B" give "A", break, "B", while either one alone gets no empty line.
        QStringList shown;
        if (!flow.transcript().isEmpty())
            shown.append(flow.transcript());
        if (listening && recorder && !recorder->transcript().isEmpty())
            shown.append(recorder->transcript());
        const QString joined = shown.join(u'\n');
        const bool empty = joined.isEmpty();
        // Outside a take an empty text becomes a single space, which keeps the label one line
        // high. The placeholder's grey is set through the palette below.
        m_liveText->setText(spacedText(empty ? (listening ? u"开始说吧…"_s : u" "_s) : joined));
        QPalette palette = m_liveText->palette();
        palette.setColor(QPalette::WindowText, (empty ? Theme::text3() : Theme::text()).color());
        m_liveText->setPalette(palette);
        m_liveCursor->setVisible(listening);
        m_liveBox->setListening(listening);
        m_liveBox->setDimmed(kind == Kind::idle && !text);

        m_typeButton->setVisible(kind == Kind::idle);
        m_reviewButton->setVisible(kind == Kind::idle && text);
        m_cancelButton->setVisible(listening);
        m_finishButton->setVisible(listening);
    } else if (area == m_reviewArea) {
        // Counts recordings kept from a failed save too, so they still show up although they are
        // no longer among the takes.
        const bool recorded = !flow.audios().isEmpty() || !flow.kept().isEmpty();
        m_reviewTitle->setText(flow.typing() && !recorded ? u"输入要写成文章的内容"_s
                                                          : u"口述内容 · 识别错的字可以直接改"_s);
        if (recorded) {
            double total = 0;
            for (const Take &take : flow.audios())
                total += take.duration;
            for (const auto &kept : flow.kept())
                total += kept.duration.value_or(0);
            // Two takes of 40 and 50 seconds show a count of 2 and the clock for 90. A single one
            // shows its length without a count. A kept recording of unknown length adds 0 to the
            // total but is counted.
            const qsizetype count = flow.audios().size() + flow.kept().size();
            m_recordings->setText(u"原声 "_s + (count >= 2 ? QString::number(count) + u" 段 · "_s : QString())
                                  + Fmt::clock(total));
        }
        m_recordings->setVisible(recorded);
        m_recordingsMark->setVisible(recorded);
        syncEditor();
        m_reviewHint->setVisible(flow.hint().has_value());
        m_reviewHint->setText(flow.hint().value_or(QString()));
        m_speakButton->setText(recorded ? u"接着说"_s : u"改为说话"_s);
        // The two captions differ in width, so the layout is told to measure the button again.
        m_speakButton->updateGeometry();
        m_generateButton->setEnabled(text);
    } else if (area == m_generatingArea) {
        m_synthesis->setKeywords(flow.keywords());
        m_synthesis->setSources(flow.picks());
        m_synthesis->setStage(flow.stage());
        m_synthesis->setStart(flow.genStart());
        m_stageBar->setStage(flow.stage());
        m_stageText->setText(flow.stageText());
        // The time is set here as well as in tick: with reduced motion no tick comes, and this is
        // then the one place that moves these parts on.
        const double t = Neon::referenceSeconds(now());
        m_synthesis->setTime(t);
        m_stageBar->setTime(t);
        m_stageText->setTime(t);
        m_stageElapsed->setText(elapsedText());
    } else if (area == m_revealArea) {
        // Without a result the reveal keeps the article it was last given.
        if (const auto &result = flow.result()) {
            m_reveal->setArticle(result->title, result->body);
            m_reveal->setStart(flow.genStart());
        }
        // With reduced motion no frames would write the article out, so it is shown whole at once.
        m_reveal->setComplete(Motion::reduced());
        m_reveal->setTime(Neon::referenceSeconds(now()));
    } else if (area == m_failedArea) {
        m_failedMessage->setText(flow.phase().message);
    }

    // Set on every refresh, so that neither shortcut outlives the phase or the area it belongs to.
    m_returnShortcut->setEnabled(listening);
    m_generateShortcut->setEnabled(area == m_reviewArea);
    if (area == m_recordArea) {
        const double t = Neon::referenceSeconds(now());
        m_orb->setTime(t);
        m_voiceprint->setTime(t);
    }
    // Last, since a change of phase, of typing or of visibility can each turn the frame timer on
    // or off.
    refreshFrames();
}

} // namespace vellora
