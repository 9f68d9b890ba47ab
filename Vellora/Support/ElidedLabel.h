#pragma once

#include "Support/ThemedLabel.h"

namespace vellora {

// A one-line label that ends its text with an ellipsis where the box it
// sits in is narrower than the text, instead of widening the box or cutting
// the text off mid-character. text() stays the whole text, and hovering a
// shortened one shows it whole.
class ElidedLabel : public ThemedLabel {
    Q_OBJECT

public:
    using ThemedLabel::ThemedLabel;

    bool isElided() const;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vellora
