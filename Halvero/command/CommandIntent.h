/*
 * Carries one understood sentence as exactly one of several cases, each holding just the data its
 * action needs. The static functions build an intent, and a consumer asks as() for the case it
 * handles and gets a pointer or null.
 */
#pragma once

#include "command/MeetingEdit.h"
#include "command/Models.h"

#include <variant>

namespace halvero {

// The result of understanding one sentence.
struct CommandIntent {
    struct CreateMeeting {
        MeetingDraft draft;
        bool operator==(const CreateMeeting &) const = default;
    };
    struct QueryMeetings {
        QueryRange range;
        bool operator==(const QueryMeetings &) const = default;
    };
    struct ModifyMeeting {
        MeetingRef ref;
        MeetingChange change;
        bool operator==(const ModifyMeeting &) const = default;
    };
    struct CancelMeeting {
        MeetingRef ref;
        bool operator==(const CancelMeeting &) const = default;
    };
    struct Unknown {
        bool operator==(const Unknown &) const = default;
    };

    // Unknown stands first, so a default-constructed intent is unknown rather than an empty
    // meeting.
    std::variant<Unknown, CreateMeeting, QueryMeetings, ModifyMeeting, CancelMeeting> value;

    static CommandIntent createMeeting(MeetingDraft draft) { return {CreateMeeting{std::move(draft)}}; }
    static CommandIntent queryMeetings(QueryRange range) { return {QueryMeetings{range}}; }
    static CommandIntent modifyMeeting(MeetingRef ref, MeetingChange change)
    {
        return {ModifyMeeting{std::move(ref), std::move(change)}};
    }
    static CommandIntent cancelMeeting(MeetingRef ref) { return {CancelMeeting{std::move(ref)}}; }
    static CommandIntent unknown() { return {Unknown{}}; }

    bool isUnknown() const { return std::holds_alternative<Unknown>(value); }
    // The pointer refers into this intent, so it must not outlive the intent or a change of its
    // value.
    template <typename Case> const Case *as() const { return std::get_if<Case>(&value); }

    bool operator==(const CommandIntent &) const = default;
};

QDebug operator<<(QDebug debug, const CommandIntent &intent);

} // namespace halvero

// The macro has to stand outside the namespace and take the fully qualified name.
Q_DECLARE_METATYPE(halvero::CommandIntent)
