/*
 * Shows one month of ideas: search and filter chips on top, then the timeline and the composer,
 * with the jar panel at the side. The page holds the month, filter and search text; a change of
 * these or a signal from the store leads to relayout, which filters and groups the store's ideas,
 * hands them to the timeline and refreshes the header, chips and panel. Cards send their edits to
 * the store, whose change signal brings the new state back. A focus request from the navigation or
 * a jar ball first clears what could hide the idea, then scrolls to it and highlights it for a
 * while.
 */
#include "Inspirations/InspirationsView.h"

#include "Inspirations/CategoryManager.h"
#include "Inspirations/InspirationCard.h"
#include "Inspirations/InspirationComposer.h"
#include "Inspirations/InspirationStore.h"
#include "Inspirations/InspirationTimeline.h"
#include "Inspirations/InspoStyle.h"
#include "Inspirations/JarPanel.h"
#include "Navigation/Navigation.h"
#include "Services/InspirationRecorder.h"
#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/Easing.h"
#include "Support/Fade.h"
#include "Support/FailureAlert.h"
#include "Support/FilterChip.h"
#include "Support/FlowLayout.h"
#include "Support/Fmt.h"
#include "Support/IconButton.h"
#include "Support/PageHeader.h"
#include "Support/PageSheets.h"
#include "Support/RemoteFocus.h"
#include "Support/SearchField.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/ThinScrollBar.h"
#include "Support/TimerSource.h"
#include "Support/WarningIcon.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;
using halvero::Inspiration;
using halvero::InspirationCategory;
using halvero::InspirationMonth;

namespace vellora {

namespace {

// The category filter's look: mint for "全部", the category's own colour
// for the others; outlined while not chosen, the count faded after the title.
FilterChip::Style filterChipStyle(const std::optional<InspirationCategory> &category)
{
    FilterChip::Style style;
    style.height = 28;
    style.padding = 12;
    style.inset = 0.5;
    style.selectedWeight = QFont::DemiBold;
    style.countSize = 10.5;
    style.countFollowsWeight = false;
    style.countAtEnd = false;
    style.outline = InspoStyle::line().withAlpha(0.7);
    style.ink = Theme::text2();
    style.selectedCountInk.reset();
    style.countInk.reset();
    if (category) {
        // Both halves of the DynamicColor get the same colour, thinned to 16 percent so that the
        // title in the category's ink stands out on it.
        QColor fill = InspoStyle::categoryColor(*category);
        fill.setAlphaF(0.16f);
        style.selectedFill = DynamicColor{fill, fill};
        style.selectedInk = InspoStyle::ink(category);
    } else {
        style.selectedFill = InspoStyle::mintSoft();
        style.selectedInk = InspoStyle::mint();
    }
    return style;
}

// The round "plus" that opens the category manager.
class ManageButton : public QAbstractButton {
public:
    explicit ManageButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(26, 26);
        setCursor(Qt::PointingHandCursor);
        setToolTip(u"新建、管理分类"_s);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::raised().color());
        painter.drawEllipse(QRectF(rect()));
        // The 11-point symbol leaves (26 - 11) / 2 = 7.5 points on each side of the circle.
        Symbols::paint(painter, QRectF(7.5, 7.5, 11, 11), u"plus"_s, Theme::text2().color());
    }
};

// The month menu's capsule, as wide as the month and its chevron need:
// the chips beside it share one row at the window's usual width.
class MonthButton : public QToolButton {
public:
    explicit MonthButton(QWidget *parent) : QToolButton(parent)
    {
        setPopupMode(QToolButton::InstantPopup);
        setFont(Theme::bodyMedium());
        setFixedHeight(rowHeight);
        setCursor(Qt::PointingHandCursor);
    }

