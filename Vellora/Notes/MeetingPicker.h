#pragma once

#include "Platform/CalendarStore.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDialog>
#include <QList>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vellora {

class AppButton;
class CalendarService;
class NoteStore;
class SearchField;

// One meeting of the picker: calendar bar, title, day and time, and a chip
// when the meeting already has minutes.
class PickerRow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double rowHeight = 52;
    PickerRow(EventRef event, bool hasNote, QWidget *parent = nullptr);
    const EventRef &event() const { return m_event; }
    bool hasNote() const { return m_hasNote; }
    QString titleText() const;
    QString timeText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    EventRef m_event;
    bool m_hasNote;
    bool m_hover = false;
};

// A window-modal sheet that lists the meetings of the last 30 and the next 14
// days, upcoming first, and hands the one the user picks to its caller.
class MeetingPicker : public QDialog {
    Q_OBJECT
public:
    MeetingPicker(CalendarService &calendar, NoteStore &notes, std::function<void(const EventRef &)> onPick,
                  QWidget *parent = nullptr);

    // The meetings of the window, the ones the user declined left out.
    static QList<EventRef> load(CalendarService &calendar);
    // All-day events only while searching; the search looks at title and place.
    static QList<EventRef> filtered(const QList<EventRef> &events, const QString &search);
    struct Groups {
        QList<EventRef> upcoming; // soonest first
        QList<EventRef> past;     // most recent first; a running meeting is past
    };
    static Groups groups(const QList<EventRef> &filtered, const QDateTime &now);

    SearchField *searchField() const { return m_search; }
    QList<PickerRow *> rows() const;
    QString message() const;

private:
    void reload();
    void rebuild();
    void pick(const EventRef &event);

    CalendarService &m_calendar;
    NoteStore &m_notes;
    std::function<void(const EventRef &)> m_onPick;
    QList<EventRef> m_events;
    SearchField *m_search;
    QLabel *m_message;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
};

} // namespace vellora
