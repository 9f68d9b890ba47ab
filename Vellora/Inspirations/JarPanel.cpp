/*
 * Builds the side column for one month: a switcher, the jar of that month's ideas, a legend with
 * counts per category and a shelf of small jars. Clicks only emit monthChosen or ballSelected; the
 * shown month changes when setMonth() is called. setMonth() and a change of appearance both run
 * refresh(), which reads the store again, updates the jar and rebuilds legend and shelf.
 * Rebuilding the legend or resizing the panel queues a fitting pass that sizes the jar to the
 * height left over.
 */
#include "Inspirations/JarPanel.h"

#include "Inspirations/InspirationStore.h"
#include "Inspirations/InspoStyle.h"
#include "Inspirations/MiniJar.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/Fade.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using halvero::Inspiration;
using halvero::InspirationCategory;
using halvero::InspirationMonth;

namespace vellora {

namespace {

QLabel *plainLabel(const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Category names are shown through these labels, so markup in a name appears as typed.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

void tint(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QList<Inspiration> oldestFirst(QList<Inspiration> items)
{
    // Sorts the function's own copy, leaving the caller's list as it was. Stability keeps ideas
    // with equal creation times in the store's order.
    std::stable_sort(items.begin(), items.end(),
                     [](const Inspiration &a, const Inspiration &b) { return a.created < b.created; });
    return items;
}

// The legend's card: the rows on a rounded, slightly see-through card.
class LegendCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 14), InspoStyle::card().withAlpha(0.8).color());
    }
};

class Dot : public QWidget {
public:
    Dot(const QColor &color, QWidget *parent) : QWidget(parent), m_color(color) { setFixedSize(9, 9); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};

// The board the small jars stand on.
class ShelfRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor wood(0xC9, 0xA0, 0x74);
        wood.setAlphaF(0.6f);
        // The board is 3 high with 20 left beneath it: in a row 80 high it covers 57 to 60.
        painter.fillPath(continuousRoundedRect(QRectF(0, height() - 3 - 20, width(), 3), 1.5), wood);
    }
};

QToolButton *chevron(const QString &symbol, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setIcon(Symbols::icon(symbol, Theme::text2().color()));
    button->setIconSize(QSize(14, 14));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(u"QToolButton { border: none; }"_s);
    return button;
}

} // namespace

QList<JarDot> JarPanel::dots(const InspirationStore &store, const InspirationMonth &month)
{
    QList<JarDot> dots;
    for (const Inspiration &item : oldestFirst(store.items(month)))
        dots.append({item.id, InspoStyle::ballColor(store.category(item.categoryID), item.id), item.title});
    return dots;
}

QList<InspirationMonth> JarPanel::shelfMonths(const InspirationMonth &current)
{
    QList<InspirationMonth> months;
    // Counts down to zero so the oldest month comes first: for June the list runs from January to
    // June.
    for (int back = 5; back >= 0; --back)
        months.append(current.adding(-back));
    return months;
}

bool JarPanel::canGoForward(const InspirationMonth &month, const InspirationMonth &current)
{
    // Relies on id() sorting in time order. Equal ids mean the current month is shown, and there
    // is nothing further forward.
    return month.id() < current.id();
}

QList<QPair<InspirationCategory, int>> JarPanel::legendCounts(const InspirationStore &store,
                                                              const QList<Inspiration> &items)
{
    QList<QPair<InspirationCategory, int>> rows;
    // Each category gets a row even when its count is 0. Ideas whose categoryID matches none of
    // them are not counted in any row.
    for (const InspirationCategory &category : store.categories()) {
        const auto count = std::count_if(items.begin(), items.end(),
                                         [&](const Inspiration &item) { return item.categoryID == category.id; });
        rows.append({category, int(count)});
    }
    return rows;
}