    // Adds up the parts paintEvent sets from left to right. A label 60 wide gives 12 + 60 + 6 + 9
    // + 12 = 99 at the full padding, and 91 at 8, the tightest fitChips tries.
    QSize sizeHint() const override
    {
        const double label = QFontMetricsF(font()).horizontalAdvance(text());
        return QSize(int(std::ceil(m_padding + label + gap + chevron + m_padding)), rowHeight);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a point in on each side, so that the 1-point border lies within the widget and is
        // not cut off.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Theme::cardBorder().color(), 1));
        painter.setBrush(Theme::surface().color());
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setFont(font());
        painter.setPen(Theme::text().color());
        painter.drawText(QRectF(m_padding, 0, width() - 2 * m_padding - gap - chevron, height()),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
        Symbols::paint(painter, QRectF(width() - m_padding - chevron, (height() - chevron) / 2.0, chevron, chevron),
                       u"chevron.down"_s, Theme::text3().color());
    }

private:
public:
    // The padding is part of sizeHint, so the layout is told as well as the painter. fitChips
    // relies on sizeHint giving the new width right after this call.
    void setPadding(double padding)
    {
        if (padding == m_padding)
            return;
        m_padding = padding;
        updateGeometry();
        update();
    }

    static constexpr int rowHeight = 30;
    static constexpr double padding = 12;

private:
    double m_padding = padding;
    static constexpr double gap = 6;
    static constexpr double chevron = 9;
};

// What the timeline shows when nothing is listed.
class InspirationsEmpty : public QWidget {
public:
    QString title;
    using QWidget::QWidget;
    // Adds up the steps paintEvent takes: 80 above, the 30-point symbol line, 10, the title, 10,
    // two lines of hint and 20 below. A change to one needs the same change in the other, or the
    // hint no longer fits.
    QSize sizeHint() const override
    {
        const double h = 80 + 30 + 10 + QFontMetricsF(Theme::title()).height() + 10
            + 2 * QFontMetricsF(Theme::caption()).lineSpacing() + 20;
        return QSize(300, int(std::ceil(h)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        double y = 80;
        // The symbol of a 26-point glyph, centred on its 30-point line.
        const double side = symbolSide(26);
        Symbols::paint(painter, QRectF((width() - side) / 2.0, y + (30 - side) / 2, side, side), u"sparkles"_s,
                       AccentStore::shared().color(1).color());
        y += 30 + 10;
        const double titleHeight = QFontMetricsF(Theme::title()).height();
        painter.setFont(Theme::title());
        painter.setPen(Theme::text().color());
        painter.drawText(QRectF(0, y, width(), titleHeight), Qt::AlignCenter, title);
        y += titleHeight + 10;
        // The hint points at the composer's record button, so it shows that
        // button's symbol in the line.
        const QColor ink = Theme::text3().color();
        QTextDocument hint;
        hint.setDocumentMargin(0);
        hint.setDefaultFont(Theme::caption());
        QTextOption centred(Qt::AlignHCenter);
        centred.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        hint.setDefaultTextOption(centred);
        hint.setHtml(u"<span style=\"color: %1\">%2</span>"_s.arg(
            ink.name(QColor::HexArgb),
            Symbols::inlineText(u"点下面的 ⌇ 说一段，或者直接打字。AI 会整理成文字、打上标签，并放进这个月的瓶子"_s,
                                u'⌇', u"waveform"_s, QFontMetricsF(Theme::caption()).ascent(), ink,
                                devicePixelRatioF())));
        hint.setTextWidth(width() - 40);
        // The other half of the 40 taken from the text width, so the hint keeps 20 points free on
        // both sides.
        painter.translate(20, y);
        hint.drawContents(&painter);
    }
};

// Besides the title, the text and the tags this looks in the raw words, so an idea is also found
// by something that was said but is worded differently in the organised text.
bool containsQuery(const Inspiration &item, const QString &query)
{
    if (item.title.contains(query, Qt::CaseInsensitive) || item.content.contains(query, Qt::CaseInsensitive)
        || item.raw.contains(query, Qt::CaseInsensitive))
        return true;
    return std::any_of(item.tags.cbegin(), item.tags.cend(),
                       [&](const QString &tag) { return tag.contains(query, Qt::CaseInsensitive); });
}

// Unlike QString::trimmed this leaves line breaks alone; it strips tabs and the Unicode spaces,
// the wide one of Chinese typing included. Text of blanks alone gives an empty string: start
// reaches end, and the second loop does not run.
QString trimmedSpaces(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c.category() == QChar::Separator_Space; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

// Keeps the order of monthItems. An idea without a category fails a set filter, because an empty
// optional differs from a filled one. A search of spaces alone counts as no search here.
QList<Inspiration> InspirationsView::visible(const QList<Inspiration> &monthItems, const std::optional<QString> &filter,
                                             const QString &search)
{
    const QString query = trimmedSpaces(search);
    QList<Inspiration> out;
    for (const Inspiration &item : monthItems) {
        if (filter && item.categoryID != filter)
            continue;
        if (!query.isEmpty() && !containsQuery(item, query))
            continue;
        out.append(item);
    }
    return out;
}

// Groups the ideas by the start of their day, newest day first and newest idea first within it.
// Tuesday 9:00, Monday 20:00 and Tuesday 18:00 become Tuesday with 18:00 and 9:00, then Monday.
// The sorts are stable, so ideas with the same time keep their given order. The positions in index
// hold only until the groups are sorted.
QList<InspirationsView::Day> InspirationsView::days(const QList<Inspiration> &visible)
{
    const halvero::Calendar &calendar = Fmt::cal();
    QList<Day> groups;
    QHash<QDateTime, int> index;
    for (const Inspiration &item : visible) {
        const QDateTime day = calendar.startOfDay(item.created);
        auto it = index.find(day);
        if (it == index.end()) {
            it = index.insert(day, int(groups.size()));
            groups.append({day, {}});
        }
        groups[*it].second.append(item);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const Day &a, const Day &b) { return a.first > b.first; });
    for (Day &group : groups)
        std::stable_sort(group.second.begin(), group.second.end(),
                         [](const Inspiration &a, const Inspiration &b) { return a.created > b.created; });
    return groups;
}

InspirationsView::InspirationsView(Navigation &navigation, InspirationStore &store, QWidget *parent)
    : InspirationsView(navigation, store, nullptr, parent)
{
}

InspirationsView::InspirationsView(Navigation &navigation, InspirationStore &store, TimerSource *timers,
                                   QWidget *parent)
    : QWidget(parent), m_navigation(navigation), m_store(store), m_recorder(std::make_unique<InspirationRecorder>(180)),
      m_month(store.currentMonth())
{
    if (!timers) {
        // Owned by the page: its pending jobs die with it.
        m_ownTimers = std::make_unique<QtTimerSource>();
        timers = m_ownTimers.get();
    }
    // A source passed in is not owned and may outlive the page, so the jobs given to it hold the
    // page by a QPointer.
    m_timers = timers;

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *left = new QWidget(this);
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *headerBlock = new QWidget(left);
    auto *headerStack = new QVBoxLayout(headerBlock);
    headerStack->setContentsMargins(32, 28, 32, 14);
    headerStack->setSpacing(14);
    m_searchField = new SearchField(u"搜索灵感、标签"_s, 200, headerBlock);
    // At the window's smallest size the title, its count and the field
    // share some 320 points.
    m_searchField->allowShrinking(140);
    m_header = new PageHeader(u"灵感日记"_s, int(m_store.items().size()),
                              u"记下此刻的念头，AI 帮你整理成文、打上标签，原声也留着"_s, m_searchField, headerBlock);
    connect(m_searchField, &SearchField::textChanged, this, &InspirationsView::setSearch);
    headerStack->addWidget(m_header);

    m_chipRow = new QWidget(headerBlock);
    // With many categories the chips go on onto a second line rather than
    // squeezing each other and the month menu.
    auto *chips = new FlowLayout(8, m_chipRow);
    m_monthButton = new MonthButton(m_chipRow);
    auto *monthMenu = new QMenu(m_monthButton);
    // Filled as it opens, so the months and their counts are current without relayout having to
    // keep the menu up to date.
    connect(monthMenu, &QMenu::aboutToShow, this, [this, monthMenu] {
        monthMenu->clear();
        for (const InspirationMonth &month : m_store.months())
            monthMenu->addAction(month.title() + u" · "_s + QString::number(m_store.items(month).size()) + u" 个"_s,
                                 this, [this, month] { setMonth(month); });
    });
    m_monthButton->setMenu(monthMenu);
    chips->addWidget(m_monthButton);
    headerStack->addWidget(m_chipRow);
    // fitChips needs the width the layout has given this row, so it follows the row's own resize
    // rather than the page's.
    m_chipRow->installEventFilter(this);
    column->addWidget(headerBlock);

    m_scroll = new QScrollArea(left);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThinScrollBar::apply(m_scroll);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The page's gradient shows through the timeline.
    QPalette clear = m_scroll->viewport()->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    m_scroll->viewport()->setPalette(clear);
    auto *scrollPage = new QWidget;
    auto *pad = new QVBoxLayout(scrollPage);
    pad->setContentsMargins(28, 0, 28, 12);
    // The timeline calls the first function for an idea that has no card yet and the second for
    // cards it already has when a list is set. Both must supply the same things, or a refreshed
    // card would differ from a new one.
    m_timeline = new InspirationTimeline(
        [this](const Inspiration &item) { return makeCard(item); },
        [this](InspirationCard *card, const Inspiration &item) {
            card->setItem(item, m_store.category(item.categoryID), m_store.categories(),
                          item.audioFile ? m_store.repo().audioURL(*item.audioFile) : std::nullopt);
            card->setHighlighted(m_focus == item.id);
        },
        scrollPage);
    m_timeline->setEmptyWidget(new InspirationsEmpty);
    pad->addWidget(m_timeline);
    pad->addStretch(1);
    m_scroll->setWidget(scrollPage);
    // Set after setWidget, which turns it on.
    scrollPage->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    auto *composerBox = new QWidget(left);
    auto *composerPad = new QVBoxLayout(composerBox);
    composerPad->setContentsMargins(28, 8, 28, 20);
    m_composer = new InspirationComposer(m_store, *m_recorder, composerBox);
    composerPad->addWidget(m_composer);
    column->addWidget(composerBox);
    row->addWidget(left, 1);

    m_panel = new JarPanel(m_store, m_month, m_dropping, this);
    connect(m_panel, &JarPanel::monthChosen, this,
            [this](const InspirationMonth &month) { setMonth(month, panelMonthMillis); });
    // The filter and the search go first: an idea they hide has no row, and setFocus could not
    // scroll to it.
    connect(m_panel, &JarPanel::ballSelected, this, [this](const QString &id) {
        setFilter(std::nullopt);
        setSearch(QString());
        setFocus(id);
    });
    row->addWidget(m_panel);

    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(scrollMillis);
    m_scrollAnimation->setEasingCurve(bubbleEasing());
    // Moving the bar also updates the visible rect through the connection below, so cards are
    // built along the way.
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_scroll->verticalScrollBar()->setValue(value.toInt()); });

