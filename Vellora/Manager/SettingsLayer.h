#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QShortcut;

namespace vellora {

class AppServices;

// The settings overlay: a dimmed backdrop that takes every click (a click on
// it closes the overlay) and the settings panel centred on it, at most
// 900 × 760 and at least 40 from the window's sides and 36 from its top and
// bottom. The panel is built afresh each time the overlay opens.
class SettingsLayer : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxWidth = 900;
    static constexpr int maxHeight = 760;
    static constexpr int marginX = 40;
    static constexpr int marginY = 36;
    static constexpr double radius = 16;
    static constexpr double backdropAlpha = 0.22;
    static constexpr int durationMs = 220;

    // Opens nothing yet: follow() does, once the parent shows.
    SettingsLayer(AppServices &services, QWidget *parent);

    // Opens or closes as the hub asks; an opening waits while the parent
    // is not shown.
    void follow();

    // The panel's place for the layer's current size.
    QRect panelRect() const;
    QWidget *panel() const { return m_panel; }
    bool animating() const { return m_animation.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void open();
    void close();
    void placePanel();
    const QImage &shadow(QSize panelSize);

    AppServices &m_services;
    QPointer<QWidget> m_panel;
    QShortcut *m_escape;
    QWidget *m_border;
    QVariantAnimation m_animation;
    double m_progress = 0;
    bool m_opening = false;
    QPixmap m_snapshot;
    QImage m_shadow;
    QSize m_shadowSize;
};

} // namespace vellora
