/*
 * Builds the cards that show how a command will be parsed and that set up the language model, and
 * runs the connection test. Changes to the relevant settings or to the network lead to
 * refreshPipeline, which works out the active stage again. A typed key waits in m_apiKey until
 * submitKey or test hands it to the store, while the address is committed when editing ends. The
 * test first commits both, then sends one request built from the stored values, and its reply
 * comes back later through setTestResult and setTesting. Both cards must exist before the methods
 * that update their widgets are called.
 */
#include "Settings/SettingsView.h"

#include "command/Calendar.h"
#include "command/LLMPrompt.h"
#include "Platform/OnDeviceLLM.h"
#include "Services/CalendarService.h"
#include "Services/ChatCompletionClient.h"
#include "Services/IntentEngine.h"
#include "Settings/ParsePipeline.h"
#include "Settings/SettingsCard.h"
#include "Settings/SettingsControls.h"
#include "Support/AccentStore.h"
#include "Support/AppButton.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/IconButton.h"
#include "Support/NetworkMonitor.h"
#include "Support/RowDivider.h"
#include "Support/SettingRow.h"
#include "Support/SettingsStore.h"
#include "Support/SmallSwitch.h"
#include "Support/Spinner.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

constexpr double resultSymbolSize = 11;

// A two-option picker drawn as one rounded bar with the chosen half raised.
class SegmentedControl : public QWidget {
public:
    SegmentedControl(QStringList labels, QWidget *parent = nullptr) : QWidget(parent), m_labels(std::move(labels))
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    }
    // Called with the index of the segment clicked. The control does not move its own selection;
    // the owner answers with setSelected, so the raised half shows what is stored.
    std::function<void(int)> onSelect;
    int selected = 0;
    void setSelected(int index)
    {
        selected = index;
        update();
    }
    // All segments get the width of the widest label plus 24, with 2 of margin at either end. If
    // the widest of two labels measures 30, a segment is 54 wide and the control 112 by 26.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(Theme::font(12));
        int width = 0;
        for (const QString &label : m_labels)
            width = std::max(width, metrics.horizontalAdvance(label) + 24);
        return QSize(width * int(m_labels.size()) + 4, 26);
    }
    QRectF segment(int index) const
    {
        // Undoes the sum in sizeHint: at a width of 112 with two labels each segment is 54 wide,
        // and the second starts at 56. The lower bound of 1 avoids a division by zero when there
        // are no labels.
        const double each = (width() - 4.0) / std::max<qsizetype>(1, m_labels.size());
        return QRectF(2 + index * each, 2, each, height() - 4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::raised().color());
        painter.drawRoundedRect(QRectF(rect()), 7, 7);
        // The raised half is drawn over the ground and before the labels, so the text stays on top
        // of it.
        painter.setBrush(Theme::surface().color());
        painter.setPen(QPen(Theme::cardBorder().color(), 0.5));
        painter.drawRoundedRect(segment(selected), 5.5, 5.5);
        for (int i = 0; i < m_labels.size(); ++i) {
            painter.setFont(Theme::font(12, i == selected ? QFont::Medium : QFont::Normal));
            painter.setPen(i == selected ? Theme::text().color() : Theme::text2().color());
            painter.drawText(segment(i), Qt::AlignCenter, m_labels.at(i));
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Uses the same rectangles as the painting, so what is seen is what is hit. A release in
        // the margin outside the segments selects nothing.
        for (int i = 0; i < m_labels.size(); ++i)
            if (segment(i).contains(event->position()) && onSelect)
                onSelect(i);
    }

private:
    QStringList m_labels;
};

class SymbolLabel : public QLabel {
public:
    SymbolLabel() { setFixedSize(int(symbolSide(resultSymbolSize)), int(symbolSide(resultSymbolSize))); }
    // Sets what to draw but does not make the label visible. It hides QWidget::show() for this
    // type, so callers use setVisible(true) as well.
    void show(const QString &symbol, DynamicColor tint)
    {
        m_symbol = symbol;
        m_tint = tint;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(painter, QRectF(rect()), m_symbol, m_tint.color());
    }

private:
    QString m_symbol;
    DynamicColor m_tint;
};

// The rounded, raised ground the parse chain sits on.
class RaisedWell : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 14), Theme::raised().color());
    }
};

// Puts a small caption above a field. The layout gives the holder ownership of both, so only the
// holder needs a place in a card.
QWidget *labelled(const QString &label, QWidget *field)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new ThemedLabel(label, Theme::meta(), Theme::text3()));
    column->addWidget(field);
    return holder;
}

QLineEdit *textField(const QString &text)
{
    auto *field = new QLineEdit(text);
    field->setFont(Theme::body());
    SettingsControls::styleField(field);
    return field;
}

} // namespace

