#include "Todos/TodoComposer.h"

#include "Services/VoiceInput.h"
#include "Services/VoiceRouter.h"
#include "Support/AccentStore.h"
#include "Support/AppButton.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/Fade.h"
#include "Support/IconButton.h"
#include "Support/RemoteFocus.h"
#include "Support/RowDivider.h"
#include "Support/Symbols.h"
#include "Support/ThemedLabel.h"
#include "Support/ThinScrollBar.h"
#include "Todos/TodoControls.h"
#include "Todos/TodoStore.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;
using halvero::TodoOwner;

namespace vellora {

namespace {

// Shown by refreshState() while the box is empty and no dictation of this composer runs. It holds
// three tasks in one text to show that a single entry may be split into several.
const QString example = u"例如：明天下午三点前把方案发给老板；小林周五前把交互稿发我；月底前结清报销"_s;

// The voice button: "说一段" with a microphone, or a stop square beside
// the live level bars while this composer listens.
class VoiceButton : public QAbstractButton {
public:
    // The bars are made by the composer without a parent and taken over here, so the button owns
    // them. They sit in no layout, which is why paintEvent() places them.
    VoiceButton(VoiceBars *bars, QWidget *parent) : QAbstractButton(parent), m_bars(bars)
    {
        setCursor(Qt::PointingHandCursor);
        m_bars->setParent(this);
        m_bars->hide();
        m_style.controlSize = ControlSize::small;
        connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    }
    // The wanted width depends on the state, so the layout has to be told through updateGeometry()
    // as well as the repaint. refreshState() calls this on every pass, hence the early return for
    // an unchanged state.
    void setListening(bool listening)
    {
        if (listening == m_listening)
            return;
        m_listening = listening;
        m_bars->setVisible(listening);
        setToolTip(listening ? u"说完了"_s : u"用语音说待办"_s);
        updateGeometry();
        update();
    }
    bool listening() const { return m_listening; }
    // Adds icon, a gap of 6 and then either the bars or the label, with padding on both sides. The
    // offsets must match those in paintEvent(), or the content is cut off or sits off centre.
    QSize sizeHint() const override
    {
        const double symbol = symbolSide(12);
        const double content = m_listening ? symbol + 6 + m_bars->sizeHint().width()
                                           : symbol + 6 + QFontMetricsF(m_style.font()).horizontalAdvance(u"说一段"_s);
        return QSize(int(std::ceil(content + 2 * m_style.horizontalPadding())), int(m_style.height()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_style.paint(painter, QRectF(rect()), QString(), isEnabled(), isDown());
        const double symbol = symbolSide(12);
        const double x = m_style.horizontalPadding();
        const QRectF icon(x, (height() - symbol) / 2, symbol, symbol);
        Symbols::paint(painter, icon, m_listening ? u"stop.fill"_s : u"mic"_s, Theme::text().color());
        if (m_listening) {
            // Moving the bars while painting keeps them centred and as wide as their present
            // number of levels needs. They draw themselves as a child widget, so the label below
            // is skipped.
            m_bars->move(int(x + symbol + 6), (height() - m_bars->sizeHint().height()) / 2);
            m_bars->resize(m_bars->sizeHint());
            return;
        }
        painter.setFont(m_style.font());
        painter.setPen(Theme::text().color());
        painter.drawText(QRectF(x + symbol + 6, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, u"说一段"_s);
    }

private:
    VoiceBars *m_bars;
    AppButtonStyle m_style;
    bool m_listening = false;
};

// The rounded surface behind the composer's text.
class InputBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the middle of the one-pixel border on pixel centres: a line at
        // 0.5 covers 0 to 1. Without it the outer half of the border would fall outside the
        // widget.
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = continuousRoundedRect(bounds, 10);
        painter.fillPath(shape, Theme::surface().color());
        painter.setPen(QPen(Theme::cardBorder().color(), 1));
        painter.drawPath(shape);
    }
};

AppButton *actionButton(const QString &text, bool prominent, QWidget *parent)
{
    auto *button = new AppButton(text, prominent, parent);
    button->setControlSize(ControlSize::small);
    return button;
}

// Shared by the composer's editor and the draft titles. The text color is copied into the palette,
// so a field keeps the old color after a theme change until this runs again.
void styleField(QPlainTextEdit *field)
{
    field->setFrameShape(QFrame::NoFrame);
    field->setFont(Theme::body());
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->document()->setDocumentMargin(0);
    field->viewport()->setAutoFillBackground(false);
    field->setStyleSheet(u"QPlainTextEdit { background: transparent; }"_s);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, Theme::text().color());
    field->setPalette(palette);
}

} // namespace

// ---- VoiceBars

VoiceBars::VoiceBars(QWidget *parent) : QWidget(parent), m_change(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_change->setDuration(changeMs);
    m_change->setStartValue(0.0);
    m_change->setEndValue(1.0);
    connect(m_change, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toDouble();
        update();
    });
}

