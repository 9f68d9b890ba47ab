#pragma once

#include <QWidget>

#include <functional>

namespace vellora {

class AppServices;
class IconButton;

// The settings panel of the overlay while its sections are being made: the
// heading, a close button and the about card.
class SettingsPanel : public QWidget {
    Q_OBJECT

public:
    SettingsPanel(AppServices &services, std::function<void()> onClose, QWidget *parent = nullptr);

    IconButton *closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    IconButton *m_close;
};

} // namespace vellora
