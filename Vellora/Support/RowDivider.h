#pragma once

#include <QWidget>

namespace vellora {

// The 1-pixel hairline that separates: between the rows of a card or a
// list, or, upright, between the parts of a row. It takes the length its
// layout gives it.
class RowDivider : public QWidget {
    Q_OBJECT

public:
    explicit RowDivider(QWidget *parent = nullptr);
    explicit RowDivider(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vellora
