/*
 * Paints a card on which an article's title fades in and its text types itself out. setArticle
 * reduces the Markdown to a short plain preview and caches it. The owner then supplies a start and
 * the time of each frame, and progress() turns these into a fraction from 0 to 1. paintEvent
 * derives everything from that fraction, so there is no timer here and any moment can be drawn
 * directly.
 */
#include "Duo/ArticleReveal.h"

#include "Duo/BlinkingCursor.h"
#include "Duo/Neon.h"
#include "Support/ContinuousCorners.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "text/Text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

constexpr double padding = 22;
constexpr double rowGap = 12;

// Blanks within a line. Line and paragraph separators, vertical tabs and form feeds also count as
// spaces for Qt, so they are excluded by hand.
bool horizontalSpace(QChar c)
{
    return c == u'\t' || (c.isSpace() && c != u'\n' && c != u'\r' && c != QChar(0x2028) && c != QChar(0x2029)
                          && c != u'\v' && c != u'\f');
}

QString trimHorizontal(const QString &line)
{
    qsizetype start = 0, end = line.size();
    while (start < end && horizontalSpace(line[start]))
        ++start;
    while (end > start && horizontalSpace(line[end - 1]))
        --end;
    return line.mid(start, end - start);
}

// The marks are removed before cutting, so they don't use up any of the preview's length.
QString previewOf(const QString &markdown)
{
    return halvero::Text::graphemePrefix(ArticleReveal::readable(markdown), ArticleReveal::previewLength);
}

} // namespace