// Creates the picker and the parse chain, then connects what can change them. The footnote starts
// blank and is filled by refreshPipeline at the end.
SettingsCard *SettingsView::pipelineCard()
{
    m_pipelineCard = new SettingsCard(u"指令理解"_s, QString());
    auto *picker = new SegmentedControl({u"自动"_s, u"仅离线"_s});
    picker->setAccessibleName(u"解析方式"_s);
    picker->setSelected(settings.parseMode() == ParseMode::localOnly ? 1 : 0);
    picker->onSelect = [this](int index) {
        settings.setParseMode(index == 1 ? ParseMode::localOnly : ParseMode::automatic);
    };
    // Moves the picker for a click and for a change made elsewhere alike, since both arrive as
    // this signal.
    connect(&settings, &SettingsStore::parseModeChanged, picker,
            [this, picker] { picker->setSelected(settings.parseMode() == ParseMode::localOnly ? 1 : 0); });
    m_pipelineCard->addContent(new SettingRow(u"解析方式"_s, std::nullopt, picker));

    // Gives the status text of one stage, reading settings, network and model afresh on each call.
    // For the cloud stage the first obstacle wins: switched off, then no key, then offline. With
    // no key and no network, a remote address therefore reports the missing key, while a loopback
    // address shows the model's name.
    const auto detail = [this](ParseStage stage) -> QString {
        const OnDeviceLLM &onDevice = engine.onDevice();
        switch (stage) {
        case ParseStage::cloud: {
            if (settings.parseMode() == ParseMode::localOnly)
                return u"已关闭"_s;
            // A server on this machine needs neither a key nor the network.
            const bool local = ChatCompletionClient::isLoopback(settings.llmBaseURL());
            if (settings.apiKey().isEmpty() && !local)
                return u"未填写 API Key"_s;
            if (!network.isOnline() && !local)
                return u"离线"_s;
            return settings.llmModel();
        }
        case ParseStage::onDevice:
            if (!onDevice.isAvailable())
                return onDevice.statusText();
            // The stored switch alone is not enough: in offline-only mode this stage reads as off
            // even with the switch on.
            return settings.useOnDeviceModel() && settings.parseMode() == ParseMode::automatic ? u"已启用"_s
                                                                                               : u"已关闭"_s;
        case ParseStage::rules:
            return u"始终可用"_s;
        }
        return {};
    };
    // The rules stage is just a starting value; refreshPipeline below sets the real one before
    // this method returns.
    m_pipeline = new ParsePipeline(ParseStage::rules, detail);
    // The chain sits on a raised well of its own inside the card.
    auto *well = new RaisedWell;
    auto *wellLayout = new QVBoxLayout(well);
    wellLayout->setContentsMargins(6, 6, 6, 6);
    wellLayout->addWidget(m_pipeline);
    connect(&Appearance::shared(), &Appearance::changed, well, qOverload<>(&QWidget::update));
    auto *spaced = new QWidget;
    auto *spacedLayout = new QVBoxLayout(spaced);
    spacedLayout->setContentsMargins(0, 8, 0, 8);
    spacedLayout->addWidget(well);
    m_pipelineCard->addContent(spaced);

    // These settings are the ones the status texts read. A new setting used in the lambda above
    // needs its signal here, or the chain would show an old state.
    for (auto signal :
         {&SettingsStore::parseModeChanged, &SettingsStore::apiKeyChanged, &SettingsStore::useOnDeviceModelChanged,
          &SettingsStore::llmModelChanged, &SettingsStore::llmBaseURLChanged})
        connect(&settings, signal, this, &SettingsView::refreshPipeline);
    connect(&network, &NetworkMonitor::isOnlineChanged, this, &SettingsView::refreshPipeline);
    refreshPipeline();
    return m_pipelineCard;
}

// Works out the stage a command would use now, then updates the chain and the footnote from that
// one result so the two agree.
void SettingsView::refreshPipeline()
{
    const ParseStage active = ParseStages::active(settings, network.isOnline(), engine.onDevice());
    m_pipeline->refresh(active);
    m_pipelineCard->footnoteLabel()->setText(u"当前使用"_s + ParseStages::title(active)
                                             + u"。上一级不可用时自动退到下一级，离线也能创建会议"_s);
}

