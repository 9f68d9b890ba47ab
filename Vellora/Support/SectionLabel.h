#pragma once

#include "Support/ThemedLabel.h"

namespace vellora {

// The small caption above a group of rows.
class SectionLabel : public ThemedLabel {
    Q_OBJECT

public:
    explicit SectionLabel(const QString &text, QWidget *parent = nullptr);
};

} // namespace vellora
