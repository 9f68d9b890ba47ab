/*
 * Turns a QJsonValue into indented JSON text with sorted keys, and converts dates to and from ISO
 * 8601 text. writeValue() walks the value recursively and appends to one shared byte array,
 * leaving strings and numbers to writeString() and writeNumber(). The same value gives the same
 * bytes each time, since key order and number form are fixed here. IsoDate stands apart from this:
 * it writes whole seconds in UTC, and reads UTC or an offset and returns UTC.
 */
#include "JsonWriter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace halvero {

namespace {

// Characters that need no escape are gathered as a run and converted to UTF-8 together. Converting
// them one at a time would break surrogate pairs, which take two units of the string.
void writeString(QByteArray &out, const QString &s)
{
    out.append('"');
    qsizetype run = 0; // start of the pending run of characters written as they are
    auto flush = [&](qsizetype upTo) {
        if (upTo > run)
            out.append(QStringView(s).mid(run, upTo - run).toUtf8());
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s.at(i).unicode();
        const char *escape = nullptr;
        char buf[8];
        switch (u) {
        case '"': escape = "\\\""; break;
        case '\\': escape = "\\\\"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        case '\t': escape = "\\t"; break;
        case '\b': escape = "\\b"; break;
        case '\f': escape = "\\f"; break;
        default:
            if (u < 0x20) {
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(u));
                escape = buf;
            }
        }
        if (escape) {
            flush(i);
            out.append(escape);
            // The next run starts after the escaped character, so that character is not written a
            // second time.
            run = i + 1;
        }
    }
    flush(s.size());
    out.append('"');
}

void writeNumber(QByteArray &out, double v)
{
    // JSON has no form for NaN or infinity, so they become 0 and the output stays parseable.
    if (!std::isfinite(v)) {
        out.append("0");
        return;
    }
    // Whole numbers are written without fraction or exponent, 3.0 as "3". The bound is 2^53, below
    // which a double holds every integer exactly and the cast to qint64 cannot overflow.
    if (std::trunc(v) == v && std::fabs(v) < 9007199254740992.0) {
        out.append(QByteArray::number(qint64(v)));
        return;
    }
    char buf[64];
    // Without a precision, to_chars() gives the shortest text that reads back as the same double,
    // 0.1 as "0.1", whatever the locale.
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, int(res.ptr - buf));
}

void indent(QByteArray &out, int level)
{
    out.append(QByteArray(level * 2, ' '));
}

// The caller has already placed the cursor, so the first line gets no indent here; level applies
// to the inner lines and the closing bracket. No line break follows the value.
void writeValue(QByteArray &out, const QJsonValue &value, int level)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out.append("null");
        break;
    case QJsonValue::Bool:
        out.append(value.toBool() ? "true" : "false");
        break;
    case QJsonValue::Double:
        writeNumber(out, value.toDouble());
        break;
    case QJsonValue::String:
        writeString(out, value.toString());
        break;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) {
            out.append("[]");
            break;
        }
        out.append("[\n");
        for (qsizetype i = 0; i < array.size(); ++i) {
            indent(out, level + 1);
            writeValue(out, array.at(i), level + 1);
            out.append(i + 1 < array.size() ? ",\n" : "\n");
        }
        indent(out, level);
        out.append(']');
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.isEmpty()) {
            out.append("{}");
            break;
        }
        QStringList keys = object.keys();
        // Sets the order by QString comparison, which goes by UTF-16 code units, so it does not
        // depend on the user's language.
        std::sort(keys.begin(), keys.end());
        out.append("{\n");
        for (qsizetype i = 0; i < keys.size(); ++i) {
            indent(out, level + 1);
            writeString(out, keys.at(i));
            out.append(" : ");
            writeValue(out, object.value(keys.at(i)), level + 1);
            out.append(i + 1 < keys.size() ? ",\n" : "\n");
        }
        indent(out, level);
        out.append('}');
        break;
    }
    }
}

} // namespace

QByteArray JsonWriter::write(const QJsonValue &value)
{
    QByteArray out;
    writeValue(out, value, 0);
    return out;
}

QString IsoDate::format(const QDateTime &date)
{
    // Drop the fraction toward the earlier second, even before 1970.
    const qint64 ms = date.toMSecsSinceEpoch();
    // Plain division would round toward zero. For -1 ms this gives -(1000 / 1000) = -1, that is
    // 23:59:59 on the last day of 1969, while -1000 ms also stays at -1.
    const qint64 secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QLatin1Char('Z');
}

std::optional<QDateTime> IsoDate::parse(const QString &text)
{
    // yyyy-MM-ddTHH:mm:ss followed by Z or ±hh:mm (or ±hhmm).
    if (text.size() < 20)
        return std::nullopt;
    // Reads by position in the whole text and does not check the length. The size test above
    // covers the fixed part, and the zone size test covers the offset.
    auto digits = [&](qsizetype from, qsizetype count, int &value) {
        value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const QChar c = text.at(i);
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c.unicode() - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, s;
    if (!digits(0, 4, y) || text.at(4) != u'-' || !digits(5, 2, mo) || text.at(7) != u'-' || !digits(8, 2, d) ||
        (text.at(10) != u'T' && text.at(10) != u't') || !digits(11, 2, h) || text.at(13) != u':' ||
        !digits(14, 2, mi) || text.at(16) != u':' || !digits(17, 2, s))
        return std::nullopt;
    // The digit tests let month 13 or second 60 through; QDate and QTime refuse them here.
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    const QStringView zone = QStringView(text).mid(19);
    if (zone == u"Z" || zone == u"z") {
        offsetSeconds = 0;
    } else if ((zone.size() == 6 || zone.size() == 5) && (zone.at(0) == u'+' || zone.at(0) == u'-')) {
        int oh, om;
        const bool colon = zone.size() == 6;
        if (colon && zone.at(3) != u':')
            return std::nullopt;
        // Positions count from the start of the text: the sign is at 19, the hours at 20, and the
        // minutes at 23 after a colon or at 22 without one.
        if (!digits(20, 2, oh) || !digits(colon ? 23 : 22, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        offsetSeconds = (oh * 3600 + om * 60) * (zone.at(0) == u'-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    QDateTime utc(date, time, Qt::UTC);
    // An offset says how far local time is ahead of UTC, so it is taken away: 08:00:00+08:00 has
    // 28800 seconds and becomes 00:00:00 UTC.
    return utc.addSecs(-offsetSeconds);
}

} // namespace halvero