SettingsCard *SettingsView::modelCard()
{
    auto *card = new SettingsCard(
        u"大模型"_s,
        u"接口兼容 OpenAI 格式，填 http://localhost:11434/v1 可接入本地 Ollama。API Key 保存在系统密钥环中"_s);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Filled from the panel's own copy of the key, not from the store.
    m_keyField = textField(m_apiKey);
    m_keyField->setEchoMode(QLineEdit::Password);
    m_keyField->setPlaceholderText(u"sk-…（DeepSeek 开放平台获取）"_s);
    // textEdited fires for typing but not for setText, so m_keyEdited marks only what the user has
    // changed. The key goes no further than the panel here.
    connect(m_keyField, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_apiKey = text;
        m_keyEdited = true;
    });
    connect(m_keyField, &QLineEdit::returnPressed, this, &SettingsView::submitKey);
    column->addWidget(labelled(u"API Key"_s, m_keyField));

    auto *endpoint = new QHBoxLayout;
    endpoint->setSpacing(12);
    m_baseURLField = textField(settings.llmBaseURL());
    // The address is taken whole, never per keystroke, so that no request
    // (and no key) goes to a half-typed host.
    connect(m_baseURLField, &QLineEdit::editingFinished, this, &SettingsView::commitBaseURL);
    connect(&settings, &SettingsStore::llmBaseURLChanged, m_baseURLField, [this] {
        // While the field has the focus its text belongs to the user, so a change from elsewhere
        // does not overwrite a half-typed address.
        if (!m_baseURLField->hasFocus() && m_baseURLField->text() != settings.llmBaseURL())
            m_baseURLField->setText(settings.llmBaseURL());
    });
    endpoint->addWidget(labelled(u"接口地址"_s, m_baseURLField), 1);
    m_modelField = textField(settings.llmModel());
    // Unlike the address, the model name is stored with each keystroke, so the parse chain follows
    // it as it is typed.
    connect(m_modelField, &QLineEdit::textEdited, &settings, &SettingsStore::setLlmModel);
    auto *model = labelled(u"模型"_s, m_modelField);
    model->setFixedWidth(150);
    endpoint->addWidget(model);
    column->addLayout(endpoint);

    auto *testRow = new QHBoxLayout;
    testRow->setSpacing(10);
    m_testButton = new AppButton(u"保存并测试"_s, true);
    // The padding counts twice, once per side: a horizontal padding of 12 gives a minimum width of
    // 96.
    m_testButton->setMinimumWidth(72 + int(2 * m_testButton->buttonStyle().horizontalPadding()));
    connect(m_testButton, &QAbstractButton::clicked, this, &SettingsView::test);
    testRow->addWidget(m_testButton);
    // Turns while the test runs.
    m_busy = new Spinner({.side = 14, .inset = 1.5, .frameMs = 50, .startDegrees = 0});
    m_busy->hide();
    testRow->addWidget(m_busy);
    auto *icon = new SymbolLabel;
    m_resultIcon = icon;
    icon->hide();
    testRow->addWidget(icon);
    auto *text = new ThemedLabel(QString(), Theme::caption(), Theme::text2());
    text->setWordWrap(true);
    // Room for two lines: a line spacing of 16 gives 34. Longer messages are cut off here and can
    // be read in full in the tooltip.
    text->setMaximumHeight(2 * text->fontMetrics().lineSpacing() + 2);
    text->hide();
    m_resultText = text;
    testRow->addWidget(text, 1);
    // Keeps the button at the left while there is no result beside it.
    testRow->addStretch(0);
    column->addLayout(testRow);
    column->addWidget(new RowDivider);
    const OnDeviceLLM &onDevice = engine.onDevice();
    if (onDevice.isAvailable()) {
        m_onDeviceSwitch = SettingsControls::toggle(settings, &SettingsStore::useOnDeviceModel,
                                                    &SettingsStore::setUseOnDeviceModel,
                                                    &SettingsStore::useOnDeviceModelChanged);
    } else {
        // A greyed switch that reads "on" promises a stage that cannot run:
        // without a model it shows off, and the stored choice is kept for a
        // system that has one.
        m_onDeviceSwitch = new SmallSwitch(false);
        m_onDeviceSwitch->setEnabled(false);
    }
    column->addWidget(new SettingRow(u"无网时用 端侧模型"_s, onDevice.statusText(), m_onDeviceSwitch));
    card->addContent(body);
    return card;
}

// Runs when Return is pressed in the key field. The flag is cleared before the attempt, so a
// refused key is not offered again until it is edited. An emptied field counts as an edit and is
// passed on too; a refusal appears as a failed result, while success shows nothing.
void SettingsView::submitKey()
{
    if (!m_keyEdited)
        return;
    m_keyEdited = false;
    if (const auto refused = settings.setAPIKey(m_apiKey))
        setTestResult(TestResult{false, *refused});
}

// Called when editing ends and again at the start of a test, which covers an address whose field
// still has the focus. The comparison keeps an unchanged address from being stored again, and the
// null check allows a call before modelCard() has run.
void SettingsView::commitBaseURL()
{
    if (m_baseURLField && m_baseURLField->text() != settings.llmBaseURL())
        settings.setLlmBaseURL(m_baseURLField->text());
}

