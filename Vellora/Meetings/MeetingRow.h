#pragma once

#include "Meetings/MeetingItem.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QMenu;

namespace vellora {

class IconButton;

// The minutes button at a row's end: "写纪要" while the meeting has none,
// else how many records it has.
class MinutesButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double buttonHeight = 26;
    static constexpr double paddingX = 10;
    static constexpr double radius = 7;

    MinutesButton(int noteCount, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count;
};

// One meeting as a list row: time, calendar colour, title with the
// "进行中" badge, calendar, reminder and place; hover buttons to edit and
// delete, the minutes button and a context menu. It owns no data: every
// action goes back to the caller.
class MeetingRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int timeWidth = 44;
    static constexpr int spacing = 12;
    static constexpr int barHeight = 32;
    static constexpr int hoverMilliseconds = 120;

    MeetingRow(MeetingItem item, int noteCount, std::function<void()> onEdit, std::function<void()> onDelete,
               std::function<void()> onNote, QWidget *parent = nullptr);

    const MeetingItem &item() const { return m_item; }
    int noteCount() const { return m_noteCount; }
    bool hover() const { return m_hover; }
    void setHover(bool hover);
    // Under way at this moment: started, not yet ended.
    bool isRunning() const;
    // The second text line: calendar, reminder, place.
    QString subtitle() const;
    QMenu *makeMenu(QWidget *parent);

    IconButton *editButton() const { return m_edit; }
    IconButton *deleteButton() const { return m_delete; }
    MinutesButton *minutesButton() const { return m_minutes; }

    // Every row is this tall: its lines depend on the fonts alone.
    static int preferredHeight();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void placeButtons();
    int trailingWidth() const;

    MeetingItem m_item;
    int m_noteCount;
    std::function<void()> m_onEdit;
    std::function<void()> m_onDelete;
    std::function<void()> m_onNote;
    bool m_hover = false;
    IconButton *m_edit;
    IconButton *m_delete;
    MinutesButton *m_minutes;
};

} // namespace vellora
