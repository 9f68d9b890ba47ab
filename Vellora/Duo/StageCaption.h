#pragma once

#include "Duo/FrameFade.h"

#include <QString>
#include <QWidget>

namespace vellora {

// The line under the synthesis that says what the writer is doing. A new
// text blends in over the old one on the writer's frame clock.
class StageCaption : public QWidget {
    Q_OBJECT

public:
    explicit StageCaption(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setTime(double t);
    // How far the new text has come in, 0 to 1 (eased).
    double changeProgress() const { return m_change.progress(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QString m_previous;
    FrameFade m_change;
};

} // namespace vellora
