/*
 * Shows a running voice turn and lets the user type instead. Signals from the voice input lead to
 * refresh(), which rewrites the status and transcript from the current state, while level changes
 * go straight to the waveform. Stopping, starting to type and submitting leave through the three
 * public callbacks, any of which may be unset. Typing is a one-way switch: m_typing is not reset
 * here, and the level row and transcript are not shown again.
 */
#include "Bubble/ListeningView.h"

#include "Bubble/BubbleText.h"
#include "Bubble/ChipRow.h"
#include "Bubble/InputRow.h"
#include "Bubble/PressStyle.h"
#include "Bubble/Waveform.h"
#include "Services/VoiceInput.h"
#include "Support/ContinuousCorners.h"
#include "Support/Theme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace vellora {

namespace {
// "说完了": a small raised text button.
class StopButton : public QAbstractButton {
public:
    explicit StopButton(QWidget *parent) : QAbstractButton(parent), m_press(this)
    {
        setText(QStringLiteral("说完了"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        const QFont font = Theme::font(12, QFont::Medium);
        // The text has to be set before it is measured, and the font must match the one in
        // paintEvent(). A text 36 wide gives a button of 52, with 8 free on each side.
        setFixedSize(int(std::ceil(QFontMetricsF(font).horizontalAdvance(text()) + 16)), 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        m_press.apply(painter, bounds);
        painter.fillPath(continuousRoundedRect(bounds, 6), Theme::raised().color());
        painter.setFont(Theme::font(12, QFont::Medium));
        painter.setPen(Theme::text().color());
        painter.drawText(bounds, Qt::AlignCenter, text());
    }

private:
    PressStyle m_press;
};
} // namespace

QString ListeningView::example()
{
    return QStringLiteral("例如：下周五下午两点开周会，半小时");
}

QString ListeningView::status(bool listening)
{
    return listening ? QStringLiteral("正在听") : QStringLiteral("准备中");
}

QString ListeningView::placeholder(bool typing)
{
    return typing ? QStringLiteral("输入会议安排，回车发送") : QStringLiteral("或者在这里打字，回车发送");
}

ListeningView::ListeningView(VoiceInput *voice, std::optional<QString> prompt, const QList<BubbleAction> &actions,
                             QWidget *parent)
    : QWidget(parent), m_voice(voice)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    if (prompt)
        column->addWidget(new BubbleText(*prompt, Theme::body(), Theme::text2(), 0, this));

    // The meter, status and stop button share one container so that beginTyping() can hide them
    // with a single call and the column closes the gap.
    m_levelRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_levelRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_waveform = new Waveform(m_levelRow);
    m_status = new BubbleText(QString(), Theme::caption(), Theme::text2(), 1, m_levelRow);
    auto *stop = new StopButton(m_levelRow);
    // The callback is looked up at the click and not copied here, since the owner can assign it
    // only after construction.
    connect(stop, &QAbstractButton::clicked, this, [this] {
        if (onStop)
            onStop();
    });
    row->addWidget(m_waveform, 0, Qt::AlignVCenter);
    row->addWidget(m_status, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(stop, 0, Qt::AlignVCenter);
    column->addWidget(m_levelRow);

    m_transcript = new BubbleText(QString(), Theme::body(), Theme::text3(), 0, this);
    column->addWidget(m_transcript);

    if (!actions.isEmpty())
        column->addWidget(new ChipRow(actions, this));

    m_input = new InputRow(placeholder(false), [this](const QString &text) {
        if (onSubmit)
            onSubmit(text);
    }, this);
    // InputRow calls this on every change that leaves text in the field; beginTyping() lets only
    // the first one through.
    m_input->onBegin = [this] { beginTyping(); };
    column->addWidget(m_input);

    if (m_voice) {
        // With this view as the context, the connections end when it is destroyed, even if the
        // voice input lives on.
        connect(m_voice, &VoiceInput::isListeningChanged, this, &ListeningView::refresh);
        connect(m_voice, &VoiceInput::transcriptChanged, this, &ListeningView::refresh);
        connect(m_voice, &VoiceInput::levelHistoryChanged, this,
                [this] { m_waveform->setLevels(m_voice->levelHistory()); });
        // The signal reports only later changes, so levels recorded before this card existed are
        // fetched once here.
        m_waveform->setLevels(m_voice->levelHistory());
    } else {
        // Without a voice input the waveform gets a row of zero levels in place of a history.
        m_waveform->setLevels(QList<float>(18, 0.0f));
    }
    // Fills the status and transcript, created empty above; it must come after both exist.
    refresh();
}

void ListeningView::refresh()
{
    // A missing voice input counts as not listening with nothing heard, so the card shows "准备中"
    // and the example.
    const bool listening = m_voice && m_voice->isListening();
    const QString heard = m_voice ? m_voice->transcript() : QString();
    m_status->setText(status(listening));
    if (heard.isEmpty()) {
        m_transcript->setText(example());
        // One widget serves both the example and the heard words, so the style is set along with
        // the text each time. If the transcript becomes empty again, the dimmer example returns.
        m_transcript->setStyle(Theme::body(), Theme::text3());
    } else {
        m_transcript->setText(heard);
        m_transcript->setStyle(Theme::font(15), Theme::text());
    }
}

void ListeningView::beginTyping()
{
    if (m_typing)
        return;
    // Set before anything else happens, so a further call made from within onBegin returns at
    // once.
    m_typing = true;
    m_levelRow->hide();
    m_transcript->hide();
    m_input->setPlaceholder(placeholder(true));
    // Called last, so the owner finds typing() true and the voice widgets already hidden, and can
    // adjust to the card's new height.
    if (onBegin)
        onBegin();
}

} // namespace vellora
