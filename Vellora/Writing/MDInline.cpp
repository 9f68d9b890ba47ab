/*
 * Parses one block's Markdown into runs, joins their text in order and records a format range for
 * each styled run. The ranges count positions in the joined text, not in the Markdown source.
 */
#include "Writing/MDInline.h"

#include "markdown/MarkdownInline.h"
#include "Support/AccentStore.h"
#include "Support/Theme.h"

namespace vellora::MDInline {

MDStyledText render(const QString &text, double size)
{
    MDStyledText out;
    const QList<halvero::InlineRun> runs = halvero::MarkdownInline::parse(text);
    out.text.reserve(text.size());
    for (const halvero::InlineRun &run : runs) {
        // Taken before the run is appended, so it is the run's first position: "a **b**" gives the
        // text "a b" and one bold range at 2 of length 1.
        const int start = int(out.text.size());
        out.text += run.text;
        // A plain run gets no range and so keeps the caller's font and colour.
        if (!run.emphasis && !run.strong && !run.strikethrough && !run.code && !run.link)
            continue;
        QTextCharFormat format;
        if (run.emphasis)
            format.setFontItalic(true);
        if (run.strong)
            format.setFontWeight(QFont::Bold);
        if (run.strikethrough)
            format.setFontStrikeOut(true);
        if (run.code) {
            const QFont mono = Theme::monospacedDigits(size * codeScale);
            // Only family, hint and size are copied; setting the whole font would wipe out the
            // bold or italic set above.
            format.setFontFamilies(mono.families());
            format.setFontStyleHint(QFont::Monospace);
            format.setProperty(QTextFormat::FontPixelSize, mono.pixelSize());
            format.setBackground(Theme::raised().color());
        }
        if (run.link) {
            format.setAnchor(true);
            format.setAnchorHref(*run.link);
            format.setForeground(AccentStore::shared().color(1).color());
            format.setFontUnderline(true);
        }
        out.formats.append({start, int(run.text.size()), format});
    }
    return out;
}

} // namespace vellora::MDInline
