#pragma once

#include <QUrl>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace vellora {

// A local picture enlarged over the whole window on a dark layer. A click
// anywhere but on its two buttons, or Escape, closes it; the first button
// opens the file in the default application.
class ImageLightbox : public QWidget {
    Q_OBJECT

public:
    static constexpr double margin = 48;
    static constexpr double buttonSide = 32;
    static constexpr double buttonGap = 8;
    static constexpr double inset = 16;

    // Covers `parent` entirely and follows its size.
    ImageLightbox(const QUrl &url, std::function<void()> onClose, QWidget *parent);

    QRectF openButtonRect() const;
    QRectF closeButtonRect() const;
    // Where the picture is drawn; empty when the file cannot be read.
    QRectF pictureRect() const;

    // Fades out, then calls onClose.
    void close();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    QUrl m_url;
    QImage m_image;
    std::function<void()> m_onClose;
    QVariantAnimation m_fade;
    double m_opacity = 1;
    bool m_closing = false;
};

} // namespace vellora