    // The viewport in the timeline's own coordinates, which is what place compares the slots with:
    // with the bar at 300, the rect's top is 300.
    const auto updateVisibleRect = [this] {
        QWidget *viewport = m_scroll->viewport();
        m_timeline->setVisibleRect(QRect(m_timeline->mapFrom(viewport, QPoint(0, 0)), viewport->size()));
    };
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, updateVisibleRect);
    // The range can change with the height of the content or the window while the bar's value
    // stays the same.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, updateVisibleRect);

    // m_nextBlend is a duration for one change: exchange takes it and puts the usual one back.
    // askDelete uses this to give a deletion its own timing.
    const auto storeChanged = [this] { relayout(std::exchange(m_nextBlend, layoutMillis)); };
    connect(&m_store, &InspirationStore::itemsChanged, this, storeChanged);
    connect(&m_store, &InspirationStore::categoriesChanged, this, storeChanged);
    connect(&m_store, &InspirationStore::organizingChanged, this, storeChanged);
    connect(&m_store, &InspirationStore::justAddedChanged, this, &InspirationsView::onJustAdded);
    connect(&m_store, &InspirationStore::lastErrorChanged, this, &InspirationsView::showError);
    // A request made while the page is hidden stays in the navigation until showEvent picks it up.
    connect(&m_navigation, &Navigation::focusInspirationChanged, this, [this] {
        if (isVisible())
            consumeFocus();
    });
    // Part of the chips' colours is worked out when they are built, so a new appearance rebuilds
    // them, without motion.
    connect(&Appearance::shared(), &Appearance::changed, this, [this] {
        relayout(0);
        update();
    });
    relayout(0);
    // An error from before the connection above sent its signal too early for this page. It is
    // shown on the next turn of the loop, after the constructor.
    if (m_store.lastError())
        QTimer::singleShot(0, this, &InspirationsView::showError);
}

