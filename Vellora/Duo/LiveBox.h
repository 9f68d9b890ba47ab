#pragma once

#include <QWidget>

namespace vellora {

// The article writer's box of dictated text: a raised rounded box with a
// gradient border while listening, half faded while there is nothing in it.
class LiveBox : public QWidget {
    Q_OBJECT

public:
    explicit LiveBox(QWidget *parent = nullptr);
    void setListening(bool listening);
    void setDimmed(bool dimmed);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_listening = false;
    bool m_dimmed = false;
};

} // namespace vellora
