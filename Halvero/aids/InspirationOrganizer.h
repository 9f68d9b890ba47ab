#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include "command/Calendar.h"
#include "records/Inspirations.h"

namespace halvero {

// The organised form of one idea, before the idea store makes it an
// Inspiration.
struct InspirationDraft {
    QString title;
    QString content;
    QStringList tags;
    std::optional<QString> categoryID;

    bool operator==(const InspirationDraft &) const = default;
};

// Turns the words of an idea into a draft, either through a chat model (the
// prompt and a tolerant reader of its reply) or by rules alone.
namespace InspirationOrganizer {

struct KeywordGroup {
    QString categoryID;
    QStringList keywords;
};
// work, knowledge, life: the order in which ties are broken and tags taken.
const QList<KeywordGroup> &keywordGroups();

const QString &system();
QString user(const QString &text, const QStringList &categories, const QDateTime &now, const Calendar &calendar);
// nullopt when the reply carries no usable content; every other defect is
// repaired.
std::optional<InspirationDraft> decode(const QString &reply, const QString &raw,
                                       const QList<InspirationCategory> &categories);
InspirationDraft offline(const QString &text, const QList<InspirationCategory> &categories);

// Filler words and doubled commas out, a closing full stop in.
QString tidy(const QString &text);
// The first sentence without its opener, at most 18 characters, never empty.
QString fallbackTitle(const QString &text);
std::optional<InspirationCategory> mentionedCategory(const QString &text,
                                                     const QList<InspirationCategory> &categories);
std::optional<InspirationCategory> guessCategory(const QString &text,
                                                 const QList<InspirationCategory> &categories);
QStringList keywordTags(const QString &text);
QStringList unique(const QStringList &list);

} // namespace InspirationOrganizer
} // namespace halvero
