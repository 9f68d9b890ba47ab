/*
 * Takes an idea in as typed text or as a recording and hands it to the store's capture() with the
 * category pinned at that moment. The field and the recording strip share one place in the bar,
 * and refresh() picks between them from what the recorder and the store report, so their change
 * signals and the field's textChanged lead back to it. The round button sends when there is text,
 * and otherwise starts or stops the recorder. A recording ends in the callback given to start(),
 * which works without the composer. While shown, the composer also holds a voice route through
 * which recording can be started and stopped from elsewhere.
 */
#include "Inspirations/InspirationComposer.h"

#include "Services/InspirationRecorder.h"
#include "Inspirations/InspirationStore.h"
#include "Inspirations/InspoStyle.h"
#include "Services/VoiceInput.h"
#include "Services/VoiceRouter.h"
#include "Support/AccentStore.h"
#include "Support/AppButton.h"
#include "Support/Appearance.h"
#include "Support/Easing.h"
#include "Support/Fmt.h"
#include "Support/Fade.h"
#include "Support/IconButton.h"
#include "Support/RemoteFocus.h"
#include "Support/Spinner.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"
#include "text/Text.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

constexpr double barRadius = 22;
constexpr int barMinHeight = 54;

// Scales the alpha the colour already has instead of replacing it: 0.5 scaled by 0.6 gives 0.3.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

