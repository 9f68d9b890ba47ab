/*
 * Turns the remote's input reports into key presses and releases. usages() decodes one report into
 * the set of codes held down, and Tracker compares that set with the previous one, which is the
 * only state kept between reports. The differences pass through the usage table to become keys.
 * Names, labels, repeat timing and the voice key's start and stop rules are plain lookups or
 * decisions beside that path.
 */
#include "remote/XiaomiRemote.h"

#include <QHash>

#include <algorithm>

namespace halvero::XiaomiRemote {

namespace {

struct KeyInfo {
    Key key;
    const char16_t *raw;
    const char16_t *label;
};

// In allCases order. The minus of the volume-down label is U+2212.
constexpr KeyInfo infos[] = {
    {Key::voice, u"voice", u"语音键"},      {Key::power, u"power", u"开关键"},
    {Key::up, u"up", u"上"},                {Key::down, u"down", u"下"},
    {Key::left, u"left", u"左"},            {Key::right, u"right", u"右"},
    {Key::ok, u"ok", u"确认"},              {Key::back, u"back", u"返回"},
    {Key::home, u"home", u"主页"},          {Key::menu, u"menu", u"菜单"},
    {Key::tv, u"tv", u"TV"},                {Key::volumeUp, u"volumeUp", u"音量 +"},
    {Key::volumeDown, u"volumeDown", u"音量 \u2212"},
};

const KeyInfo &info(Key key)
{
    // The enumerator's value is the row number, so infos must hold a row for each key, in enum
    // order and without gaps.
    return infos[static_cast<int>(key)];
}

const QHash<quint16, Key> &usageKeys()
{
    static const QHash<quint16, Key> table = {
        {0x003E, Key::voice}, {0x000C, Key::voice}, {0x0066, Key::power},    {0x0052, Key::up},
        {0x0051, Key::down},  {0x0050, Key::left},  {0x004F, Key::right},    {0x0028, Key::ok},
        {0x00F1, Key::back},  {0x004A, Key::home},  {0x0065, Key::menu},     {0x0035, Key::tv},
        {0x0080, Key::volumeUp}, {0x0081, Key::volumeDown},
    };
    return table;
}

// Ascending usage, each key once.
QList<Key> keys(const QSet<quint16> &usages)
{
    // A QSet has no dependable order; sorting makes the result repeatable, so {0x0052, 0x0028}
    // gives ok, then up.
    QList<quint16> sorted(usages.begin(), usages.end());
    std::sort(sorted.begin(), sorted.end());
    QList<Key> result;
    for (quint16 usage : sorted) {
        const std::optional<Key> k = key(usage);
        // Codes not in the table are dropped, and voice, which has two codes, is listed once even
        // when both are present.
        if (k && !result.contains(*k))
            result.append(*k);
    }
    return result;
}

} // namespace

const QList<Key> &allCases()
{
    static const QList<Key> all = [] {
        QList<Key> list;
        for (const KeyInfo &i : infos)
            list.append(i.key);
        return list;
    }();
    return all;
}

QString rawValue(Key key)
{
    return QString::fromUtf16(info(key).raw);
}

std::optional<Key> keyFromRaw(const QString &raw)
{
    for (const KeyInfo &i : infos) {
        if (raw == QString::fromUtf16(i.raw))
            return i.key;
    }
    return std::nullopt;
}

QString label(Key key)
{
    return QString::fromUtf16(info(key).label);
}

bool repeats(Key key)
{
    return repeatTiming(key).has_value();
}

std::optional<Key> key(quint16 usage)
{
    const auto found = usageKeys().constFind(usage);
    if (found == usageKeys().constEnd())
        return std::nullopt;
    return *found;
}

std::optional<QSet<quint16>> usages(quint32 reportID, const QByteArray &data)
{
    if (reportID != 1)
        return std::nullopt;
    QByteArray bytes = data;
    // Some stacks repeat the report id as the first data byte.
    if (bytes.size() == 7) {
        if (static_cast<quint8>(bytes[0]) != 1)
            return std::nullopt;
        bytes.remove(0, 1);
    }
    if (bytes.isEmpty() || bytes.size() % 2 != 0)
        return std::nullopt;
    QSet<quint16> result;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        // Low byte first: the bytes 81 00 give 0x0081. Without the quint8 casts, a byte of 0x80 or
        // more would sign-extend where char is signed.
        const quint16 value = static_cast<quint8>(bytes[i]) | (static_cast<quint8>(bytes[i + 1]) << 8);
        if (value != 0)
            result.insert(value);
    }
    // An all-zero payload gives an empty set, meaning nothing is held; that differs from nullopt,
    // which marks a report that could not be decoded.
    return result;
}

Tracker::Change Tracker::update(const QSet<quint16> &usages)
{
    // Both differences need the old set, so they are taken before it is replaced. Going from
    // {0x0052} to {0x0052, 0x0028} yields ok as pressed and nothing as released.
    Change change{keys(usages - m_active), keys(m_active - usages)};
    m_active = usages;
    return change;
}

QList<Key> Tracker::reset()
{
    const QList<Key> held = keys(m_active);
    m_active.clear();
    return held;
}

VoiceAction onVoiceDown(bool listening)
{
    return listening ? VoiceAction::stop : VoiceAction::start;
}

VoiceAction onVoiceUp(bool startedOnDown, double held)
{
    // A press that started listening ends it on release only if held for at least holdThreshold; a
    // shorter tap leaves it running until the next press.
    return startedOnDown && held >= holdThreshold ? VoiceAction::stop : VoiceAction::none;
}

std::optional<RepeatTiming> repeatTiming(Key key)
{
    // The one list of repeating keys: repeats() only asks whether a timing comes back from here.
    switch (key) {
    case Key::up:
    case Key::down:
    case Key::left:
    case Key::right: return RepeatTiming{0.42, 0.11};
    case Key::volumeUp:
    case Key::volumeDown: return RepeatTiming{0.40, 0.14};
    default: return std::nullopt;
    }
}

} // namespace halvero::XiaomiRemote
