#pragma once

#include <QAbstractButton>

namespace vellora {

// The prompt of a record without text: a dashed rounded box holding a pencil
// and the prompt, answering clicks anywhere inside.
class BlankPrompt : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double radius = 12;

    explicit BlankPrompt(const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vellora
