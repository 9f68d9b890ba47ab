/*
 * Paints one list entry and answers for its height before any widget exists, which is what lets
 * the list place rows it has not created. heightFor() and paintEvent() go through the same fonts,
 * insets and excerpt wrapping, and a change to one must be made in the other or text is cut off or
 * leaves a gap. Selection and hover only choose the background and need a repaint, while a new
 * note may also change the size.
 */
#include "Duo/DuoRow.h"

#include "aids/ArticleComposer.h"
#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/Fmt.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

QFont titleFont()
{
    return Theme::font(13.5, QFont::DemiBold);
}

constexpr double wandSide = 12;
constexpr double titleGap = 6;

// The excerpt laid out in at most two lines of the width; the second ends in
// an ellipsis when the text goes on.
QStringList excerptLines(const QString &text, double width)
{
    const QFont font = Theme::caption();
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks inside a word when it is too long for the line, as with a long link.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    // Asking for a third line only tells whether text is left over. It has to come before
    // endLayout(), as lines can be created only while the layout is open.
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    if (more && lines.size() == 2)
        lines[1] = QFontMetricsF(font).elidedText(lines[1] + text.right(1), Qt::ElideRight, width);
    return lines;
}

} // namespace

DuoRow::DuoRow(const halvero::DuoNote &note, bool selected, QWidget *parent)
    : QAbstractButton(parent), m_note(note), m_selected(selected)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(note.title);
    setAttribute(Qt::WA_Hover);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void DuoRow::setNote(const halvero::DuoNote &note)
{
    // The list hands every kept row its note again on each scroll step, so an equal note must cost
    // no repaint.
    if (note == m_note)
        return;
    m_note = note;
    setAccessibleName(note.title);
    updateGeometry();
    update();
}

void DuoRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QString DuoRow::excerptText() const
{
    return m_note.excerpt.isEmpty() ? u"空白笔记"_s : m_note.excerpt;
}

int DuoRow::heightFor(const halvero::DuoNote &note, int width)
{
    // At a width of 248 the excerpt wraps within 248 - 24 = 224, the width paintEvent uses too.
    const double textWidth = width - 2 * horizontalInset;
    const QString excerpt = note.excerpt.isEmpty() ? u"空白笔记"_s : note.excerpt;
    const int lines = excerptLines(excerpt, textWidth).size();
    const double height = 2 * verticalInset + QFontMetricsF(titleFont()).height() + spacing
        + std::max(1, lines) * QFontMetricsF(Theme::caption()).lineSpacing() + spacing
        + QFontMetricsF(Theme::meta()).height();
    return int(std::ceil(height));
}

QSize DuoRow::sizeHint() const
{
    // The height depends on the width through the wrapping, so a very narrow row is measured as if
    // it were 200 wide.
    const int width = std::max(this->width(), 200);
    return QSize(width, heightFor(m_note, width));
}

// Used for both drawing and the tooltip, so the sensitive area stays on the symbol. A title 18
// high puts it at 10 + (18 - 12) / 2 = 13 from the top.
QRectF DuoRow::wandRect() const
{
    const double titleHeight = QFontMetricsF(titleFont()).height();
    return QRectF(horizontalInset, verticalInset + (titleHeight - wandSide) / 2, wandSide, wandSide);
}

void DuoRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    // The shape ends one pixel short of the bottom, which leaves room for the shadow, drawn half a
    // pixel lower.
    const QPainterPath shape = continuousRoundedRect(box.adjusted(0, 0, 0, -1), 10);
    // Selection wins over hover, so the open note looks the same under the pointer.
    if (m_selected) {
        painter.fillPath(shape.translated(0, 0.5), QColor(0, 0, 0, 15));
        painter.fillPath(shape, Theme::selection().color());
    } else if (m_hover) {
        painter.fillPath(shape, Theme::hairline().color());
    }
    const QColor accent = AccentStore::shared().color(1).color();
    if (m_selected) {
        QPainterPath capsule;
        // A bar 3 wide and 22 high at the left edge, centred on the row's height.
        capsule.addRoundedRect(QRectF(1, box.center().y() - 11, 3, 22), 1.5, 1.5);
        painter.fillPath(capsule, accent);
    }

    double x = horizontalInset;
    double y = verticalInset;
    const double width = box.width() - 2 * horizontalInset;
    const QFontMetricsF titleMetrics(titleFont());
    if (m_note.isArticle) {
        Symbols::paint(painter, wandRect(), u"wand.and.stars"_s, accent);
        // The symbol moves an article's title from 12 to 12 + 12 + 6 = 30, and the title's width
        // shrinks by the same 18, so its right edge stays in line with the excerpt.
        x += wandSide + titleGap;
    }
    painter.setFont(titleFont());
    painter.setPen(Theme::text().color());
    painter.drawText(QRectF(x, y, width - (x - horizontalInset), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_note.title, Qt::ElideRight, width - (x - horizontalInset)));
    y += titleMetrics.height() + spacing;

    painter.setFont(Theme::caption());
    painter.setPen(Theme::text3().color());
    const QFontMetricsF captionMetrics(Theme::caption());
    for (const QString &line : excerptLines(excerptText(), width)) {
        painter.drawText(QRectF(horizontalInset, y, width, captionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         line);
        // Advances by lineSpacing() as heightFor() counts it; the age below relies on the two
        // agreeing.
        y += captionMetrics.lineSpacing();
    }
    y += spacing;

    // The age as of this drawing; rows are not redrawn on a timer.
    QColor faint = Theme::text3().color();
    // Scales the alpha the theme colour already has instead of replacing it: 1.0 becomes 0.8, 0.5
    // becomes 0.4.
    faint.setAlphaF(faint.alphaF() * 0.8);
    painter.setFont(Theme::meta());
    painter.setPen(faint);
    painter.drawText(QRectF(horizontalInset, y, width, QFontMetricsF(Theme::meta()).height()),
                     Qt::AlignLeft | Qt::AlignVCenter, Fmt::relative(m_note.modified, Fmt::now()));
}

void DuoRow::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DuoRow::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool DuoRow::event(QEvent *event)
{
    // Only the wand has a tip, so the position decides, and moving off it hides a tip still
    // showing. Returning true keeps the base class from handling the event as well.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (m_note.isArticle && wandRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), halvero::ArticleComposer::name, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractButton::event(event);
}

} // namespace vellora
