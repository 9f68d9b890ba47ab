#pragma once

#include "command/Calendar.h"
#include "records/Todos.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvero {

// The exchange with a chat model that splits what the user said or wrote,
// or the open task lines of a minutes note, into to-dos. The model looks
// days up in the same dated table as the meeting contract.
namespace TodoPrompt {

const QString &system();
// The date context of now, then the input unchanged.
QString user(const QString &text, const QDateTime &now, const Calendar &calendar);
// "1. first line", "2. second line" …, so the model can say which line a
// to-do belongs to.
QString numbered(const QStringList &lines);

struct Payload {
    struct Item {
        std::optional<qint64> index;
        std::optional<QString> title;
        std::optional<QString> due_date;
        std::optional<QString> due_time;
        std::optional<QString> owner;
        std::optional<QString> assignee;

        static std::optional<Item> fromJson(const QJsonValue &value);
    };

    std::optional<QList<Item>> todos;

    // A missing key or null leaves a field empty; a value of another JSON
    // type anywhere fails the whole reply.
    static std::optional<Payload> fromJson(const QJsonObject &object);
};

// The drafts of the reply in item order (items without a title are
// dropped); nothing when the reply holds no decodable JSON object. With
// sources, a to-do whose source text names no day, time or urgency word
// keeps no due date, whatever the model made up.
std::optional<QList<TodoDraft>> decode(const QString &reply, const std::optional<QStringList> &sources,
                                       const Calendar &calendar);

} // namespace TodoPrompt
} // namespace halvero
