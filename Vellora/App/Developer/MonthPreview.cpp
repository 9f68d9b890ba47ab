/*
 * Builds a month page filled with invented meetings. view makes the grid for the given moment,
 * items places the table's rows on days of that grid, and the resulting page sits inside a Canvas
 * that paints the surrounding background. The same grid must go to both items and the page, since
 * the meetings are keyed by its days.
 */
#include "App/Developer/MonthPreview.h"

#include "Support/Fmt.h"
#include "Support/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vellora::MonthPreview {

namespace {

struct DemoMeeting {
    // Counted from the seventh cell of the grid, not from the first of the month.
    int offset;
    int hour;
    const char16_t *title;
    bool allDay;
};

const DemoMeeting demo[] = {
    {2, 10, u"周会", false},     {2, 14, u"产品评审", false}, {3, 9, u"客户拜访", false},
    {8, 0, u"团建", true},       {9, 10, u"周会", false},     {9, 11, u"设计走查", false},
    {9, 15, u"1:1", false},      {9, 16, u"复盘", false},     {9, 17, u"招聘面试", false},
    {16, 10, u"周会", false},    {20, 13, u"季度规划", false},
};

// The page background under the framed page.
class Canvas : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::canvas().color());
    }
};

} // namespace

DayItems items(const halvero::MonthGrid &grid)
{
    const halvero::Calendar &cal = Fmt::cal();
    // Unsaved events only ever live in this one throwaway handle family.
    const auto resets = std::make_shared<const quint64>(0);
    DayItems map;
    for (const DemoMeeting &row : demo) {
        // Offset 2 lands on index 8 and offset 20 on index 26. Anything past the end moves to the
        // last cell, and an empty grid gives -1 and is skipped.
        const int index = std::min(row.offset + 6, int(grid.days.size()) - 1);
        if (index < 0)
            continue;
        const QDateTime day = grid.days.at(index);
        const std::optional<QDateTime> start = cal.bySettingTime(row.hour, 0, 0, day);
        if (!start)
            continue;
        EventFields fields;
        fields.title = QString::fromUtf16(row.title);
        fields.isAllDay = row.allDay;
        fields.start = *start;
        fields.end = start->addSecs(3600);
        const auto event = std::make_shared<CalendarEvent>(EventOrigin{}, fields, resets);
        // Rows with the same offset share a key and keep the table's order.
        map[day.toMSecsSinceEpoch()].append(MeetingItem(event));
    }
    return map;
}

QWidget *view(const QDateTime &now)
{
    const halvero::MonthGrid grid(now.isValid() ? now : Fmt::now(), halvero::Calendar::chinaWeek());
    auto *canvas = new Canvas;
    auto *layout = new QVBoxLayout(canvas);
    layout->setContentsMargins(20, 20, 20, 20);
    auto *page = new MonthPage(grid, items(grid), QString(), MonthActions{}, canvas);
    page->setFixedSize(1000, 640);
    layout->addWidget(page);
    // Has no parent, so the caller takes ownership.
    return canvas;
}

} // namespace vellora::MonthPreview
