#pragma once

#include <QWidget>

namespace vellora {

// The card shown while a sentence is being understood: the sentence and a
// small spinner with "正在理解".
class ThinkingView : public QWidget {
    Q_OBJECT
public:
    explicit ThinkingView(const QString &text, QWidget *parent = nullptr);
};

} // namespace vellora
