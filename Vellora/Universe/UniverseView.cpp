/*
 * Builds the page and keeps its parts in step with the store. Signals from the store, the canvas
 * and the search field, and clicks in the page, change a little state here (hover, pin, search,
 * matches) or in the store itself. After that sync() reads it all again and pushes it into the
 * canvas, chips, labels, chart and detail panel. graphChanged() first repairs the pin and the
 * matches, because both name keywords of the previous graph. The month totals and the list of
 * years are cached between syncs, since sync() also runs on each hover change.
 */
#include "Universe/UniverseView.h"

#include "command/Calendar.h"
#include "Duo/DuoStore.h"
#include "Navigation/Navigation.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/FilterChip.h"
#include "Support/Fmt.h"
#include "Support/IconButton.h"
#include "Support/LookKeeper.h"
#include "Support/PageHeader.h"
#include "Support/Painting/PaintCache.h"
#include "Support/SearchField.h"
#include "Support/SettingsStore.h"
#include "Support/Spinner.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"
#include "Universe/MonthPulse.h"
#include "Universe/UniverseCanvas.h"
#include "Universe/UniverseDetail.h"
#include "Universe/UniverseStore.h"
#include "Universe/UniverseStyle.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vellora {

using halvero::KnowledgeDoc;
using halvero::KnowledgeGraph;

namespace {

// Width kept free on the right for the detail panel, both in the canvas insets and when the empty
// message is centred.
constexpr double trailingPanel = 308;

int currentYear()
{
    return Fmt::cal().component(halvero::Calendar::Unit::Year, Fmt::now());
}

// The year menu's face: the year in rounded digits, no indicator.
class YearButton : public QAbstractButton {
public:
    explicit YearButton(QWidget *parent) : QAbstractButton(parent) { setCursor(Qt::PointingHandCursor); }
    QSize sizeHint() const override
    {
        // The width follows the text, rounded up, plus 16 pixels of air, so a new text needs a new
        // size; sync() sets it right after changing the year.
        return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()) + 16)), 28};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor ink = Theme::text().color(this);
        // The key carries the text and the ink with its alpha, so that a new year or another theme
        // colour does not show the old picture.
        m_look.draw(painter, *this, text() + ink.name(QColor::HexArgb), [&](QPainter &p) {
            p.setFont(font());
            p.setPen(ink);
            p.drawText(rect(), Qt::AlignCenter, text());
        });
    }

private:
    PaintCache m_look;
};

// The raised tray behind the year switcher.
class Tray : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor fill = Theme::raised().color(this);
        // The fill is the one colour in this picture, so its name with alpha serves as the key.
        m_look.draw(painter, *this, fill.name(QColor::HexArgb), [&](QPainter &p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(continuousRoundedRect(QRectF(rect()), 8), fill);
        });
    }

private:
    PaintCache m_look;
};

// The kind filter's look: every kind's count, its dot faded while the kind
// is hidden, and a picture of itself kept, since the galaxy beneath repaints
// the header every frame.
FilterChip::Style kindChipStyle()
{
    FilterChip::Style style;
    style.inset = 0.5;
    style.selectedWeight = QFont::Normal;
    style.countSize = 11;
    style.countGap = 6;
    style.countAtEnd = false;
    style.minimumCount = 0;
    style.dotSize = 8;
    style.dotGap = 6;
    style.dimDotAlpha = 0.3;
    style.outline = Theme::cardBorder();
    style.selectedCountInk = Theme::text3();
    style.cached = true;
    return style;
}

} // namespace

