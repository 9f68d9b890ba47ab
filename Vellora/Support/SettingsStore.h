#pragma once

#include "geometry/BallColor.h"

#include <QObject>
#include <QSet>
#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

namespace vellora {

using halvero::BallColor;

// How a meeting command is read: the rule parser with the models, or the rule
// parser alone.
enum class ParseMode { automatic, localOnly };
QString rawValue(ParseMode mode);
// Any text other than exactly "localOnly" reads as automatic.
ParseMode parseModeFromRawValue(const QString &raw);

// Whether a new meeting asks for its calendar or goes to the default one.
enum class CalendarChoice { ask, useDefault };
QString rawValue(CalendarChoice choice);
std::optional<CalendarChoice> calendarChoiceFromRawValue(const QString &raw);

// The user's settings. Every property is stored in the preferences under its
// own name and written at once on every assignment, also an unchanged one, so
// that observers and the preferences file never lag behind.
class SettingsStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(ParseMode parseMode READ parseMode WRITE setParseMode NOTIFY parseModeChanged)
    Q_PROPERTY(QString llmBaseURL READ llmBaseURL WRITE setLlmBaseURL NOTIFY llmBaseURLChanged)
    Q_PROPERTY(QString llmModel READ llmModel WRITE setLlmModel NOTIFY llmModelChanged)
    Q_PROPERTY(bool useOnDeviceModel READ useOnDeviceModel WRITE setUseOnDeviceModel NOTIFY useOnDeviceModelChanged)
    Q_PROPERTY(QString defaultCalendarID READ defaultCalendarID WRITE setDefaultCalendarID NOTIFY defaultCalendarIDChanged)
    Q_PROPERTY(CalendarChoice calendarChoice READ calendarChoice WRITE setCalendarChoice NOTIFY calendarChoiceChanged)
    Q_PROPERTY(int defaultDuration READ defaultDuration WRITE setDefaultDuration NOTIFY defaultDurationChanged)
    Q_PROPERTY(int defaultAlarmMinutes READ defaultAlarmMinutes WRITE setDefaultAlarmMinutes NOTIFY defaultAlarmMinutesChanged)
    Q_PROPERTY(bool voiceReply READ voiceReply WRITE setVoiceReply NOTIFY voiceReplyChanged)
    Q_PROPERTY(bool reminderSound READ reminderSound WRITE setReminderSound NOTIFY reminderSoundChanged)
    Q_PROPERTY(bool reminderSpeak READ reminderSpeak WRITE setReminderSpeak NOTIFY reminderSpeakChanged)
    Q_PROPERTY(QSet<QString> mutedCalendarIDs READ mutedCalendarIDs WRITE setMutedCalendarIDs NOTIFY mutedCalendarIDsChanged)
    Q_PROPERTY(bool ballVisible READ ballVisible WRITE setBallVisible NOTIFY ballVisibleChanged)
    Q_PROPERTY(BallColor ballColor READ ballColor WRITE setBallColor NOTIFY ballColorChanged)
    Q_PROPERTY(bool ballFidgets READ ballFidgets WRITE setBallFidgets NOTIFY ballFidgetsChanged)
    Q_PROPERTY(bool visualEffects READ visualEffects WRITE setVisualEffects NOTIFY visualEffectsChanged)
    Q_PROPERTY(bool ballHalo READ ballHalo WRITE setBallHalo NOTIFY ballHaloChanged)
    Q_PROPERTY(bool ballHoverMenu READ ballHoverMenu WRITE setBallHoverMenu NOTIFY ballHoverMenuChanged)
    Q_PROPERTY(bool dockAnimated READ dockAnimated WRITE setDockAnimated NOTIFY dockAnimatedChanged)
    Q_PROPERTY(bool remoteEnabled READ remoteEnabled WRITE setRemoteEnabled NOTIFY remoteEnabledChanged)

public:
    // The DeepSeek cloud API; the client adds the version path itself.
    static inline const QString defaultBaseURL = QStringLiteral("https://api.deepseek.com");
    static inline const QString defaultModel = QStringLiteral("deepseek-chat");

    // The one store of the process, on the application's preferences unless
    // others were installed first.
    static SettingsStore &shared();
    // Makes shared() a store on these preferences. False, and nothing
    // changes, once shared() has been used.
    static bool installShared(std::unique_ptr<QSettings> preferences);
    // Preferences that read like the source but keep their writes to
    // themselves: every key of the source copied into an INI file at that
    // path.
    static std::unique_ptr<QSettings> privateCopy(const QSettings &source, const QString &file);