// A sentence opener above the bar.
class SuggestionChip : public QAbstractButton {
public:
    SuggestionChip(const QString &text, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        // The 24 extra pixels leave 12 on either side of the centred text. The size is fixed, so a
        // narrow row hides chips in eventFilter() instead of squeezing them.
        setFixedSize(QFontMetrics(Theme::caption()).horizontalAdvance(text) + 24, 28);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, the 1 px outline falls on whole pixels and stays inside
        // the widget.
        const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(InspoStyle::card().withAlpha(0.7).color());
        painter.setPen(QPen(InspoStyle::line().withAlpha(0.6).color(), 1));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.setFont(Theme::caption());
        painter.setPen(Theme::text2().color());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The pull-down at the left of the bar: a dot in the category's colour and
// its name.
class MenuButton : public QAbstractButton {
public:
    // Asked on each paint, so a new category or accent colour shows at the next update() without
    // being stored here.
    std::function<QColor()> dotColor;

    explicit MenuButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setToolTip(u"这条灵感放到哪个分类。原话里说了分类名也会自动归类"_s);
        setFixedHeight(30);
    }

    void setLabel(const QString &label)
    {
        setText(label);
        // Left margin 10, dot 7, gap 5, the text, right margin 10. paintEvent() starts the text at
        // 22 = 10 + 7 + 5, so the two must change together.
        setFixedWidth(10 + 7 + 5 + QFontMetrics(Theme::font(12)).horizontalAdvance(label) + 10);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(InspoStyle::mintSoft().withAlpha(0.7).color());
        painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        painter.setBrush(dotColor ? dotColor() : QColor());
        painter.drawEllipse(QRectF(10, (height() - 7) / 2.0, 7, 7));
        painter.setFont(Theme::font(12));
        painter.setPen(Theme::text2().color());
        painter.drawText(QRect(22, 0, width() - 22, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

// The round button at the right end: record, stop or send, or a spinner
// while organising.
class MicButton : public QAbstractButton {
public:
    std::function<QString()> symbol;   // empty while organising
    std::function<bool()> strong;      // mint fill and white symbol

    explicit MicButton(QWidget *parent)
        : QAbstractButton(parent)
        , m_spinner(new Spinner({.side = 18, .inset = 2, .lineWidth = 2, .colour = InspoStyle::mint(), .frameMs = 16,
                                 .stepDegrees = 12, .startDegrees = 0},
                                this))
    {
        setFixedSize(InspirationComposer::micSize, InspirationComposer::micSize);
        setCursor(Qt::PointingHandCursor);
        m_spinner->move((InspirationComposer::micSize - m_spinner->width()) / 2,
                        (InspirationComposer::micSize - m_spinner->height()) / 2);
        m_spinner->hide();
    }

    // Reads strong() for the spinner's colour when called, so it has to be called again once the
    // typed or recording state has changed; refresh() does that.
    void setBusy(bool busy)
    {
        const QColor white(Qt::white);
        m_spinner->setColour(strong && strong() ? DynamicColor{white, white} : InspoStyle::mint());
        m_spinner->setVisible(busy);
    }

    // Limits clicks to the drawn circle; the corners of the square widget do not count.
    bool hitButton(const QPoint &pos) const override
    {
        return QLineF(pos, rect().center()).length() <= width() / 2.0;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool filled = strong && strong();
        painter.setPen(Qt::NoPen);
        painter.setBrush(filled ? InspoStyle::mint().color() : InspoStyle::mintSoft().color());
        painter.drawEllipse(QRectF(rect()));
        const QColor ink = filled ? QColor(Qt::white) : InspoStyle::mint().color();
        const QString name = symbol ? symbol() : QString();
        // An empty name leaves the plain disc, on which the spinner child turns.
        if (name.isEmpty())
            return;
        const double side = symbolSide(14);
        Symbols::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), name, ink);
    }

private:
    Spinner *m_spinner;
};

// What the bar holds while a recording runs: the red dot, the time, the
// level meter, the live words and "取消".
class RecordingStrip : public QWidget {
public:
    static constexpr int meterSpacing = 2;
    static constexpr double barWidth = 2.5;

    // The row layout takes the cancel button into the strip. Everything to its left is painted by
    // hand, which is why the layout holds just a stretch and the button.
    RecordingStrip(InspirationRecorder &recorder, AppButton *cancel, QWidget *parent)
        : QWidget(parent)
        , m_recorder(recorder)
    {
        setMinimumHeight(40);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        row->addWidget(cancel);
        m_shown = recorder.levels();
        m_from = m_shown;
        // Bars glide to each new level over 0.08 s, linearly.
        m_glide.setDuration(80);
        m_glide.setStartValue(0.0);
        m_glide.setEndValue(1.0);
        connect(&m_glide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            const QList<float> &target = m_recorder.levels();
            const double t = value.toDouble();
            // Starts from the target so that a list whose length changed during the glide is shown
            // as it is; bars are blended just when both lists match in length. From 0.2 to 0.6,
            // half way through gives 0.4.
            m_shown = target;
            if (m_from.size() == target.size())
                for (qsizetype i = 0; i < target.size(); ++i)
                    m_shown[i] = float(m_from[i] + (target[i] - m_from[i]) * t);
            update();
        });
        connect(&recorder, &InspirationRecorder::levelsChanged, this, [this] {
            m_glide.stop();
            // A level that arrives mid-glide starts from the bars as drawn now, so they do not
            // jump back. Without motion, while hidden, or when the number of bars changes, the new
            // levels are taken at once.
            m_from = m_shown;
            if (Motion::reduced() || !isVisible() || m_from.size() != m_recorder.levels().size()) {
                m_shown = m_recorder.levels();
                update();
                return;
            }
            m_glide.start();
        });
        connect(&recorder, &InspirationRecorder::elapsedChanged, this, qOverload<>(&QWidget::update));
        connect(&recorder, &InspirationRecorder::transcriptChanged, this, qOverload<>(&QWidget::update));
        m_cancel = cancel;
    }

    // Until the first words arrive this is a prompt; paintEvent() tells the two apart by the empty
    // transcript and draws the prompt paler.
    QString words() const
    {
        return m_recorder.transcript().isEmpty() ? u"正在听，说完点右边结束"_s : m_recorder.transcript();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double mid = height() / 2.0;
        double x = 0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::negative().color());
        painter.drawEllipse(QRectF(x, mid - 3.5, 7, 7));
        // x runs from left to right through the strip: each part is drawn at x and then adds its
        // own width and the gap after it.
        x += 7 + 10;

        const QFont timeFont = Theme::monospacedDigits(12);
        const QString time = Fmt::timecode(m_recorder.elapsed());
        painter.setFont(timeFont);
        painter.setPen(Theme::text2().color());
        const double timeWidth = QFontMetricsF(timeFont).horizontalAdvance(time);
        painter.drawText(QRectF(x, 0, timeWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, time);
        x += timeWidth + 10;

        painter.setPen(Qt::NoPen);
        painter.setBrush(InspoStyle::mint().color());
        for (const float level : m_shown) {
            // Level 0 still draws a 3 px bar and level 1 draws 23 px, both centred on the middle
            // line.
            const double h = double(level) * 20 + 3;
            painter.drawRoundedRect(QRectF(x, mid - h / 2, barWidth, h), barWidth / 2, barWidth / 2);
            x += barWidth + meterSpacing;
        }
        // The last bar has already added its 2 px spacing, so 8 more make the gap before the words
        // 10.
        x += 10 - meterSpacing;

        // The newest words stay in sight: a long text loses its head.
        const QFont wordsFont = Theme::font(13);
        const QFontMetricsF metrics(wordsFont);
        // The words end 10 px before the cancel button, wherever the layout has put it. The width
        // is held at zero or more when the strip is too narrow.
        const QRectF area(x, 0, std::max(0.0, m_cancel->geometry().left() - 10 - x), height());
        QString shown = words();
        // The text may wrap onto two lines. Two average characters are held back because a wrapped
        // line seldom fills its width exactly: 300 px of width and 7 px characters give 600 - 14 =
        // 586.
        const double room = area.width() * 2 - metrics.averageCharWidth() * 2;
        if (metrics.horizontalAdvance(shown) > room) {
            QStringList graphemes = halvero::Text::graphemes(shown);
            // Drops whole graphemes from the front, so an emoji or accented letter is not cut in
            // half. The last one stays even when it does not fit, which also ends the loop in a
            // strip without room.
            while (graphemes.size() > 1 && metrics.horizontalAdvance(u"…"_s + graphemes.join(QString())) > room)
                graphemes.removeFirst();
            shown = u"…"_s + graphemes.join(QString());
        }
        painter.setFont(wordsFont);
        painter.setPen(m_recorder.transcript().isEmpty() ? Theme::text3().color() : Theme::text().color());
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWrapAnywhere, shown);
    }

private:
    InspirationRecorder &m_recorder;
    // Kept for its geometry, which bounds the words in paintEvent().
    AppButton *m_cancel = nullptr;
    QVariantAnimation m_glide;
    // The levels the running glide set out from; m_shown holds what is drawn now.
    QList<float> m_from;
    QList<float> m_shown;
};

// The rounded card behind the menu, the field or strip, and the button.
// The composer's text field. Its prompt keeps to the one line the empty
// field is high, shortened with an ellipsis when the bar is narrow, where
// the field's own prompt would wrap and leave its end on a line below.
class ComposerField : public QPlainTextEdit {
public:
    // Kept apart from QPlainTextEdit's placeholderText, which has to stay unset or the base class
    // would paint a second prompt under this one.
    QString prompt;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPlainTextEdit::paintEvent(event);
        if (prompt.isEmpty() || !document()->isEmpty())
            return;
        QPainter painter(viewport());
        const int margin = int(document()->documentMargin());
        // The inset equals the document margin, so the prompt starts where typed text will.
        const QRect box = viewport()->rect().adjusted(margin, margin, -margin, 0);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         fontMetrics().elidedText(prompt, Qt::ElideRight, box.width()));
    }
};

