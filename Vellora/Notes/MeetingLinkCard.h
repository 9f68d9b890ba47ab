#pragma once

#include "records/Notes.h"
#include "Platform/CalendarStore.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QToolButton;

namespace vellora {

class CalendarService;
class NoteStore;
class ThemedLabel;

// The meeting a record belongs to. Shows the live event when the calendar
// still has it, else the snapshot taken when the link was made, and says so
// when the meeting is gone. Without a link it is a dashed button that asks
// the page to choose a meeting.
class MeetingLinkCard : public QWidget {
    Q_OBJECT
public:
    MeetingLinkCard(NoteStore &store, CalendarService &calendar, QString noteID,
                    std::optional<halvero::NoteMeetingLink> link, std::function<void()> onPick,
                    QWidget *parent = nullptr);

    void setLink(std::optional<halvero::NoteMeetingLink> link);
    // The second line: day, time, place, calendar, and whether it is gone.
    static QString detail(const halvero::NoteMeetingLink &link, const EventRef &live, bool authorized);

    // What the card shows now, for tests and snapshots.
    EventRef live() const { return m_live; }
    QString titleText() const;
    QString detailText() const;
    QMenu *menu() const { return m_menu; }
    QAbstractButton *pickButton() const { return m_pick; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    NoteStore &m_store;
    CalendarService &m_calendar;
    QString m_noteID;
    std::optional<halvero::NoteMeetingLink> m_link;
    std::function<void()> m_onPick;
    EventRef m_live;
    QAbstractButton *m_pick = nullptr;
    QWidget *m_row = nullptr;
    ThemedLabel *m_title = nullptr;
    ThemedLabel *m_detail = nullptr;
    QToolButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
};

} // namespace vellora
