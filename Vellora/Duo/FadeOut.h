#pragma once

#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

namespace vellora {

// A still picture of the content before a phase change, fading out over the
// new content and then deleting itself: the phase's transition without an
// effect on the live widgets. It takes no clicks.
class FadeOut : public QWidget {
    Q_OBJECT

public:
    FadeOut(const QPixmap &picture, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    QVariantAnimation m_animation;
};

} // namespace vellora
