/*
 * Lays out a long list by hand and gives widgets only to rows near the viewport. setGroups turns
 * groups into rows with known or guessed heights, restack derives each row's y from them, and
 * place finds the rows in reach, measures their widgets, corrects heights and moves the widgets
 * into position. Scrolling, viewport changes and a new width lead back to place. Its binary
 * searches need m_rows sorted by y, so restack has to follow changes of height.
 */
#include "Notes/NoteRows.h"

#include "Notes/NoteCard.h"
#include "Support/SectionLabel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

// Filters the scroll area's viewport: a taller or shorter window shows other
// rows without the column changing width.
class ViewportWatch : public QObject {
public:
    ViewportWatch(NoteRows *rows, QWidget *viewport) : QObject(rows), m_rows(rows)
    {
        viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            m_rows->place();
        // The filter only listens; returning false lets the viewport handle the event itself.
        return false;
    }

private:
    NoteRows *m_rows;
};

} // namespace

NoteRows::NoteRows(QScrollArea *scroll, CardMaker makeCard, QWidget *parent)
    : QWidget(parent), m_scroll(scroll), m_makeCard(std::move(makeCard))
{
    for (int lines = 0; lines < 3; ++lines)
        for (int recordings = 0; recordings < 2; ++recordings)
            m_guesses[lines][recordings] = int(std::ceil(NoteCard::heightFor(lines, recordings != 0)));
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &NoteRows::place);
    new ViewportWatch(this, m_scroll->viewport());
}

// An excerpt shows at most two lines; a body well past its title line
// nearly always fills both at the widths the page allows.
int NoteRows::guess(const halvero::MeetingNote &note) const
{
    const qsizetype body = note.markdown.size() - note.meta.title.size();
    // With a 12-character title, a text of 80 characters leaves 68 and counts as two lines, 40
    // leaves 28 and counts as one, and 16 leaves 4 and counts as none.
    const int lines = body > 60 ? 2 : body > 4 ? 1 : 0;
    return m_guesses[lines][note.audio().isEmpty() ? 0 : 1];
}

void NoteRows::setGroups(const QList<NoteGroup> &groups, const QSet<QString> &alive)
{
    // Cards of records merely filtered out stay for reuse. A card that goes must first leave
    // m_placed and m_lastPlaced, because place walks the old m_placed afterwards and would touch a
    // deleted widget.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (alive.contains(it.key())) {
            ++it;
            continue;
        }
        m_placed.removeOne(it.value());
        m_lastPlaced.remove(it.value());
        m_measures.remove(it.key());
        delete it.value();
        it = m_cards.erase(it);
    }

    const int w = width();
    m_rows.clear();
    for (const NoteGroup &group : groups) {
        // The reference points into the hash, so assigning to it stores the new caption, which is
        // found again when the title comes back.
        SectionLabel *&label = m_sections[group.title];
        if (!label) {
            label = new SectionLabel(group.title, this);
            label->hide();
        }
        m_rows.append({true, group.title, {}, 0, label->sizeHint().height(), true});
        for (const halvero::MeetingNote &note : group.notes) {
            Row row{false, note.id, note, 0, 0, false};
            const auto known = m_measures.constFind(note.id);
            // A remembered height holds only for the same width and the same `updated` stamp;
            // otherwise the row falls back to a guess.
            if (known != m_measures.cend() && known->width == w && known->updated == note.meta.updated) {
                row.height = known->height;
                row.measured = true;
            } else {
                row.height = guess(note);
            }
            m_rows.append(std::move(row));
        }
    }
    restack();
    place();
}

void NoteRows::restack()
{
    int y = 0;
    for (Row &row : m_rows) {
        row.y = y;
        y += row.height + spacing;
    }
}

QWidget *NoteRows::widgetFor(Row &row)
{
    if (row.section)
        return m_sections.value(row.key);
    NoteCard *&card = m_cards[row.key];
    if (!card)
        card = m_makeCard(row.note, this);
    else
        card->setNote(row.note);
    // Records the pass that last used the card, which dropSurplusCards sorts by.
    m_lastPlaced.insert(card, m_pass);
    return card;
}

