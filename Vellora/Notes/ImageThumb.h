#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

namespace vellora {

// A picture attachment as a 112 × 84 thumbnail; a click enlarges it.
class ImageThumb : public QWidget {
    Q_OBJECT

public:
    static constexpr int thumbWidth = 112;
    static constexpr int thumbHeight = 84;

    ImageThumb(const QUrl &url, std::function<void()> onOpen, std::function<void()> onRemove,
               QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QUrl m_url;
    std::function<void()> m_onOpen;
    std::function<void()> m_onRemove;
    bool m_waiting = false; // a decode of the picture is under way
};

} // namespace vellora
