/*
 * Draws a row of text tabs, one per meeting range, and reports a choice through a callback. A
 * click does not move the highlight by itself: it only calls onChoose, and the highlight follows
 * once setRange() is called. After construction setRange() is the one place that writes m_range
 * and the tabs' selected flags, which the tabs read when they paint.
 */
#include "Meetings/RangeTabs.h"

#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/RemoteFocus.h"
#include "Support/Theme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

class RangeTab : public QAbstractButton {
public:
    static constexpr double tabHeight = 26;
    static constexpr double paddingX = 12;
    static constexpr double radius = 6;

    RangeTab(MeetingRange range, QWidget *parent) : QAbstractButton(parent), range(range)
    {
        setText(rawValue(range));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // Must follow setText(), since sizeHint() measures the text.
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override
    {
        // Measured in Medium, the weight of the selected tab, although the others draw in Normal,
        // so the width stays the same when the selection moves. A text 24.3 wide gives 24.3 + 24 =
        // 48.3, rounded up to 49.
        const double width = QFontMetricsF(Theme::font(12, QFont::Medium)).horizontalAdvance(text()) + 2 * paddingX;
        return QSize(int(std::ceil(width)), int(tabHeight));
    }
    const MeetingRange range;
    bool selected = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The face stops half a pixel short, at 25.5 of 26, which leaves room for the shadow: the
        // same shape moved down by 0.5 and painted first, so only its lower rim shows.
        const QRectF bounds = QRectF(rect()).adjusted(0, 0, 0, -0.5);
        if (selected) {
            painter.fillPath(continuousRoundedRect(bounds.translated(0, 0.5), radius), QColor(0, 0, 0, 15));
            painter.fillPath(continuousRoundedRect(bounds, radius), Theme::surface().color());
        }
        painter.setFont(Theme::font(12, selected ? QFont::Medium : QFont::Normal));
        painter.setPen((selected ? Theme::text() : Theme::text3()).color());
        painter.drawText(bounds, Qt::AlignCenter, text());
    }
};

RangeTabs::RangeTabs(MeetingRange range, std::function<void(MeetingRange)> onChoose, QWidget *parent)
    : QWidget(parent), m_range(range)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(inset, inset, inset, inset);
    row->setSpacing(2);
    for (const MeetingRange each : allMeetingRanges()) {
        auto *tab = new RangeTab(each, this);
        // Both captures are copies, because the parameter and the loop variable are gone by the
        // time a tab is clicked.
        connect(tab, &QAbstractButton::clicked, this, [onChoose, each] { onChoose(each); });
        remoteFocus(tab, u"meetings.range."_s + rawValue(each), 6, [onChoose, each] { onChoose(each); });
        row->addWidget(tab);
        m_tabs.append(tab);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Colours are looked up while painting, so a repaint is enough to take on a new appearance.
    connect(&Appearance::shared(), &Appearance::changed, this, [this] {
        update();
        for (RangeTab *tab : std::as_const(m_tabs))
            tab->update();
    });
    setRange(range);
}

void RangeTabs::setRange(MeetingRange range)
{
    m_range = range;
    for (RangeTab *tab : std::as_const(m_tabs)) {
        tab->selected = tab->range == range;
        tab->update();
    }
}

QAbstractButton *RangeTabs::tab(MeetingRange range) const
{
    for (RangeTab *tab : m_tabs)
        if (tab->range == range)
            return tab;
    return nullptr;
}

void RangeTabs::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), radius), Theme::raised().color());
}

} // namespace vellora