void NoteRows::place()
{
    // Setting the height, moving the scroll bar and sending layout events below can all call back
    // into this method; such nested calls return at once.
    if (m_placing)
        return;
    const QScopedValueRollback guard(m_placing, true);
    ++m_pass;
    const int w = width();
    QScrollBar *bar = m_scroll->verticalScrollBar();
    QWidget *page = m_scroll->widget();
    const auto reaches = [](const Row &row, int y) { return row.y + row.height < y; };

    qsizetype first = 0;
    qsizetype last = 0; // one past the rows to place
    // Corrected heights shift rows and may bring others into reach, so the search repeats until a
    // round changes nothing, four times at most.
    for (int round = 0; round < 4; ++round) {
        // Where this column begins within the scrolled page. Subtracting it turns the scroll value
        // into row coordinates: a value of 500 with an origin of 120 gives a top of 380.
        const int origin = page && page->isAncestorOf(this) ? mapTo(page, QPoint()).y() : 0;
        const int top = bar->value() - origin;
        const int bottom = top + std::max(m_scroll->viewport()->height(), 400);
        first = std::partition_point(m_rows.begin(), m_rows.end(), [&](const Row &r) { return reaches(r, top - overscan); })
                - m_rows.begin();
        // The first row whose lower edge lies below the top; the added 1 skips a row that ends
        // exactly there.
        const qsizetype anchor =
            std::partition_point(m_rows.begin(), m_rows.end(), [&](const Row &r) { return reaches(r, top + 1); })
            - m_rows.begin();
        const int anchorY = anchor < m_rows.size() ? m_rows[anchor].y : 0;

        bool changed = false;
        last = first;
        for (; last < m_rows.size() && m_rows[last].y <= bottom + overscan; ++last) {
            Row &row = m_rows[last];
            QWidget *widget = widgetFor(row);
            const int height =
                row.section ? widget->sizeHint().height() : static_cast<NoteCard *>(widget)->heightForWidth(w);
            if (!row.section)
                m_measures.insert(row.key, {row.note.meta.updated, w, height});
            row.measured = true;
            if (height != row.height) {
                row.height = height;
                changed = true;
            }
        }
        if (!changed)
            break;
        restack();
        // A corrected guess above the visible part must not move what is on
        // screen: the scroll position follows the first visible row.
        if (anchor < m_rows.size() && top > 0 && m_rows[anchor].y != anchorY) {
            // The scroll bar clamps to its range, so the new height is set and the pending layout
            // requests are delivered before the value moves.
            setFixedHeight(m_rows.last().y + m_rows.last().height);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            bar->setValue(bar->value() + m_rows[anchor].y - anchorY);
        }
    }

    const int total = m_rows.isEmpty() ? 0 : m_rows.last().y + m_rows.last().height;
    if (height() != total)
        setFixedHeight(total);

    QList<QWidget *> placed;
    placed.reserve(last - first);
    // The last round above made a widget for each of these rows, so plain lookups are enough.
    for (qsizetype i = first; i < last; ++i) {
        const Row &row = m_rows[i];
        QWidget *widget = row.section ? static_cast<QWidget *>(m_sections.value(row.key)) : m_cards.value(row.key);
        widget->setGeometry(0, row.y, w, row.height);
        widget->show();
        placed.append(widget);
    }
    for (QWidget *widget : std::as_const(m_placed))
        if (!placed.contains(widget))
            widget->hide();
    m_placed = std::move(placed);
    // Runs after m_placed is replaced, since it counts hidden cards from that list.
    dropSurplusCards();
}

// Hidden cards cost memory and a little work on every change of look; past
// a bound the ones placed longest ago go.
void NoteRows::dropSurplusCards()
{
    const qsizetype hidden = m_cards.size() - placedCards().size();
    // The slack of 50 makes trimming happen in batches: with keptHidden at 150, nothing goes until
    // 201 cards are hidden, and then 51 go.
    if (hidden <= keptHidden + 50)
        return;
    QList<std::pair<quint64, QString>> candidates;
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
        if (it.value()->isHidden())
            candidates.append({m_lastPlaced.value(it.value()), it.key()});
    // Pairs compare by pass number first, so the cards placed longest ago come to the front.
    std::sort(candidates.begin(), candidates.end());
    for (qsizetype i = 0; i < candidates.size() - keptHidden; ++i) {
        // The entry in m_measures stays, so a rebuilt card's row need not start from a guess.
        NoteCard *card = m_cards.take(candidates[i].second);
        m_lastPlaced.remove(card);
        delete card;
    }
}

QList<NoteCard *> NoteRows::placedCards() const
{
    QList<NoteCard *> cards;
    for (QWidget *widget : m_placed)
        if (auto *card = qobject_cast<NoteCard *>(widget))
            cards.append(card);
    return cards;
}

QStringList NoteRows::placedSections() const
{
    QStringList titles;
    for (QWidget *widget : m_placed)
        if (auto *label = qobject_cast<SectionLabel *>(widget))
            titles << label->text();
    return titles;
}

// The width decides how excerpts wrap, and so every card's height.
void NoteRows::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A change of height alone, which place itself causes, needs no new pass.
    if (event->oldSize().width() == width())
        return;
    for (Row &row : m_rows)
        row.measured = row.section;
    place();
}

} // namespace vellora
