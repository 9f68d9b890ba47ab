#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include "command/Calendar.h"

namespace halvero {

// The rules of the voice-to-article writer that need no interface, network
// or disk: search terms and keywords, picking the user's related records,
// the model's prompts, cleaning its reply, a basic article without a model
// and the Markdown of the finished note.
namespace ArticleComposer {

inline const QString name = QStringLiteral("rero");
// Opens the meta line of every generated article.
inline const QString marker = QStringLiteral("[!rero]");

// One of the user's records offered as a reference.
struct Source {
    QString id;
    QString kind;
    QString title;
    QDateTime date;
    QString text;
    bool operator==(const Source &) const = default;
};

struct Pick {
    Source source;
    QString excerpt;
    int score = 0;
    bool operator==(const Pick &) const = default;
};

struct Article {
    QString title;
    QString body;
    bool operator==(const Article &) const = default;
};

// A recording kept with the article: its link path and, when known, its
// length in seconds.
struct Recording {
    QString path;
    std::optional<double> duration;
};

// Two-character words that never count as terms.
const QSet<QString> &stop();
// Words that never count as keywords (compared lower-cased).
const QSet<QString> &keywordStop();

QSet<QString> terms(const QString &text);
QStringList keywords(const QString &text, int limit);
QList<Pick> pick(const QString &transcript, const QList<Source> &sources, int limit, int excerptChars, int minScore);
QString excerpt(const QString &text, const QSet<QString> &query, int maxChars);

const QString &system();
QString user(const QString &transcript, const QList<Pick> &picks, const QDateTime &now, const Calendar &calendar);
// nullopt when the reply's body is too short to be an article.
std::optional<Article> clean(const QString &reply, const QString &fallbackTitle);
Article offline(const QString &transcript);
QString note(const QString &title, const QString &body, const QString &transcript, const QList<Recording> &audios,
             const QList<Pick> &picks, const QString &model, const QDateTime &date, const Calendar &calendar);
// "42秒", "1分5秒".
QString clock(double seconds);

} // namespace ArticleComposer
} // namespace halvero