// The delete box is a child of the window, not of the page, so it would otherwise stay open after
// the page is gone. It has to go while the members its handlers touch still exist.
InspirationsView::~InspirationsView()
{
    if (m_deleteBox)
        delete m_deleteBox.data();
    if (m_errorBox)
        delete m_errorBox.data();
}

QList<Inspiration> InspirationsView::visible() const
{
    return visible(m_store.items(m_month), m_filter, m_search);
}

QString InspirationsView::emptyTitle() const
{
    // Looks at the search as typed: spaces alone are a search that found nothing.
    return m_search.isEmpty() && !m_filter ? m_month.title() + u"还没有灵感"_s : u"没有符合条件的灵感"_s;
}

InspirationCard *InspirationsView::card(const QString &id) const
{
    return m_timeline->card(id);
}

InspirationCard *InspirationsView::makeCard(const Inspiration &item)
{
    const QString id = item.id;
    InspirationCard::Callbacks callbacks;
    // The callbacks reach the store through the page; a card outlives
    // neither, but its menu may fire after the idea is gone: the store
    // ignores ids it does not have.
    callbacks.onCategory = [this, id](std::optional<QString> categoryID) {
        m_store.update(id, [categoryID](Inspiration &idea) { idea.categoryID = categoryID; });
    };
    callbacks.onReorganize = [this, id] {
        // Holds nothing of the page: the store finishes on its own.
        m_store.reorganize(id);
    };
    callbacks.onDelete = [this, id] {
        // The idea is looked up again so that the box names its present title rather than the one
        // the card was built with.
        for (const Inspiration &idea : m_store.items())
            if (idea.id == id) {
                askDelete(idea);
                return;
            }
    };
    callbacks.onSave = [this, id](QString title, QString content, QStringList tags, QString raw) {
        m_store.update(id, [&](Inspiration &idea) {
            idea.title = title;
            idea.content = content;
            idea.tags = tags;
            // An emptied quote does not wipe the words the idea was made from.
            if (!raw.isEmpty())
                idea.raw = raw;
            idea.organizedBy = InspirationStore::manualLabel;
        });
    };
    auto *card = new InspirationCard(item, m_store.category(item.categoryID), m_store.categories(),
                                     item.audioFile ? m_store.repo().audioURL(*item.audioFile) : std::nullopt,
                                     m_focus == id, std::move(callbacks));
    QPointer<InspirationCard> guarded(card);
    // With the editor already open the call does nothing, so text being typed is left alone.
    remoteFocus(card, u"insp."_s + id, 16, [guarded] {
        if (guarded && !guarded->isEditing())
            guarded->startEditing();
    });
    return card;
}

