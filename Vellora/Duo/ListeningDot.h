#pragma once

#include <QWidget>

namespace vellora {

// The glowing dot of the article writer's listening line; its opacity
// follows the microphone level.
class ListeningDot : public QWidget {
    Q_OBJECT

public:
    explicit ListeningDot(QWidget *parent = nullptr);
    void setLevel(double level);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_level = 0;
};

} // namespace vellora