class Bar : public QWidget {
public:
    explicit Bar(QWidget *parent)
        : QWidget(parent)
    {
        setMinimumHeight(barMinHeight);
        m_turn.setDuration(200);
        m_turn.setEasingCurve(bubbleEasing());
        connect(&m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_live = value.toDouble();
            update();
        });
    }

    // The outline turns mint while recording, on the pages' curve.
    void setRecording(bool recording)
    {
        const double target = recording ? 1 : 0;
        // refresh() calls this on every change, so a turn already heading for the target must not
        // restart. The end value alone does not tell: the jump below sets m_live without touching
        // it, so a resting animation counts as done just when m_live is at the target too.
        if (m_turn.endValue().toDouble() == target && (m_turn.state() == QAbstractAnimation::Running || m_live == target))
            return;
        m_turn.stop();
        if (Motion::reduced() || !isVisible()) {
            m_live = target;
            update();
            return;
        }
        // Starting from m_live lets a recording stopped early turn back from the tint reached, say
        // 0.4, without a flash of full mint.
        m_turn.setStartValue(m_live);
        m_turn.setEndValue(target);
        m_turn.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The card is set in from the widget, most of all at the bottom, to leave room for the
        // shadow. The row margins in the constructor allow for this inset.
        const QRectF card = QRectF(rect()).adjusted(2, 1, -2, -5);
        painter.setPen(Qt::NoPen);
        // Three faint layers, each a pixel larger than the next, overlap into a soft shadow: the
        // outer edge gets one layer, the inner part all three. The card is painted over them.
        for (int i = 3; i >= 1; --i) {
            painter.setBrush(QColor(0, 0, 0, 4));
            painter.drawRoundedRect(card.translated(0, 4).adjusted(-i, -i + 1, i, i), barRadius + i, barRadius + i);
        }
        painter.setBrush(InspoStyle::card().color());
        const QColor line = InspoStyle::line().color();
        const QColor mint = InspoStyle::mint().color();
        // Blends each channel by m_live: 0 is the line colour, 1 is mint. Alpha is left out of the
        // blend and set to 0.6 in the next step.
        const QColor stroke = QColor::fromRgbF(line.redF() + (mint.redF() - line.redF()) * float(m_live),
                                               line.greenF() + (mint.greenF() - line.greenF()) * float(m_live),
                                               line.blueF() + (mint.blueF() - line.blueF()) * float(m_live));
        painter.setPen(QPen(withAlpha(stroke, 0.6), 1));
        painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), barRadius, barRadius);
    }