// With 0 milliseconds the page changes at once. blendAlways asks for a dissolve even when the same
// rows stay listed, as they may after a new month or filter.
void InspirationsView::relayout(int milliseconds, bool blendAlways)
{
    const QList<Day> groups = days(visible());
    const bool currentMonth = m_month == m_store.currentMonth();
    QList<InspirationTimeline::Entry> entries;
    // The idea being organised will belong to the current month, so its row is left out of the
    // others.
    if (m_store.organizing() && currentMonth) {
        const QDateTime now = Fmt::now();
        const bool todayListed = std::any_of(groups.cbegin(), groups.cend(),
                                             [&](const Day &day) { return Fmt::cal().isSameDay(day.first, now); });
        InspirationTimeline::Entry entry;
        entry.kind = InspirationTimeline::Entry::organizing;
        entry.day = now;
        // Today's label goes to this row when no listed idea of today can carry it; otherwise the
        // first of those below keeps it.
        entry.showDay = !todayListed;
        entry.raw = *m_store.organizing();
        entries.append(entry);
    }
    for (const Day &day : groups)
        for (int i = 0; i < day.second.size(); ++i) {
            InspirationTimeline::Entry entry;
            entry.day = day.first;
            entry.showDay = i == 0;
            entry.item = day.second[i];
            entries.append(entry);
        }
    if (groups.isEmpty() && !m_store.organizing()) {
        InspirationTimeline::Entry entry;
        entry.kind = InspirationTimeline::Entry::empty;
        entries.append(entry);
    }
    // The rows in order, as a list to compare with the last one: ids for ideas, "0" for the
    // organizing row and "2" for the empty one, after the enum. An edited title leaves it equal,
    // so the card is refreshed in place without motion.
    QStringList listed;
    for (const InspirationTimeline::Entry &entry : std::as_const(entries))
        listed.append(entry.item ? entry.item->id : QString::number(int(entry.kind)));

    // A new list moves its rows; the chips, and a timeline that lists the
    // same rows under a new month or filter, blend from a picture of the old
    // look with the page's ground behind it, which covers the new look until
    // it dissolves.
    const bool moveRows = milliseconds > 0 && listed != m_listed;
    const bool blend = milliseconds > 0 && (blendAlways || moveRows);
    // Both pictures have to be taken before the code below changes the widgets. When rows move,
    // the timeline animates itself and needs no picture.
    const QPixmap timelineBefore = blend && !moveRows ? pictureBefore(this, m_scroll->viewport()) : QPixmap();
    const QPixmap chipsBefore = blend ? pictureBefore(this, m_chipRow) : QPixmap();
    m_listed = listed;

    // Counts the ideas of all months, while the chips count those of the shown month.
    m_header->countCapsule()->setCount(int(m_store.items().size()));
    m_monthButton->setText(m_month.title());
    m_monthButton->update();
    rebuildChips();

    // The timeline knows this widget as a plain QWidget, so it is found among the children by its
    // type. The title is set before setEntries, which may bring the widget into view.
    for (QObject *child : m_timeline->children())
        if (auto *empty = dynamic_cast<InspirationsEmpty *>(child)) {
            empty->title = emptyTitle();
            empty->update();
        }
    m_timeline->setEntries(entries, moveRows ? milliseconds : 0);
    // A new month refreshes the panel itself, blending its heading, legend and shelf.
    if (!m_panel->setMonth(m_month, blend ? milliseconds : 0))
        m_panel->refresh();
    QWidget *viewport = m_scroll->viewport();
    m_timeline->setVisibleRect(QRect(m_timeline->mapFrom(viewport, QPoint(0, 0)), viewport->size()));
    dissolveFrom(viewport, timelineBefore, milliseconds);
    dissolveFrom(m_chipRow, chipsBefore, milliseconds);
}