namespace {
// Maps a level to 3 to 14 pixels, so silence still leaves a visible stub and the loudest bar fills
// the 14 pixels of sizeHint(). A level of 0.5 gives 0.5 * 11 + 3 = 8.5; levels outside 0 to 1 are
// clamped.
double barHeight(float level)
{
    return std::clamp(double(level), 0.0, 1.0) * 11 + 3;
}
} // namespace

// Blends each bar from its height in m_from to that of its level by m_progress. From 8.5 to 14 at
// progress 0.5 gives 11.25. Bars are matched by position, so when the history moves on by one,
// each place changes height and nothing slides sideways.
QList<double> VoiceBars::heights() const
{
    QList<double> heights;
    for (qsizetype i = 0; i < m_levels.size(); ++i) {
        const double to = barHeight(m_levels[i]);
        // A bar that was not there grows from the silent height.
        const double from = i < m_from.size() ? m_from[i] : barHeight(0);
        heights.append(from + (to - from) * m_progress);
    }
    return heights;
}

void VoiceBars::setLevels(const QList<float> &levels)
{
    // Keeps the newest levels: with 13 given and 10 shown, mid(3) drops the three oldest.
    const QList<float> next = levels.size() > shown ? levels.mid(levels.size() - shown) : levels;
    if (next == m_levels)
        return;
    // A change midway starts from the heights on screen.
    m_from = heights();
    // The order matters: heights() above reads m_levels and m_progress, so both may change only
    // after it has run. Stopping first keeps the old animation from writing its progress over the
    // new one.
    m_change->stop();
    m_levels = next;
    // Progress 1 means the new heights show at once; it is set back to 0 only when the change is
    // to be animated.
    m_progress = 1;
    if (animates(this)) {
        m_progress = 0;
        m_change->start();
    }
    updateGeometry();
    update();
}

// Each bar is 2 wide with gaps of 1.5, so ten bars need 20 + 13.5 = 33.5, rounded up to 34. An
// empty history counts as one bar, which keeps the width above zero. The step of 3.5 in
// paintEvent() is the same bar plus gap.
QSize VoiceBars::sizeHint() const
{
    const qsizetype n = std::max<qsizetype>(m_levels.size(), 1);
    return QSize(int(std::ceil(n * 2 + (n - 1) * 1.5)), 14);
}

void VoiceBars::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = AccentStore::shared().color().color();
    double x = 0;
    for (const double h : heights()) {
        painter.fillPath(continuousRoundedRect(QRectF(x, (14 - h) / 2, 2, h), 1), accent);
        x += 3.5;
    }
}

// ---- SubmitTextEdit

SubmitTextEdit::SubmitTextEdit(int minLines, int maxLines, QWidget *parent)
    : QPlainTextEdit(parent), m_minLines(minLines), m_maxLines(maxLines)
{
    styleField(this);
    ThinScrollBar::apply(this);
    setTabChangesFocus(true);
    // The size hint follows the text, so the layout must ask for it again after each change; this
    // is what makes the field grow and shrink.
    connect(document(), &QTextDocument::contentsChanged, this, [this] { updateGeometry(); });
}

QSize SubmitTextEdit::sizeHint() const
{
    const double line = QFontMetricsF(font()).lineSpacing();
    // For a QPlainTextEdit the document's height is counted in lines, wrapped ones included, and
    // not in pixels. It can therefore be clamped to the line limits directly: with limits 2 and 6,
    // one line gives 2 and nine give 6, after which the field scrolls.
    const int lines = std::clamp(int(document()->size().height()), m_minLines, m_maxLines);
    return QSize(QPlainTextEdit::sizeHint().width(), int(std::ceil(lines * line + 4)));
}