UniverseView::UniverseView(Navigation &navigation, SettingsStore &settings, DuoStore *duo, UniverseStore &store,
                           bool live, QWidget *parent, GalaxyClock::Now now)
    : QWidget(parent), m_navigation(navigation), m_settings(settings), m_duo(duo), m_store(store), m_live(live),
      m_canvas(new UniverseCanvas(now, this))
{
    // The galaxy is a night sky whatever the rest of the window looks like.
    Appearance::setDark(this, true);
    // Left, top, right, bottom. The canvas covers the whole page, and these margins tell it which
    // parts lie under the header, the panel and the month chart.
    m_canvas->setInsets(QMarginsF(0, 110, trailingPanel, 60));
    m_canvas->setLive(live);
    // The signals below report later changes only, so the current ball colour and effects are
    // handed over once by hand.
    m_canvas->setBall(settings.ballColor());
    m_canvas->setEffects(settings.visualEffects());
    connect(&settings, &SettingsStore::ballColorChanged, this, [this] { m_canvas->setBall(m_settings.ballColor()); });
    connect(&settings, &SettingsStore::visualEffectsChanged, this,
            [this] { m_canvas->setEffects(m_settings.visualEffects()); });
    // The canvas is the source of hover: the key is stored first, because sync() reads m_hovered
    // to choose the active keyword.
    connect(m_canvas, &UniverseCanvas::hoveredKeyChanged, this, [this](const std::optional<QString> &key) {
        m_hovered = key;
        sync();
    });
    // The canvas already knows this pin, so it is stored directly instead of going through
    // setPinnedKey(), which would send it back.
    connect(m_canvas, &UniverseCanvas::pinnedKeyChanged, this, [this](const std::optional<QString> &key) {
        m_pinned = key;
        sync();
    });

    m_empty = new QWidget(this);
    // The message covers a large part of the page; without this it would catch the pointer events
    // meant for the canvas beneath.
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    {
        auto *column = new QVBoxLayout(m_empty);
        column->setSpacing(10);
        column->setAlignment(Qt::AlignCenter);
        auto *symbol = new QLabel(m_empty);
        symbol->setFixedSize(26, 26);
        // 52 by 52 real pixels shown as 26 by 26, so the symbol stays sharp on a high-density
        // screen.
        QPixmap pixmap(QSize(26, 26) * 2);
        pixmap.setDevicePixelRatio(2);
        pixmap.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixmap is copied into the label.
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            Symbols::paint(painter, QRectF(0, 0, 26, 26), QStringLiteral("sparkles"), QColor::fromRgbF(1, 1, 1, 0.5f));
        }
        symbol->setPixmap(pixmap);
        column->addSpacing(120); // below the ball
        column->addWidget(symbol, 0, Qt::AlignHCenter);
        // The light and dark inks are the same, as the message sits on the night sky in either
        // look.
        m_emptyTitle = new ThemedLabel(QString(), Theme::font(15, QFont::Medium),
                                       DynamicColor{QColor::fromRgbF(1, 1, 1, 0.85f), QColor::fromRgbF(1, 1, 1, 0.85f)},
                                       m_empty);
        column->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
        m_emptyText = new ThemedLabel(
            QStringLiteral("记一条灵感、写一篇纪要，或者在日历里安排会议，词语会自己长出来、连起来"), Theme::caption(),
            DynamicColor{QColor::fromRgbF(1, 1, 1, 0.5f), QColor::fromRgbF(1, 1, 1, 0.5f)}, m_empty);
        m_emptyText->setWordWrap(true);
        m_emptyText->setAlignment(Qt::AlignCenter);
        m_emptyText->setFixedWidth(300);
        column->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    }

    m_headerBlock = new QWidget(this);
    {
        auto *column = new QVBoxLayout(m_headerBlock);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(14);
        auto *trailing = new QWidget;
        auto *trailingRow = new QHBoxLayout(trailing);
        trailingRow->setContentsMargins(0, 0, 0, 0);
        trailingRow->setSpacing(10);
        m_searchField = new SearchField(QStringLiteral("搜索词汇"), 190, trailing);
        trailingRow->addWidget(m_searchField);
        trailingRow->addWidget(makeYearSwitcher());
        m_header = new PageHeader(QStringLiteral("我的宇宙"), 0,
                                  QStringLiteral("日程、纪要、灵感自动串成绕着你旋转的星系。指向一个词，看它连着什么"),
                                  trailing, m_headerBlock);
        column->addWidget(m_header);
        auto *chips = new QHBoxLayout;
        chips->setSpacing(8);
        for (Kind kind : KnowledgeDoc::allKinds) {
            auto *chip = new FilterChip(KnowledgeDoc::kindTitle(kind), kindChipStyle(),
                                        UniverseStyle::plain(UniverseStyle::kindColor(kind)), m_headerBlock);
            connect(chip, &QAbstractButton::clicked, this, [this, kind] { toggleKind(kind); });
            // Chips are appended in the order of allKinds, and chip() finds them again by that
            // index.
            m_chips.append(chip);
            chips->addWidget(chip);
        }
        // Holds only the label for now; sync() puts a spinner in front of it while a build runs
        // and removes it afterwards.
        m_progress = new QWidget(m_headerBlock);
        auto *progressRow = new QHBoxLayout(m_progress);
        progressRow->setContentsMargins(4, 0, 0, 0);
        progressRow->setSpacing(6);
        progressRow->addWidget(
            new ThemedLabel(QStringLiteral("正在生成"), Theme::caption(), Theme::text3(), m_progress));
        chips->addWidget(m_progress);
        chips->addStretch(1);
        m_hint = new ThemedLabel(QString(), Theme::caption(), Theme::text3(), m_headerBlock);
        chips->addWidget(m_hint);
        // The stretch pushes the hint to the right, and this space stops it 168 pixels short of
        // the block's right edge.
        chips->addSpacing(168);
        column->addLayout(chips);
    }
    // setSearch() ends in sync(), which uses the chart and the detail panel without checking them,
    // so no search may be set before both are made below.
    connect(m_searchField, &SearchField::textChanged, this, &UniverseView::setSearch);

    m_pulse = new MonthPulse(this);
    // A pin from the panel goes through setPinnedKey(), so the canvas learns of it too. The
    // delayed open holds its own copy of the record, as the reference may be gone by then, and the
    // timer drops the call if the page is destroyed first.
    m_detail = new UniverseDetail([this](std::optional<QString> key) { setPinnedKey(key); },
                                  [this](const KnowledgeDoc &doc) {
                                      // Opening a record replaces this page; the clicked row must
                                      // finish its click first.
                                      QTimer::singleShot(0, this, [this, doc] { open(doc); });
                                  },
                                  this);

    connect(&store, &UniverseStore::graphChanged, this, &UniverseView::graphChanged);
    connect(&store, &UniverseStore::yearChanged, this, [this] {
        // Another year is another galaxy: its clock and caches start afresh,
        // and the old one fades once the new graph is there. Choosing the
        // year already shown changes nothing.
        if (m_store.year() != m_galaxyYear) {
            m_galaxyYear = m_store.year();
            m_canvas->resetClock();
        }
        m_years = m_store.years();
        // An empty list makes the next sync() count the months again instead of keeping the totals
        // of the year before.
        m_monthly.clear();
        sync();
    });
    connect(&store, &UniverseStore::kindsChanged, this, &UniverseView::sync);
    connect(&store, &UniverseStore::countsChanged, this, &UniverseView::sync);
    connect(&store, &UniverseStore::buildingChanged, this, &UniverseView::sync);
    // The store can ask for a pin or a search from outside; an absent pin unpins, and an absent
    // search empties the field.
    connect(&store, &UniverseStore::previewPinChanged, this, [this] { setPinnedKey(m_store.previewPin()); });
    connect(&store, &UniverseStore::previewSearchChanged, this,
            [this] { m_searchField->setText(m_store.previewSearch().value_or(QString())); });

    // The store may already hold a graph, and no graphChanged signal will come for that one.
    m_canvas->setGraph(store.graph());
    m_galaxyYear = store.year();
    m_years = store.years();
    if (store.previewPin())
        m_pinned = store.previewPin();
    if (store.previewSearch())
        m_searchField->setText(*store.previewSearch());
    // sync() does not send the pin to the canvas, so a pin written straight into m_pinned has to
    // be passed on here.
    m_canvas->setPinnedKey(m_pinned);
    sync();
    // Labels made above resolved their colours before the page was dark.
    Appearance::setDark(this, true);
    // The galaxy beneath repaints the header with every frame.
    LookKeeper::keepLabels(m_headerBlock);
    LookKeeper::keep(m_previous, LookKeeper::iconButtonKey);
    LookKeeper::keep(m_next, LookKeeper::iconButtonKey);
}

