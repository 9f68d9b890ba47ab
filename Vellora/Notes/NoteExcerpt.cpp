/*
 * Derives a card's plain text from a note's Markdown and remembers it by record id, with the
 * record's `updated` stamp as the test of freshness.
 */
#include "Notes/NoteExcerpt.h"

#include "markdown/MarkdownText.h"

#include <QDateTime>
#include <QHash>

namespace vellora::NoteExcerpt {

QString text(const halvero::MeetingNote &note)
{
    struct Entry {
        QDateTime updated;
        QString text;
    };
    // Main thread only; entries of deleted records stay, they are small.
    static QHash<QString, Entry> cache;
    // A text change that leaves `updated` as it was would keep showing the old excerpt.
    const auto it = cache.constFind(note.id);
    if (it != cache.cend() && it->updated == note.meta.updated)
        return it->text;
    const QString body = halvero::Markdown::dropTitle(note.markdown, note.meta.title).body;
    const QString excerpt = halvero::Markdown::excerpt(body, limit);
    cache.insert(note.id, {note.meta.updated, excerpt});
    return excerpt;
}

} // namespace vellora::NoteExcerpt
