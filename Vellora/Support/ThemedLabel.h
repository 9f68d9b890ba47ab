#pragma once

#include "Support/Theme.h"

#include <QHash>
#include <QLabel>

namespace vellora {

// A label whose colour follows the appearance.
class ThemedLabel : public QLabel {
    Q_OBJECT

public:
    ThemedLabel(const QString &text, const QFont &font, DynamicColor colour, QWidget *parent = nullptr);

    void setColour(DynamicColor colour);
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColour();
    DynamicColor m_colour;

    // Wrapped heights already worked out, and what they were worked out from.
    struct Heights {
        QString text;
        QFont font;
        QMargins margins;
        int margin = 0;
        int indent = -1;
        int frame = 0;
        Qt::Alignment alignment;
        Qt::TextFormat format = Qt::AutoText;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QHash<int, int> byWidth;
    };
    mutable Heights m_heights;
};

} // namespace vellora