UniverseView::~UniverseView()
{
    // When a visible page is destroyed, the base class can no longer reach the hideEvent() below,
    // so the store is told here. The store must therefore outlive the page.
    m_store.setActive(false);
}

// Returns the tray without a parent; the caller's layout adopts it. It also fills m_previous,
// m_next and m_yearMenu, which sync() uses unchecked, so it has to run before the first sync().
QWidget *UniverseView::makeYearSwitcher()
{
    auto *tray = new Tray;
    tray->setFixedHeight(32);
    auto *row = new QHBoxLayout(tray);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    m_previous = new IconButton(QStringLiteral("chevron.left"), QStringLiteral("上一年"), Theme::text2(), 28, tray);
    connect(m_previous, &QAbstractButton::clicked, this, [this] { m_store.setYear(m_store.year() - 1); });
    row->addWidget(m_previous);
    auto *menuButton = new YearButton(tray);
    QFont font = Theme::monospacedDigits(14, QFont::Medium);
    menuButton->setFont(font);
    // The menu can live on the stack because exec() blocks until it closes. Its years are read
    // from the store at the click, not from the cached m_years.
    connect(menuButton, &QAbstractButton::clicked, this, [this, menuButton] {
        QMenu menu(menuButton);
        for (int year : m_store.years())
            menu.addAction(QString::number(year) + QStringLiteral(" 年"), this,
                           [this, year] { m_store.setYear(year); });
        menu.exec(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
    });
    m_yearMenu = menuButton;
    row->addWidget(menuButton);
    m_next = new IconButton(QStringLiteral("chevron.right"), QStringLiteral("下一年"), Theme::text2(), 28, tray);
    connect(m_next, &QAbstractButton::clicked, this, [this] { m_store.setYear(m_store.year() + 1); });
    row->addWidget(m_next);
    return tray;
}

// Works in two passes: keywords whose key contains the query, and only if there are none, keywords
// attached to a record that contains it. With the query "ai", a keyword "ai" of score 2 comes
// before "brain" of score 9, because an exact key beats the score.
QStringList UniverseView::matches(const KnowledgeGraph &graph, const QString &search)
{
    qsizetype from = 0;
    qsizetype to = search.size();
    // Spaces and tabs are cut from the ends only, so " star map " searches for "star map".
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(search[from]))
        ++from;
    while (to > from && blank(search[to - 1]))
        --to;
    const QString q = search.mid(from, to - from).toLower();
    // An empty string is contained in every key, so without this return a blank search would match
    // the whole galaxy.
    if (q.isEmpty())
        return {};
    const auto byScore = [&graph](QList<int> &order, bool exactFirst, const QString &query) {
        // The sort is stable: keywords with equal scores keep their order in the graph, so the
        // first match does not jump about between runs.
        std::stable_sort(order.begin(), order.end(), [&](int l, int r) {
            const KnowledgeGraph::Node &a = graph.nodes[l];
            const KnowledgeGraph::Node &b = graph.nodes[r];
            if (exactFirst && (a.key == query) != (b.key == query))
                return a.key == query;
            return a.score > b.score;
        });
    };
    const auto keys = [&graph](const QList<int> &order) {
        QStringList result;
        for (int i : order)
            result.append(graph.nodes[i].key);
        return result;
    };
    QList<int> direct;
    // The query is in lower case here and the keys are compared as stored, whereas record texts
    // are lowered during the second pass.
    for (int i = 0; i < graph.nodes.size(); ++i)
        if (graph.nodes[i].key.contains(q))
            direct.append(i);
    if (!direct.isEmpty()) {
        byScore(direct, true, q);
        return keys(direct);
    }
    // Collects the ids of the matching records first, so each record's text is searched once even
    // if many keywords share it.
    QSet<QString> found;
    for (auto it = graph.docs.cbegin(); it != graph.docs.cend(); ++it)
        if ((it->title + it->text).toLower().contains(q))
            found.insert(it.key());
    QList<int> text;
    for (int i = 0; i < graph.nodes.size(); ++i)
        if (std::any_of(graph.nodes[i].docs.cbegin(), graph.nodes[i].docs.cend(),
                        [&found](const QString &id) { return found.contains(id); }))
            text.append(i);
    // No exact key needs to come first: a key equal to the query would have been found in the
    // first pass.
    byScore(text, false, q);
    return keys(text);
}

