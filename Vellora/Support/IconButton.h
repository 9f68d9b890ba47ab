#pragma once

#include "Support/Theme.h"

#include <QAbstractButton>

namespace vellora {

// A square symbol button without chrome; a raised square shows while the
// pointer is over it.
class IconButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 7;
    static constexpr double symbolSize = 13;

    IconButton(const QString &icon, const QString &help, DynamicColor tint, double size = 28,
               QWidget *parent = nullptr);

    QString icon() const { return m_icon; }
    void setIcon(const QString &icon);
    void setTint(DynamicColor tint);
    bool hover() const { return m_hover; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_icon;
    DynamicColor m_tint;
    double m_size;
    bool m_hover = false;
};

// The side at which a symbol is drawn beside text of the given point size:
// line icons need a little more room than the glyphs around them.
double symbolSide(double pointSize);

} // namespace vellora
