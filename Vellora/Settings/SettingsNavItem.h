#pragma once

#include "Settings/SettingsSection.h"

#include <QAbstractButton>

namespace vellora {

// One entry of the settings navigation column: the section's symbol and
// title on a rounded row, raised while selected.
class SettingsNavItem : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int height = 38;
    static constexpr double radius = 10;

    explicit SettingsNavItem(SettingsSection section, QWidget *parent = nullptr);

    SettingsSection section() const { return m_section; }
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    bool hover() const { return m_hover; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    SettingsSection m_section;
    bool m_selected = false;
    bool m_hover = false;
};

} // namespace vellora
