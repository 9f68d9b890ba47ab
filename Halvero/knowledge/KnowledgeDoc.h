#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>

namespace halvero {

// One record of the keyword universe: minutes, an idea, a free note or a
// meeting series, as the graph reads it.
struct KnowledgeDoc {
    enum class Kind { meeting, note, inspiration, duo };

    QString id;
    Kind kind = Kind::note;
    QString title;
    QDateTime date;
    QString text;
    QStringList tags;
    // How many times the record counts (a recurring meeting counts each
    // occurrence); never below 1.
    int occurrences = 1;

    KnowledgeDoc() = default;
    KnowledgeDoc(QString id, Kind kind, QString title, QDateTime date, QString text, QStringList tags,
                 int occurrences = 1)
        : id(std::move(id)), kind(kind), title(std::move(title)), date(std::move(date)), text(std::move(text)),
          tags(std::move(tags)), occurrences(std::max(occurrences, 1))
    {
    }

    bool operator==(const KnowledgeDoc &) const = default;

    static constexpr std::array<Kind, 4> allKinds{Kind::meeting, Kind::note, Kind::inspiration, Kind::duo};
    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRaw(const QString &rawValue);
    static QString kindTitle(Kind kind);
};

size_t qHash(KnowledgeDoc::Kind kind, size_t seed = 0);

} // namespace halvero