JarPanel::JarPanel(InspirationStore &store, InspirationMonth month, std::optional<QString> dropping, QWidget *parent)
    : QWidget(parent), m_store(store), m_month(month)
{
    setFixedWidth(panelWidth);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 28, 24, 20);
    stack->setSpacing(16);

    auto *switcher = new QHBoxLayout;
    m_previous = chevron(u"chevron.left"_s, u"上个月"_s, this);
    connect(m_previous, &QToolButton::clicked, this, [this] { emit monthChosen(m_month.adding(-1)); });
    m_next = chevron(u"chevron.right"_s, u"下个月"_s, this);
    connect(m_next, &QToolButton::clicked, this, [this] {
        // The button's enabled state dates from the last refresh(), so the current month is read
        // again at the click.
        if (canGoForward(m_month, m_store.currentMonth()))
            emit monthChosen(m_month.adding(1));
    });
    auto *heading = new QVBoxLayout;
    heading->setSpacing(2);
    m_title = plainLabel(Theme::title(), this);
    m_title->setAlignment(Qt::AlignCenter);
    m_count = plainLabel(Theme::meta(), this);
    m_count->setAlignment(Qt::AlignCenter);
    heading->addWidget(m_title);
    heading->addWidget(m_count);
    switcher->addWidget(m_previous);
    switcher->addStretch(1);
    switcher->addLayout(heading);
    switcher->addStretch(1);
    switcher->addWidget(m_next);
    stack->addLayout(switcher);

    m_jar = new InspirationJar(dots(m_store, m_month), dropping, m_month.id(), true, this);
    // Starts at the natural height for this width; fitJar() may lower it once the rest of the
    // column is known.
    m_jar->setFixedSize(jarWidth, m_jar->heightForWidth(jarWidth));
    m_jar->setOnSelect([this](const QString &id) { emit ballSelected(id); });
    stack->addWidget(m_jar, 0, Qt::AlignHCenter);

    m_legend = new LegendCard(this);
    m_legendRows = new QVBoxLayout(m_legend);
    m_legendRows->setContentsMargins(14, 12, 14, 12);
    m_legendRows->setSpacing(6);
    stack->addWidget(m_legend);
    stack->addStretch(1);

    auto *shelf = new QVBoxLayout;
    shelf->setSpacing(6);
    QLabel *shelfTitle = plainLabel(Theme::meta(), this);
    shelfTitle->setText(u"瓶子架"_s);
    tint(shelfTitle, Theme::text3().color());
    shelf->addWidget(shelfTitle);
    m_shelfRow = new ShelfRow(this);
    m_shelfJars = new QHBoxLayout(m_shelfRow);
    m_shelfJars->setContentsMargins(0, 0, 0, 0);
    m_shelfJars->setSpacing(0);
    shelf->addWidget(m_shelfRow);
    stack->addLayout(shelf);

    // Title, counts and chevrons hold colours already resolved for one appearance, so they must be
    // set again when it changes.
    connect(&Appearance::shared(), &Appearance::changed, this, &JarPanel::refresh);
    // The labels, legend and shelf are still empty here; this first pass fills them.
    refresh();
}

QString JarPanel::titleText() const
{
    return m_month.title();
}

QString JarPanel::countText() const
{
    return QString::number(m_store.items(m_month).size()) + u" 个灵感"_s;
}

bool JarPanel::setMonth(const InspirationMonth &month, int milliseconds)
{
    // The same month returns early without a refresh, so this call cannot be used to pick up
    // changes in the store.
    if (month == m_month)
        return false;
    // The jar is not among the dissolving parts; refresh() gives it the new month's dots and
    // appear key instead.
    const QList<QWidget *> parts{m_title, m_count, m_legend, m_shelfRow};
    QList<QPixmap> before;
    // Pictures must be taken before m_month changes and refresh() overwrites the content. They are
    // kept in the order of parts, because the loop below pairs them by index.
    for (QWidget *part : parts)
        before.append(milliseconds > 0 ? pictureBefore(this, part) : QPixmap());
    m_month = month;
    refresh();
    for (qsizetype i = 0; i < parts.size(); ++i)
        dissolveFrom(parts[i], before[i], milliseconds);
    return true;
}

void JarPanel::setDropping(const std::optional<QString> &id)
{
    // The dots go in first, so the jar already holds a newly added idea when its id is named as
    // the dropping one.
    m_jar->setDots(dots(m_store, m_month));
    m_jar->setDropping(id);
}

void JarPanel::refresh()
{
    m_title->setText(titleText());
    tint(m_title, Theme::text().color());
    m_count->setText(countText());
    tint(m_count, Theme::text3().color());
    m_previous->setIcon(Symbols::icon(u"chevron.left"_s, Theme::text2().color()));
    m_next->setIcon(Symbols::icon(u"chevron.right"_s, Theme::text2().color()));
    m_next->setEnabled(canGoForward(m_month, m_store.currentMonth()));
    m_jar->setDots(dots(m_store, m_month));
    m_jar->setAppearKey(m_month.id());
    rebuildLegend();
    rebuildShelf();
    update();
}