void InspirationsView::rebuildChips()
{
    QLayout *layout = m_chipRow->layout();
    // A chip's own click leads here through setFilter, so the chip may not be deleted on the spot:
    // its signal is still running.
    for (QAbstractButton *chip : std::as_const(m_chips))
        chip->deleteLater();
    m_chips.clear();
    // Index 0 is the month button, which stays. takeAt hands over the layout item, not the widget,
    // so deleting it does not touch the chip.
    while (layout->count() > 1)
        delete layout->takeAt(1);
    const QList<Inspiration> monthItems = m_store.items(m_month);
    const auto addChip = [&](const QString &title, std::optional<QString> id,
                             std::optional<InspirationCategory> category, int count, const QString &focusID) {
        const std::optional<QColor> dot = category ? std::optional(InspoStyle::categoryColor(*category)) : std::nullopt;
        auto *chip = new FilterChip(title, filterChipStyle(category), dot, m_chipRow);
        // Two empty optionals compare equal, so "全部" is the chosen chip when no filter is set.
        chip->setState(m_filter == id, count);
        connect(chip, &QAbstractButton::clicked, this, [this, id] { setFilter(id); });
        remoteFocus(chip, focusID, 14, [this, id] { setFilter(id); });
        layout->addWidget(chip);
        m_chips.append(chip);
    };
    addChip(u"全部"_s, std::nullopt, std::nullopt, int(monthItems.size()), u"insp.filter.all"_s);
    // Counted from the whole month, so the numbers hold still while the user searches or switches
    // the filter.
    for (const InspirationCategory &category : m_store.categories()) {
        const int count = int(std::count_if(monthItems.cbegin(), monthItems.cend(),
                                            [&](const Inspiration &item) { return item.categoryID == category.id; }));
        addChip(category.name, category.id, category, count, u"insp.filter."_s + category.id);
    }
    m_manage = new ManageButton(m_chipRow);
    connect(m_manage, &QAbstractButton::clicked, this, &InspirationsView::openCategoryManager);
    remoteFocus(m_manage, u"insp.manage"_s, 13, [this] { openCategoryManager(); });
    layout->addWidget(m_manage);
    // Kept in m_chips so that the next rebuild removes it too; fitChips tells it from the filter
    // chips by its type.
    m_chips.append(m_manage);
    fitChips();
}

bool InspirationsView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_chipRow && event->type() == QEvent::Resize)
        fitChips();
    return QWidget::eventFilter(watched, event);
}

void InspirationsView::fitChips()
{
    // The month, "全部", the three default categories and "+" belong on one
    // row at the window's first size, where their full padding needs some
    // forty points more than the row has: the padding and the spacing give
    // way first, down to what still reads as a capsule; only a row that is
    // too long even so goes on onto a second line.
    constexpr double full = MonthButton::padding;
    constexpr double tightest = 8;
    constexpr int fullSpacing = 8;
    constexpr int tightSpacing = 6;
    const int available = m_chipRow->contentsRect().width();
    auto *month = static_cast<MonthButton *>(m_monthButton);
    QList<FilterChip *> chips;
    for (QAbstractButton *button : std::as_const(m_chips))
        if (auto *chip = dynamic_cast<FilterChip *>(button))
            chips.append(chip);
    // Each capsule's width at the full padding, and how many there are.
    int natural = 0;
    int padded = 0;
    // The chips may still have a tighter padding from the last fit. The first one stands for all
    // of them, since the loop at the end gives the row a single value.
    const double now = chips.isEmpty() ? full : chips.first()->style().padding;
    for (FilterChip *chip : std::as_const(chips)) {
        // Brings the width back to the full padding: a chip now at 9 gets 2 * (12 - 9) = 6 points
        // added. Without this the outcome would depend on the fit before, and a row given more
        // room could stay tight.
        natural += chip->sizeHint().width() + int(std::lround(2 * (full - now)));
        ++padded;
    }
    month->setPadding(full);
    natural += month->sizeHint().width();
    ++padded;
    // The round button has no padding to give. Without a layout its sizeHint width is -1, so the
    // 26 from setFixedSize is what counts.
    int others = 0;
    for (QAbstractButton *button : std::as_const(m_chips))
        if (!dynamic_cast<FilterChip *>(button))
            others += std::max(button->sizeHint().width(), button->minimumWidth());
    // The gaps lie between the month button, the chips and the round button: four chips make 4 + 1
    // = 5.
    const int gaps = int(chips.size()) + (m_chips.size() > chips.size() ? 1 : 0);
    double padding = full;
    int spacing = fullSpacing;
    // A width of 0 means the row has not been laid out yet; it keeps the full look until a resize
    // brings a real width.
    if (available > 0 && natural + others + gaps * fullSpacing > available) {
        // A point less padding saves two points per capsule. Say five capsules take 400, the round
        // button 26, and 450 are available: the full look needs 400 + 26 + 5 * 8 = 466, while
        // padding 11 with spacing 6 needs 390 + 26 + 30 = 446 and is taken.
        for (double p = full - 1; p >= tightest; --p) {
            const int width = natural - int(std::lround(2 * (full - p))) * padded + others + gaps * tightSpacing;
            if (width <= available || p == tightest) {
                // If even 8 is too wide, in that example with less than 416 available, squeezing
                // gains nothing: the full padding and spacing come back and the row wraps.
                padding = width <= available ? p : full;
                spacing = width <= available ? tightSpacing : fullSpacing;
                break;
            }
        }
    }
    month->setPadding(padding);
    for (FilterChip *chip : std::as_const(chips))
        chip->setPadding(padding);
    m_chipRow->layout()->setSpacing(spacing);
}

