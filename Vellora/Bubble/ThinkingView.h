#pragma once

#include <QTimer>
#include <QWidget>

namespace vellora {

// The card shown while a sentence is being understood: the sentence and a
// small spinner with "正在理解".
class ThinkingView : public QWidget {
    Q_OBJECT
public:
    explicit ThinkingView(const QString &text, QWidget *parent = nullptr);
};

// The smallest indeterminate progress indicator: a turning arc.
class Spinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 12;
    explicit Spinner(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer m_frame;
    int m_step = 0;
};

} // namespace vellora
