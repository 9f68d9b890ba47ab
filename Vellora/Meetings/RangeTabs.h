#pragma once

#include "Navigation/MeetingRange.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vellora {

class RangeTab;

// The span selector of the meetings page: one tab per range on a raised
// plate, the chosen one lifted on the surface colour.
class RangeTabs : public QWidget {
    Q_OBJECT
public:
    static constexpr int inset = 2;
    static constexpr double radius = 8;

    RangeTabs(MeetingRange range, std::function<void(MeetingRange)> onChoose, QWidget *parent = nullptr);

    MeetingRange range() const { return m_range; }
    void setRange(MeetingRange range);
    QAbstractButton *tab(MeetingRange range) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MeetingRange m_range;
    QList<RangeTab *> m_tabs;
};

} // namespace vellora
