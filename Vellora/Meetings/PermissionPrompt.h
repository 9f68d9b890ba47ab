#pragma once

#include <QWidget>

namespace vellora {

class AppButton;
class CalendarService;
class ThemedLabel;

// Shown while the calendars cannot be read: the request for access, or after
// a refusal the way to the calendar folder. Coming back to the application
// checks the access again, so a fixed folder takes effect at once.
class PermissionPrompt : public QWidget {
    Q_OBJECT
public:
    explicit PermissionPrompt(CalendarService &calendar, QWidget *parent = nullptr);

    AppButton *allowButton() const { return m_allow; }
    AppButton *folderButton() const { return m_folder; }
    ThemedLabel *hint() const { return m_hint; }

private:
    void refresh();

    CalendarService &m_calendar;
    AppButton *m_allow;
    AppButton *m_folder;
    ThemedLabel *m_hint;
};

} // namespace vellora
