#pragma once

#include <QAbstractButton>

namespace vellora {

// The button above the free-notes list that opens the voice-to-article
// writer: a wand tile, the writer's name with its one-line pitch, and a
// microphone, on an accent-tinted card.
class RudeveruButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit RudeveruButton(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vellora
