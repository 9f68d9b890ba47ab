#pragma once

#include "Assistant/AssistantModel.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace vellora {

class BubbleText;
class InputRow;
class VoiceInput;
class Waveform;

// The card of a running voice turn: the level meter, whether recognition has
// started, the words heard so far (or an example), an optional question with
// answer chips, a button to finish speaking and a field to type instead. The
// first keystroke switches it to typing for good.
class ListeningView : public QWidget {
    Q_OBJECT
public:
    static QString example();
    static QString status(bool listening);
    static QString placeholder(bool typing);

    ListeningView(VoiceInput *voice, std::optional<QString> prompt, const QList<BubbleAction> &actions,
                  QWidget *parent = nullptr);

    std::function<void()> onStop;
    std::function<void()> onBegin;
    std::function<void(const QString &)> onSubmit;

    bool typing() const { return m_typing; }
    InputRow *inputRow() const { return m_input; }
    BubbleText *transcriptText() const { return m_transcript; }
    QWidget *levelRow() const { return m_levelRow; }

private:
    void refresh();
    void beginTyping();

    VoiceInput *m_voice;
    bool m_typing = false;
    QWidget *m_levelRow;
    Waveform *m_waveform;
    BubbleText *m_status;
    BubbleText *m_transcript;
    InputRow *m_input;
};

} // namespace vellora