// Return and the keypad's Enter are taken here and never reach the base class, so without Shift
// they add no line break. Other keys, and Return with Shift, are handled as usual.
void SubmitTextEdit::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
        emit submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// ---- TodoComposer

TodoComposer::TodoComposer(TodoStore &store, VoiceInput &voice, QStringList recent, std::function<void()> onLinkNotes,
                           std::function<void(const QString &)> onAdded, QWidget *parent)
    : CardFrame(14, parent), m_store(store), m_voice(voice), m_recent(std::move(recent)),
      m_onLinkNotes(std::move(onLinkNotes)), m_onAdded(std::move(onAdded))
{
    auto *card = new QVBoxLayout(this);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);

    auto *upper = new QVBoxLayout;
    upper->setContentsMargins(16, 16, 16, 16);
    upper->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *sparkles = new QLabel(this);
    sparkles->setPixmap(Symbols::pixmap(u"sparkles"_s, 13, AccentStore::shared().color().color(), devicePixelRatioF()));
    header->addWidget(sparkles);
    header->addWidget(new ThemedLabel(u"AI 添加待办"_s, Theme::bodyMedium(), Theme::text(), this));
    auto *lead = new ThemedLabel(u"说一段话或贴一段文字，自动拆分、认出截止时间和交付人"_s, Theme::meta(),
                                 Theme::text3(), this);
    header->addWidget(lead, 1);
    upper->addLayout(header);

    auto *box = new InputBox(this);
    box->setMinimumHeight(64);
    auto *boxLayout = new QGridLayout(box);
    boxLayout->setContentsMargins(12, 10, 12, 10);
    m_editor = new SubmitTextEdit(2, 6, box);
    m_placeholder = new QLabel(box);
    m_placeholder->setFont(Theme::body());
    m_placeholder->setWordWrap(true);
    m_placeholder->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    boxLayout->addWidget(m_editor, 0, 0);
    // The placeholder shares the editor's grid cell and lies on top, since it was created later.
    // It lets mouse events through, so a click on it still lands in the editor. A label is used
    // because the text wraps and also shows the live transcript.
    boxLayout->addWidget(m_placeholder, 0, 0, Qt::AlignTop);
    upper->addWidget(box);
    connect(m_editor, &SubmitTextEdit::submitted, this, &TodoComposer::recognize);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &TodoComposer::refreshState);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_link = actionButton(u"关联会议纪要"_s, false, this);
    m_link->setSymbol(u"plus"_s);
    m_link->setToolTip(u"把会议纪要里的待办加进清单"_s);
    connect(m_link, &QAbstractButton::clicked, this, [this] { m_onLinkNotes(); });
    remoteFocus(m_link, u"todos.linkNotes"_s, 8, [this] { m_onLinkNotes(); });
    actions->addWidget(m_link);
    m_bars = new VoiceBars;
    m_voiceButton = new VoiceButton(m_bars, this);
    connect(m_voiceButton, &QAbstractButton::clicked, this, &TodoComposer::toggleVoice);
    remoteFocus(m_voiceButton, u"todos.voice"_s, 8, [this] { toggleVoice(); });
    actions->addWidget(m_voiceButton);
    m_hintLabel = new ThemedLabel(QString(), Theme::meta(), Theme::text3(), this);
    m_hintLabel->setWordWrap(true);
    // Caps the hint at about two lines, so a long error message cannot push the card apart.
    m_hintLabel->setMaximumHeight(int(std::ceil(QFontMetricsF(Theme::meta()).lineSpacing() * 2 + 2)));
    actions->addWidget(m_hintLabel, 1);
    actions->addStretch(0);
    m_recognize = actionButton(u"识别待办"_s, true, this);
    connect(m_recognize, &QAbstractButton::clicked, this, &TodoComposer::recognize);
    remoteFocus(m_recognize, u"todos.recognize"_s, 8, [this] { recognize(); });
    actions->addWidget(m_recognize);
    // Works from any child that has the focus, draft titles included, while the editor's own
    // Return works only in the editor.
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &TodoComposer::recognize);
    upper->addLayout(actions);
    card->addLayout(upper);

    m_draftBlock = new QWidget(this);
    auto *draftOuter = new QVBoxLayout(m_draftBlock);
    draftOuter->setContentsMargins(0, 0, 0, 0);
    draftOuter->setSpacing(0);
    draftOuter->addWidget(new RowDivider(m_draftBlock));
    auto *drafts = new QVBoxLayout;
    drafts->setContentsMargins(16, 16, 16, 16);
    drafts->setSpacing(10);
    auto *draftHeader = new QHBoxLayout;
    draftHeader->setSpacing(6);
    m_draftCount = new ThemedLabel(QString(), Theme::bodyMedium(), Theme::text(), m_draftBlock);
    m_draftSource = new ThemedLabel(QString(), Theme::meta(), Theme::text3(), m_draftBlock);
    m_discard = actionButton(u"放弃"_s, false, m_draftBlock);
    m_add = actionButton(QString(), true, m_draftBlock);
    connect(m_discard, &QAbstractButton::clicked, this, &TodoComposer::discard);
    connect(m_add, &QAbstractButton::clicked, this, &TodoComposer::confirm);
    draftHeader->addWidget(m_draftCount);
    draftHeader->addWidget(m_draftSource);
    draftHeader->addStretch(1);
    draftHeader->addWidget(m_discard);
    draftHeader->addWidget(m_add);
    drafts->addLayout(draftHeader);
    m_draftList = new QVBoxLayout;
    m_draftList->setSpacing(0);
    drafts->addLayout(m_draftList);
    draftOuter->addLayout(drafts);
    card->addWidget(m_draftBlock);

    // The way back for every draft change, the composer's own edits included. refreshDrafts() must
    // therefore cope with being called while the user types in a row.
    connect(&m_store, &TodoStore::draftsChanged, this, &TodoComposer::refreshDrafts);
    connect(&m_voice, &VoiceInput::isListeningChanged, this, &TodoComposer::refreshState);
    connect(&m_voice, &VoiceInput::transcriptChanged, this, &TodoComposer::refreshState);
    // The voice input is shared, so levels also arrive for runs started elsewhere; only those of
    // this composer's run may move the bars.
    connect(&m_voice, &VoiceInput::levelHistoryChanged, this, [this] {
        if (listeningShown())
            m_bars->setLevels(m_voice.levelHistory());
    });
    // Colors and fonts were copied when the editor was styled, so they are set again here.
    // refreshState() does the same for the placeholder's color.
    connect(&Appearance::shared(), &Appearance::changed, this, [this] {
        styleField(m_editor);
        refreshState();
    });
    // Drafts already there when the composer comes are shown, all ticked.
    for (const halvero::TodoDraft &draft : m_store.drafts())
        m_picked.insert(draft.id);
    refreshDrafts();
    refreshState();
}