// A search takes precedence over the pin: with text in the field the hint reports its result, and
// only an empty field leaves room for the advice on pinning.
QString UniverseView::hint(const QString &search, int matchCount, bool pinned)
{
    if (!search.isEmpty() && matchCount > 0)
        return QStringLiteral("找到 ") + QString::number(matchCount) + QStringLiteral(" 个词");
    if (!search.isEmpty())
        return QStringLiteral("没有找到“") + search + QStringLiteral("”");
    if (!pinned)
        return QStringLiteral("点一下词语可以固定");
    return QStringLiteral("再点一下取消固定");
}

// Sets the pin for page and canvas together; nullopt unpins. The member is written first, so a
// canvas that answers with pinnedKeyChanged meets the value already in place.
void UniverseView::setPinnedKey(const std::optional<QString> &key)
{
    m_pinned = key;
    m_canvas->setPinnedKey(key);
    sync();
}

void UniverseView::setSearch(const QString &search)
{
    // Stops the echo between page and field: writing the field may report the same text back, and
    // since m_search is stored before the field is touched, that second call ends here.
    if (search == m_search)
        return;
    m_search = search;
    if (m_searchField->text() != search)
        m_searchField->setText(search);
    m_matches = matches(m_store.graph(), m_search);
    sync();
}

