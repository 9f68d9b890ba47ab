#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

namespace vellora {

// The day beside the first card of a day: "今天" or the day's number, over
// the short weekday.
class TimelineDay : public QWidget {
    Q_OBJECT

public:
    static constexpr int columnWidth = 54;

    explicit TimelineDay(const QDateTime &day, QWidget *parent = nullptr);
    bool isToday() const;
    QString dayText() const;
    QString weekdayText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QDateTime m_day;
};

} // namespace vellora
