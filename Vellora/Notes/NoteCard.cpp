/*
 * Shows one note as a card and turns mouse input into open, open in a window, or a menu. refresh
 * derives the excerpt and the audio chip from m_note and drops the cached layout; layoutFor then
 * works out the rows for a width, and heightForWidth, paintEvent, placeAudioChip and the menu's
 * hit test read from that one result. Apart from the audio chip, which is a child widget, the
 * content is painted directly. A click passes through a timer so that a double click can still
 * cancel it.
 */
#include "Notes/NoteCard.h"

#include "Notes/NoteExcerpt.h"
#include "Notes/NoteStore.h"
#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/CardSurface.h"
#include "Support/Chip.h"
#include "Support/Easing.h"
#include "Support/Fade.h"
#include "Support/Fmt.h"
#include "Support/IconButton.h"
#include "Support/PageMessageHost.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Writing/AudioChip.h"
#include "Writing/AudioPlayer.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTextLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

constexpr int hoverMillis = 120;

// layoutFor and heightFor measure with this font and paintEvent draws with it, so a change here
// moves the height and the text together.
QFont titleFont()
{
    return Theme::font(15, QFont::DemiBold);
}

QFont excerptFont()
{
    return Theme::font(13);
}

// At most two lines of the text at the width, the second one cut with "…"
// when more would follow. Chinese runs wrap anywhere, other text at words.
QStringList twoLines(const QString &text, double width)
{
    // A card narrower than its padding arrives here with width 0 and gets no excerpt row.
    if (text.isEmpty() || width <= 0)
        return {};
    const QFont font = excerptFont();
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    int nextStart = 0;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
        // After the loop this is the index just past the last line laid out, which tells whether
        // text remains.
        nextStart = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // Elides everything from the start of the second line, not just the part that fitted, or no
    // "…" would appear. If line two covers 20 to 38 of 60 characters, nextStart is 38, the line's
    // size 18, and the text from 20 on is cut to the width.
    if (lines.size() == 2 && nextStart < text.size())
        lines[1] = QFontMetricsF(font).elidedText(text.mid(nextStart - lines[1].size()), Qt::ElideRight, width);
    // Trimming has to wait until here: the step above counts back by the untrimmed size of the
    // second line.
    for (QString &line : lines)
        line = line.trimmed();
    return lines;
}

} // namespace

NoteCard::NoteCard(const halvero::MeetingNote &note, NoteStore &store, std::function<void()> onOpen,
                   std::function<void()> onOpenWindow, std::function<void()> onDelete, QWidget *parent)
    : QWidget(parent), m_note(note), m_store(store), m_onOpen(std::move(onOpen)),
      m_onOpenWindow(std::move(onOpenWindow)), m_onDelete(std::move(onDelete))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    // The timer is started by mouseReleaseEvent and stopped by mouseDoubleClickEvent; only when it
    // runs out does the click count as single.
    m_singleClick.setSingleShot(true);
    connect(&m_singleClick, &QTimer::timeout, this, [this] {
        emit singleClicked();
        if (m_onOpen)
            m_onOpen();
    });
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    m_hoverMotion.setDuration(hoverMillis);
    m_hoverMotion.setEasingCurve(bubbleEasing());
    // The animation writes its value back to m_hoverProgress, which is both what paintEvent reads
    // and where setHover starts the next run.
    connect(&m_hoverMotion, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hoverProgress = value.toDouble();
        update();
    });
    refresh();
}

void NoteCard::setNote(const halvero::MeetingNote &note)
{
    // An equal note keeps the audio chip and the cached layout as they are, so callers may pass
    // the same note again at little cost.
    if (note == m_note)
        return;
    m_note = note;
    refresh();
}

