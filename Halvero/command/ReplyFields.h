#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace halvero {

// Reading one member of a model's JSON reply into an optional field: a
// missing member or null leaves the field empty, a value of another JSON type
// makes the whole reply unreadable (false).
namespace ReplyFields {

inline bool read(const QJsonObject &object, const char *key, std::optional<QString> &field)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    field = value.toString();
    return true;
}

inline bool read(const QJsonObject &object, const char *key, std::optional<double> &field)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isDouble())
        return false;
    field = value.toDouble();
    return true;
}

inline bool read(const QJsonObject &object, const char *key, std::optional<bool> &field)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isBool())
        return false;
    field = value.toBool();
    return true;
}

// A whole number that fits 64 bits; a fraction fails like a wrong type.
inline bool read(const QJsonObject &object, const char *key, std::optional<qint64> &field)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isDouble() || value.toInteger(0) != value.toInteger(1))
        return false;
    field = value.toInteger();
    return true;
}

} // namespace ReplyFields
} // namespace halvero