QStringList InspirationsView::chipTexts() const
{
    QStringList texts;
    for (QAbstractButton *button : m_chips)
        if (auto *chip = dynamic_cast<FilterChip *>(button))
            texts.append(chip->count() >= 1 ? chip->text() + u' ' + QString::number(chip->count()) : chip->text());
    return texts;
}

QStringList InspirationsView::monthMenuTitles() const
{
    QMenu *menu = m_monthButton->menu();
    // The menu is filled by its aboutToShow handler, so the signal is sent by hand to get current
    // actions without opening it.
    emit menu->aboutToShow();
    QStringList titles;
    for (QAction *action : menu->actions())
        titles.append(action->text());
    return titles;
}

void InspirationsView::setMonth(const InspirationMonth &month, int milliseconds)
{
    if (month == m_month)
        return;
    // The filter and the search carry over to the new month.
    m_month = month;
    relayout(milliseconds, true);
}

void InspirationsView::setFilter(const std::optional<QString> &filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    relayout(filterMillis, true);
}

void InspirationsView::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    // m_search is set before the field, because setText sends textChanged, which comes back here
    // and stops at the equality test. The field is left alone when it has the text already, so
    // typing does not reset its cursor.
    m_search = search;
    if (m_searchField->text() != search)
        m_searchField->setText(search);
    relayout();
}

void InspirationsView::consumeFocus()
{
    const std::optional<QString> id = m_navigation.focusInspiration();
    if (!id)
        return;
    // The request is used up before the idea is looked for, so one for a deleted idea does not
    // come back whenever the page is shown.
    m_navigation.setFocusInspiration(std::nullopt);
    const auto it = std::find_if(m_store.items().cbegin(), m_store.items().cend(),
                                 [&](const Inspiration &item) { return item.id == *id; });
    if (it == m_store.items().cend())
        return;
    // The members are set directly instead of through setFilter, setSearch and setMonth, so the
    // page is laid out once. m_search is cleared before the field, which makes the setSearch call
    // from the field return early.
    m_filter.reset();
    m_search.clear();
    m_searchField->setText(QString());
    m_month = InspirationMonth(it->created, Fmt::cal());
    relayout();
    const QPointer<InspirationsView> self(this);
    const QString target = *id;
    // The scroll bar's range follows the new list only when the layouts have run on a later turn
    // of the loop, and scrolling to the row depends on that range.
    m_timers->schedule(focusDelay, [self, target] {
        if (self)
            self->setFocus(target);
    });
}

void InspirationsView::setFocus(const std::optional<QString> &id)
{
    // Asking for the idea already in focus neither scrolls again nor prolongs its highlight.
    if (id == m_focus)
        return;
    // Set before the scroll, which may build the idea's card: makeCard compares with m_focus to
    // decide on the highlight.
    m_focus = id;
    for (InspirationCard *card : m_timeline->cards())
        card->setHighlighted(m_focus == card->item().id);
    if (!m_focus)
        return;
    scrollToFocus();
    const QPointer<InspirationsView> self(this);
    const QString target = *m_focus;
    m_timers->schedule(highlightSeconds, [self, target] {
        // By now another idea may have the focus, and the timer of the earlier one must not end
        // its highlight.
        if (self && self->m_focus == target)
            self->setFocus(std::nullopt);
    });
}