// Has to run after each change of m_note, as the excerpt, the accessible name, the audio chip and
// the layout are all derived from it.
void NoteCard::refresh()
{
    m_excerpt = NoteExcerpt::text(m_note);
    setAccessibleName(m_note.meta.title);
    const QList<halvero::NoteAttachment> recordings = m_note.audio();
    const auto path = recordings.isEmpty() ? std::nullopt : m_store.repo().url(recordings.first(), m_note.id);
    const QUrl url = path ? QUrl::fromLocalFile(*path) : QUrl();
    // The chip is rebuilt only when the first recording's file is gone or has another URL; with
    // the same URL it stays and just takes the new duration below.
    if (m_audio && (!path || m_audio->url() != url)) {
        delete m_audio;
        m_audio = nullptr;
    }
    if (path && !m_audio) {
        m_audio = new AudioChip(url, recordings.first().duration, this, &AudioPlayer::shared());
        m_audio->show();
    }
    // A chip that is left at this point implies a path, and a path implies at least one recording,
    // so first() has something to return.
    if (m_audio)
        m_audio->setDuration(recordings.first().duration);
    // The cache is keyed by width alone and would not notice new content. It must be dropped
    // before placeAudioChip, which asks layoutFor for the row.
    m_layout.reset();
    updateGeometry();
    placeAudioChip();
    update();
}

// The chip is a child widget that does not follow the painted rows by itself, so both refresh and
// resizeEvent call this. It sits at the left of the recordings row, centred in height, at its own
// preferred size.
void NoteCard::placeAudioChip()
{
    if (!m_audio)
        return;
    const Layout &l = layoutFor(width());
    if (!l.recordings)
        return;
    const QSize size = m_audio->sizeHint();
    m_audio->setGeometry(int(l.recordings->left()), int(l.recordings->center().y() - size.height() / 2.0), size.width(),
                         size.height());
}

std::optional<QString> NoteCard::recordingCountText() const
{
    // Only the first recording has a chip, so the count is given from two recordings on.
    const qsizetype count = m_note.audio().size();
    if (count < 2)
        return std::nullopt;
    return u"共 "_s + QString::number(count) + u" 段录音"_s;
}

// The order is also the priority, since paintEvent stops at the first chip that finds no room: the
// meeting, the number of images, then the tags.
QList<NoteCard::ChipSpec> NoteCard::metaChips() const
{
    QList<ChipSpec> chips;
    if (m_note.meta.meeting)
        chips.append({m_note.meta.meeting->title, u"calendar"_s, true});
    if (const qsizetype images = m_note.images().size(); images > 0)
        chips.append({QString::number(images), u"photo"_s, false});
    const QStringList &tags = m_note.meta.tags;
    for (qsizetype i = 0; i < std::min<qsizetype>(3, tags.size()); ++i)
        chips.append({tags[i], std::nullopt, false});
    // Five tags give three chips and "+2".
    if (tags.size() > 3)
        chips.append({u"+"_s + QString::number(tags.size() - 3), std::nullopt, false});
    return chips;
}

// Repeats the sum of layoutFor from a line count, without a note or a width. A row or gap changed
// in one must be changed in the other, or the two heights drift apart.
double NoteCard::heightFor(int excerptLines, bool recordings)
{
    double y = paddingY + std::max(QFontMetricsF(titleFont()).height(), menuHeight);
    if (excerptLines > 0)
        y += rowSpacing + excerptLines * QFontMetricsF(excerptFont()).height()
            + (excerptLines - 1) * excerptLineSpacing;
    if (recordings)
        y += rowSpacing + recordingRowHeight;
    return y + rowSpacing + Chip::fixedHeight + paddingY;
}