TodoComposer::~TodoComposer()
{
    // When the base class destructors run, this class's hideEvent() is no longer reached, so a
    // composer destroyed while showing has to give up its route here.
    VoiceRouter::shared().unregister(m_voiceRoute);
}

void TodoComposer::setRecent(const QStringList &recent)
{
    if (recent == m_recent)
        return;
    m_recent = recent;
    // The names are handed to the owner buttons only in refreshDrafts(), so existing rows learn of
    // the new list through this call.
    refreshDrafts();
}

QString TodoComposer::text() const
{
    return m_editor->toPlainText();
}

void TodoComposer::setText(const QString &text)
{
    // Setting the same text again would lose the cursor position and the undo history, so equal
    // text is left alone.
    if (text != m_editor->toPlainText())
        m_editor->setPlainText(text);
}

// m_listening says that this composer started a run whose result has not come yet. By itself it is
// not enough, so the run must also still be active and carry the session number noted in
// toggleVoice().
bool TodoComposer::listeningShown() const
{
    // A run the ball or another page started since is not ours to show.
    return m_listening && m_voice.isListening() && m_voice.session() == m_session;
}

void TodoComposer::setHint(std::optional<QString> hint)
{
    m_hint = std::move(hint);
    refreshState();
}

// Starts one recognition at a time. Blank text and calls made while one is pending are ignored,
// which covers Return, the shortcut and the end of a dictation, none of which the disabled button
// can hold back.
void TodoComposer::recognize()
{
    const QString trimmed = text().trimmed();
    if (trimmed.isEmpty() || m_busy)
        return;
    if (listeningShown())
        m_voice.stop();
    // Cleared only in the callback below, so the button stays disabled and shows its busy text
    // until the store answers.
    m_busy = true;
    m_hint.reset();
    refreshState();
    m_store.recognize(trimmed, this, [this](int count) {
        // The flag falls before clear(), because clearing the editor already triggers
        // refreshState() through textChanged. With no task found, the text stays so that it can be
        // reworded.
        m_busy = false;
        if (count == 0)
            m_hint = u"没认出待办，换个说法试试"_s;
        else
            m_editor->clear();
        refreshState();
    });
}

