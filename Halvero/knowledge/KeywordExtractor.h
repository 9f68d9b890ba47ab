#pragma once

#include "knowledge/KnowledgeDoc.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace halvero {

class WordTagger;

// One record's weighted keywords: its tags, then the nouns and Latin words of
// its title and body. Pure; any thread may call it.
class KeywordExtractor {
public:
    struct Keyword {
        QString key;  // lower-cased; the same word across records
        QString word; // as first met in this record
        double weight = 0;
        bool fromTag = false;
        bool operator==(const Keyword &) const = default;
    };

    explicit KeywordExtractor(const WordTagger &tagger);
    // Over the dictionary the build was configured with.
    KeywordExtractor();

    // Each key once, highest weight first, equal weights by key.
    QList<Keyword> keywords(const KnowledgeDoc &doc) const;
    // The nouns and Latin words of the text, in text order, repeats included.
    QStringList tokens(const QString &text) const;

    // The text without code, web addresses, attachment paths and Markdown marks.
    static QString strip(const QString &text);
    // Whether a trimmed word may become a keyword.
    static bool acceptable(const QString &word);
    // White space, punctuation and both number signs cut from either end.
    static QString trimmed(const QString &word);
    static const QSet<QString> &stopwords();
    // Keys compare by code point, so the order does not depend on how a
    // character is stored.
    static bool keyLess(const QString &a, const QString &b);

private:
    const WordTagger *m_tagger;
};

} // namespace halvero
