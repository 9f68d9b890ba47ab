#pragma once

#include "knowledge/KnowledgeGraph.h"
#include "Support/Painting/PaintCache.h"
#include "Universe/GalaxyClock.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace vellora {

class DuoStore;
class Navigation;
class SettingsStore;
class FilterChip;
class IconButton;
class MonthPulse;
class PageHeader;
class SearchField;
class ThemedLabel;
class UniverseCanvas;
class UniverseDetail;
class UniverseStore;

// The "我的宇宙" page: the year's galaxy full-bleed, the header with search,
// year switcher and kind chips, the month chart at the lower left and the
// detail panel at the right. It owns the hover, pin and search the canvas
// and the panel share, and sends an opened record to the page that owns it.
// Always dark, whatever the rest of the window looks like.
class UniverseView : public QWidget {
    Q_OBJECT

public:
    using Kind = halvero::KnowledgeDoc::Kind;

    // A free note opened here is selected in the duo store, when given.
    UniverseView(Navigation &navigation, SettingsStore &settings, DuoStore *duo, UniverseStore &store, bool live = true,
                 QWidget *parent = nullptr, GalaxyClock::Now now = {});
    ~UniverseView() override;

    // Keys answering a search: keys containing it (the exact key first, then
    // by score), else the keywords of records whose title or text holds it.
    static QStringList matches(const halvero::KnowledgeGraph &graph, const QString &search);
    static QString hint(const QString &search, int matchCount, bool pinned);

    const std::optional<QString> &hoveredKey() const { return m_hovered; }
    const std::optional<QString> &pinnedKey() const { return m_pinned; }
    void setPinnedKey(const std::optional<QString> &key);
    const QString &search() const { return m_search; }
    void setSearch(const QString &search);
    QStringList currentMatches() const { return m_matches; }
    std::optional<QString> activeKey() const;
    std::optional<int> active() const;

    // Opens a record in the page that owns it.
    void open(const halvero::KnowledgeDoc &doc);
    // The last shown kind cannot be switched off.
    void toggleKind(Kind kind);

    UniverseCanvas *canvas() const { return m_canvas; }
    UniverseDetail *detail() const { return m_detail; }
    MonthPulse *pulse() const { return m_pulse; }
    SearchField *searchField() const { return m_searchField; }
    ThemedLabel *hintLabel() const { return m_hint; }
    ThemedLabel *emptyTitle() const { return m_emptyTitle; }
    ThemedLabel *emptyInvitation() const { return m_emptyText; }
    IconButton *previousYear() const { return m_previous; }
    IconButton *nextYear() const { return m_next; }
    QAbstractButton *yearMenu() const { return m_yearMenu; }
    FilterChip *chip(Kind kind) const;
    PageHeader *header() const { return m_header; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void graphChanged();
    void sync();
    void layoutChildren();
    QWidget *makeYearSwitcher();

    Navigation &m_navigation;
    SettingsStore &m_settings;
    DuoStore *m_duo;
    UniverseStore &m_store;
    bool m_live;
    std::optional<QString> m_hovered;
    std::optional<QString> m_pinned;
    QString m_search;
    QStringList m_matches;
    QList<int> m_monthly;
    // The year whose galaxy the canvas shows.
    int m_galaxyYear = 0;
    // Reading the sources for their years is not for every pointer move.
    QList<int> m_years;

    UniverseCanvas *m_canvas;
    QWidget *m_headerBlock = nullptr;
    PageHeader *m_header = nullptr;
    SearchField *m_searchField = nullptr;
    IconButton *m_previous = nullptr;
    IconButton *m_next = nullptr;
    QAbstractButton *m_yearMenu = nullptr;
    QList<FilterChip *> m_chips;
    QWidget *m_progress = nullptr;
    ThemedLabel *m_hint = nullptr;
    MonthPulse *m_pulse = nullptr;
    UniverseDetail *m_detail = nullptr;
    QWidget *m_empty = nullptr;
    ThemedLabel *m_emptyTitle = nullptr;
    ThemedLabel *m_emptyText = nullptr;
};

} // namespace vellora