private:
    QVariantAnimation m_turn;
    // Position of the outline between line colour (0) and mint (1).
    double m_live = 0;
};

} // namespace

InspirationComposer::InspirationComposer(InspirationStore &store, InspirationRecorder &recorder, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_recorder(recorder)
    , m_hintLabel(new ThemedLabel(QString(), Theme::meta(), Theme::negative(), this))
    , m_suggestions(new QWidget(this))
    , m_bar(new Bar(this))
    , m_field(new ComposerField)
    , m_cancel(new AppButton(u"取消"_s, false))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The bar keeps its own height at the bottom of whatever room it gets.
    column->addStretch(1);
    m_hintLabel->setContentsMargins(6, 0, 0, 0);
    m_hintLabel->hide();
    column->addWidget(m_hintLabel);

    auto *chips = new QHBoxLayout(m_suggestions);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    auto *sparkles = new QLabel(m_suggestions);
    sparkles->setPixmap(Symbols::pixmap(u"sparkles"_s, symbolSide(12), InspoStyle::mint().color(), devicePixelRatioF()));
    chips->addWidget(sparkles);
    for (const QString &suggestion : suggestions) {
        auto *chip = new SuggestionChip(suggestion, m_suggestions);
        connect(chip, &QAbstractButton::clicked, this, [this, suggestion] {
            // The ellipsis invites the user to go on, so it is left out of the field; setText()
            // puts the cursor behind the opener.
            setText(QString(suggestion).remove(u"…"_s));
        });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addWidget(m_suggestions);
    // Its width is the composer's: the openers that do not fit step out.
    m_suggestions->setMinimumWidth(1);
    // The composer filters its own events as well, to refit the openers in eventFilter() when its
    // width changes.
    installEventFilter(this);

    auto *row = new QHBoxLayout(m_bar);
    // The card is drawn 1 px below the widget's top and 5 px above its bottom, so margins of 8 and
    // 12 leave 7 px on both sides and the contents sit in the middle of the card.
    row->setContentsMargins(12, 8, 10, 12);
    row->setSpacing(10);

    auto *menu = new MenuButton(m_bar);
    // Without a pinned category the dot falls back to an accent colour.
    menu->dotColor = [this] {
        if (const auto chosen = m_store.category(m_categoryID))
            return InspoStyle::categoryColor(*chosen);
        return AccentStore::shared().color(1).color();
    };
    m_menuButton = menu;
    connect(menu, &QAbstractButton::clicked, this, [this, menu] {
        categoryMenu()->popup(menu->mapToGlobal(QPoint(0, menu->height())));
    });
    row->addWidget(menu, 0, Qt::AlignVCenter);

    m_field->setParent(m_bar);
    // The cast holds because the initialiser list creates a ComposerField.
    static_cast<ComposerField *>(m_field)->prompt = u"说出或写下此刻的灵感，AI 帮你整理、打标签、归类"_s;
    m_field->setFont(Theme::font(14));
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without scroll bars, text beyond the five lines fitField() allows is reached by moving the
    // cursor or scrolling.
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_field->setStyleSheet(u"QPlainTextEdit { background: transparent; }"_s);
    m_field->document()->setDocumentMargin(2);
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1, Qt::AlignVCenter);

    m_cancel->setControlSize(ControlSize::small);
    // The field and the strip both have stretch 1 in the row, and refresh() shows one at a time,
    // so either fills the space between the menu and the round button.
    m_strip = new RecordingStrip(recorder, m_cancel, m_bar);
    m_cancel->setParent(m_strip);
    row->addWidget(m_strip, 1);

    auto *mic = new MicButton(m_bar);
    // Typed text comes first, but isTyped() is false during a recording, so text left in the field
    // does not turn the stop symbol into an arrow.
    mic->symbol = [this]() -> QString {
        if (isOrganizing())
            return {};
        return isTyped() ? u"arrow.up"_s : isRecording() ? u"stop.fill"_s : u"waveform"_s;
    };
    mic->strong = [this] { return isTyped() || isRecording(); };
    m_mic = mic;
    row->addWidget(mic, 0, Qt::AlignVCenter);
    // With a fixed vertical policy the bar keeps its size hint, and the stretch at the top of the
    // column takes the spare height.
    m_bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(m_bar);

    connect(mic, &QAbstractButton::clicked, this, [this] {
        if (isTyped())
            submitText();
        else
            toggleRecording();
    });
    // Tests for organising itself, because toggleRecording() has no such check and a mouse click
    // is held off by the disabled button.
    remoteFocus(mic, u"insp.mic"_s, micSize / 2.0, [this] {
        if (isOrganizing())
            return;
        if (isTyped())
            submitText();
        else
            toggleRecording();
    });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_recorder.cancel(); });
    // Connected after the menu button, strip and round button exist, since refresh() uses all
    // three. Typing changes the symbol and tooltip as well as the height.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        fitField();
        refresh();
    });
    connect(&recorder, &InspirationRecorder::isRecordingChanged, this, &InspirationComposer::refresh);
    connect(&store, &InspirationStore::organizingChanged, this, &InspirationComposer::refresh);
    connect(&store, &InspirationStore::categoriesChanged, this, &InspirationComposer::refresh);
    connect(&Appearance::shared(), &Appearance::changed, this, &InspirationComposer::refresh);
    fitField();
    refresh();
}

