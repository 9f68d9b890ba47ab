#pragma once

#include <QWidget>

namespace vellora {

class CalendarService;
class NetworkMonitor;
class OnDeviceLLM;
class SettingsStore;
class ThemedLabel;

// Three one-line states under the sidebar: the network, what understands
// meeting commands, and calendar access.
class StatusFooter : public QWidget {
    Q_OBJECT

public:
    // onDevice defaults to the process's model.
    StatusFooter(SettingsStore &settings, NetworkMonitor &network, CalendarService &calendar,
                 OnDeviceLLM *onDevice = nullptr, QWidget *parent = nullptr);

    struct Row {
        QString text;
        bool ok = false;
        bool operator==(const Row &) const = default;
    };
    Row network() const;
    Row parser() const;
    Row calendar() const;
    QString parserText() const;

    // The three rows as drawn now.
    QList<Row> shown() const;

private:
    void refresh();

    SettingsStore &m_settings;
    NetworkMonitor &m_network;
    CalendarService &m_calendar;
    OnDeviceLLM &m_onDevice;
    QList<QWidget *> m_rows;
};

} // namespace vellora
