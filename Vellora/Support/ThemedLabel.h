#pragma once

#include "Support/Theme.h"

#include <QLabel>

namespace vellora {

// A label whose colour follows the appearance.
class ThemedLabel : public QLabel {
    Q_OBJECT

public:
    ThemedLabel(const QString &text, const QFont &font, DynamicColor colour, QWidget *parent = nullptr);

    void setColour(DynamicColor colour);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColour();
    DynamicColor m_colour;
};

} // namespace vellora
