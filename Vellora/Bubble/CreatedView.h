#pragma once

#include "Assistant/AssistantModel.h"

#include <QWidget>

namespace vellora {

// A meeting just created or changed: its date badge, title, time and length,
// calendar and reminder, place, the result line with what understood the
// sentence, and its buttons (such as undo).
class CreatedView : public QWidget {
    Q_OBJECT
public:
    explicit CreatedView(const CreatedBubble &info, QWidget *parent = nullptr);
    // "明天 15:00 – 16:00 · 1 小时"
    static QString timeLine(const QDateTime &start, const QDateTime &end);
};

// A small coloured dot beside a calendar's name.
class ColorDot : public QWidget {
    Q_OBJECT
public:
    ColorDot(QColor color, double size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

} // namespace vellora