// Keeps the result for one width only. The returned reference points into m_layout, so it holds
// until refresh or a call with another width replaces the entry.
const NoteCard::Layout &NoteCard::layoutFor(double width) const
{
    if (m_layout && m_layout->first == width)
        return m_layout->second;
    Layout l;
    const double inner = std::max(0.0, width - 2 * paddingX);
    double y = paddingY;
    const double titleHeight = std::max(QFontMetricsF(titleFont()).height(), menuHeight);
    l.menu = QRectF(paddingX + inner - menuWidth, y + (titleHeight - menuHeight) / 2, menuWidth, menuHeight);
    // The title gives up the menu's width and a gap of 8, and never goes below zero on a narrow
    // card.
    l.title = QRectF(paddingX, y, std::max(0.0, inner - menuWidth - 8), titleHeight);
    y += titleHeight;

    l.excerptLines = twoLines(m_excerpt, inner);
    if (!l.excerptLines.isEmpty()) {
        y += rowSpacing;
        const double lineHeight = QFontMetricsF(excerptFont()).height();
        const double height = l.excerptLines.size() * lineHeight + (l.excerptLines.size() - 1) * excerptLineSpacing;
        l.excerpt = QRectF(paddingX, y, inner, height);
        y += height;
    }
    // The row depends on the note having recordings, not on the chip: without a usable path the
    // space stays and the count, if there is one, starts at the left edge.
    if (!m_note.audio().isEmpty()) {
        y += rowSpacing;
        l.recordings = QRectF(paddingX, y, inner, recordingRowHeight);
        y += recordingRowHeight;
    }
    y += rowSpacing;
    l.meta = QRectF(paddingX, y, inner, Chip::fixedHeight);
    y += Chip::fixedHeight + paddingY;
    l.height = y;
    m_layout.emplace(width, std::move(l));
    return m_layout->second;
}

int NoteCard::heightForWidth(int width) const
{
    // Rounded up so the last row keeps its full padding: 120.2 becomes 121.
    return int(std::ceil(layoutFor(width).height));
}

QSize NoteCard::sizeHint() const
{
    // Before the card has a width, the height is worked out for 600, the width it asks for.
    return QSize(600, heightForWidth(width() > 0 ? width() : 600));
}

void NoteCard::paintEvent(QPaintEvent *)
{
    const Layout &l = layoutFor(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-unit inset keeps a stroke one unit wide within the widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    Card::paintBackground(painter, bounds, radius, m_hoverProgress);
    Card::paintBorder(painter, bounds, radius);

    painter.setFont(titleFont());
    painter.setPen(Theme::text().color());
    painter.drawText(l.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(titleFont()).elidedText(m_note.meta.title, Qt::ElideRight, l.title.width()));
    painter.save();
    // The symbol goes from 0.6 at rest to 1 under the pointer, 0.8 halfway. The save and restore
    // around it keep the opacity off the rows painted next.
    painter.setOpacity(0.6 + 0.4 * m_hoverProgress);
    const double side = symbolSide(13);
    Symbols::paint(painter, QRectF(l.menu.center().x() - side / 2, l.menu.center().y() - side / 2, side, side),
                   u"ellipsis"_s, Theme::text3().color());
    painter.restore();

    if (!l.excerptLines.isEmpty()) {
        painter.setFont(excerptFont());
        painter.setPen(Theme::text2().color());
        const double lineHeight = QFontMetricsF(excerptFont()).height();
        double y = l.excerpt.top();
        for (const QString &line : l.excerptLines) {
            painter.drawText(QRectF(l.excerpt.left(), y, l.excerpt.width(), lineHeight),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
            y += lineHeight + excerptLineSpacing;
        }
    }

    if (l.recordings) {
        if (const auto count = recordingCountText()) {
            const double w = Chip::widthFor(*count, std::nullopt);
            // The count follows the audio chip by 6, or takes its place when there is none.
            const double left = l.recordings->left() + (m_audio ? m_audio->width() + 6 : 0);
            Chip::paint(painter, QRectF(left, l.recordings->center().y() - Chip::fixedHeight / 2, w, Chip::fixedHeight),
                        *count, std::nullopt, Theme::text2().color());
        }
    }

    // Meta row: chips from the left, the age of the last change at the right;
    // chips that would run into it are left out.
    const QFont metaFont = Theme::meta();
    const QString age = Fmt::relative(m_note.meta.updated, Fmt::now()) + u"更新"_s;
    const QFontMetricsF metrics(metaFont);
    const double clockSide = symbolSide(11);
    const double ageWidth = clockSide + 4 + metrics.horizontalAdvance(age);
    // The age is measured first because it always gets its full width; the chips share what is
    // left, up to 8 before it.
    const double ageLeft = l.meta.right() - ageWidth;
    Symbols::paint(painter, QRectF(ageLeft, l.meta.center().y() - clockSide / 2, clockSide, clockSide), u"clock"_s,
                   Theme::text3().color());
    painter.setFont(metaFont);
    painter.setPen(Theme::text3().color());
    painter.drawText(QRectF(ageLeft + clockSide + 4, l.meta.top(), ageWidth, l.meta.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, age);
    double x = l.meta.left();
    const double limit = ageLeft - 8;
    for (const ChipSpec &chip : metaChips()) {
        // A chip wider than the rest of the row is narrowed to it: wanting 140 with 100 left, it
        // gets 100. It is then the last one, as x passes the limit and the next width turns out
        // negative.
        const double w = std::min(Chip::widthFor(chip.text, chip.icon), limit - x);
        if (w < 2 * Chip::padding + 12)
            break;
        const QColor tint = chip.accent ? AccentStore::shared().color(1).color() : Theme::text2().color();
        Chip::paint(painter, QRectF(x, l.meta.top(), w, Chip::fixedHeight), chip.text, chip.icon, tint);
        x += w + 6;
    }
}

// The width decides how the excerpt wraps, and so the card's height.
void NoteCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Asks layoutFor for the new width, which recomputes the rows, and moves the chip to match.
    placeAudioChip();
}

void NoteCard::enterEvent(QEnterEvent *event)
{
    setHover(true);
    QWidget::enterEvent(event);
}

void NoteCard::leaveEvent(QEvent *event)
{
    setHover(false);
    QWidget::leaveEvent(event);
}

// The surface and the menu's opacity ease towards the new state from where
// they stand, so a quick pass over the list does not flicker.
void NoteCard::setHover(bool hover)
{
    m_hover = hover;
    easeTowards(m_hoverMotion, m_hoverProgress, hover ? 1 : 0, animates(this), this);
}

void NoteCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QRectF menuArea = layoutFor(width()).menu;
    // The symbol can be hit up to 4 outside its area on each side. Returning here leaves m_pressed
    // false, so the release does not also open the note.
    if (menuArea.adjusted(-4, -4, 4, 4).contains(event->position())) {
        QMenu *menu = makeMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(menuArea.bottomLeft().toPoint()));
        return;
    }
    m_pressed = true;
}

