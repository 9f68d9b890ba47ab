#pragma once

#include <QDateTime>
#include <QWidget>

namespace vellora {

// A small calendar page: the month on a coloured band, the day of the month
// and the short weekday name.
class DateBlock : public QWidget {
    Q_OBJECT
public:
    static constexpr int blockWidth = 44;

    explicit DateBlock(const QDateTime &date, QWidget *parent = nullptr);
    QString monthText() const;
    QString dayText() const;
    QString weekdayText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QDateTime m_date;
};

} // namespace vellora