void JarPanel::rebuildLegend()
{
    // takeAt() hands over the layout item but not the widget in it, so the two are released
    // separately.
    while (QLayoutItem *item = m_legendRows->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (const auto &[category, count] : legendCounts(m_store, m_store.items(m_month))) {
        // The row is parent to its dot and labels, so deleting the row in the next rebuild frees
        // them as well.
        auto *row = new QWidget(m_legend);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new Dot(InspoStyle::categoryColor(category), row));
        QLabel *name = plainLabel(Theme::caption(), row);
        name->setText(category.name);
        tint(name, Theme::text2().color());
        line->addWidget(name);
        line->addStretch(1);
        QLabel *number = plainLabel(Theme::monospacedDigits(12, QFont::Medium), row);
        number->setText(QString::number(count));
        number->setObjectName(u"legendCount"_s);
        tint(number, InspoStyle::ink(category).color());
        line->addWidget(number);
        m_legendRows->addWidget(row);
    }
    // Without categories there are no rows, and an empty card would otherwise remain.
    m_legend->setVisible(!m_store.categories().isEmpty());
    fitJarSoon();
}

void JarPanel::fitJarSoon()
{
    // Not while the panel is being resized or drawn: a picture of it may be
    // taken at any moment, and a child changing size then upsets it.
    if (m_fitPending)
        return;
    // Requests made while one is waiting are merged into it, so a burst of resizes costs one fit.
    m_fitPending = true;
    // Queued with the panel as context, the call runs from the event loop after the present event,
    // and is dropped if the panel is destroyed first.
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before fitting, so that a resize caused by the fit can queue another pass.
        m_fitPending = false;
        fitJar();
    }, Qt::QueuedConnection);
}

void JarPanel::fitJar()
{
    // Many categories make a long legend: the jar gives it height and is
    // drawn smaller, rather than have the column run short and the legend
    // lie over the jar's bottom.
    const int natural = m_jar->heightForWidth(jarWidth);
    // The jar has a fixed size, so its minimum height is its present height; taking that from the
    // layout's total leaves what the other parts and gaps need.
    const int others = layout()->totalSizeHint().height() - m_jar->minimumHeight();
    // With natural 400 and others 350, a panel 700 high gives the jar 350. At 500 only 150 would
    // be left, and the lower bound holds it at 200.
    const int fitted = std::clamp(height() - others, natural / 2, natural);
    // Setting a size makes the layout run again, so an unchanged height is left alone.
    if (fitted != m_jar->height())
        m_jar->setFixedSize(jarWidth, fitted);
}

void JarPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitJarSoon();
}

void JarPanel::rebuildShelf()
{
    // A small jar's click can lead back here if the listener of monthChosen calls setMonth().
    // Deleting later keeps the jar alive until its signal has been delivered.
    for (MiniJar *jar : std::as_const(m_shelf))
        jar->deleteLater();
    m_shelf.clear();
    // Only the layout items are deleted here, as the jars they pointed to are already due for
    // deletion.
    while (QLayoutItem *item = m_shelfJars->takeAt(0))
        delete item;
    // The shelf follows the store's current month, not the shown one, so choosing a month moves
    // only the mark. A shown month older than these has no marked jar.
    for (const InspirationMonth &month : shelfMonths(m_store.currentMonth())) {
        const QList<Inspiration> items = m_store.items(month);
        QList<QColor> colors;
        for (const Inspiration &item : items) {
            const std::optional<InspirationCategory> category = m_store.category(item.categoryID);
            colors.append(category ? InspoStyle::categoryColor(*category) : InspoStyle::noneColor());
        }
        auto *jar = new MiniJar(month, int(items.size()), colors, month == m_month, m_shelfRow);
        // The month is captured by value because the loop variable is gone by the time of a click.
        connect(jar, &QAbstractButton::clicked, this, [this, month] { emit monthChosen(month); });
        // Equal stretch shares the row's width evenly among the jars.
        m_shelfJars->addWidget(jar, 1);
        m_shelf.append(jar);
    }
}

void JarPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient ground(0, 0, 0, height());
    ground.setColorAt(0, InspoStyle::panelTop().color());
    ground.setColorAt(1, InspoStyle::panelBottom().color());
    painter.fillRect(rect(), ground);
    // A line one unit wide down the left edge, painted after the gradient so that it stays
    // visible.
    painter.fillRect(QRectF(0, 0, 1, height()), InspoStyle::line().withAlpha(0.5).color());
}

} // namespace vellora
