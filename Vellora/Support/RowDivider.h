#pragma once

#include <QWidget>

namespace vellora {

// The 1-pixel hairline between the rows of a card or a list, full width.
class RowDivider : public QWidget {
    Q_OBJECT

public:
    explicit RowDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vellora
