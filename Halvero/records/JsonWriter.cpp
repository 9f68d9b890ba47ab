/*
 * Renders a QJsonValue tree as indented UTF-8 text and converts record dates between QDateTime and
 * a fixed ISO form. The JSON side recurses over the tree while its helpers append to one shared
 * QByteArray, so the order of calls is the order of the output. The date side does its own integer
 * arithmetic for common years and leaves the rest to Qt; parsing is strict about the layout and
 * gives nullopt for anything else.
 */
#include "records/JsonWriter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace halvero {

namespace {

// Text can wait in two places: ASCII in the buffer, or a run of non-ASCII characters. Each is
// flushed before the other starts, so never both hold text and the output keeps the order of the
// input.
void writeString(QByteArray &out, QStringView s)
{
    out.append('"');
    // Plain ASCII gathers in a small buffer and non-ASCII runs are converted
    // whole: record files are mostly keys, dates and ids, and appending them
    // a character at a time was the slowest part of a save.
    char ascii[256];
    int pending = 0;
    auto flushAscii = [&] {
        out.append(ascii, pending);
        pending = 0;
    };
    // Units from 0x80 up join the run, so both halves of a surrogate pair reach toUtf8 in one
    // call; converted singly, each half would come out as a replacement character.
    qsizetype run = -1; // start of the pending run of non-ASCII characters
    auto flushRun = [&](qsizetype upTo) {
        out.append(s.mid(run, upTo - run).toUtf8());
        run = -1;
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s.at(i).unicode();
        if (u >= 0x80) {
            if (run < 0) {
                flushAscii();
                run = i;
            }
            continue;
        }
        if (run >= 0)
            flushRun(i);
        const char *escape = nullptr;
        // Room for the longest escape: backslash, u, four digits and the closing NUL make 7 bytes.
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
        // An escape goes straight to out, so the buffered characters before it must go first.
        if (escape) {
            flushAscii();
            out.append(escape);
        } else {
            if (pending == int(sizeof ascii))
                flushAscii();
            ascii[pending++] = char(u);
        }
    }
    if (run >= 0)
        flushRun(s.size());
    flushAscii();
    out.append('"');
}

// NaN and the infinities have no JSON form and become 0. Whole numbers below 2^53 go through
// qint64, which keeps 100000 from appearing as 1e+05, the shorter form to_chars would pick, and
// turns -0.0 into 0.
void writeNumber(QByteArray &out, double v)
{
    if (!std::isfinite(v)) {
        out.append("0");
        return;
    }
    if (std::trunc(v) == v && std::fabs(v) < 9007199254740992.0) {
        out.append(QByteArray::number(qint64(v)));
        return;
    }
    // Without a precision to_chars gives the shortest digits that read back as the same double, at
    // most 24 characters, so the buffer cannot run out.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, int(res.ptr - buf));
}

void indent(QByteArray &out, int level)
{
    out.append(QByteArray(level * 2, ' '));
}

// level is the depth of the value itself. The caller has already indented the line, so only
// members (level + 1) and the closing bracket (level) are indented here: an array inside a
// top-level object has its elements four spaces in and its closing bracket two.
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
        // QJsonObject keeps its keys sorted already; walking it saves a
        // lookup per key, and the sort only runs should that ever change.
        std::vector<std::pair<QString, QJsonValue>> members;
        members.reserve(size_t(object.size()));
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            members.emplace_back(it.key(), it.value());
        // QString compares by UTF-16 code unit and not by locale, so "Z" comes before "a"
        // everywhere.
        auto byKey = [](const auto &a, const auto &b) { return a.first < b.first; };
        if (!std::is_sorted(members.begin(), members.end(), byKey))
            std::sort(members.begin(), members.end(), byKey);
        out.append("{\n");
        for (size_t i = 0; i < members.size(); ++i) {
            indent(out, level + 1);
            writeString(out, members[i].first);
            out.append(" : ");
            writeValue(out, members[i].second, level + 1);
            out.append(i + 1 < members.size() ? ",\n" : "\n");
        }
        indent(out, level);
        out.append('}');
        break;
    }
    }
}

} // namespace

void JsonWriter::appendString(QByteArray &out, QStringView s)
{
    writeString(out, s);
}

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
    // Plain division rounds toward zero, so negative values are rounded up in size first: -1 ms
    // gives -1 s, which is 23:59:59 on 31 December 1969, and not 0.
    const qint64 secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    // Record files hold thousands of dates, and QDateTime::toString costs
    // more than the rest of a save; years 0 to 9999 are written by hand
    // (days to civil date after H. Hinnant), the rest through Qt.
    const qint64 days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    const qint64 daySecs = secs - days * 86400;
    // Years start on 1 March here, which puts the leap day last, and are grouped in eras of 400
    // years (146097 days). Day 0 traces as z 719468, era 4, doe 135080, yoe 369, doy 306, mp 10:
    // day 1, month 1, year 369 + 1600 + 1 = 1970, since January and February belong to the next
    // civil year.
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 day = doy - (153 * mp + 2) / 5 + 1;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1 || year > 9999) // Qt has no year 0
        return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
               QLatin1Char('Z');
    char16_t out[20];
    // Fills from the right and pads with zeros: put(5, 3, 2) writes 03 at positions 5 and 6.
    // Digits beyond width would be lost, hence the year check above.
    auto put = [&](int at, qint64 value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            out[at + i] = char16_t(u'0' + value % 10);
    };
    put(0, year, 4);
    out[4] = u'-';
    put(5, month, 2);
    out[7] = u'-';
    put(8, day, 2);
    out[10] = u'T';
    put(11, daySecs / 3600, 2);
    out[13] = u':';
    put(14, daySecs / 60 % 60, 2);
    out[16] = u':';
    put(17, daySecs % 60, 2);
    out[19] = u'Z';
    return QString(reinterpret_cast<const QChar *>(out), 20);
}

std::optional<QDateTime> IsoDate::parse(const QString &text)
{
    // yyyy-MM-ddTHH:mm:ss followed by Z or ±hh:mm (or ±hhmm).
    if (text.size() < 20)
        return std::nullopt;
    // Takes ASCII digits only, so signs and spaces fail. It does no bounds check: the size test
    // above covers the date and time, and the zone's length covers the offset.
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
        if (!digits(20, 2, oh) || !digits(colon ? 23 : 22, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        // The sign comes from the character and not from the hours, so -00:30 keeps its minus.
        offsetSeconds = (oh * 3600 + om * 60) * (zone.at(0) == u'-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    QDateTime utc(date, time, Qt::UTC);
    // A positive offset means local time is ahead of UTC, so it is subtracted: 08:00:00+08:00
    // becomes 00:00:00Z.
    return utc.addSecs(-offsetSeconds);
}

} // namespace halvero
