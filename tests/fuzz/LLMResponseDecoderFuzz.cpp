/*
 * Feeds the input to the reply decoder raw and then spliced into objects with a known intent, and
 * also to the single field readers. Beyond returning, decoding must be repeatable and a parsed
 * time must be a real time of day.
 */
#include "FuzzRegistry.h"

#include "command/LLMPrompt.h"

#include <cstdlib>

using namespace halvero;
using namespace Qt::StringLiterals;

FUZZ_DICTIONARY(meetingReply, u"{\"intent\":", u"\"create\"", u"\"modify\"", u"\"cancel\"", u"\"query\"",
                u"\"title\":", u"\"date\":", u"\"time\":", u"\"end_time\":", u"\"duration_minutes\":",
                u"\"alarm_minutes_before\":", u"\"no_alarm\":", u"\"query_range\":", u"\"target_is_last\":",
                u"\"target_date\":", u"\"new_time\":", u"\"shift_minutes\":", u"\"new_duration_minutes\":",
                u"\"2025-01-15\"", u"\"9:30\"", u"\"24:00\"", u"\"today\"", u"\"next_week\"", u"true", u"false",
                u"-10.5", u"1e308", u"-1e400", u"90.9", u":", u",", u"```json");

FUZZ_TARGET(LLMResponseDecoder)
{
    LLMResponseDecoder::decode(input);
    // The same text inside an object whose intent is known, so that wrong
    // types, truncations and odd values reach the field readers.
    for (const QString &intent : {u"create"_s, u"modify"_s, u"cancel"_s, u"query"_s}) {
        // head ends in a comma, so the input has to supply the members: "title":null gives
        // {"intent":"create","title":null}.
        const QString head = u"{\"intent\":\""_s + intent + u"\","_s;
        LLMResponseDecoder::decode(head + input + u"}"_s);
        // Inside string values ordinary text still leaves valid JSON, while a quote in the input
        // ends the string early.
        LLMResponseDecoder::decode(head + u"\"date\":\""_s + input + u"\",\"time\":\""_s + input + u"\"}"_s);
    }
    // A reply that decodes must decode the same way twice.
    if (LLMResponseDecoder::decode(input) != LLMResponseDecoder::decode(input))
        std::abort();
    LLMResponseDecoder::parseDate(input);
    LLMResponseDecoder::parseTime(input);
    LLMResponseDecoder::queryRange(input);
    LLMResponseDecoder::nonEmpty(input);
    // The dictionary holds "24:00", so an hour of 24 must be refused or converted before it is
    // returned.
    if (const auto time = LLMResponseDecoder::parseTime(input)) {
        if (time->hour < 0 || time->hour > 23 || time->minute < 0 || time->minute > 59)
            std::abort();
    }
}
