#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace halvero {

// The one JSON form of every record file: two spaces of indentation per
// level, a space on each side of the colon, members sorted by key, "/" and
// non-ASCII characters written as they are. QJsonDocument cannot do the last
// three, hence our own writer.
namespace JsonWriter {

QByteArray write(const QJsonValue &value);

// One string in the same escaping, for writers that stream a known shape
// without building QJsonValues first.
void appendString(QByteArray &out, QStringView s);

} // namespace JsonWriter

// Dates in record files: ISO 8601 in UTC to the whole second, ending in "Z".
namespace IsoDate {

QString format(const QDateTime &date);
// Accepts the internet date-time form: "Z" or a "+hh:mm" offset, no fraction.
std::optional<QDateTime> parse(const QString &text);

} // namespace IsoDate

} // namespace halvero
