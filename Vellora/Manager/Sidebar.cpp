/*
 * Builds the manager window's navigation column: a header, rows of tabs in groups split by
 * hairlines, and a status footer. A click on a row only writes to the navigation hub through
 * activate(); the hub's signals then run refresh(), which works out the selection of the rows anew
 * and reads their counts from the stores. Changes in the stores arrive through the same refresh(),
 * and the rows' setters return early when nothing has changed, so calling it often costs few
 * repaints.
 */
#include "Manager/Sidebar.h"

#include "Ball/BallView.h"
#include "Inspirations/InspirationStore.h"
#include "Manager/AppServices.h"
#include "Manager/StatusFooter.h"
#include "Notes/NoteStore.h"
#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/IconButton.h"
#include "Support/RowDivider.h"
#include "Support/SettingsStore.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"
#include "Todos/TodoStore.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vellora {

SidebarItem::SidebarItem(ManagerTab tab, QWidget *parent) : QAbstractButton(parent), m_tab(tab)
{
    setText(title(tab));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title(tab));
    setCheckable(false);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

// Painting goes by m_selected alone; the button's checked state is set beside it for
// accessibility.
void SidebarItem::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    // Assistive tools read the selection as the checked state of the row.
    setCheckable(selected);
    // Must come after setCheckable(), since a button that is not checkable ignores
    // setChecked(true).
    setChecked(selected);
    update();
}

void SidebarItem::setBadge(std::optional<int> badge)
{
    // A count of zero is shown as no badge. Turning it into an empty value before the comparison
    // means that a zero on a row without a badge causes no repaint.
    if (badge && *badge == 0)
        badge.reset();
    if (m_badge == badge)
        return;
    m_badge = badge;
    update();
}

QSize SidebarItem::sizeHint() const
{
    // The 16 are the column's left and right margins of 8 each, set in the Sidebar constructor.
    return QSize(Sidebar::columnWidth - 16, rowHeight);
}

void SidebarItem::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hover = true;
    update();
}

void SidebarItem::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}

void SidebarItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const QPainterPath shape = continuousRoundedRect(box, cornerRadius);
    // Selection wins over hover, so the selected row looks the same under the pointer.
    if (m_selected) {
        // A hairline of shadow half a point below lifts the selected row.
        painter.fillPath(shape.translated(0, 0.5), QColor(0, 0, 0, int(255 * 0.06)));
        painter.fillPath(shape, Theme::selection().color());
    } else if (m_hover) {
        painter.fillPath(shape, Theme::hairline().color());
    }

    const QColor iconColour = m_selected ? AccentStore::shared().color(1).color() : Theme::text2().color();
    const double side = symbolSide(14);
    // The icon is centred in a fixed slot from 10 to 28, so the titles of all rows start at 38
    // however wide the symbol is.
    const QRectF iconBox(10, 0, 18, height());
    Symbols::paint(painter, QRectF(iconBox.center().x() - side / 2, iconBox.center().y() - side / 2, side, side),
                   vellora::icon(m_tab), iconColour);

    painter.setFont(Theme::font(13, m_selected ? QFont::DemiBold : QFont::Normal));
    painter.setPen(m_selected ? Theme::text().color() : Theme::text2().color());
    // The right limit of the title. In a row 200 wide it is 190; a badge 14 wide takes 176 to 190
    // and moves the limit to 190 - 24 = 166, which leaves a gap of 10 between title and digits.
    double right = width() - 10;
    if (m_badge) {
        const QString digits = QString::number(*m_badge);
        const QFont badgeFont = Theme::monospacedDigits(11);
        const double w = QFontMetricsF(badgeFont).horizontalAdvance(digits);
        // The title's font and pen are already set, and the restore brings them back after the
        // badge has used its own.
        painter.save();
        painter.setFont(badgeFont);
        painter.setPen(Theme::text3().color());
        painter.drawText(QRectF(right - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, digits);
        painter.restore();
        right -= w + 10;
    }
    const double left = iconBox.right() + 10;
    painter.drawText(QRectF(left, 0, right - left, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

namespace {

// Padded by 12 left and right and 10 above and below.
QWidget *groupHairline()
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(new RowDivider);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return holder;
}

} // namespace

SidebarHeader::SidebarHeader(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    // Without a title bar drawn into the window there are no window buttons
    // to leave room for above the header.
    // The ball's shadow needs room past the ball's square, or the square's
    // edge shows as a faint light frame; it comes out of the padding and the
    // spacing, so the ball and the name stay where they were.
    auto *ball = new MiniBall(26, BallMood::idle, std::nullopt, SettingsStore::shared());
    // The room is taken out of the margins and the spacing: with 6 on the left the margin falls
    // from 10 to 4, and the ball's square still begins at 10. A room larger than the padding is
    // held at a margin of 0 and does move the ball.
    const QMargins room = ball->shadowReach();
    ball->setShadowRoom(room);
    row->setContentsMargins(std::max(0, 10 - room.left()), std::max(0, 14 - room.top()), 10,
                            std::max(0, 14 - room.bottom()));
    row->setSpacing(std::max(0, 8 - room.right()));
    row->addWidget(ball);
    auto *name = new QVBoxLayout;
    // Centred on the ball rather than on its room, which is deeper below.
    name->setContentsMargins(0, room.top(), 0, room.bottom());
    name->addWidget(new ThemedLabel(QStringLiteral("澜序"), Theme::font(15, QFont::DemiBold), Theme::text()));
    row->addLayout(name);
    row->addStretch(1);
}

Sidebar::Sidebar(AppServices &services, QWidget *parent)
    : QWidget(parent), m_services(services),
      m_footer(new StatusFooter(services.settings, services.network, services.calendar))
{
    setFixedWidth(columnWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 0, 8, 0);
    column->setSpacing(2);
    column->addWidget(new SidebarHeader);

    // The order of the calls is the order on screen. Each click handler keeps its own copy of the
    // tab, since the lambda's argument is gone by the time a click comes.
    const auto addRow = [&](ManagerTab tab) {
        auto *row = new SidebarItem(tab);
        connect(row, &QAbstractButton::clicked, this, [this, tab] { activate(tab); });
        m_items.append(row);
        column->addWidget(row);
    };
    addRow(ManagerTab::meetings);
    addRow(ManagerTab::notes);
    addRow(ManagerTab::todos);
    column->addWidget(groupHairline());
    addRow(ManagerTab::inspirations);
    addRow(ManagerTab::duo);
    column->addWidget(groupHairline());
    addRow(ManagerTab::universe);
    column->addWidget(groupHairline());
    addRow(ManagerTab::settings);
    addRow(ManagerTab::help);
    column->addStretch(1);
    column->addWidget(m_footer);

    connect(&services.navigation, &Navigation::tabChanged, this, &Sidebar::refresh);
    connect(&services.navigation, &Navigation::showSettingsChanged, this, &Sidebar::refresh);
    connect(&services, &AppServices::notesChanged, this, &Sidebar::refresh);
    connect(&services, &AppServices::inspirationsChanged, this, &Sidebar::refresh);
    if (TodoStore *todos = services.todos())
        connect(todos, &TodoStore::itemsChanged, this, &Sidebar::refresh);
    // Runs last because refresh() looks up rows by tab and needs them to be there.
    refresh();
}

SidebarItem *Sidebar::item(ManagerTab tab) const
{
    for (SidebarItem *row : m_items)
        if (row->tab() == tab)
            return row;
    return nullptr;
}

void Sidebar::activate(ManagerTab tab)
{
    switch (tab) {
    case ManagerTab::settings:
        // Settings is an overlay and not a tab: the current tab stays as it is, and its row is
        // marked again once the overlay closes.
        m_services.navigation.setShowSettings(true);
        return;
    case ManagerTab::notes:
        // A second click on the minutes row returns to the list.
        if (m_services.navigation.tab() == ManagerTab::notes)
            m_services.navigation.setOpenNoteID(std::nullopt);
        m_services.navigation.setTab(tab);
        return;
    default:
        m_services.navigation.setTab(tab);
    }
}

int Sidebar::thisMonthSparks() const
{
    InspirationStore *store = m_services.inspirations();
    // Without a store this gives 0, which setBadge() turns into no badge.
    return store ? int(store->items(store->currentMonth()).size()) : 0;
}

void Sidebar::refresh()
{
    for (SidebarItem *row : m_items) {
        const bool selected = row->tab() == ManagerTab::settings
            ? m_services.navigation.showSettings()
            : m_services.navigation.tab() == row->tab() && !m_services.navigation.showSettings();
        row->setSelected(selected);
    }
    // No store, no count.
    if (NoteStore *notes = m_services.notes())
        item(ManagerTab::notes)->setBadge(int(notes->notes().size()));
    if (TodoStore *todos = m_services.todos())
        item(ManagerTab::todos)->setBadge(todos->openCount());
    item(ManagerTab::inspirations)->setBadge(thisMonthSparks());
}

} // namespace vellora