InspirationComposer::~InspirationComposer()
{
    // A composer destroyed while visible does not reach its own hideEvent(), because by the time
    // QWidget's destructor runs this class's override is gone. The route is therefore given up
    // here too.
    VoiceRouter::shared().unregister(m_voiceRoute);
}

QString InspirationComposer::text() const
{
    return m_field->toPlainText();
}

void InspirationComposer::setText(const QString &text)
{
    m_field->setPlainText(text);
    // setPlainText() leaves the cursor at the start; the user should go on typing at the end.
    m_field->moveCursor(QTextCursor::End);
}

void InspirationComposer::setCategoryID(std::optional<QString> id)
{
    // refresh() checks the new id at once and drops one the store does not know.
    m_categoryID = std::move(id);
    refresh();
}

bool InspirationComposer::isRecording() const
{
    return m_recorder.isRecording();
}

// Blank text does not count, and neither does text kept in the field while recording. The symbol,
// the tooltip and the click all follow this one answer, so they agree on what the button does.
bool InspirationComposer::isTyped() const
{
    return !halvero::Text::trimmingWhitespaceAndNewlines(text()).isEmpty() && !isRecording();
}

// Follows the store, so the bar is locked while it reports an idea being organised, even one this
// composer did not send.
bool InspirationComposer::isOrganizing() const
{
    return m_store.organizing().has_value();
}

QString InspirationComposer::menuLabel() const
{
    const auto chosen = m_store.category(m_categoryID);
    return chosen ? chosen->name : u"自动归类"_s;
}

