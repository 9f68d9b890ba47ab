#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace halvero {

// The Bluetooth TV remote: which device it is, how its key reports read, how
// the voice key talks and which keys repeat while held.
namespace XiaomiRemote {

constexpr quint16 vendorID = 0x2717;
constexpr quint16 productID = 0x32B8;
// Held at least this long, the voice key's release ends push-to-talk.
constexpr double holdThreshold = 0.45;

enum class Key { voice, power, up, down, left, right, ok, back, home, menu, tv, volumeUp, volumeDown };

const QList<Key> &allCases();
QString rawValue(Key key);
std::optional<Key> keyFromRaw(const QString &raw);
QString label(Key key);
bool repeats(Key key);

// Usage -> key; the voice key answers to two usages.
std::optional<Key> key(quint16 usage);

// The usages held according to one input report; none when the report is
// not a key report. An empty set means no key is held.
std::optional<QSet<quint16>> usages(quint32 reportID, const QByteArray &data);

// Turns successive usage sets into key presses and releases.
class Tracker {
public:
    struct Change {
        QList<Key> down;
        QList<Key> up;
    };

    Change update(const QSet<quint16> &usages);
    // The keys still held; afterwards nothing is.
    QList<Key> reset();
    const QSet<quint16> &active() const { return m_active; }

private:
    QSet<quint16> m_active;
};

enum class VoiceAction { start, stop, none };

// Each press toggles listening.
VoiceAction onVoiceDown(bool listening);
// A hold that started listening ends it on release; a tap leaves it running.
VoiceAction onVoiceUp(bool startedOnDown, double held);

struct RepeatTiming {
    double initialDelay = 0;
    double interval = 0;
};
std::optional<RepeatTiming> repeatTiming(Key key);

} // namespace XiaomiRemote
} // namespace halvero
