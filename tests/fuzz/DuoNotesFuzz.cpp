/*
 * Passes the input to the note repository's readers, aborting when a title exceeds 80 graphemes,
 * an excerpt exceeds 120, or a file name lacks its suffix, starts with a dot or holds a slash.
 */
#include "FuzzRegistry.h"

#include "records/DuoNotes.h"
#include "text/Text.h"

#include <cstdlib>

using namespace halvero;
using namespace Qt::StringLiterals;

FUZZ_DICTIONARY(duo, u"## ", u"### ", u"~~~", u"> [!rero] ", u"**", u"__", u"==", u"_x_", u"1. ", u"- [x] ",
                u"/", u":", u"..", u"%20", u"%E5%9B", u"%zz", u"assets/");

FUZZ_TARGET(DuoNotes)
{
    const std::optional<QString> title = DuoNoteRepository::title(input);
    if (title && Text::graphemeCount(*title) > 80)
        std::abort();
    // A text without a title must still give a bounded excerpt, so x stands in.
    if (Text::graphemeCount(DuoNoteRepository::excerpt(input, title.value_or(u"x"_s))) > 120)
        std::abort();
    DuoNoteRepository::plain(input);
    // Whatever the title, its file name stays inside the notes folder.
    const QString name = DuoNoteRepository::fileName(input);
    if (!name.endsWith(u".md"_s) || name.startsWith(u'.') || name.contains(u'/'))
        std::abort();
    const DuoNoteRepository repository(u"/nonexistent/duo"_s);
    repository.resolve(input);
}
