#pragma once

#include "Platform/CalendarStore.h"
#include "Support/AlarmOption.h"

#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAbstractButton;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace vellora {

class AppButton;
class CalendarService;
class DurationChip;
class IntentEngine;
class QuickBar;
class SettingsStore;
class ThemedLabel;
struct ParseOutcome;
struct ParseSource;

// The sheet that creates or edits one meeting. It is a form over its own
// state: nothing reaches the calendar before "添加" / "保存", and closing it any
// other way drops the input. A new meeting also gets the one-sentence bar,
// which fills the same fields through the intent engine.
class MeetingEditor : public QDialog {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    // Reads one sentence; `done` runs later on the main thread, never once
    // `context` is gone.
    using Parser = std::function<void(const QString &text, const QStringList &calendarNames, QObject *context,
                                      std::function<void(ParseOutcome)> done)>;

    static constexpr int sheetWidth = 540;
    static constexpr int newHeight = 720;
    static constexpr int editHeight = 640;

    // The fixed reminder choices, shared with the settings' default-alarm
    // menu.
    static const QList<AlarmOption> &alarmOptions() { return AlarmOption::all(); }
    static const QList<int> &durationChoices();
    // The first half or full hour more than 30 minutes after now.
    static QDateTime defaultStart(const QDateTime &now);
    // How the result line names what understood the sentence.
    static QString sourceName(const ParseSource &source);

    // `day` places a new meeting on that day and is ignored for an edit. The
    // clock defaults to the interface's; the parser to the intent engine.
    MeetingEditor(CalendarService &calendar, SettingsStore &settings, IntentEngine &engine, EventRef event,
                  std::optional<QDateTime> day, QWidget *parent = nullptr, Clock clock = {});
    ~MeetingEditor() override;

    bool isNew() const { return !m_event; }
    void setParser(Parser parser) { m_parser = std::move(parser); }
    // False lays the form out at full height without scrolling (pictures).
    bool scrolls() const { return m_scrolls; }
    void setScrolls(bool scrolls);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QDateTime start() const { return m_start; }
    // As the start field does: the end moves along, keeping the duration.
    void setStart(const QDateTime &start);
    QDateTime end() const { return m_end; }
    // As the end field does: never before the start.
    void setEnd(const QDateTime &end);
    QString calendarID() const { return m_calendarID; }
    void setCalendarID(const QString &id);
    int alarm() const { return m_alarm; }
    bool alarmTouched() const { return m_alarmTouched; }
    // As the alarm menu does: the choice counts as made in this sheet.
    void chooseAlarm(int minutes);
    QString location() const { return m_location; }
    void setLocation(const QString &location);
    QString notes() const { return m_notes; }
    void setNotes(const QString &notes);
    QString quick() const { return m_quick; }
    void setQuick(const QString &quick);
    bool parsing() const { return m_parsing; }
    std::optional<QString> parseNote() const { return m_parseNote; }
    std::optional<QString> error() const { return m_error; }

    // Whole minutes from start to end, never below 0.
    int minutes() const;
    QList<AlarmOption> alarmChoices() const;
    bool canSave() const;
    // Sets end from the start, as a duration chip does.
    void chooseDuration(int minutes);

    // Writes the form to the calendar; on success the sheet closes.
    bool save();
    // Hands the one-sentence field to the parser; the answer fills the form.
    void quickFill();

    // For tests and pictures.
    QLineEdit *titleField() const { return m_titleField; }
    QLineEdit *quickField() const;
    AppButton *quickButton() const;
    QPlainTextEdit *notesField() const { return m_notesField; }
    QLineEdit *locationField() const { return m_locationField; }
    QDateTimeEdit *startField() const { return m_startField; }
    QDateTimeEdit *endField() const { return m_endField; }
    QComboBox *calendarMenu() const { return m_calendarMenu; }
    QComboBox *alarmMenu() const { return m_alarmMenu; }
    AppButton *saveButton() const { return m_saveButton; }
    AppButton *cancelButton() const { return m_cancelButton; }
    QAbstractButton *durationChip(int minutes) const;
    // The chip shown as chosen, if any.
    std::optional<int> selectedDuration() const;
    QLabel *errorLabel() const;
    QLabel *endDetail() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void done(int result) override;

private:
    void initialState(const std::optional<QDateTime> &day);
    void applyOutcome(const ParseOutcome &outcome);
    void setError(std::optional<QString> error);

    // The widgets (MeetingEditorForm.cpp).
    void buildForm();
    QWidget *buildFields(QWidget *parent);
    QWidget *buildFooter();
    void fillCalendarMenu();
    void fillAlarmMenu();
    void refresh();
    void applyColours();

    CalendarService &m_calendar;
    SettingsStore &m_settings;
    EventRef m_event;
    Clock m_clock;
    Parser m_parser;
    bool m_scrolls = true;
    bool m_closed = false;
    bool m_refreshing = false;

    QString m_quick;
    bool m_parsing = false;
    std::optional<QString> m_parseNote;
    QString m_title;
    QDateTime m_start;
    QDateTime m_end;
    QString m_calendarID;
    int m_alarm = -1;
    bool m_alarmTouched = false;
    QString m_location;
    QString m_notes;
    std::optional<QString> m_error;

    QVBoxLayout *m_outer = nullptr;
    QWidget *m_content = nullptr;
    QScrollArea *m_scroll = nullptr;
    QuickBar *m_quickBar = nullptr;
    QLineEdit *m_titleField = nullptr;
    QComboBox *m_calendarMenu = nullptr;
    QDateTimeEdit *m_startField = nullptr;
    QDateTimeEdit *m_endField = nullptr;
    QHash<int, DurationChip *> m_chips;
    QComboBox *m_alarmMenu = nullptr;
    QLineEdit *m_locationField = nullptr;
    QPlainTextEdit *m_notesField = nullptr;
    ThemedLabel *m_heading = nullptr;
    ThemedLabel *m_endDetail = nullptr;
    ThemedLabel *m_errorLabel = nullptr;
    AppButton *m_cancelButton = nullptr;
    AppButton *m_saveButton = nullptr;
};

} // namespace vellora