ArticleReveal::ArticleReveal(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ArticleReveal::setArticle(const QString &title, const QString &text)
{
    m_title = title;
    m_preview = previewOf(text);
    update();
}

void ArticleReveal::setStart(const QDateTime &start)
{
    // Converted to the same scale of seconds that setTime receives, so that progress() can simply
    // subtract.
    m_startSeconds = Neon::referenceSeconds(start);
    update();
}

void ArticleReveal::setTime(double now)
{
    m_now = now;
    update();
}

void ArticleReveal::setComplete(bool complete)
{
    m_complete = complete;
    update();
}

double ArticleReveal::progress() const
{
    // Completion overrides the clock. Otherwise 0.9 s after the start gives 0.5, and times before
    // the start give 0.
    return m_complete ? 1.0 : std::clamp((m_now - m_startSeconds) / duration, 0.0, 1.0);
}

QString ArticleReveal::readable(const QString &markdown)
{
    QStringList kept;
    for (QString line : markdown.split(u'\n')) {
        line = trimHorizontal(line);
        // Only the fence lines themselves are dropped; the code between them stays as text. The
        // line is already trimmed, so indented fences are caught too.
        if (line.startsWith(u"```"_s) || line == u"---"_s)
            continue;
        // Takes off any number of hashes, with or without a space after them.
        if (line.startsWith(u'#')) {
            qsizetype hashes = 0;
            while (hashes < line.size() && line[hashes] == u'#')
                ++hashes;
            line = trimHorizontal(line.mid(hashes));
        }
        // The task marks must be tested before the plain "- ", which they also begin with. They
        // are six characters long, the bullet mark two.
        if (line.startsWith(u"- [ ] "_s))
            line = u"☐ "_s + line.mid(6);
        else if (line.startsWith(u"- [x] "_s))
            line = u"☑ "_s + line.mid(6);
        else if (line.startsWith(u"- "_s) || line.startsWith(u"* "_s))
            line = u"• "_s + line.mid(2);
        if (line.startsWith(u"> "_s))
            line = line.mid(2);
        line.remove(u"**"_s);
        line.remove(u'`');
        kept.append(line);
    }
    QString result = kept.join(u'\n');
    // Runs of three or more line breaks become one blank line.
    QString collapsed;
    collapsed.reserve(result.size());
    int breaks = 0;
    for (const QChar c : result) {
        if (c == u'\n') {
            // Keeps the first two breaks of a run and skips the rest, so four breaks between two
            // words become two, which is one empty line.
            if (++breaks <= 2)
                collapsed.append(c);
        } else {
            breaks = 0;
            collapsed.append(c);
        }
    }
    return collapsed;
}

// At 0.5 a preview of 360 characters shows 180. Counting graphemes means that an emoji or accented
// letter made of several code units is never cut in half.
QString ArticleReveal::shown(const QString &markdown, double p)
{
    const QString preview = previewOf(markdown);
    const qsizetype count = halvero::Text::graphemeCount(preview);
    return halvero::Text::graphemePrefix(preview, qsizetype(std::floor(double(count) * std::clamp(p, 0.0, 1.0))));
}

void ArticleReveal::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The margins leave room for the shadow, which would otherwise be cut off at the widget's
    // edge; the larger one is below, where the shadow is shifted.
    const QRectF box = QRectF(rect()).adjusted(12, 6, -12, -12);
    const QPainterPath shape = continuousRoundedRect(box, 16);
    Neon::paintShadow(painter, shape, QColor(0, 0, 0, int(255 * 0.06)), 12, QPointF(0, 3));
    painter.fillPath(shape, Theme::surface().color());
    painter.save();
    painter.setOpacity(0.5);
    painter.setPen(QPen(QBrush(Neon::gradient(box)), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 15.5));
    painter.restore();

    const double p = progress();
    const double left = box.left() + padding;
    const double width = box.width() - 2 * padding;
    double y = box.top() + padding;

    // Header.
    const QFont headerFont = Theme::font(12, QFont::DemiBold);
    const QFontMetricsF headerMetrics(headerFont);
    const double seal = 14;
    const QRectF sealBox(left, y + (headerMetrics.height() - seal) / 2, seal, seal);
    Neon::paintSymbol(painter, sealBox, u"checkmark.seal.fill"_s, Neon::gradient(sealBox));
    painter.setFont(headerFont);
    painter.setPen(Theme::text2().color());
    painter.drawText(QRectF(left + seal + 8, y, width - seal - 8, headerMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, u"文章已生成"_s);
    y += headerMetrics.height() + rowGap;

    // Title, in the gradient, fading in during the first 0.45 s.
    const QFont titleFont = Theme::font(22, QFont::Bold);
    const QFontMetricsF titleMetrics(titleFont);
    const QString title = titleMetrics.elidedText(m_title, Qt::ElideRight, width);
    painter.save();
    // Reaches full opacity at a quarter of the progress: 0.25 of 1.8 s is 0.45 s.
    painter.setOpacity(std::min(4 * p, 1.0));
    QPainterPath titlePath;
    // addText places the baseline, not the top, so the ascent is added.
    titlePath.addText(left, y + titleMetrics.ascent(), titleFont, title);
    // At least 1 point wide, so that an empty title doesn't give the gradient a box without width.
    const QRectF titleBox(left, y, std::max(1.0, titleMetrics.horizontalAdvance(title)), titleMetrics.height());
    painter.setPen(Qt::NoPen);
    painter.fillPath(titlePath, Neon::gradient(titleBox));
    painter.restore();
    y += titleMetrics.height() + rowGap;

    // Body, typed out, with the caret after the last character.
    const QString body = halvero::Text::graphemePrefix(
        m_preview, qsizetype(std::floor(double(halvero::Text::graphemeCount(m_preview)) * p)));
    const QFont bodyFont = Theme::font(13.5);
    // A text layout breaks lines only at line separators, not at "\n".
    QString laidOut = body;
    laidOut.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laidOut, bodyFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const double lineHeight = QFontMetricsF(bodyFont).height() + 5;
    layout.beginLayout();
    double lineY = 0;
    QPointF caret(left, y);
    const double bottom = box.bottom() - padding;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, lineY));
        // Overwritten for each line, so after the loop it marks the end of the last one. The 16 is
        // the caret's height, centred in the line.
        caret = QPointF(left + line.naturalTextWidth() + 1, y + lineY + (line.height() - 16) / 2);
        lineY += lineHeight;
    }
    layout.endLayout();
    painter.save();
    // Text that doesn't fit is cut off at the bottom padding. The 4 extra points leave room for
    // the caret after a full line: it starts 1 point on and is 2 wide.
    painter.setClipRect(QRectF(left, y, width + 4, std::max(0.0, bottom - y)));
    painter.setPen(Theme::text2().color());
    layout.draw(&painter, QPointF(left, y));
    // The caret disappears once all the text is shown.
    if (p < 1)
        BlinkingCursor::paint(painter, caret, m_now);
    painter.restore();
}

} // namespace vellora
