#pragma once

#include "Bubble/PressStyle.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QWidget>

#include <functional>

namespace vellora {

// The bubble's typed-input row: a one-line field with a send button. Return
// or the button hand over the text as typed and clear the field.
class InputRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 32;
    static constexpr double radius = 8;

    InputRow(const QString &placeholder, std::function<void(const QString &)> onSubmit, QWidget *parent = nullptr);

    // Called on every change that leaves the field non-empty.
    std::function<void()> onBegin;

    void setPlaceholder(const QString &placeholder);
    QLineEdit *field() const { return m_field; }
    QAbstractButton *sendButton() const { return m_send; }
    void submit();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(const QString &)> m_onSubmit;
    QLineEdit *m_field;
    QAbstractButton *m_send;
};

} // namespace vellora
