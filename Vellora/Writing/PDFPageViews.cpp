/*
 * Draws the non-Markdown blocks of a printed minutes record, each through a single `draw` routine
 * that serves both to measure and to paint. `layoutAt` calls it with a null painter, keeps the
 * width and returns the height; `paintAt` calls it again at that kept width, so layout has to come
 * first. Because both passes run the same arithmetic, what is painted fills the height that was
 * measured. Blocks draw from their own top-left corner at (0, 0), and text that may need several
 * lines is broken by `wrap` and put down by `paintLines`.
 */
#include "Writing/PDFPageViews.h"

#include "Support/AccentStore.h"
#include "Support/CardSurface.h"
#include "Support/Chip.h"
#include "Support/ContinuousCorners.h"
#include "Support/Fmt.h"
#include "Support/IconButton.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

using namespace Qt::StringLiterals;
using halvero::AttachmentKind;
using halvero::MeetingNote;
using halvero::NoteAttachment;
using halvero::NoteMeetingLink;

namespace vellora {

namespace {

// A text broken into lines at a width; with a line limit the last shown line
// ends in an ellipsis when text is left over.
struct Wrapped {
    QStringList lines;
    double lineHeight = 0;
    double ascent = 0;
    double height() const { return lines.size() * lineHeight; }
};

// Lets QTextLayout choose the break positions, then keeps each line as a plain string to be drawn
// later with the same font. A `maxLines` of 0 means no limit. Words are split only when they can't
// fit on a line of their own.
Wrapped wrap(const QString &text, const QFont &font, double width, int maxLines = 0)
{
    Wrapped out;
    const QFontMetricsF metrics(font);
    out.lineHeight = metrics.height();
    out.ascent = metrics.ascent();
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A zero or negative width is raised to 1, so the layout is always given a positive line
        // width.
        line.setLineWidth(std::max(1.0, width));
        const bool last = maxLines > 0 && out.lines.size() == maxLines - 1;
        // The last permitted line takes all the remaining text, not just what the layout fitted on
        // it, so that eliding can tell whether anything is left over. With a limit of 2 this
        // happens once one line is stored. `simplified` folds line breaks into spaces, which keeps
        // the remainder on one line.
        if (last) {
            const QString rest = text.mid(line.textStart()).simplified();
            out.lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        out.lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // There is at least one line in every result, so an empty text still takes up one line of
    // height.
    if (out.lines.isEmpty())
        out.lines << QString();
    return out;
}

// `origin` is the top-left corner of the block, while `drawText` expects a baseline, hence the
// added ascent. With a line height of 20, an ascent of 15 and an origin at y = 10, the baselines
// fall at 25 and 45.
void paintLines(QPainter &painter, const Wrapped &text, const QFont &font, const QColor &colour, QPointF origin)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    for (int i = 0; i < text.lines.size(); ++i)
        painter.drawText(QPointF(origin.x(), origin.y() + i * text.lineHeight + text.ascent), text.lines[i]);
    painter.restore();
}

// One line of text centred on a row's middle.
void paintCentred(QPainter &painter, const QString &text, const QFont &font, const QColor &colour, double x,
                  double middle)
{
    const QFontMetricsF metrics(font);
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    // Half the font height above the middle is the top of the line, and the ascent leads from
    // there to the baseline: for height 20, ascent 15 and middle 50, the baseline is 55.
    painter.drawText(QPointF(x, middle - metrics.height() / 2 + metrics.ascent()), text);
    painter.restore();
}

double advance(const QString &text, const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

} // namespace

// The height is rounded up to a whole unit, so 41.2 becomes 42 and the block is never given less
// room than it draws in.
double PDFPageView::layoutAt(double width)
{
    m_width = width;
    return std::ceil(draw(nullptr, width));
}

// Moving the painter's origin is what lets `draw` work from (0, 0); the restore undoes both the
// shift and the render hint for whatever is painted next.
void PDFPageView::paintAt(QPainter &painter, QPointF origin) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(origin);
    draw(&painter, m_width);
    painter.restore();
}

// --- header

PDFHeader::PDFHeader(MeetingNote note)
    : m_note(std::move(note)), m_date(Fmt::dateTime(m_note.meta.date)),
      m_updated(u"更新于 "_s + Fmt::dateTime(m_note.meta.updated))
{
}

QString PDFHeader::titleText() const
{
    return m_note.meta.title.isEmpty() ? u"无标题纪要"_s : m_note.meta.title;
}

// `x` and `top` advance whether or not there is a painter, and only the paint calls are
// conditional. Any new step has to move them outside the `if (painter)` checks, or the measured
// height and the painted rows will differ.
double PDFHeader::draw(QPainter *painter, double width) const
{
    static constexpr double spacing = 10;
    const QFont titleFont = Theme::font(24, QFont::Bold);
    const Wrapped title = wrap(titleText(), titleFont, width);
    if (painter)
        paintLines(*painter, title, titleFont, Theme::text().color(), QPointF(0, 0));

    // The row wraps its chips onto further lines rather than run off the page.
    const QFont caption = Theme::caption();
    const QFont meta = Theme::meta();
    const double icon = symbolSide(caption.pixelSize());
    const QString &date = m_date;
    const QString &updated = m_updated;
    const double rowHeight = std::max({QFontMetricsF(caption).height(), icon, double(Chip::fixedHeight)});
    double top = title.height() + spacing;
    double x = 0;
    // Computed on each call because `top` grows when chips move to a further line.
    const auto middle = [&] { return top + rowHeight / 2; };
    if (painter) {
        Symbols::paint(*painter, QRectF(x, middle() - icon / 2, icon, icon), u"calendar"_s, Theme::text2().color());
        paintCentred(*painter, date, caption, Theme::text2().color(), x + icon + 4, middle());
    }
    x += icon + 4 + advance(date, caption) + spacing;
    if (painter)
        paintCentred(*painter, updated, meta, Theme::text3().color(), x, middle());
    x += advance(updated, meta);
    if (!m_note.meta.tags.isEmpty()) {
        x += spacing;
        if (painter)
            painter->fillRect(QRectF(x, middle() - 6, 1, 12), Theme::cardBorder().color());
        x += 1 + spacing;
        for (const QString &tag : m_note.meta.tags) {
            const QString text = u"#"_s + tag;
            // A chip wider than the page is cut to the full width, so it fits on a line by itself.
            const double w = std::min(Chip::widthFor(text, std::nullopt), width);
            // At width 500 with `x` at 460, a chip of 60 would end at 520, so it starts the next
            // line at 0 and the following chip begins at 70. The `x > 0` test avoids leaving an
            // empty line when the chip is already at the left edge.
            if (x + w > width && x > 0) {
                top += rowHeight + 6;
                x = 0;
            }
            if (painter)
                Chip::paint(*painter, QRectF(x, middle() - Chip::fixedHeight / 2, w, Chip::fixedHeight), text,
                            std::nullopt, Theme::text2().color());
            x += w + spacing;
        }
    }
    return top + rowHeight;
}

// --- meeting

PDFMeetingCard::PDFMeetingCard(NoteMeetingLink link) : m_link(std::move(link)), m_detail(detail(m_link)) {}

QString PDFMeetingCard::detail(const NoteMeetingLink &link)
{
    QStringList parts{Fmt::dayFull(link.start)};
    if (link.end)
        parts << Fmt::range(link.start, *link.end);
    // Absent and empty values are both skipped, so no separator is left without text beside it.
    if (link.location && !link.location->isEmpty())
        parts << *link.location;
    if (link.calendarTitle && !link.calendarTitle->isEmpty())
        parts << *link.calendarTitle;
    return parts.join(u" · "_s);
}

double PDFMeetingCard::draw(QPainter *painter, double width) const
{
    static constexpr double padX = 14, padY = 10, spacing = 12, barWidth = 3, barHeight = 34;
    const QFont titleFont = Theme::bodyMedium();
    const QFont detailFont = Theme::caption();
    const QFont tagFont = Theme::meta();
    const QString tag = u"关联会议"_s;
    const double tagWidth = advance(tag, tagFont);
    const double textX = padX + barWidth + spacing;
    // What remains between the accent bar and the tag at the right: at width 500 with a tag of 48,
    // 500 - 29 - 12 - 48 - 14 = 397. The floor of 20 keeps it positive on a very narrow page.
    const double textWidth = std::max(20.0, width - textX - spacing - tagWidth - padX);
    const Wrapped title = wrap(m_link.title, titleFont, textWidth, 2);
    const Wrapped detailText = wrap(m_detail, detailFont, textWidth);
    const double column = title.height() + 3 + detailText.height();
    // The bar sets the minimum: a text column of 30 gives a card of 34 + 20 = 54, and one of 50
    // gives 70.
    const double inner = std::max(barHeight, column);
    const double height = inner + 2 * padY;
    if (!painter)
        return height;

    const QRectF card(0, 0, width, height);
    Card::paintBackground(*painter, card, 10, false);
    Card::paintBorder(*painter, card, 10);
    const QColor accent = AccentStore::shared().color(1).color();
    const double middle = height / 2;
    painter->fillPath(continuousRoundedRect(QRectF(padX, middle - barHeight / 2, barWidth, barHeight), 1.5), accent);
    // Centres the text column against the bar when the column is the shorter of the two.
    const double columnTop = middle - column / 2;
    paintLines(*painter, title, titleFont, Theme::text().color(), QPointF(textX, columnTop));
    paintLines(*painter, detailText, detailFont, Theme::text3().color(),
               QPointF(textX, columnTop + title.height() + 3));
    paintCentred(*painter, tag, tagFont, accent, width - padX - tagWidth, middle);
    return height;
}

// --- section title

PDFSectionTitle::PDFSectionTitle(QString title, int count) : m_title(std::move(title)), m_count(count) {}

// The title is a single unwrapped line, so the height depends on the two fonts alone and the width
// is ignored.
double PDFSectionTitle::draw(QPainter *painter, double) const
{
    const QFont titleFont = Theme::bodyMedium();
    const QFont countFont = Theme::meta();
    const double height = std::max(QFontMetricsF(titleFont).height(), QFontMetricsF(countFont).height());
    if (painter) {
        paintCentred(*painter, m_title, titleFont, Theme::text2().color(), 0, height / 2);
        paintCentred(*painter, QString::number(m_count), countFont, Theme::text3().color(),
                     advance(m_title, titleFont) + 6, height / 2);
    }
    return height;
}

// --- attachment row

PDFAttachmentRow::PDFAttachmentRow(NoteAttachment attachment)
    : m_attachment(std::move(attachment)), m_meta(meta(m_attachment))
{
}

QString PDFAttachmentRow::meta(const NoteAttachment &attachment)
{
    QStringList parts;
    if (attachment.duration)
        parts << Fmt::clock(*attachment.duration);
    parts << Fmt::bytes(attachment.bytes) << attachment.path();
    return parts.join(u" · "_s);
}

double PDFAttachmentRow::draw(QPainter *painter, double width) const
{
    static constexpr double padX = 12, padY = 8, spacing = 12, badge = 30;
    const QFont nameFont = Theme::bodyMedium();
    const QFont metaFont = Theme::monospacedDigits(11);
    const double textX = padX + badge + spacing;
    const double textWidth = std::max(20.0, width - textX - padX);
    const Wrapped name = wrap(m_attachment.originalName, nameFont, textWidth, 2);
    const Wrapped metaText = wrap(m_meta, metaFont, textWidth);
    const double column = name.height() + 2 + metaText.height();
    // The badge sets the minimum here: a column of 28 gives 30 + 16 = 46, and one of 40 gives 56.
    const double height = std::max(badge, column) + 2 * padY;
    if (!painter)
        return height;

    const QRectF card(0, 0, width, height);
    Card::paintBackground(*painter, card, 10, false);
    Card::paintBorder(*painter, card, 10);
    const double middle = height / 2;
    const bool audio = m_attachment.kind == AttachmentKind::audio;
    const QString symbol = audio ? u"waveform"_s : m_attachment.kind == AttachmentKind::image ? u"photo"_s : u"doc"_s;
    const QRectF disc(padX, middle - badge / 2, badge, badge);
    // The missing outline and the brush apply to the disc only; the restore keeps them out of the
    // symbol and text that follow.
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(audio ? Theme::text().color() : Theme::raised().color());
    painter->drawEllipse(disc);
    painter->restore();
    const double side = symbolSide(12);
    Symbols::paint(*painter, QRectF(disc.center().x() - side / 2, disc.center().y() - side / 2, side, side), symbol,
                   audio ? Theme::canvas().color() : Theme::text2().color());
    const double columnTop = middle - column / 2;
    paintLines(*painter, name, nameFont, Theme::text().color(), QPointF(textX, columnTop));
    paintLines(*painter, metaText, metaFont, Theme::text3().color(), QPointF(textX, columnTop + name.height() + 2));
    return height;
}

} // namespace vellora
