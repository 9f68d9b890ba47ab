/*
 * Holds the user's preferences in fields loaded once from QSettings. Each setter goes through
 * assign(), which updates the field, writes the settings and emits the change signal, so getters
 * never touch storage. One store serves the process: installShared() can supply its settings, but
 * only before the first shared() call creates it with the default ones. The API key takes another
 * path, through the keychain and a cache, with an environment variable as fallback.
 */
#include "Support/SettingsStore.h"

#include "Platform/Keychain.h"
#include "text/Text.h"

#include <QHash>
#include <QStringList>
#include <QVariant>

namespace vellora {

using halvero::Text::trimmingWhitespaceAndNewlines;

// These strings are the stored form; changing one would make values already written unreadable.
QString rawValue(ParseMode mode)
{
    return mode == ParseMode::localOnly ? QStringLiteral("localOnly") : QStringLiteral("auto");
}

// Anything but "localOnly", including unknown text, reads as automatic.
ParseMode parseModeFromRawValue(const QString &raw)
{
    return raw == u"localOnly" ? ParseMode::localOnly : ParseMode::automatic;
}

QString rawValue(CalendarChoice choice)
{
    return choice == CalendarChoice::useDefault ? QStringLiteral("useDefault") : QStringLiteral("ask");
}

// Unlike the parse mode, unknown text gives no value, which lets the constructor choose by the
// default calendar.
std::optional<CalendarChoice> calendarChoiceFromRawValue(const QString &raw)
{
    if (raw == u"ask")
        return CalendarChoice::ask;
    if (raw == u"useDefault")
        return CalendarChoice::useDefault;
    return std::nullopt;
}

namespace {

// The defaults a read falls back to while a key was never written. The
// calendar choice, the muted calendars and the ball colour have none: their
// load rules decide.
const QHash<QString, QVariant> &registeredDefaults()
{
    // Keys must match those used by the constructor and the setters. A switch missing here would
    // read as false until first written, and a number as 0.
    static const QHash<QString, QVariant> defaults = {
        {QStringLiteral("parseMode"), QStringLiteral("auto")},
        {QStringLiteral("llmBaseURL"), SettingsStore::defaultBaseURL},
        {QStringLiteral("llmModel"), SettingsStore::defaultModel},
        {QStringLiteral("useOnDeviceModel"), true},
        {QStringLiteral("defaultCalendarID"), QString()},
        {QStringLiteral("defaultDuration"), 30},
        {QStringLiteral("defaultAlarmMinutes"), 5},
        {QStringLiteral("voiceReply"), true},
        {QStringLiteral("reminderSound"), true},
        {QStringLiteral("reminderSpeak"), true},
        {QStringLiteral("ballVisible"), true},
        {QStringLiteral("ballFidgets"), true},
        {QStringLiteral("visualEffects"), true},
        {QStringLiteral("ballHalo"), true},
        {QStringLiteral("ballHoverMenu"), true},
        {QStringLiteral("dockAnimated"), true},
        {QStringLiteral("remoteEnabled"), true},
    };
    return defaults;
}

// The default applies only while the key is absent; a value that was written but is malformed does
// not fall back to it.
QVariant stored(const QSettings &d, const char *key)
{
    const QString name = QString::fromLatin1(key);
    return d.value(name, registeredDefaults().value(name));
}

QString textSetting(const QSettings &d, const char *key)
{
    return stored(d, key).toString();
}

} // namespace

namespace {

// Lives for the process: stores, timers and queued work read it until the end.
SettingsStore *&sharedStore()
{
    // Handed out by reference to the pointer, so shared() and installShared() fill the same slot.
    static SettingsStore *store = nullptr;
    return store;
}

} // namespace

// The default QSettings takes its location from the application and organisation names, so those
// must be set before the first call.
SettingsStore &SettingsStore::shared()
{
    SettingsStore *&store = sharedStore();
    if (!store)
        store = new SettingsStore(std::make_unique<QSettings>());
    return *store;
}

bool SettingsStore::installShared(std::unique_ptr<QSettings> preferences)
{
    SettingsStore *&store = sharedStore();
    // Refuses once any store exists, because references to it may already be held; the preferences
    // passed in are then destroyed.
    if (store || !preferences)
        return false;
    store = new SettingsStore(std::move(preferences));
    return true;
}

// Later writes to the copy do not reach the source. Clearing first drops keys left in the file by
// an earlier use, and sync() writes the result out at once.
std::unique_ptr<QSettings> SettingsStore::privateCopy(const QSettings &source, const QString &file)
{
    auto copy = std::make_unique<QSettings>(file, QSettings::IniFormat);
    copy->clear();
    for (const QString &key : source.allKeys())
        copy->setValue(key, source.value(key));
    copy->sync();
    return copy;
}

// The preferences must not be null. Fields are set directly, so loading writes nothing back and
// emits no signal.
SettingsStore::SettingsStore(std::unique_ptr<QSettings> preferences, QObject *parent)
    : QObject(parent), m_d(std::move(preferences))
{
    m_parseMode = parseModeFromRawValue(textSetting(*m_d, "parseMode"));
    m_llmBaseURL = textSetting(*m_d, "llmBaseURL");
    m_llmModel = textSetting(*m_d, "llmModel");
    m_useOnDeviceModel = boolSetting("useOnDeviceModel");
    // Must be read before the calendar choice below, whose fallback tests it: with no readable
    // choice, a set ID gives useDefault and an empty one gives ask.
    m_defaultCalendarID = textSetting(*m_d, "defaultCalendarID");
    // Preferences written before the choice existed keep using their default
    // calendar.
    m_calendarChoice = calendarChoiceFromRawValue(m_d->value(QStringLiteral("calendarChoice")).toString())
                           .value_or(m_defaultCalendarID.isEmpty() ? CalendarChoice::ask : CalendarChoice::useDefault);
    m_defaultDuration = intSetting("defaultDuration");
    m_defaultAlarmMinutes = intSetting("defaultAlarmMinutes");
    m_voiceReply = boolSetting("voiceReply");
    m_reminderSound = boolSetting("reminderSound");
    m_reminderSpeak = boolSetting("reminderSpeak");
    // A key never written gives an empty list, so no calendar is muted.
    const QStringList muted = m_d->value(QStringLiteral("mutedCalendarIDs")).toStringList();
    m_mutedCalendarIDs = QSet<QString>(muted.begin(), muted.end());
    m_ballVisible = boolSetting("ballVisible");
    // A missing or unreadable colour becomes ink.
    m_ballColor = BallColor::fromHex(m_d->value(QStringLiteral("ballColor")).toString()).value_or(BallColor::ink());
    m_ballFidgets = boolSetting("ballFidgets");
    m_visualEffects = boolSetting("visualEffects");
    m_ballHalo = boolSetting("ballHalo");
    m_ballHoverMenu = boolSetting("ballHoverMenu");
    m_dockAnimated = boolSetting("dockAnimated");
    m_remoteEnabled = boolSetting("remoteEnabled");
}

SettingsStore::~SettingsStore() = default;

bool SettingsStore::boolSetting(const char *key) const
{
    // Settings read from an INI file come back as text; toBool() takes "false", "0" and empty text
    // as false and other text as true.
    return stored(*m_d, key).toBool();
}

int SettingsStore::intSetting(const char *key) const
{
    // Stored text that is not a number gives 0, not the registered default.
    return stored(*m_d, key).toInt();
}

// The order matters: slots run by the signal already find the new value in both the field and the
// settings. Equal values are not filtered out, so a directly connected slot that sets the same
// property again would recurse. The stored value has its own type because enums, colours and sets
// are saved in another form.
template<typename T, typename Stored>
void SettingsStore::assign(T &field, const T &value, const char *key, const Stored &storedValue,
                           void (SettingsStore::*changed)())
{
    field = value;
    m_d->setValue(QString::fromLatin1(key), QVariant::fromValue(storedValue));
    emit(this->*changed)();
}

// As in every setter here, the key must be the one the constructor reads, or the value is lost at
// the next start.
void SettingsStore::setParseMode(ParseMode value)
{
    assign(m_parseMode, value, "parseMode", rawValue(value), &SettingsStore::parseModeChanged);
}
void SettingsStore::setLlmBaseURL(const QString &value)
{
    assign(m_llmBaseURL, value, "llmBaseURL", value, &SettingsStore::llmBaseURLChanged);
}
void SettingsStore::setLlmModel(const QString &value)
{
    assign(m_llmModel, value, "llmModel", value, &SettingsStore::llmModelChanged);
}
void SettingsStore::setUseOnDeviceModel(bool value)
{
    assign(m_useOnDeviceModel, value, "useOnDeviceModel", value, &SettingsStore::useOnDeviceModelChanged);
}
void SettingsStore::setDefaultCalendarID(const QString &value)
{
    // Does not touch m_calendarChoice in this run. While no choice has been stored, the next start
    // derives one from this ID.
    assign(m_defaultCalendarID, value, "defaultCalendarID", value, &SettingsStore::defaultCalendarIDChanged);
}
void SettingsStore::setCalendarChoice(CalendarChoice value)
{
    assign(m_calendarChoice, value, "calendarChoice", rawValue(value), &SettingsStore::calendarChoiceChanged);
}
void SettingsStore::setDefaultDuration(int value)
{
    assign(m_defaultDuration, value, "defaultDuration", value, &SettingsStore::defaultDurationChanged);
}
void SettingsStore::setDefaultAlarmMinutes(int value)
{
    assign(m_defaultAlarmMinutes, value, "defaultAlarmMinutes", value, &SettingsStore::defaultAlarmMinutesChanged);
}
void SettingsStore::setVoiceReply(bool value)
{
    assign(m_voiceReply, value, "voiceReply", value, &SettingsStore::voiceReplyChanged);
}
void SettingsStore::setReminderSound(bool value)
{
    assign(m_reminderSound, value, "reminderSound", value, &SettingsStore::reminderSoundChanged);
}
void SettingsStore::setReminderSpeak(bool value)
{
    assign(m_reminderSpeak, value, "reminderSpeak", value, &SettingsStore::reminderSpeakChanged);
}
void SettingsStore::setMutedCalendarIDs(const QSet<QString> &value)
{
    // Saved as a string list, in whatever order the set iterates; the constructor turns it back
    // into a set.
    assign(m_mutedCalendarIDs, value, "mutedCalendarIDs", QStringList(value.begin(), value.end()),
           &SettingsStore::mutedCalendarIDsChanged);
}
void SettingsStore::setBallVisible(bool value)
{
    assign(m_ballVisible, value, "ballVisible", value, &SettingsStore::ballVisibleChanged);
}
void SettingsStore::setBallColor(const BallColor &value)
{
    // Saved as the hex text that fromHex() parses at load.
    assign(m_ballColor, value, "ballColor", value.hex(), &SettingsStore::ballColorChanged);
}
void SettingsStore::setBallFidgets(bool value)
{
    assign(m_ballFidgets, value, "ballFidgets", value, &SettingsStore::ballFidgetsChanged);
}
void SettingsStore::setVisualEffects(bool value)
{
    assign(m_visualEffects, value, "visualEffects", value, &SettingsStore::visualEffectsChanged);
}
void SettingsStore::setBallHalo(bool value)
{
    assign(m_ballHalo, value, "ballHalo", value, &SettingsStore::ballHaloChanged);
}
void SettingsStore::setBallHoverMenu(bool value)
{
    assign(m_ballHoverMenu, value, "ballHoverMenu", value, &SettingsStore::ballHoverMenuChanged);
}
void SettingsStore::setDockAnimated(bool value)
{
    assign(m_dockAnimated, value, "dockAnimated", value, &SettingsStore::dockAnimatedChanged);
}
void SettingsStore::setRemoteEnabled(bool value)
{
    assign(m_remoteEnabled, value, "remoteEnabled", value, &SettingsStore::remoteEnabledChanged);
}

QString SettingsStore::apiKey()
{
    // Read once: the keyring may prompt, and a key set from the settings page
    // updates the cache directly. An unreadable item counts as no key.
    if (!m_cachedKey)
        m_cachedKey = Keychain::read(QString::fromUtf16(Keychain::apiKeyAccount)).value_or(QString());
    // A stored key wins over the environment. An empty cache means the keychain was already asked
    // or the key was cleared, so only the variable is read again on later calls. With neither
    // present the result is empty.
    if (!m_cachedKey->isEmpty())
        return *m_cachedKey;
    // Trimmed: a pasted line break would otherwise end up in the request
    // header.
    return trimmingWhitespaceAndNewlines(qEnvironmentVariable("DEEPSEEK_API_KEY"));
}

// Returns nothing on success, otherwise a message to show the user. Blank input removes the key.
std::optional<QString> SettingsStore::setAPIKey(const QString &key)
{
    const QString trimmed = trimmingWhitespaceAndNewlines(key);
    // Cached before the keychain is touched, so the new key, or its removal, holds for this run
    // even if the keychain call fails.
    m_cachedKey = trimmed;
    const QString account = QString::fromUtf16(Keychain::apiKeyAccount);
    const std::optional<QString> failure = trimmed.isEmpty() ? Keychain::remove(account)
                                                             : Keychain::save(trimmed, account);
    // Emitted on failure too, since the cached key has been replaced either way.
    emit apiKeyChanged();
    if (!failure)
        return std::nullopt;
    return trimmed.isEmpty() ? QStringLiteral("没能从系统密钥环删除 API Key：%1").arg(*failure)
                             : QStringLiteral("没能把 API Key 存入系统密钥环，本次运行仍会使用它：%1").arg(*failure);
}

} // namespace vellora
