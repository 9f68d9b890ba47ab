#include "FuzzRegistry.h"

#include "aids/NoteFormatter.h"
#include "records/Notes.h"

#include <QDateTime>

#include <cstdlib>

using namespace halvero;

FUZZ_DICTIONARY(noteMeta, u"{", u"}", u"[", u"]", u"\"title\":", u"\"created\":", u"\"date\":", u"\"meeting\":",
                u"\"eventID\":\"E\"", u"\"recurring\":true", u"\"start\":", u"\"attachments\":", u"\"kind\":\"image\"",
                u"\"bytes\":", u"\"file\":\"../x\"", u"\"2025-03-14T02:30:00Z\"", u"null", u"1e400", u"](", u"https://",
                u"```", u"![a](<b c.png>)");

FUZZ_TARGET(NoteMeta)
{
    // A meta.json written by another tool: reading it must never crash, and
    // what reads once must read again the same after writing.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    if (const auto meta = NoteMeta::decode(input.toUtf8(), now)) {
        const auto again = NoteMeta::decode(meta->encoded(), now);
        if (!again || again->encoded() != meta->encoded())
            std::abort();
    }
    // The tidy-up checks run on whatever a model sends back.
    const QString cleaned = NoteFormatter::clean(input);
    NoteFormatter::validate(input, cleaned);
}