// A single click waits out the double-click interval, so that a double click
// opens the window without also switching the manager window.
void NoteCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a press that began on the card and ends on it counts; dragging off before letting go
    // cancels the click.
    if (event->button() == Qt::LeftButton && m_pressed && rect().contains(event->position().toPoint()))
        m_singleClick.start(QApplication::doubleClickInterval());
    m_pressed = false;
}

void NoteCard::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The first release of the pair has already started the timer; left running, it would open the
    // note here as well as in the window.
    m_singleClick.stop();
    // A double click ends with one more release, which would start the timer again if m_pressed
    // were still set.
    m_pressed = false;
    if (m_onOpenWindow)
        m_onOpenWindow();
}

void NoteCard::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeMenu(this);
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// Builds a new menu on each call and leaves showing and deleting it to the caller. The entries
// call the callbacks directly, without the click timer and without emitting singleClicked; an
// empty callback makes its entry do nothing.
QMenu *NoteCard::makeMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QPointer<NoteCard> self(this);
    menu->addAction(u"打开"_s, this, [self] {
        if (self && self->m_onOpen)
            self->m_onOpen();
    });
    menu->addAction(u"在新窗口中打开"_s, this, [self] {
        if (self && self->m_onOpenWindow)
            self->m_onOpenWindow();
    });
    menu->addAction(u"在文件管理器中显示"_s, this, [self] {
        if (self)
            self->reveal();
    });
    menu->addSeparator();
    menu->addAction(u"删除…"_s, this, [self] {
        if (self && self->m_onDelete)
            self->m_onDelete();
    });
    return menu;
}

void NoteCard::reveal()
{
    // Does nothing when the repository names no folder for the note. The slash at the end makes
    // the URL denote a directory.
    if (const auto folder = m_store.repo().folder(m_note.id))
        PageMessageHost::reveal(this, {QUrl::fromLocalFile(*folder + u'/')});
}

} // namespace vellora
