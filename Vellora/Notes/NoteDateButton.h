#pragma once

#include <QAbstractButton>
#include <QDateTime>
#include <QPointer>

#include <functional>

#include <QCalendarWidget>
#include <QTimeEdit>

namespace vellora {

// The meeting date of a record as a small text button; a click opens a
// popup with a month calendar and a time field. Every change goes to the
// host at once; the button shows a new date only once the host gives it.
class NoteDateButton : public QAbstractButton {
    Q_OBJECT

public:
    NoteDateButton(QDateTime date, std::function<void(const QDateTime &)> onChange, QWidget *parent = nullptr);

    QDateTime date() const { return m_date; }
    void setDate(const QDateTime &date);
    bool isOpen() const { return m_popup; }
    // The popup's controls while it is open.
    QCalendarWidget *calendar() const { return m_calendar; }
    QTimeEdit *timeField() const { return m_time; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void toggle();
    void pick(const QDateTime &date);

    QDateTime m_date;
    std::function<void(const QDateTime &)> m_onChange;
    bool m_hover = false;
    QPointer<QWidget> m_popup;
    QPointer<QCalendarWidget> m_calendar;
    QPointer<QTimeEdit> m_time;
};

} // namespace vellora