void InspirationsView::scrollToFocus()
{
    const std::optional<QRect> rect = m_timeline->rowRect(*m_focus);
    if (!rect)
        return;
    // Build the card where it will be seen first, so its real height counts.
    m_timeline->setVisibleRect(QRect(0, rect->top() - m_scroll->viewport()->height() / 2, m_timeline->width(),
                                     m_scroll->viewport()->height()));
    // Read again because measuring the cards may have moved the row. The list has not changed
    // since the check above, so the idea still has one.
    const QRect row = *m_timeline->rowRect(*m_focus);
    const QPoint inPage = m_timeline->mapTo(m_scroll->widget(), row.center());
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Puts the middle of the row in the middle of the viewport: a centre at 900 in a viewport 600
    // high gives 600. Near the ends of the list the bar's range limits it.
    const int target = std::clamp(inPage.y() - m_scroll->viewport()->height() / 2, bar->minimum(), bar->maximum());
    // A scroll still running would go on moving the bar towards its old target, even after the
    // direct jump below.
    m_scrollAnimation->stop();
    if (Motion::reduced()) {
        bar->setValue(target);
        return;
    }
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(target);
    m_scrollAnimation->start();
}

void InspirationsView::onJustAdded()
{
    const std::optional<QString> id = m_store.justAdded();
    if (!id)
        return;
    // The id is kept before the store's copy is cleared. Clearing it can send the same signal
    // again, and that inner call returns at the empty value.
    m_dropping = id;
    m_store.setJustAdded(std::nullopt);
    const InspirationMonth current = m_store.currentMonth();
    // The page goes to the current month, where the new idea is listed. relayout gives the panel
    // that month before setDropping names the idea to it.
    if (current != m_month) {
        m_month = current;
        relayout();
    }
    m_panel->setDropping(m_dropping);
}

void InspirationsView::openCategoryManager()
{
    if (m_sheet)
        return;
    m_managing = true;
    m_sheet = new CategoryManager(m_store, window());
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_sheet, &QDialog::finished, this, [this] { m_managing = false; });
    // open returns at once, so the page goes on running under the sheet, and m_managing is reset
    // by the finished handler rather than here.
    m_sheet->open();
}

void InspirationsView::askDelete(const Inspiration &item)
{
    if (m_deleteBox)
        m_deleteBox->close();
    m_confirmDelete = item;
    auto *box = new QMessageBox(window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    setWarningIcon(box);
    // The text contains the idea's title, which has to appear as typed and not be read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(u"删除“"_s + item.title + u"”？"_s);
    box->setInformativeText(u"原始录音会移到废纸篓。"_s);
    QPushButton *remove = box->addButton(u"删除"_s, QMessageBox::DestructiveRole);
    QPushButton *cancel = box->addButton(u"取消"_s, QMessageBox::RejectRole);
    // Return and Escape both cancel, so deleting takes a deliberate choice.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    const QPointer<InspirationsView> self(this);
    connect(box, &QMessageBox::buttonClicked, box, [self, remove](QAbstractButton *clicked) {
        if (!self)
            return;
        if (clicked == remove && self->m_confirmDelete) {
            // The store's change signal picks up this duration in relayout. Putting the usual one
            // back afterwards covers a removal that sent no signal, so that a later change does
            // not inherit the timing.
            self->m_nextBlend = deleteMillis;
            self->m_store.remove(self->m_confirmDelete->id);
            self->m_nextBlend = layoutMillis;
        }
        self->m_confirmDelete.reset();
    });
    connect(box, &QObject::destroyed, this, [this] { m_confirmDelete.reset(); });
    PageSheets::tie(box, this);
    m_deleteBox = box;
    box->open();
}

void InspirationsView::showError()
{
    // The alert's callback may run when the store is gone, so it holds it by a QPointer.
    // lastErrorChanged also brings a cleared error here, which passes on an empty message.
    const QPointer<InspirationStore> store(&m_store);
    showFailureAlert(this, m_errorBox, m_store.lastError().value_or(QString()), [store] {
        if (store)
            store->clearLastError();
    });
}

void InspirationsView::showFailure(const QString &message)
{
    // Not the store's error: it is this page's alone, and nothing to clear.
    showFailureAlert(this, m_errorBox, message, [] {});
}

void InspirationsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    consumeFocus();
    // The layouts may settle only after the show event, so the viewport is measured on the next
    // turn of the loop; cards would otherwise be built for an outdated size.
    QTimer::singleShot(0, this, [this] {
        QWidget *viewport = m_scroll->viewport();
        m_timeline->setVisibleRect(QRect(m_timeline->mapFrom(viewport, QPoint(0, 0)), viewport->size()));
    });
}

void InspirationsView::hideEvent(QHideEvent *event)
{
    // Leaving the page abandons a recording: no idea is made of it.
    m_recorder->cancel();
    QWidget::hideEvent(event);
}

void InspirationsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient ground(0, 0, 0, height());
    ground.setColorAt(0, InspoStyle::pageTop().color());
    ground.setColorAt(1, InspoStyle::pageBottom().color());
    painter.fillRect(rect(), ground);
}

} // namespace vellora
