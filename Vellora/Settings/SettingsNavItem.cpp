/*
 * Paints one entry of the navigation column and tracks its selected and hover states. Neither
 * state is set by a click here: the owner listens to clicked and calls setSelected, while the
 * enter and leave events drive the hover. Colours are looked up during painting, so a repaint on a
 * state, appearance or accent change is enough to bring the row up to date.
 */
#include "Settings/SettingsNavItem.h"

#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/IconButton.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QAccessible>
#include <QPainter>

namespace vellora {

namespace {

constexpr double fontSize = 14;
constexpr int padding = 12;
constexpr int iconFrame = 20;
constexpr int spacing = 12;

} // namespace

SettingsNavItem::SettingsNavItem(SettingsSection section, QWidget *parent)
    : QAbstractButton(parent), m_section(section)
{
    // The button's text is both what paintEvent draws and what screen readers announce.
    setText(SettingsSections::title(section));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    connect(&AccentStore::shared(), &AccentStore::ballChanged, this, qOverload<>(&QWidget::update));
}

void SettingsNavItem::setSelected(bool selected)
{
    // The owner calls this on every entry for each change of section, so the entries that keep
    // their state skip the repaint.
    if (m_selected == selected)
        return;
    m_selected = selected;
    // Screen readers hear which section is the current one.
    setAccessibleDescription(selected ? QStringLiteral("已选中") : QString());
    update();
}

QSize SettingsNavItem::sizeHint() const
{
    // The size policy fixes the height at 38 and lets the column stretch the width beyond 180.
    return QSize(180, height);
}

void SettingsNavItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // Selection wins over hover, so a selected row looks the same under the pointer.
    if (m_selected) {
        // A second shape half a pixel lower, in black at alpha 12 of 255, goes underneath as a
        // slight shadow; it has to be painted before the row itself.
        painter.fillPath(continuousRoundedRect(box.translated(0, 0.5), radius), QColor(0, 0, 0, int(255 * 0.05)));
        painter.fillPath(continuousRoundedRect(box, radius), Theme::selection().color());
    } else if (m_hover) {
        painter.fillPath(continuousRoundedRect(box, radius), Theme::hairline().color());
    }
    // The symbol is centred in a frame of fixed width, so its size does not move the title. A side
    // of 16 would put it at x = 12 + 2 = 14 and y = (38 - 16) / 2 = 11.
    const double side = symbolSide(fontSize);
    const QRectF icon(padding + (iconFrame - side) / 2, (height - side) / 2, side, side);
    Symbols::paint(painter, icon, SettingsSections::icon(m_section),
                   m_selected ? AccentStore::shared().color(1).color() : Theme::text2().color());
    painter.setFont(Theme::font(fontSize, m_selected ? QFont::DemiBold : QFont::Normal));
    painter.setPen(m_selected ? Theme::text().color() : Theme::text2().color());
    // The title starts at 12 + 20 + 12 = 44 px and stops 12 px before the right edge, which leaves
    // 124 px in a row 180 px wide.
    const double textLeft = padding + iconFrame + spacing;
    painter.drawText(QRectF(textLeft, 0, width() - textLeft - padding, height), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

void SettingsNavItem::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hover = true;
    update();
}

void SettingsNavItem::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}

} // namespace vellora
