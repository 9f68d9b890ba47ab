#pragma once

#include "Settings/SettingsSection.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace vellora {

class AppButton;
class CalendarService;
class DuoStore;
class FolderStore;
class IconButton;
class IntentEngine;
class NetworkMonitor;
class NoteStore;
class ParsePipeline;
class SettingsCard;
class SettingsNavItem;
class SettingsStore;
class SmallSwitch;
class ThemedLabel;
class VoiceInput;

// The settings panel of the overlay: a navigation column of the sections
// and one long page that holds them all. The column follows the page as it
// scrolls, a click scrolls the page to a section, the remote steps through
// them. Every control stores its setting the moment it changes; the panel
// itself only keeps what its cards share while it is open.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    struct TestResult {
        bool ok;
        QString text;
    };

    static constexpr int navWidth = 200;
    static constexpr int pageMaxWidth = 760;
    static constexpr int sectionSpacing = 44;
    static constexpr int cardSpacing = 36;
    static constexpr int pageTop = 40;
    static constexpr int jumpMs = 350;
    static constexpr int lockMs = 600;
    // The sentence the connection test sends.
    static inline const QString sampleSentence = QStringLiteral("下周五下午两点开会，半小时");

    // The folder cards show for the stores given; launchAtLogin: whether the
    // login item is on as the panel opens.
    SettingsView(SettingsStore &settings, CalendarService &calendar, NetworkMonitor &network, IntentEngine &engine,
                 VoiceInput &voice, NoteStore *notes, DuoStore *duo, std::function<void()> onClose, bool launchAtLogin,
                 Clock clock = {}, QWidget *parent = nullptr);
    ~SettingsView() override;

    SettingsStore &settings;
    CalendarService &calendar;
    NetworkMonitor &network;
    IntentEngine &engine;
    VoiceInput &voice;

    // ---- Navigation
    SettingsSection current() const { return m_current; }
    // Moves the selection to the section being read, unless a jump has just
    // locked it.
    void follow(const SectionTops &tops);
    // Where each section's top is now, relative to the page's visible top.
    SectionTops sectionTops() const;
    // A click in the column: select at once, then scroll there.
    void jump(SettingsSection section);
    void remoteStep(int step);
    // The application came to the front again: statuses may have changed.
    void reactivate();

    QWidget *sectionView(SettingsSection section) const { return m_sections.value(section); }
    SettingsNavItem *navItem(SettingsSection section) const { return m_navItems.value(section); }
    QScrollArea *page() const { return m_page; }
    IconButton *closeButton() const { return m_close; }
    bool scrolling() const { return m_scroll.state() == QAbstractAnimation::Running; }

    // ---- Model section
    const QString &apiKey() const { return m_apiKey; }
    bool testing() const { return m_testing; }
    const std::optional<TestResult> &testResult() const { return m_testResult; }
    // Saves the key typed here; a key this panel never edited is left alone.
    void submitKey();
    // Saves the edited key and the address, then asks the model once.
    void test();
    QLineEdit *keyField() const { return m_keyField; }
    QLineEdit *baseURLField() const { return m_baseURLField; }
    QLineEdit *modelField() const { return m_modelField; }
    AppButton *testButton() const { return m_testButton; }
    QLabel *resultLabel() const { return m_resultText; }
    ParsePipeline *pipeline() const { return m_pipeline; }
    SettingsCard *pipelineCardView() const { return m_pipelineCard; }
    SmallSwitch *onDeviceSwitch() const { return m_onDeviceSwitch; }

    // ---- Meetings and voice sections
    // The first entry of the default-calendar menu.
    QString systemDefaultLabel() const;
    SettingsCard *defaultsCardView() const { return m_defaultsCard; }
    SettingsCard *reminderCardView() const { return m_reminderCard; }
    SettingsCard *voiceCardView() const { return m_voiceCard; }

    // ---- General and permissions sections
    bool launchAtLogin() const { return m_launchAtLogin; }
    void setLaunchAtLogin(bool on);
    int refresh() const { return m_refresh; }
    SmallSwitch *loginSwitch() const { return m_loginSwitch; }
    SettingsCard *permissionCardView() const { return m_permissionCard; }
    // The program the login item starts; the running one unless a test
    // names another.
    QString program;

signals:
    void currentChanged();
    void testFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *nav();
    QWidget *section(SettingsSection section);
    void setCurrent(SettingsSection section);
    void scrollTo(SettingsSection section);
    void followPage();

    // Cards, by section (SettingsViewModel.cpp, SettingsViewMeetings.cpp,
    // SettingsViewGeneral.cpp).
    SettingsCard *pipelineCard();
    SettingsCard *modelCard();
    void refreshPipeline();
    void commitBaseURL();
    void setTesting(bool testing);
    void setTestResult(std::optional<TestResult> result);
    SettingsCard *defaultsCard();
    SettingsCard *reminderCard();
    SettingsCard *voiceCard();
    void rebuildMeetings();
    SettingsCard *generalCard();
    SettingsCard *permissionCard();
    QWidget *permission(const QString &title, const QString &detail, bool granted, std::function<void()> action);
    void bumpRefresh();
    void rebuildPermissions();
    QWidget *remoteCard();

    std::function<void()> m_onClose;
    Clock m_clock;

    SettingsSection m_current = SettingsSection::general;
    QDateTime m_navLockUntil;
    QScrollArea *m_page = nullptr;
    QWidget *m_pageContent = nullptr;
    IconButton *m_close = nullptr;
    QHash<SettingsSection, QWidget *> m_sections;
    QHash<SettingsSection, SettingsNavItem *> m_navItems;
    QVariantAnimation m_scroll;

    QString m_apiKey;
    bool m_keyEdited = false;
    bool m_testing = false;
    std::optional<TestResult> m_testResult;
    QLineEdit *m_keyField = nullptr;
    QLineEdit *m_baseURLField = nullptr;
    QLineEdit *m_modelField = nullptr;
    AppButton *m_testButton = nullptr;
    bool m_testHadFocus = false;
    QWidget *m_busy = nullptr;
    QLabel *m_resultIcon = nullptr;
    QLabel *m_resultText = nullptr;
    ParsePipeline *m_pipeline = nullptr;
    SettingsCard *m_pipelineCard = nullptr;
    SmallSwitch *m_onDeviceSwitch = nullptr;

    SettingsCard *m_defaultsCard = nullptr;
    SettingsCard *m_reminderCard = nullptr;
    SettingsCard *m_voiceCard = nullptr;

    bool m_launchAtLogin;
    int m_refresh = 0;
    SmallSwitch *m_loginSwitch = nullptr;
    SettingsCard *m_permissionCard = nullptr;
    // Rows whose last re-check found the permission still missing.
    QSet<QString> m_failedChecks;
    std::unique_ptr<FolderStore> m_notesFolder;
    std::unique_ptr<FolderStore> m_duoFolder;
};

} // namespace vellora
