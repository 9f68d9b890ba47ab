#pragma once

#include "records/Inspirations.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

namespace vellora {

class InspirationCard;
class OrganizingCard;

// The timeline of the inspirations page, laid out by hand so that only the
// rows in and near the viewport build their cards. Cards live per idea id
// for as long as the idea is listed.
//
// A change of the list can move: rows that stay glide to their new places,
// a new card fades in while it moves down from above by its own height, and
// a row that goes fades out where it stood.
class InspirationTimeline : public QWidget {
    Q_OBJECT

public:
    struct Entry {
        enum Kind { organizing, idea, empty } kind = idea;
        QDateTime day;
        bool showDay = false;
        std::optional<halvero::Inspiration> item;
        QString raw; // organizing: the words
    };

    static constexpr int dayWidth = 54;
    static constexpr int railWidth = 10;
    static constexpr int gap = 14;
    static constexpr int contentX = dayWidth + gap + railWidth + gap;
    static constexpr int estimatedRow = 130;
    static constexpr int margin = 600;

    using CardFactory = std::function<InspirationCard *(const halvero::Inspiration &)>;
    using Refresher = std::function<void(InspirationCard *, const halvero::Inspiration &)>;

    InspirationTimeline(CardFactory factory, Refresher refresh, QWidget *parent = nullptr);

    // milliseconds > 0 moves the change (when anything moves at all).
    void setEntries(QList<Entry> entries, int milliseconds = 0);
    void setEmptyWidget(QWidget *empty);
    void setVisibleRect(const QRect &rect);
    const QList<Entry> &entries() const { return m_entries; }
    InspirationCard *card(const QString &id) const { return m_cards.value(id); }
    QHash<QString, InspirationCard *> cards() const { return m_cards; }
    OrganizingCard *organizingCard() const { return m_organizing; }
    // The row of an idea, in the timeline's coordinates (built or estimated).
    std::optional<QRect> rowRect(const QString &id) const;
    QSize sizeHint() const override;
    // Where an idea's row stands now, in the timeline's coordinates: its
    // place plus what is left of its move.
    std::optional<int> shownTop(const QString &id) const;
    // The rows fading out after a change.
    int leavingCount() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Slot {
        int y = 0;
        int height = 0;
    };
    void layoutSlots();
    void place();
    QWidget *content(int index) const;
    static QString keyOf(const Entry &entry);
    int shift(const QString &key) const;
    // Fades out, as a picture, each shown row whose key is not kept.
    void leave(const QSet<QString> &kept, int milliseconds);
    void moveFrom(const QHash<QString, int> &before, const QSet<QString> &listedBefore, const QSet<QString> &daysBefore,
                  int milliseconds);

    CardFactory m_factory;
    Refresher m_refresh;
    QList<Entry> m_entries;
    QList<Slot> m_slots;
    QHash<QString, InspirationCard *> m_cards;
    QHash<QString, int> m_heights;
    QHash<int, QWidget *> m_days; // per entry index
    QList<QWidget *> m_dayWidgets;
    OrganizingCard *m_organizing = nullptr;
    QWidget *m_empty = nullptr;
    QRect m_visible;
    // Per row key, how far it started from its place, and the share of that
    // still left (1 down to 0).
    QHash<QString, int> m_offsets;
    QSet<QString> m_entering;
    double m_left = 0;
    QPointer<QObject> m_motion;
    int m_total = 0;
    int m_measuredWidth = -1;
};

} // namespace vellora
