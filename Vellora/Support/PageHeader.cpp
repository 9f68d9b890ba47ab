/*
 * Lays out the title row of a page and paints the small count capsule that can sit beside the
 * title. The header builds its children once, in its constructor; an absent count or subtitle
 * creates no widget, so the matching accessor then returns null. The capsule sizes itself from its
 * digits and looks its colours up while painting.
 */
#include "Support/ContinuousCorners.h"
#include "Support/PageHeader.h"

#include "Support/Appearance.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace vellora {

namespace {
// Shared by the measuring and the painting, so the digits drawn are as wide as the width reserved
// for them.
QFont countFont()
{
    return Theme::monospacedDigits(11, QFont::Medium);
}
} // namespace

CountCapsule::CountCapsule(int count, QWidget *parent) : QWidget(parent), m_count(count)
{
    setFixedSize(sizeHint());
    // Colours are resolved in paintEvent, so a repaint is enough to follow an appearance change.
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void CountCapsule::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    // sizeHint reads m_count, so the new count has to be stored before the size is fixed again.
    setFixedSize(sizeHint());
    update();
}

QSize CountCapsule::sizeHint() const
{
    const double width = QFontMetricsF(countFont()).horizontalAdvance(QString::number(m_count)) + 2 * padding;
    // Never narrower than high: digits 5 wide give 5 + 12 = 17, raised to 18, while 14.2 gives
    // 26.2, rounded up to 27.
    return QSize(int(std::ceil(std::max(width, fixedHeight))), int(fixedHeight));
}

void CountCapsule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const QPainterPath capsule = continuousRoundedRect(bounds, bounds.height() / 2);
    painter.fillPath(capsule, Theme::raised().color(this));
    painter.setFont(countFont());
    painter.setPen(Theme::text2().color(this));
    painter.drawText(bounds, Qt::AlignCenter, QString::number(m_count));
}

PageHeader::PageHeader(const QString &title, std::optional<int> count, std::optional<QString> subtitle,
                       QWidget *trailing, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_title = new ThemedLabel(title, Theme::font(22, QFont::DemiBold), Theme::text(), this);
    titleRow->addWidget(m_title, 0, Qt::AlignBaseline);
    if (count) {
        m_count = new CountCapsule(*count, this);
        titleRow->addWidget(m_count, 0, Qt::AlignVCenter);
    }
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    if (subtitle) {
        // Read whole: on a page narrower than the line it goes on onto a
        // second one rather than ending in an ellipsis.
        m_subtitle = new ThemedLabel(*subtitle, Theme::body(), Theme::text3(), this);
        m_subtitle->setWordWrap(true);
        column->addWidget(m_subtitle);
    }
    row->addLayout(column, 1);
    row->addSpacing(12);
    if (trailing) {
        // The header becomes the parent, so it deletes the trailing widget along with itself.
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

} // namespace vellora