void TodoComposer::toggleVoice()
{
    if (listeningShown()) {
        m_voice.stop();
        return;
    }
    m_hint.reset();
    if (const std::optional<VoiceError> error = VoiceInput::requestPermissions()) {
        setHint(error->message());
        return;
    }
    // The text present at the start is kept, and the spoken words go on a new line below it: "A"
    // in the box and "B" spoken give "A", a line break and "B". An empty box gets the words alone.
    const QString prefix = text();
    m_listening = true;
    QPointer<TodoComposer> self(this);
    QPointer<TodoStore> store(&m_store);
    // The run gets a longer silence of its own; the shared limit the ball
    // uses stays as it is, also when the ball replaces this run.
    m_voice.start(
        [self, store, prefix](const VoiceInput::Result &result) {
            const QString *words = std::get_if<QString>(&result);
            if (!self) {
                // The page went while the user spoke: the words still become
                // drafts, waiting for the composer's next showing.
                if (store && words) {
                    const QString whole = prefix.isEmpty() ? *words : prefix + u'\n' + *words;
                    store->recognize(whole.trimmed(), nullptr, nullptr);
                }
                return;
            }
            // The run is over whether it brought words or an error, so the flag falls before
            // either is handled.
            self->m_listening = false;
            if (!words) {
                self->setHint(std::get<VoiceError>(result).message());
                return;
            }
            self->setText(prefix.isEmpty() ? *words : prefix + u'\n' + *words);
            self->recognize();
        },
        dictationSilence);
    // Read after start(), so that it names the run just begun. Until it is set, listeningShown()
    // compares with an earlier session, which is why refreshState() has to follow.
    m_session = m_voice.session();
    refreshState();
}

void TodoComposer::confirm()
{
    // Counted before the store is called: when the drafts change, refreshDrafts() fills m_picked
    // anew, and the message would then give the wrong number.
    const qsizetype count = m_picked.size();
    m_store.confirmDrafts(m_picked);
    if (m_onAdded)
        m_onAdded(u"已添加 "_s + QString::number(count) + u" 条待办"_s);
}

void TodoComposer::discard()
{
    // Emptying the store is enough; its signal leads refreshDrafts() to drop the rows and hide the
    // block.
    m_store.setDrafts({});
}

void TodoComposer::togglePicked(const QUuid &id)
{
    // remove() returns false when the id was not ticked, and then it is added. The refresh updates
    // the checkbox, the row's opacity and the count on the add button together.
    if (!m_picked.remove(id))
        m_picked.insert(id);
    refreshDrafts();
}

void TodoComposer::refreshState()
{
    const bool listening = listeningShown();
    // Tested without trimming, unlike the recognize button below: a single space hides the
    // placeholder, as it would overlap the text, but still leaves nothing to recognize.
    const bool empty = text().isEmpty();
    m_placeholder->setVisible(empty);
    if (empty) {
        const QString transcript = m_voice.transcript();
        m_placeholder->setText(listening ? (transcript.isEmpty() ? u"正在听…"_s : transcript) : example);
        QPalette palette = m_placeholder->palette();
        palette.setColor(QPalette::WindowText, (listening ? Theme::text() : Theme::text3()).color());
        m_placeholder->setPalette(palette);
    }
    // The member has the base type because VoiceButton is local to this file. The cast holds since
    // the constructor creates nothing else for it.
    static_cast<VoiceButton *>(m_voiceButton)->setListening(listening);
    if (listening)
        m_bars->setLevels(m_voice.levelHistory());
    // Typing does not remove a hint; it stays until the next recognition or dictation starts, or
    // another hint replaces it.
    m_hintLabel->setVisible(m_hint.has_value());
    m_hintLabel->setText(m_hint.value_or(QString()));
    m_recognize->setText(m_busy ? u"识别中…"_s : u"识别待办"_s);
    m_recognize->setEnabled(!m_busy && !text().trimmed().isEmpty());
    m_recognize->setBusy(m_busy);
    m_recognize->updateGeometry();
}