// Hover comes before the pin, and the pin before the best match. When the pointer leaves a word,
// the choice thus falls back to the pinned one without anything being restored.
std::optional<QString> UniverseView::activeKey() const
{
    if (m_hovered)
        return m_hovered;
    if (m_pinned)
        return m_pinned;
    if (!m_matches.isEmpty())
        return m_matches.first();
    return std::nullopt;
}

// Translates the active key into an index of the store's present graph. The key may name a word
// this graph lacks, such as a hover left from the previous one, and then nothing is active. The
// index loses its meaning with the next graph, so keep the key, not the index.
std::optional<int> UniverseView::active() const
{
    const std::optional<QString> key = activeKey();
    if (!key)
        return std::nullopt;
    const QList<KnowledgeGraph::Node> &nodes = m_store.graph().nodes;
    for (int i = 0; i < nodes.size(); ++i)
        if (nodes[i].key == *key)
            return i;
    return std::nullopt;
}

void UniverseView::open(const KnowledgeDoc &doc)
{
    const qsizetype colon = doc.id.indexOf(u':');
    // A record id is a kind, a colon and the page's own id: "note:42" opens note "42". No colon
    // (-1), nothing before it (0) or nothing after it means there is no target, and the call does
    // nothing.
    if (colon <= 0 || colon == doc.id.size() - 1)
        return;
    const QString kind = doc.id.left(colon);
    const QString id = doc.id.mid(colon + 1);
    if (kind == u"note") {
        m_navigation.openNote(id, false);
    } else if (kind == u"insp") {
        // The focus is set before the tab changes, so it is already in place when the inspirations
        // page comes up.
        m_navigation.setFocusInspiration(id);
        m_navigation.setTab(ManagerTab::inspirations);
    } else if (kind == u"duo") {
        // Without a duo store the page still opens, just with nothing selected.
        if (m_duo)
            m_duo->select(id);
        m_navigation.setTab(ManagerTab::duo);
    } else {
        // Any other prefix counts as a meeting. The range is widened to all, since a narrower one
        // could leave out the record; the id itself is not passed on.
        m_navigation.setMeetingRange(MeetingRange::all);
        m_navigation.setTab(ManagerTab::meetings);
    }
}