// Switches the button, its label and the spinner between idle and busy. It needs the widgets from
// modelCard() and the page to exist.
void SettingsView::setTesting(bool testing)
{
    m_testing = testing;
    m_testButton->setText(testing ? u"正在测试"_s : u"保存并测试"_s);
    // Disabling the focused button would hand the focus to the next control
    // and scroll the page to it, away from the button just pressed. The
    // focus waits on the page and comes back when the test ends.
    if (testing && m_testButton->hasFocus()) {
        m_testHadFocus = true;
        m_page->setFocus(Qt::OtherFocusReason);
    }
    // This sits between the two focus steps on purpose: the focus must have left before the button
    // is disabled, and the button must be enabled again before it can take the focus back.
    m_testButton->setEnabled(!testing);
    if (!testing && m_testHadFocus) {
        m_testHadFocus = false;
        // The focus returns only if it is still waiting on the page; if the user has moved to
        // another control meanwhile, it stays there.
        if (m_page->hasFocus())
            m_testButton->setFocus(Qt::OtherFocusReason);
    }
    m_testButton->updateGeometry();
    m_busy->setVisible(testing);
}

// Keeps the result for testResult() and shows it beside the button; an empty optional hides both
// icon and text. Refused keys come through here as well as replies.
void SettingsView::setTestResult(std::optional<TestResult> result)
{
    m_testResult = std::move(result);
    // The member is declared as a plain QLabel because the type is local to this source. The cast
    // holds as long as modelCard() is the one place that sets it, and with a SymbolLabel.
    auto *icon = static_cast<SymbolLabel *>(m_resultIcon);
    if (!m_testResult) {
        icon->hide();
        m_resultText->hide();
        return;
    }
    icon->show(m_testResult->ok ? u"checkmark"_s : u"exclamationmark.triangle"_s,
               m_testResult->ok ? Theme::positive() : Theme::negative());
    icon->setVisible(true);
    m_resultText->setText(m_testResult->text);
    m_resultText->setToolTip(m_testResult->text);
    m_resultText->setVisible(true);
}

// Commits what was typed, sends the sample sentence once and reports through testFinished. A call
// during a running test does nothing and emits nothing.
void SettingsView::test()
{
    if (m_testing)
        return;
    commitBaseURL();
    if (m_keyEdited) {
        m_keyEdited = false;
        // A key the keyring would not take is kept for this run, but the user
        // must hear that it will be gone after a restart.
        if (const auto refused = settings.setAPIKey(m_apiKey)) {
            // No request is sent in this case, and the busy state was never entered, so it needs
            // no undoing. The edited flag is already cleared, so pressing the button again goes on
            // to the request.
            setTestResult(TestResult{false, *refused});
            emit testFinished();
            return;
        }
    }
    setTesting(true);

    // The client is filled from the store after the commits above, so the test uses the saved
    // address, key and model, not the raw text of the fields.
    ChatCompletionClient client;
    client.baseURL = settings.llmBaseURL();
    client.apiKey = settings.apiKey();
    client.model = settings.llmModel();
    client.timeout = 10;
    client.json = true;
    // The clock can be supplied from outside, so the date the prompt is built with need not be the
    // real one.
    const QString user = halvero::LLMPromptBuilder::userPrompt(
        sampleSentence, m_clock().toLocalTime(), calendar.calendarNames(), halvero::Calendar::chinaWeek());
    // Shared with the callback because the reply arrives after this method has returned, when a
    // local timer would be gone.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    client.complete(halvero::LLMPromptBuilder::systemPrompt(), user, this, [this, started](Outcome<QString> reply) {
        // Read before decoding, so the time shown covers the request and not the check of its
        // answer.
        const qint64 elapsed = started->elapsed();
        if (reply.hasValue()) {
            // Reaching the server is not enough: the reply must also decode as the answer the
            // parser expects. A usable reply after 840 ms reads 连接成功，840 ms; an undecodable one
            // counts as a failure though the connection worked.
            if (halvero::LLMResponseDecoder::decode(reply.value()))
                setTestResult(TestResult{true, u"连接成功，"_s + QString::number(elapsed) + u" ms"_s});
            else
                setTestResult(TestResult{false, u"已连接，但返回格式不符合预期"_s});
        } else {
            setTestResult(TestResult{false, reply.errorDescription()});
        }
        // The result is set and the busy state ended before the signal goes out, so a listener
        // sees testing() false and the new testResult().
        setTesting(false);
        emit testFinished();
    });
}

} // namespace vellora