    // A store on the given preferences (the store takes them over).
    explicit SettingsStore(std::unique_ptr<QSettings> preferences, QObject *parent = nullptr);
    ~SettingsStore() override;

    QSettings &preferences() { return *m_d; }

    ParseMode parseMode() const { return m_parseMode; }
    QString llmBaseURL() const { return m_llmBaseURL; }
    QString llmModel() const { return m_llmModel; }
    bool useOnDeviceModel() const { return m_useOnDeviceModel; }
    QString defaultCalendarID() const { return m_defaultCalendarID; }
    CalendarChoice calendarChoice() const { return m_calendarChoice; }
    int defaultDuration() const { return m_defaultDuration; }
    int defaultAlarmMinutes() const { return m_defaultAlarmMinutes; }
    bool voiceReply() const { return m_voiceReply; }
    bool reminderSound() const { return m_reminderSound; }
    bool reminderSpeak() const { return m_reminderSpeak; }
    QSet<QString> mutedCalendarIDs() const { return m_mutedCalendarIDs; }
    bool ballVisible() const { return m_ballVisible; }
    BallColor ballColor() const { return m_ballColor; }
    bool ballFidgets() const { return m_ballFidgets; }
    bool visualEffects() const { return m_visualEffects; }
    bool ballHalo() const { return m_ballHalo; }
    bool ballHoverMenu() const { return m_ballHoverMenu; }
    bool dockAnimated() const { return m_dockAnimated; }
    bool remoteEnabled() const { return m_remoteEnabled; }

    void setParseMode(ParseMode value);
    void setLlmBaseURL(const QString &value);
    void setLlmModel(const QString &value);
    void setUseOnDeviceModel(bool value);
    void setDefaultCalendarID(const QString &value);
    void setCalendarChoice(CalendarChoice value);
    void setDefaultDuration(int value);
    void setDefaultAlarmMinutes(int value);
    void setVoiceReply(bool value);
    void setReminderSound(bool value);
    void setReminderSpeak(bool value);
    void setMutedCalendarIDs(const QSet<QString> &value);
    void setBallVisible(bool value);
    void setBallColor(const BallColor &value);
    void setBallFidgets(bool value);
    void setVisualEffects(bool value);
    void setBallHalo(bool value);
    void setBallHoverMenu(bool value);
    void setDockAnimated(bool value);
    void setRemoteEnabled(bool value);

    // The cloud model's key: the keychain item, read once per process, else
    // the trimmed DEEPSEEK_API_KEY, else the empty text.
    QString apiKey();
    // Stores the trimmed key (an empty one deletes the item) and announces
    // the change. The key is kept for this run either way; when the keyring
    // refused it, the message to show is returned.
    std::optional<QString> setAPIKey(const QString &key);

signals:
    void parseModeChanged();
    void llmBaseURLChanged();
    void llmModelChanged();
    void useOnDeviceModelChanged();
    void defaultCalendarIDChanged();
    void calendarChoiceChanged();
    void defaultDurationChanged();
    void defaultAlarmMinutesChanged();
    void voiceReplyChanged();
    void reminderSoundChanged();
    void reminderSpeakChanged();
    void mutedCalendarIDsChanged();
    void ballVisibleChanged();
    void ballColorChanged();
    void ballFidgetsChanged();
    void visualEffectsChanged();
    void ballHaloChanged();
    void ballHoverMenuChanged();
    void dockAnimatedChanged();
    void remoteEnabledChanged();
    // The API key was set or removed: read apiKey() again.
    void apiKeyChanged();

private:
    template<typename T, typename Stored>
    void assign(T &field, const T &value, const char *key, const Stored &stored, void (SettingsStore::*changed)());
    bool boolSetting(const char *key) const;
    int intSetting(const char *key) const;

    std::unique_ptr<QSettings> m_d;
    ParseMode m_parseMode = ParseMode::automatic;
    QString m_llmBaseURL;
    QString m_llmModel;
    bool m_useOnDeviceModel = true;
    QString m_defaultCalendarID;
    CalendarChoice m_calendarChoice = CalendarChoice::ask;
    int m_defaultDuration = 30;
    int m_defaultAlarmMinutes = 5;
    bool m_voiceReply = true;
    bool m_reminderSound = true;
    bool m_reminderSpeak = true;
    QSet<QString> m_mutedCalendarIDs;
    bool m_ballVisible = true;
    BallColor m_ballColor = BallColor::ink();
    bool m_ballFidgets = true;
    bool m_visualEffects = true;
    bool m_ballHalo = true;
    bool m_ballHoverMenu = true;
    bool m_dockAnimated = true;
    bool m_remoteEnabled = true;
    std::optional<QString> m_cachedKey;
};

} // namespace vellora
