#pragma once

#include "command/Calendar.h"
#include "records/Todos.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace halvero {

struct DateResolver;

// The offline to-do language: free Chinese text, typed or dictated and often
// a list, becomes to-do drafts with a short title, who has to act and the
// deadline, without a language model.
struct TodoParser {
    // Counts every date step of the due-date rules.
    Calendar calendar;

    explicit TodoParser(Calendar calendar) : calendar(std::move(calendar)) {}

    // One draft per piece that holds a task, in text order.
    QList<TodoDraft> parse(const QString &text, const QDateTime &now) const;
    // None when the line holds no task (only a date, or one character).
    std::optional<TodoDraft> parseLine(const QString &line, const QDateTime &now) const;

    // Pieces that each hold one task: sentence ends, inline list numbers and
    // connectives after a comma start a new piece.
    static QStringList split(const QString &text);
    // The text without its date and time words.
    static QString stripDates(const QString &text);

    struct Owner {
        TodoOwner owner = TodoOwner::me;
        std::optional<QString> assignee;
        QString rest;
        bool operator==(const Owner &) const = default;
    };
    // Whether someone else has to act, who, and what remains of the text.
    static Owner detectOwner(const QString &text);
    // A trimmed title without request words and trailing particles.
    static QString clean(const QString &text);

    // Placeholders for what mask hides: a "点" that counts points, not hours,
    // and a decimal point of a version or a quantity.
    static constexpr char16_t hiddenPoint = u'\uE000';
    static constexpr char16_t hiddenDecimal = u'\uE001';
    // Hides numbers that only look like clock times or dates.
    static QString mask(const QString &text);
    // The deadline of a masked line, and whether it carries a time of day.
    std::pair<std::optional<QDateTime>, bool> resolveDue(const QString &text, const QDateTime &now) const;
    // Whether the text names a day, a time or an urgency word.
    static bool mentionsTime(const QString &text);

    // The leading list marker: a bullet with an optional task box, a task box,
    // or a short list number.
    static const QString listMarkerPattern;

private:
    // The end of the week, month or year that the rest of a line names.
    std::optional<QDateTime> weekDeadline(const QString &rest, const QDateTime &today,
                                          const DateResolver &resolver) const;
};

} // namespace halvero

Q_DECLARE_METATYPE(halvero::TodoParser::Owner)
