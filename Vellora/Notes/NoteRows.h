#pragma once

#include "Notes/NoteFilter.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace vellora {

class NoteCard;
class SectionLabel;

// The column of section captions and minutes cards inside the list page's
// scroll area. A folder may hold a thousand records, so only the rows in and
// near the visible part have widgets: a card is built when its row comes
// near, placed by hand, hidden when it scrolls far away and dropped once many
// hidden ones pile up. Rows without a card yet carry a guessed height, put
// right as soon as the card exists; the rows on screen stay where they are
// when a guess above them is corrected. A record keeps its card while the
// card exists, so a search keystroke only hides, shows and moves cards.
class NoteRows : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 10;
    // Built beyond the visible part, so a wheel step or a remote move to the
    // next card finds it ready.
    static constexpr int overscan = 600;
    // Hidden cards kept for a search that brings them back or a scroll back.
    static constexpr int keptHidden = 150;

    using CardMaker = std::function<NoteCard *(const halvero::MeetingNote &note, QWidget *parent)>;

    NoteRows(QScrollArea *scroll, CardMaker makeCard, QWidget *parent = nullptr);

    // Shows the groups; cards of records not among alive are dropped.
    void setGroups(const QList<NoteGroup> &groups, const QSet<QString> &alive);

    NoteCard *card(const QString &id) const { return m_cards.value(id); }
    // The cards and captions placed in or near the visible part, in order.
    QList<NoteCard *> placedCards() const;
    QStringList placedSections() const;
    // Every row of the list, placed or not.
    int rowCount() const { return int(m_rows.size()); }

    // Builds and places the rows the scroll area shows now.
    void place();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Row {
        bool section = false;
        QString key; // caption, or record id
        halvero::MeetingNote note;
        int y = 0;
        int height = 0;
        bool measured = false;
    };
    struct Measure {
        QDateTime updated;
        int width = 0;
        int height = 0;
    };

    int guess(const halvero::MeetingNote &note) const;
    void restack();
    QWidget *widgetFor(Row &row);
    void dropSurplusCards();

    QScrollArea *m_scroll;
    CardMaker m_makeCard;
    QList<Row> m_rows;
    QHash<QString, NoteCard *> m_cards;
    QHash<QString, SectionLabel *> m_sections;
    QHash<QString, Measure> m_measures; // record id -> its card's height
    QHash<NoteCard *, quint64> m_lastPlaced;
    QList<QWidget *> m_placed;
    quint64 m_pass = 0;
    int m_guessWidth = -1;
    int m_guesses[3][2] = {}; // [excerpt lines][recordings]
    bool m_placing = false;
};

} // namespace vellora