void UniverseView::toggleKind(Kind kind)
{
    // Edits a copy and hands it back. With note and duo shown, a click on duo leaves note; a click
    // on note then changes nothing, because the set has only one kind left. The chips are redrawn
    // when the store reports kindsChanged.
    QSet<Kind> kinds = m_store.kinds();
    if (!kinds.contains(kind))
        kinds.insert(kind);
    else if (kinds.size() > 1)
        kinds.remove(kind);
    m_store.setKinds(kinds);
}

// Relies on m_chips running parallel to allKinds. The result is null for an unlisted kind or one
// whose chip has not been made yet.
FilterChip *UniverseView::chip(Kind kind) const
{
    for (int i = 0; i < int(KnowledgeDoc::allKinds.size()); ++i)
        if (KnowledgeDoc::allKinds[size_t(i)] == kind)
            return m_chips.value(i);
    return nullptr;
}

void UniverseView::graphChanged()
{
    const KnowledgeGraph &graph = m_store.graph();
    const auto has = [&graph](const QString &key) {
        return std::any_of(graph.nodes.cbegin(), graph.nodes.cend(),
                           [&key](const KnowledgeGraph::Node &node) { return node.key == key; });
    };
    // A new galaxy of the year shown blends in; another year's was waiting
    // under the old one's afterimage and now lets it go.
    m_canvas->crossFade();
    // Must stay after crossFade(), which is called while the canvas still holds the graph it was
    // last given.
    m_canvas->setGraph(graph);
    // The new pin is worked out in a copy, so it can be compared with the old one below. A pin
    // whose word is missing from the new graph is dropped, and a preview pin replaces it if its
    // word is there.
    std::optional<QString> pinned = m_pinned;
    if (pinned && !has(*pinned))
        pinned.reset();
    if (m_store.previewPin() && has(*m_store.previewPin()))
        pinned = m_store.previewPin();
    // Has to precede the sync below, which takes the highlights, the hint and possibly the active
    // keyword from m_matches.
    m_matches = matches(graph, m_search);
    m_monthly.clear();
    m_years = m_store.years();
    // Either branch syncs; only a changed pin also has to be sent to the canvas.
    if (pinned != m_pinned)
        setPinnedKey(pinned);
    else
        sync();
}

