#pragma once

#include <QWidget>

namespace vellora {

// The dashed accent frame laid over the minutes list while files are dragged
// over it. It lets every mouse event through to the page below.
class DropHint : public QWidget {
    Q_OBJECT
public:
    static constexpr double inset = 12;
    explicit DropHint(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vellora