// Builds the widgets with stand-by values only; refreshDrafts() fills in the draft's data right
// after. The handlers hold the draft's id rather than its position, so they still reach the right
// draft when the list changes.
TodoComposer::DraftRow TodoComposer::makeDraftRow(const QUuid &id)
{
    DraftRow parts;
    parts.row = new QWidget(m_draftBlock);
    auto *outer = new QVBoxLayout(parts.row);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *divider = new RowDivider(parts.row);
    divider->setObjectName(u"divider"_s);
    auto *dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(30, 0, 0, 0);
    dividerRow->addWidget(divider);
    outer->addLayout(dividerRow);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(10);
    parts.checkbox = new TodoCheckbox(
        true, [this, id] { togglePicked(id); }, parts.row);
    auto *boxColumn = new QVBoxLayout;
    boxColumn->setContentsMargins(0, 2, 0, 0);
    boxColumn->addWidget(parts.checkbox);
    boxColumn->addStretch(1);
    line->addLayout(boxColumn);
    auto *fields = new QVBoxLayout;
    fields->setSpacing(4);
    auto *title = new SubmitTextEdit(1, 6, parts.row);
    title->setPlaceholderText(u"待办内容"_s);
    parts.title = title;
    // Each keystroke goes to the store, which may call refreshDrafts() before this returns. The
    // text then equals the draft's title, so the field is not written to and the cursor stays.
    connect(title, &QPlainTextEdit::textChanged, this, [this, id, title] {
        const QString text = title->toPlainText();
        m_store.editDraft(id, [&](halvero::TodoDraft &draft) { draft.title = text; });
    });
    fields->addWidget(title);
    auto *chips = new QHBoxLayout;
    chips->setContentsMargins(-6, 0, 0, 0);
    chips->setSpacing(2);
    parts.due = new DueButton(
        std::nullopt, false, false,
        [this, id](std::optional<QDateTime> due, bool hasTime) {
            m_store.editDraft(id, [&](halvero::TodoDraft &draft) {
                draft.due = due;
                // Keeps the rule that a draft without a due date has no time either.
                draft.dueHasTime = due ? hasTime : false;
            });
        },
        parts.row);
    parts.owner = new OwnerButton(
        TodoOwner::me, std::nullopt, m_recent,
        [this, id](TodoOwner owner, std::optional<QString> name) {
            m_store.editDraft(id, [&](halvero::TodoDraft &draft) {
                draft.owner = owner;
                // A name is kept only for tasks owned by others; switching to another owner drops
                // it.
                draft.assignee = owner == TodoOwner::others ? name : std::nullopt;
            });
        },
        parts.row);
    chips->addWidget(parts.due);
    chips->addWidget(parts.owner);
    chips->addStretch(1);
    fields->addLayout(chips);
    line->addLayout(fields, 1);
    outer->addLayout(line);
    return parts;
}

