#pragma once

#include "Assistant/AssistantModel.h"

#include <QWidget>

#include <functional>

namespace vellora {

class InputRow;

// Every question, confirmation, error and notice of the dialogue: an icon,
// an optional title, the text, answer chips and optionally a typing field.
class MessageView : public QWidget {
    Q_OBJECT
public:
    static QString inputPlaceholder() { return QStringLiteral("或者打字"); }

    MessageView(const MessageBubble &message, std::function<void(const QString &)> onSubmit,
                QWidget *parent = nullptr);
    InputRow *inputRow() const { return m_input; }

private:
    InputRow *m_input = nullptr;
};

} // namespace vellora