// Brings every part of the page in line with the store and the members above. It keeps no record
// of what changed, so it can be called after any change and repeated without harm, but the state
// it reads must be written first.
void UniverseView::sync()
{
    const KnowledgeGraph &graph = m_store.graph();
    const bool empty = graph.isEmpty();
    const bool building = m_store.building();

    m_canvas->setGraph(graph);
    m_canvas->setHighlights(m_matches);
    m_canvas->setInert(empty);
    m_empty->setVisible(empty);
    m_emptyTitle->setText(building ? QStringLiteral("正在生成…")
                                   : QString::number(m_store.year()) + QStringLiteral(" 年的宇宙还是空的"));
    // While a build runs the title says so, and the invitation to write something would be
    // premature.
    m_emptyText->setVisible(!building);

    m_header->countCapsule()->setCount(int(graph.nodes.size()));
    m_header->countCapsule()->setVisible(!empty);
    for (Kind kind : KnowledgeDoc::allKinds) {
        const bool shown = m_store.kinds().contains(kind);
        // Needs a chip for each kind in allKinds, as the result of chip() is used unchecked. A
        // kind without an entry in the counts shows 0.
        chip(kind)->setState(shown, m_store.counts().value(kind));
        chip(kind)->setToolTip((shown ? QStringLiteral("隐藏") : QStringLiteral("显示"))
                               + KnowledgeDoc::kindTitle(kind));
    }
    m_progress->setVisible(building);
    // The spinner's timer runs only while a build is under way.
    auto *spinner = m_progress->findChild<Spinner *>();
    // Looking for an existing spinner keeps repeated syncs during one build from adding a second.
    // Index 0 places it before the label, and deleting it also takes it out of the layout.
    if (building && !spinner)
        static_cast<QHBoxLayout *>(m_progress->layout())->insertWidget(0, new Spinner(m_progress), 0, Qt::AlignVCenter);
    else if (!building && spinner)
        delete spinner;
    m_hint->setText(hint(m_search, int(m_matches.size()), m_pinned.has_value()));

    const int year = m_store.year();
    const QList<int> &years = m_years;
    const int now = currentYear();
    // The last entry of the list is taken as the earliest year: if it is 2021, the button works in
    // 2022 and is off in 2021. With an empty list there is no going back from the current year or
    // an earlier one.
    m_previous->setEnabled(!(years.isEmpty() ? year <= now : year <= years.last()));
    // The future is closed: the button goes off once the current year is reached.
    m_next->setEnabled(year < now);
    m_yearMenu->setText(QString::number(year) + QStringLiteral(" 年"));
    // Must follow setText(), because the size hint is measured from the text.
    m_yearMenu->setFixedSize(m_yearMenu->sizeHint());

    const std::optional<int> index = active();
    const halvero::Calendar calendar = halvero::Calendar::chinaWeek();
    // Twelve entries mean the totals are still valid; clearing the list is how the other methods
    // ask for a recount. They cover the whole graph, so moving the hover does not touch them.
    if (m_monthly.size() != 12)
        m_monthly = graph.monthly(std::nullopt, calendar);
    std::optional<QList<int>> focus;
    std::optional<QColor> colour;
    // Focus and colour are set together or not at all; without an active keyword the chart
    // receives the totals alone.
    if (index) {
        focus = graph.monthly(*index, calendar);
        colour = UniverseStyle::plain(UniverseStyle::nodeColor(graph.nodes[*index]));
    }
    m_pulse->set(m_monthly, focus, colour);

    // The fifth value is true when the search decides what the panel shows: there is text in the
    // field, and neither hover nor pin outranks it. This mirrors the order in activeKey() and has
    // to change with it.
    m_detail->set(UniverseDetail::Inputs{graph, year, index, m_pinned.has_value(),
                                         !m_search.isEmpty() && !m_hovered && !m_pinned, int(m_matches.size())});
    layoutChildren();
}

// Places the children by hand, since they overlap and no layout covers the page itself. The limits
// at 0 keep a very small window from producing negative sizes.
void UniverseView::layoutChildren()
{
    m_canvas->setGeometry(rect());
    // Centres the message in the part left of the panel: a page 1000 wide gives it 692.
    m_empty->setGeometry(0, 0, std::max(0, width() - int(trailingPanel)), height());
    m_headerBlock->setGeometry(32, 28, std::max(0, width() - 64), m_headerBlock->sizeHint().height());
    const int pulseWidth = std::min(int(MonthPulse::maxWidth), std::max(0, width() - 64));
    // Anchored to the bottom with a gap of 20: on a page 700 high, a chart of height 100 starts at
    // 580.
    m_pulse->setGeometry(32, height() - 20 - m_pulse->height(), pulseWidth, m_pulse->height());
    // Starts 128 below the top and ends 20 above the bottom, so a page 700 high leaves the panel
    // 552.
    m_detail->setGeometry(width() - 20 - UniverseDetail::panelWidth, 128, UniverseDetail::panelWidth,
                          std::max(0, height() - 128 - 20));
}

void UniverseView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void UniverseView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_store.setActive(true);
    // Coming back to the page refreshes only if the store calls itself stale; otherwise the graph
    // already there is shown again.
    if (m_store.stale())
        m_store.refresh();
}

void UniverseView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Applies to a minimised window as well as a change of page; the matching showEvent() switches
    // the store on again.
    m_store.setActive(false);
    // Behind another page, a search field keeping the focus would go on
    // blinking its cursor twice a second for nobody. A minimised window
    // gives the focus up by itself and gets it back.
    if (!event->spontaneous())
        if (QWidget *focus = window()->focusWidget(); focus && isAncestorOf(focus))
            focus->clearFocus();
}

} // namespace vellora
