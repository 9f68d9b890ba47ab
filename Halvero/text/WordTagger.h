#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <mutex>
#include <optional>

namespace halvero {

// Splits Chinese text into words and tells nouns from other words. Han runs
// are cut along the most probable route through the words of a dictionary
// of "word frequency class" lines; Latin words, numbers and other scripts are
// cut by their characters. The dictionary is read once, on the first call
// that needs it, by whichever thread comes first.
class WordTagger {
public:
    enum class WordClass { noun, otherWord, number, other };

    // One word: its UTF-16 span in the text and its class.
    struct Word {
        qsizetype start = 0;
        qsizetype length = 0;
        WordClass wordClass = WordClass::other;
        bool operator==(const Word &) const = default;
    };

    // The dictionary is not read before it is needed; a file that is missing
    // or holds no word is reported once and the tagger falls back to the
    // platform's word breaks (Han words of two or more characters count as
    // nouns).
    explicit WordTagger(QString dictionaryPath);
    ~WordTagger();
    WordTagger(const WordTagger &) = delete;
    WordTagger &operator=(const WordTagger &) = delete;

    // The tagger over the dictionary the build was configured with.
    static const WordTagger &shared();
    static QString defaultDictionaryPath();

    const QString &dictionaryPath() const { return m_path; }

    // The words of the text in text order; spaces and punctuation are skipped.
    QList<Word> words(const QString &text) const;

    // Whether the dictionary was read (reads it when it was not yet).
    bool isLoaded() const;
    // The sum of every frequency in the dictionary; 0 without one.
    qint64 total() const;
    // A dictionary word's class tag ("n", "v", …); nullopt for words it lacks.
    std::optional<QString> tag(QStringView word) const;
    // How many words and prefixes the table holds, and roughly how many bytes
    // it takes; for measuring.
    qsizetype entryCount() const;
    qsizetype tableBytes() const;

    // The classes the universe takes for nouns.
    static bool isNounTag(QStringView tag);

    struct Table;

private:
    const Table *table() const;

    QString m_path;
    mutable std::once_flag m_once;
    mutable std::unique_ptr<Table> m_table;
};

} // namespace halvero