QString InspirationComposer::liveWords() const
{
    return static_cast<RecordingStrip *>(m_strip)->words();
}

// No hint hides the label, so it takes no room above the openers.
void InspirationComposer::setHint(std::optional<QString> hint)
{
    m_hint = std::move(hint);
    m_hintLabel->setText(m_hint.value_or(QString()));
    m_hintLabel->setVisible(m_hint.has_value());
}

// Derives the whole look from the present state and may be called at any time and any number of
// times. The pinned category is checked first, because the menu label further down depends on it.
void InspirationComposer::refresh()
{
    // A pinned category that was deleted would file ideas nowhere visible.
    if (m_categoryID && !m_store.category(m_categoryID))
        m_categoryID.reset();
    const bool recording = isRecording();
    const bool organizing = isOrganizing();
    // The suggestions make way for the recording strip and come back with
    // the field, on the bar's own pace.
    const bool suggesting = !m_suggestions->isHidden() && !isFadingOut(m_suggestions);
    // The two are equal just when the row is wrong: shown while recording, or gone while not. In
    // the other cases nothing starts, so repeated calls do not restart a fade.
    if (suggesting == recording)
        fadeVisible(m_suggestions, !recording, suggestionFadeMs);
    m_field->setVisible(!recording);
    m_strip->setVisible(recording);
    m_field->setReadOnly(organizing);
    m_field->setEnabled(!organizing);
    // A disabled button sends no clicks, so no new recording starts from it while an idea is being
    // organised.
    m_mic->setEnabled(!organizing);
    m_mic->setToolTip(isTyped() ? u"记录（回车）"_s : recording ? u"说完了"_s : u"说一段灵感，会保留原始录音"_s);
    // Taken anew on each call so that a change of appearance reaches the typed text and the
    // prompt, which ComposerField paints in the PlaceholderText colour.
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Text, Theme::text().color());
    palette.setColor(QPalette::PlaceholderText, Theme::text3().color());
    m_field->setPalette(palette);
    static_cast<MenuButton *>(m_menuButton)->setLabel(menuLabel());
    // Comes after the field's and strip's switch; the spinner's colour is read from the typed and
    // recording state at this point.
    static_cast<MicButton *>(m_mic)->setBusy(organizing);
    m_mic->update();
    static_cast<Bar *>(m_bar)->setRecording(recording);
    update();
}

