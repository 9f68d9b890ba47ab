#pragma once

#include "command/Calendar.h"
#include "command/CommandIntent.h"
#include "command/Models.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvero {

// The two messages sent to a chat model that reads a meeting command. The
// model answers relative days by looking them up in a dated table, so that it
// never has to count weeks itself.
namespace LLMPromptBuilder {

const QString &systemPrompt();
// The date context, the user's calendar names in the caller's order and the
// sentence as it was said.
QString userPrompt(const QString &text, const QDateTime &now, const QStringList &calendarNames,
                   const Calendar &calendar);
// The current time and a table of the next 21 days, each labelled with the
// day word or the Monday-first week it falls in.
QString dateContext(const QDateTime &now, const Calendar &calendar);

} // namespace LLMPromptBuilder

// Reads the model's reply. A reply that is not the expected JSON gives
// nothing, never a half-read command; within a readable reply each field
// that does not read is simply left empty.
namespace LLMResponseDecoder {

struct Payload {
    std::optional<QString> intent;
    std::optional<QString> title;
    std::optional<QString> date;
    std::optional<QString> time;
    std::optional<QString> end_time;
    std::optional<double> duration_minutes;
    std::optional<double> alarm_minutes_before;
    std::optional<bool> no_alarm;
    std::optional<QString> calendar;
    std::optional<QString> location;
    std::optional<QString> notes;
    std::optional<QString> query_range;
    std::optional<QString> target_title;
    std::optional<QString> target_date;
    std::optional<QString> target_time;
    std::optional<bool> target_is_last;
    std::optional<QString> new_title;
    std::optional<QString> new_date;
    std::optional<QString> new_time;
    std::optional<QString> new_end_time;
    std::optional<double> new_duration_minutes;
    std::optional<double> shift_minutes;
    std::optional<QString> new_location;

    // A missing key or null leaves a field empty; a value of another JSON
    // type fails the whole object.
    static std::optional<Payload> fromJson(const QJsonObject &object);
};

std::optional<CommandIntent> decode(const QString &reply);
// From the first "{" through the last "}".
std::optional<QString> extractJSON(const QString &text);
// Trimmed; empty or "null" count as absent.
std::optional<QString> nonEmpty(const std::optional<QString> &text);
// "yyyy-M-d" with no range check; the date resolver reads it leniently.
std::optional<DaySpec> parseDate(const QString &text);
// "H:mm" on the 24-hour clock; seconds are ignored.
std::optional<TimeSpec> parseTime(const QString &text);
QueryRange queryRange(const std::optional<QString> &text);

} // namespace LLMResponseDecoder

} // namespace halvero