// Rows are kept per draft id, so editing a draft (which publishes the
// drafts) never rebuilds the field being typed in.
void TodoComposer::refreshDrafts()
{
    const QList<halvero::TodoDraft> &drafts = m_store.drafts();
    QList<QUuid> ids;
    for (const halvero::TodoDraft &draft : drafts)
        ids.append(draft.id);
    // Only a change in the ids or their order touches the rows. It also ticks everything again:
    // with A and B shown and B unticked, a new C leaves all three ticked. An edit keeps the ids
    // and so the ticks.
    if (ids != m_draftIDs) {
        m_draftIDs = ids;
        m_picked = QSet<QUuid>(ids.cbegin(), ids.cend());
        const QSet<QUuid> alive(ids.cbegin(), ids.cend());
        for (auto it = m_draftRows.begin(); it != m_draftRows.end();) {
            if (!alive.contains(it.key())) {
                it->row->hide();
                // Deleted later because this can run inside a signal from one of the row's own
                // widgets; hiding it first takes it off the screen at once.
                it->row->deleteLater();
                it = m_draftRows.erase(it);
            } else {
                ++it;
            }
        }
        // The rows stay; only their places in the list are made afresh.
        while (QLayoutItem *item = m_draftList->takeAt(0))
            delete item;
        for (const QUuid &id : std::as_const(ids)) {
            if (!m_draftRows.contains(id))
                m_draftRows.insert(id, makeDraftRow(id));
            m_draftList->addWidget(m_draftRows[id].row);
        }
    }
    for (int i = 0; i < drafts.size(); ++i) {
        const halvero::TodoDraft &draft = drafts[i];
        // Every draft has a row by now, as the block above adds any that is new. Otherwise this
        // lookup would insert an empty entry with null widgets.
        DraftRow &parts = m_draftRows[draft.id];
        const bool picked = m_picked.contains(draft.id);
        // Dividers stand between rows, so the first has none. This is set on each pass because a
        // row can become the first when those above it go. The lookup relies on the object name
        // given in makeDraftRow().
        parts.row->findChild<RowDivider *>(u"divider"_s)->setVisible(i > 0);
        parts.checkbox->setDone(picked);
        if (parts.title->toPlainText() != draft.title) {
            // Without the blocker, writing the title would send it back to the store as an edit.
            // Only the field's signals are held; its document still reports the change, so the
            // height follows.
            const QSignalBlocker block(parts.title);
            parts.title->setPlainText(draft.title);
        }
        parts.due->setValues(draft.due, draft.dueHasTime, false);
        parts.owner->setValues(draft.owner, draft.assignee, m_recent);
        auto *effect = static_cast<QGraphicsOpacityEffect *>(parts.row->graphicsEffect());
        // The effect is created once per row and then reused. The row owns it, and no other code
        // here sets one, which the cast above relies on.
        if (!effect) {
            effect = new QGraphicsOpacityEffect(parts.row);
            parts.row->setGraphicsEffect(effect);
        }
        effect->setOpacity(picked ? 1 : 0.5);
    }
    m_draftBlock->setVisible(!drafts.isEmpty());
    m_draftCount->setText(u"识别出 "_s + QString::number(drafts.size()) + u" 条"_s);
    m_draftSource->setText(u"· "_s + m_store.draftSource());
    m_add->setText(u"添加 "_s + QString::number(m_picked.size()) + u" 条"_s);
    m_add->setEnabled(!m_picked.isEmpty());
    m_add->updateGeometry();
}

void TodoComposer::showEvent(QShowEvent *event)
{
    CardFrame::showEvent(event);
    // A set route means the composer is already registered, so a further show event must not push
    // a second one. It also leaves the ticks alone; they start afresh only on a showing that
    // follows a hide.
    if (m_voiceRoute)
        return;
    m_picked.clear();
    for (const halvero::TodoDraft &draft : m_store.drafts())
        m_picked.insert(draft.id);
    refreshDrafts();
    QPointer<TodoComposer> self(this);
    // Hands the router three functions: start, stop and whether this composer listens. Starting
    // checks the state first, since toggleVoice() would otherwise end a running dictation. The
    // guarded pointer makes them do nothing once the composer is gone.
    m_voiceRoute = VoiceRouter::shared().push(VoiceRouter::Target{[self] {
                                                                      if (self && !self->listeningShown())
                                                                          self->toggleVoice();
                                                                  },
                                                                  [self] {
                                                                      if (self && self->listeningShown())
                                                                          self->m_voice.stop();
                                                                  },
                                                                  [self] { return self && self->listeningShown(); }});
}

void TodoComposer::hideEvent(QHideEvent *event)
{
    CardFrame::hideEvent(event);
    // Leaving the screen does not stop a dictation that runs.
    VoiceRouter::shared().unregister(m_voiceRoute);
    // An empty route is what lets the next showEvent() register again.
    m_voiceRoute.reset();
}

} // namespace vellora