// Counts lines as wrapped, not just paragraphs: a paragraph broken over two lines and a short one
// make three. A block not laid out yet counts as one. With a line spacing of 20, three lines give
// 3 × 20 + 8 = 68 px; from the fifth line on the height stays.
void InspirationComposer::fitField()
{
    const QFontMetrics metrics(m_field->font());
    int lines = 0;
    for (QTextBlock block = m_field->document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = std::clamp(lines, 1, 5);
    m_field->setFixedHeight(lines * metrics.lineSpacing() + 8);
}

// Builds the menu afresh each time, so it shows the store's present categories and choice. The
// composer owns it and replaces it at the next call, so callers should not keep the pointer.
QMenu *InspirationComposer::categoryMenu()
{
    // deleteLater() lets the old menu finish any event or action it is still handling.
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new QMenu(this);
    const QColor ink = Theme::text().color();
    QAction *automatic = m_menu->addAction(Symbols::icon(m_categoryID ? u"sparkles"_s : u"checkmark"_s, ink),
                                           u"让 AI 归类"_s);
    connect(automatic, &QAction::triggered, this, [this] { setCategoryID(std::nullopt); });
    m_menu->addSeparator();
    for (const InspirationCategory &category : m_store.categories()) {
        const bool chosen = m_categoryID == category.id;
        QAction *action = m_menu->addAction(
            Symbols::icon(chosen ? u"checkmark"_s : u"circle.fill"_s,
                          chosen ? ink : InspoStyle::categoryColor(category)),
            category.name);
        // Copies the id into the handler, because the category reference does not outlast the
        // loop.
        connect(action, &QAction::triggered, this, [this, id = category.id] { setCategoryID(id); });
    }
    return m_menu;
}

// Return arrives here directly from eventFilter(), without passing the button's state, so blank
// text and a running organisation are turned away here. In both cases the text stays in the field.
void InspirationComposer::submitText()
{
    const QString trimmed = halvero::Text::trimmingWhitespaceAndNewlines(text());
    if (trimmed.isEmpty() || isOrganizing())
        return;
    // The trimmed copy was taken before the field is emptied. Clearing also runs refresh(), so the
    // category read below has just been checked against the store.
    m_field->clear();
    setHint(std::nullopt);
    const std::optional<QString> category = m_categoryID;
    // The two empty values are the audio and the duration, which a typed idea does not have.
    m_store.capture(trimmed, std::nullopt, std::nullopt, category, QDateTime::currentDateTime());
}

void InspirationComposer::toggleRecording()
{
    if (isRecording()) {
        // Stopping sends nothing itself; the words and audio come through the callback given to
        // start().
        m_recorder.stop();
        return;
    }
    // Clears the message of an earlier attempt before a new refusal or error can take its place.
    setHint(std::nullopt);
    if (const std::optional<VoiceError> denied = VoiceInput::requestPermissions()) {
        setHint(denied->message());
        return;
    }
    // The menu may change while the user speaks; the idea keeps this choice.
    const std::optional<QString> category = m_categoryID;
    // The callback may run after the page has closed, so it holds guarded pointers that turn null
    // instead of capturing this.
    QPointer<InspirationComposer> self(this);
    QPointer<InspirationStore> store(&m_store);
    m_recorder.start([self, store, category](const InspirationRecorder::Result &result) {
        // An error has no one to be shown to once the composer is gone, so it is dropped then.
        if (const auto *error = std::get_if<VoiceError>(&result)) {
            if (self)
                self->setHint(error->message());
            return;
        }
        // The recording belongs to the store from here, even when the bar
        // has gone meanwhile.
        const auto &recording = std::get<InspirationRecorder::Recording>(result);
        if (store)
            store->capture(recording.text, recording.audio, recording.duration, category,
                           QDateTime::currentDateTime());
    });
}

void InspirationComposer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A second show without a hide in between keeps the route it has, so the router does not get
    // two for one composer.
    if (m_voiceRoute)
        return;
    QPointer<InspirationComposer> self(this);
    // Both actions test the state first: toggleRecording() would end a running recording if asked
    // to start again. The guarded pointer makes them do nothing once the composer is gone.
    m_voiceRoute = VoiceRouter::shared().push(VoiceRouter::Target{
        [self] {
            if (self && !self->isRecording())
                self->toggleRecording();
        },
        [self] {
            if (self && self->isRecording())
                self->m_recorder.stop();
        },
        [self] { return self && self->isRecording(); },
    });
}

void InspirationComposer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    VoiceRouter::shared().unregister(m_voiceRoute);
    // An empty route lets the next showEvent() register again.
    m_voiceRoute.reset();
}

bool InspirationComposer::eventFilter(QObject *watched, QEvent *event)
{
    // The openers keep their size: those that no longer fit the row's width
    // step out, last first, rather than lying over each other.
    if (watched == this && event->type() == QEvent::Resize) {
        const QLayout *row = m_suggestions->layout();
        int used = 0;
        bool fits = true;
        // Adds up wanted widths, hidden openers included, so they return when the row widens. With
        // spacing 8 and widths 16, 100 and 120 the sum runs 16, 124, 252: at a width of 200 the
        // second chip stays and the third goes. Once one does not fit, fits stays false for those
        // after it.
        for (int i = 0; i < row->count(); ++i) {
            QWidget *item = row->itemAt(i)->widget();
            if (!item)
                continue;
            // A chip's fixed width is in its minimum width, as it gives no size hint of its own;
            // the icon label has a hint.
            used += (used > 0 ? row->spacing() : 0) + std::max(item->sizeHint().width(), item->minimumWidth());
            fits = fits && used <= width();
            // The icon in front is no SuggestionChip, so it takes up width but stays visible.
            if (dynamic_cast<SuggestionChip *>(item))
                item->setVisible(fits);
        }
    }
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Return and the keypad's Enter send, while Shift keeps the line break. The key is
        // consumed even when submitText() turns the text away, so no stray empty line appears.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & Qt::ShiftModifier)) {
            submitText();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vellora
