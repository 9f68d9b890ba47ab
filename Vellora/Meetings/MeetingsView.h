#pragma once

#include "Meetings/MeetingItem.h"
#include "Meetings/MonthPage.h"
#include "Support/PageMessageHost.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace vellora {

class AppButton;
class CalendarService;
class EmptyMeetings;
class IntentEngine;
class MeetingEditor;
class MeetingRow;
class MonthCalendarView;
class Navigation;
class NoteStore;
class PageHeader;
class PermissionPrompt;
class RangeTabs;
class SearchField;
class SettingsStore;

// The "会议日程" tab: the meetings of today, 7 or 30 days as a searchable
// list grouped by day, or the month calendar for "全部". It keeps only a
// snapshot of the span and asks the calendar again whenever it is shown,
// the span changes or the calendar reports a change.
class MeetingsView : public QWidget, public PageMessageHost {
    Q_OBJECT
public:
    static constexpr int listWidth = 820;
    static constexpr int monthWidth = 1200;
    static constexpr int sectionSpacing = 20;
    // How far beyond the viewport days are built, in pixels.
    static constexpr int lookahead = 600;

    struct Group {
        QDateTime day;
        QList<MeetingItem> items;
    };

    // Without a minutes store no meeting counts linked minutes.
    MeetingsView(Navigation &navigation, CalendarService &calendar, SettingsStore &settings, IntentEngine &engine,
                 NoteStore *notes, QWidget *parent = nullptr);
    ~MeetingsView() override;

    void reload();
    const QList<MeetingItem> &items() const { return m_items; }
    QString search() const { return m_search; }
    void setSearch(const QString &search);
    QList<MeetingItem> filtered() const;
    QList<Group> groups() const;

    // Opens the sheet for a new meeting (on a day, or at the default time)
    // or for an existing one.
    void openEditor(const EventRef &event, std::optional<QDateTime> day = std::nullopt);
    void confirmDelete(const MeetingItem &item);

    // For tests and pictures.
    PageHeader *header() const { return m_header; }
    AppButton *newButton() const { return m_new; }
    RangeTabs *rangeTabs() const { return m_tabs; }
    SearchField *searchField() const { return m_searchField; }
    MeetingEditor *editor() const;
    QMessageBox *deletionDialog() const { return m_deleteBox; }
    QMessageBox *errorAlert() const { return m_errorBox; }
    PermissionPrompt *permissionPrompt() const;
    EmptyMeetings *emptyState() const;
    MonthCalendarView *monthCalendar() const;
    // The rows built so far, in list order.
    QList<MeetingRow *> rows() const;
    QStringList sectionTitles() const { return m_sectionTitles; }

    void showFailure(const QString &message) override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshHeader();
    void rebuildContent();
    struct Section {
        QPointer<QWidget> holder;
        Group group;
        int top; // estimated, until the list is laid out
        QList<MeetingRow *> rows;
        bool built;
    };
    QWidget *buildList();
    void buildNearSections();
    void fillSection(Section &section);
    MonthActions monthActions();
    void remove(const MeetingItem &item);
    int linkedNoteCount(const CalendarEvent &event) const;

    Navigation &m_navigation;
    CalendarService &m_calendar;
    SettingsStore &m_settings;
    IntentEngine &m_engine;
    NoteStore *m_notes;
    QString m_search;
    QList<MeetingItem> m_items;

    QVBoxLayout *m_column;
    QWidget *m_headerBlock;
    PageHeader *m_header;
    AppButton *m_new;
    RangeTabs *m_tabs;
    SearchField *m_searchField;
    QWidget *m_content = nullptr;
    QPointer<PermissionPrompt> m_prompt;
    QPointer<EmptyMeetings> m_empty;
    QPointer<MonthCalendarView> m_month;
    QList<Section> m_sections;
    QPointer<QScrollArea> m_scroll;
    QStringList m_sectionTitles;
    QPointer<QWidget> m_editor;
    QPointer<QMessageBox> m_deleteBox;
    QPointer<QMessageBox> m_errorBox;
};

} // namespace vellora
