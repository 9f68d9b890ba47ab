/*
 * Draws the small controls of a to-do: a tick box, borderless text chips, and the popovers in
 * which a due date or an owner is chosen. The two choosing chips do not store a pick themselves:
 * it goes out through the change callback, and chip and popover show it once the caller answers
 * with setValues. Opening builds a fresh popover that deletes itself on closing; the chip holds it
 * in a QPointer and clears its raw pointers to the popover's children when it is destroyed.
 * Refreshing an open popover must not count as a user's pick, or the two directions would feed
 * each other.
 */
#include "Todos/TodoControls.h"

#include "Support/AccentStore.h"
#include "Support/AppButton.h"
#include "Support/Appearance.h"
#include "Support/ChineseCalendar.h"
#include "Support/ContinuousCorners.h"
#include "Support/Fmt.h"
#include "Support/IconButton.h"
#include "Support/Symbols.h"
#include "Support/ThemedLabel.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using halvero::TodoOwner;
using Unit = halvero::Calendar::Unit;

namespace vellora {

namespace {

// Both constants go into MetaButton's sizeHint and its paintEvent. The two must keep using the
// same values, or the space reserved for the symbol differs from the space it takes and the text
// is elided or left with a gap.
constexpr double chipSymbol = 10;
constexpr double chipSpacing = 4;

// Colours are looked up while painting, so a plain repaint is enough to pick up a new appearance.
// The widget is the receiver, so the connection ends with it.
void followAppearance(QWidget *widget)
{
    QObject::connect(&Appearance::shared(), &Appearance::changed, widget, qOverload<>(&QWidget::update));
}

// The calendar's own day of a date, as the calendar widget shows it.
QDate dayOf(const QDateTime &date)
{
    // The parts come from Fmt::cal() and not from date.date(), so the day agrees with the one that
    // startOf and the pickers build from the same calendar.
    const auto &cal = Fmt::cal();
    return QDate(cal.component(Unit::Year, date), cal.component(Unit::Month, date), cal.component(Unit::Day, date));
}

// The reverse of dayOf. A day the calendar cannot build comes back as an invalid QDateTime, which
// pickDay tests for.
QDateTime startOf(const QDate &day)
{
    return Fmt::cal().date(day.year(), day.month(), day.day()).value_or(QDateTime());
}

// A segment of a two-way choice, drawn like the pages' small buttons.
class Segment : public QPushButton {
public:
    // Checkable, but not exclusive by itself: OwnerButton puts its two segments in a QButtonGroup
    // for that.
    Segment(const QString &text, QWidget *parent) : QPushButton(text, parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(24);
        followAppearance(this);
    }

protected:
    // Replaces the push button's own drawing completely. Only the checked segment gets a fill, so
    // the unchecked one shows the background of the widget that holds both.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (isChecked())
            painter.fillPath(continuousRoundedRect(bounds, 6), Theme::surface().color());
        painter.setFont(Theme::font(12, isChecked() ? QFont::Medium : QFont::Normal));
        painter.setPen((isChecked() ? Theme::text() : Theme::text2()).color());
        painter.drawText(bounds, Qt::AlignCenter, text());
    }
};

AppButton *smallButton(const QString &text, QWidget *parent)
{
    auto *button = new AppButton(text, false, parent);
    button->setControlSize(ControlSize::small);
    return button;
}

} // namespace

// ---- TodoCheckbox

TodoCheckbox::TodoCheckbox(bool done, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_done(!done)
{
    // m_done starts as the opposite of done, because setDone returns early when nothing changes.
    // That way the call below does its work and the accessible name is set from the start.
    setCursor(Qt::PointingHandCursor);
    setFixedSize(int(side), int(side));
    setDone(done);
    // The click does not touch m_done. The tick changes when the caller comes back with setDone,
    // so the box shows the caller's state and not a guess.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    followAppearance(this);
}

void TodoCheckbox::setDone(bool done)
{
    if (done == m_done)
        return;
    m_done = done;
    setAccessibleName(done ? u"已完成，点按标记为未完成"_s : u"未完成，点按标记为完成"_s);
    update();
}

void TodoCheckbox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 0.75 is half the 1.5 pen, which keeps the whole stroke inside the 18 by 18
    // widget.
    const QRectF box = QRectF(0, 0, side, side).adjusted(0.75, 0.75, -0.75, -0.75);
    const QPainterPath shape = continuousRoundedRect(box, 5);
    painter.fillPath(shape, (m_done ? Theme::raised() : Theme::surface()).color());
    painter.setPen(QPen((m_done ? Theme::text3() : Theme::text2().withAlpha(0.6)).color(), 1.5));
    painter.drawPath(shape);
    if (m_done) {
        // Centres the 11 wide mark: (18 - 11) / 2 leaves 3.5 on each side.
        const QRectF mark((side - 11) / 2, (side - 11) / 2, 11, 11);
        Symbols::paint(painter, mark, u"checkmark"_s, Theme::text2().color());
    }
}

// ---- MetaButton

MetaButton::MetaButton(const QString &help, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_tint(Theme::text3())
{
    setToolTip(help);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // An empty action is allowed; DueButton and OwnerButton pass nullptr and connect their own
    // click handler instead.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    followAppearance(this);
}

void MetaButton::setLabel(const QString &icon, const QString &text, DynamicColor tint, double opacity)
{
    // Compared before the members are overwritten. Only the symbol and the text affect sizeHint,
    // so a change of tint or opacity repaints without a new layout.
    const bool resized = icon != m_icon || text != m_text;
    m_icon = icon;
    m_text = text;
    m_tint = tint;
    m_opacity = opacity;
    // Painting uses m_text; the base class gets the same text because that is what accessibility
    // tools read as the button's name.
    setText(text);
    if (resized)
        updateGeometry();
    update();
}

// Width is padding, symbol with its gap if there is one, and text, rounded up so that a fraction
// of a pixel does not cost the last letter. A text 40.3 wide without a symbol gives 40.3 + 12 =
// 52.3, so 53. The height is at least 20: a font height of 13 gives 19 and is raised, one of 16
// gives 22.
QSize MetaButton::sizeHint() const
{
    const double textWidth = QFontMetricsF(Theme::meta()).horizontalAdvance(m_text);
    const double height = std::ceil(QFontMetricsF(Theme::meta()).height() + 2 * paddingY);
    const double symbol = m_icon.isEmpty() ? 0 : symbolSide(chipSymbol) + chipSpacing;
    return QSize(int(std::ceil(symbol + textWidth + 2 * paddingX)), int(std::max(height, 20.0)));
}

void MetaButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (m_hover && isEnabled())
        painter.fillPath(continuousRoundedRect(bounds, 5), Theme::hairline().color());
    // Set after the hover fill, so a faded label still gets a hover background at full strength.
    painter.setOpacity(m_opacity);
    const QColor colour = m_tint.color();
    double x = paddingX;
    if (!m_icon.isEmpty()) {
        const double s = symbolSide(chipSymbol);
        Symbols::paint(painter, QRectF(x, (bounds.height() - s) / 2, s, s), m_icon, colour);
        x += s + chipSpacing;
    }
    painter.setFont(Theme::meta());
    painter.setPen(colour);
    // What is left after the symbol and the right padding. If a layout makes the chip narrower
    // than its hint, the text is elided; the extra 0.5 below absorbs rounding so that a text that
    // just fits is not cut.
    const QRectF textRect(x, 0, bounds.width() - x - paddingX, bounds.height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(Theme::meta()).elidedText(m_text, Qt::ElideRight, textRect.width() + 0.5));
}

void MetaButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MetaButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ---- ChipPopover

ChipPopover::ChipPopover(QWidget *anchor, double width)
    : QWidget(anchor, Qt::Popup | Qt::FramelessWindowHint), m_anchor(anchor)
{
    // Closing deletes the popover, so an owner must hold it in a QPointer and must not show it a
    // second time.
    setAttribute(Qt::WA_DeleteOnClose);
    // Without a translucent window the area around the arrow and outside the rounded corners would
    // be painted as a rectangle.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(int(width));
    m_column = new QVBoxLayout(this);
    // Gives the column its margins before the owner fills it. showBelow calls this again, since
    // the side is only known once the size is.
    pointArrow(true);
    followAppearance(this);
}

// The arrow takes a strip above or below the body; the content keeps its
// inset from the body either way.
void ChipPopover::pointArrow(bool below)
{
    // paintEvent and arrowTip read m_below, and the margins must match it: with the arrow on top
    // they are 14 + 9 = 23 above and 14 below, and the other way round when it points down.
    m_below = below;
    const int strip = int(arrowHeight);
    m_column->setContentsMargins(14, 14 + (below ? strip : 0), 14, 14 + (below ? 0 : strip));
}

// The tip lies on the window's outer edge, at the top when the popover is below the chip and at
// the bottom when it is above.
QPointF ChipPopover::arrowTip() const
{
    return QPointF(m_arrowX, m_below ? 0.0 : double(height()));
}

// Call it after the column is filled, because the position follows from the size. It tries the
// place below the chip first, shifts sideways to stay on the screen, and flips above the chip if
// the bottom edge would be crossed.
void ChipPopover::showBelow()
{
    pointArrow(true);
    adjustSize();
    const QPoint chipTop = m_anchor->mapToGlobal(QPoint(0, 0));
    const int middle = chipTop.x() + m_anchor->width() / 2;
    QPoint at(middle - width() / 2, chipTop.y() + m_anchor->height());
    if (const QScreen *screen = m_anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // QRect's right() is the last pixel inside, hence the + 1. The inner max keeps the upper
        // bound from falling under the lower one, which std::clamp does not allow; a popover wider
        // than the screen then starts at the left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        if (at.y() + height() > area.bottom() + 1) {
            // The margins change sides, so the size is settled again before the height is used to
            // put the bottom edge at the chip's top.
            pointArrow(false);
            adjustSize();
            at.setY(chipTop.y() - height());
        }
    }
    // The arrow stays clear of the rounded corners when the body is pushed
    // sideways by the screen's edge.
    const double inset = radius + arrowWidth / 2;
    // The chip's middle in the popover's own coordinates. The inset is 10 + 20 / 2 = 20. With a
    // popover 270 wide on a screen starting at 0 and a chip centred at 40, the left edge moves
    // from -95 to 0 and the arrow sits at 40; a chip centred at 12 would get its arrow at 20.
    m_arrowX = std::clamp(double(middle - at.x()), inset, std::max(inset, width() - inset));
    move(at);
    show();
}

void ChipPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so the 1 pixel border lies on whole pixels and is not cut off at the
    // window's edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QRectF body = m_below ? bounds.adjusted(0, arrowHeight, 0, 0) : bounds.adjusted(0, 0, 0, -arrowHeight);
    // A notch with a softened tip, its base sunk into the body so that the
    // union leaves one outline.
    const double tipY = m_below ? bounds.top() : bounds.bottom();
    // One pixel past the body's edge: with the arrow on top the body starts at 9.5 and the arrow's
    // base is at 10.5.
    const double baseY = m_below ? body.top() + 1 : body.bottom() - 1;
    // The direction from the tip to the body, so that the same path serves an arrow pointing up
    // and one pointing down.
    const double toward = m_below ? 1 : -1;
    const double half = arrowWidth / 2;
    QPainterPath arrow;
    arrow.moveTo(m_arrowX - half, baseY);
    arrow.lineTo(m_arrowX - 2.2, tipY + toward * 1.8);
    // The tip is the curve's control point and not a point on it, which rounds the arrow off
    // between the two shoulders.
    arrow.quadTo(m_arrowX, tipY, m_arrowX + 2.2, tipY + toward * 1.8);
    arrow.lineTo(m_arrowX + half, baseY);
    arrow.closeSubpath();
    const QPainterPath shape = continuousRoundedRect(body, radius).united(arrow).simplified();
    painter.fillPath(shape, Theme::card().color());
    painter.setPen(QPen(Theme::cardBorder().color(), 1));
    painter.drawPath(shape);
}

// Calling close() here lets WA_DeleteOnClose act after a plain hide as well, so that a hidden
// popover does not linger and keep its chip counted as open. The signal goes out first, while the
// popover is still whole.
void ChipPopover::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    emit closed();
    close();
}

// ---- DueButton

DueButton::DueButton(std::optional<QDateTime> due, bool hasTime, bool overdue, Change onChange, QWidget *parent)
    : MetaButton(u"需要完成的时间"_s, nullptr, parent), m_due(std::move(due)), m_hasTime(hasTime), m_overdue(overdue),
      m_onChange(std::move(onChange))
{
    // MetaButton was given no action, because the click has to reach setOpen on this object.
    connect(this, &QAbstractButton::clicked, this, [this] { setOpen(!isOpen()); });
    refreshLabel();
}

// The only place after construction where the shown values change. The comparison includes
// overdue, since that alone can change the chip's symbol and colour.
void DueButton::setValues(std::optional<QDateTime> due, bool hasTime, bool overdue)
{
    if (due == m_due && hasTime == m_hasTime && overdue == m_overdue)
        return;
    m_due = std::move(due);
    m_hasTime = hasTime;
    m_overdue = overdue;
    refreshLabel();
    refreshPopover();
}

void DueButton::refreshLabel()
{
    const QString text = m_due ? Fmt::due(*m_due, m_hasTime) + u"截止"_s : u"设截止时间"_s;
    // Overdue wins over the other two cases; a chip without a due date is the palest.
    const DynamicColor tint = m_overdue ? Theme::negative() : !m_due ? Theme::text3() : Theme::text2();
    setLabel(m_overdue ? u"exclamationmark.circle"_s : u"flag"_s, text, tint);
}

int DueButton::nextMonday(const QDateTime &now)
{
    const int w = Fmt::cal().component(Unit::Weekday, now);
    // Counts days with Sunday as 1. Monday is 2, so (2 + 5) % 7 is 0 and the result is 7, a full
    // week and not today. Wednesday is 4 and gives 7 - 2 = 5; Sunday gives 7 - 6 = 1.
    return 7 - ((w + 5) % 7);
}

// What the pickers start from when no due date is set: today at 0:00.
QDateTime DueButton::base() const
{
    return m_due ? *m_due : Fmt::cal().startOfDay(Fmt::now());
}

// Moves the due date to another day and keeps its time of day. A due date at 09:30 on the 3rd,
// with the 7th clicked, is reported as 09:30 on the 7th. Without a specific time the start of the
// day is reported.
void DueButton::pickDay(const QDate &day)
{
    const QDateTime start = startOf(day);
    // A day the calendar cannot build is ignored and the present value stays.
    if (!start.isValid())
        return;
    if (!m_hasTime) {
        m_onChange(start, false);
        return;
    }
    // Hour and minute are carried over and seconds become 0. If a time is wanted but no due date
    // exists, 18:00 stands in.
    const QTime time = m_due
        ? QTime(Fmt::cal().component(Unit::Hour, *m_due), Fmt::cal().component(Unit::Minute, *m_due))
        : QTime(18, 0);
    m_onChange(Fmt::cal().bySettingTime(time.hour(), time.minute(), 0, start).value_or(start), true);
}

void DueButton::pickTime(const QTime &time)
{
    // Keeps the day of base() and replaces only the time; if the calendar cannot set that time on
    // that day, base() is reported unchanged.
    const QDateTime at = Fmt::cal().bySettingTime(time.hour(), time.minute(), 0, base()).value_or(base());
    m_onChange(at, m_hasTime);
}

// Switching on sets 18:00 on the present day, or on today without a due date. Switching off goes
// back to the start of the day, so an earlier time is not remembered. The time field appears or
// goes when the caller answers through setValues.
void DueButton::switchTime(bool on)
{
    const QDateTime day = base();
    if (on)
        m_onChange(Fmt::cal().bySettingTime(18, 0, 0, day).value_or(day), true);
    else
        m_onChange(Fmt::cal().startOfDay(day), false);
}

// Counts from the start of today, not from the present due date: 0 is today and 1 is tomorrow. A
// specific time is dropped.
void DueButton::quick(int days)
{
    m_onChange(Fmt::cal().addingDays(days, Fmt::cal().startOfDay(Fmt::now())), false);
    setOpen(false);
}

void DueButton::clear()
{
    m_onChange(std::nullopt, false);
    setOpen(false);
}

// Asking for the state it already has does nothing. Closing only requests the deletion; isOpen()
// stays true until the popover is really destroyed and the QPointer becomes null.
void DueButton::setOpen(bool open)
{
    if (open == isOpen())
        return;
    if (!open) {
        m_popover->close();
        return;
    }
    buildPopover();
    m_popover->showBelow();
}

// An open popover is a child: left to QWidget's destructor it would go after
// this button's own part, and its destroyed handler would write to members
// that are gone by then.
DueButton::~DueButton()
{
    // With no popover open the QPointer is null, and deleting null does nothing.
    delete m_popover;
}

void DueButton::buildPopover()
{
    m_popover = new ChipPopover(this, 270);
    // These widgets are children of the popover and go with it. Clearing the pointers keeps them
    // from dangling until the next opening builds new ones.
    connect(m_popover, &QObject::destroyed, this, [this] {
        m_calendar = nullptr;
        m_timeSwitch = nullptr;
        m_time = nullptr;
        m_clear = nullptr;
    });
    QVBoxLayout *column = m_popover->column();
    column->setSpacing(10);

    m_calendar = new QCalendarWidget(m_popover);
    useChineseCalendar(m_calendar);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(false);
    // clicked comes from the mouse only, so setting the selected date in refreshPopover does not
    // reach pickDay.
    connect(m_calendar, &QCalendarWidget::clicked, this, &DueButton::pickDay);
    column->addWidget(m_calendar);

    auto *timeRow = new QHBoxLayout;
    m_timeSwitch = new QCheckBox(u"具体时间"_s, m_popover);
    m_timeSwitch->setFont(Theme::caption());
    // Unlike the calendar's clicked, toggled also fires when code sets the box, and so does
    // timeChanged on the field below. refreshPopover has to block both.
    connect(m_timeSwitch, &QCheckBox::toggled, this, &DueButton::switchTime);
    timeRow->addWidget(m_timeSwitch);
    timeRow->addStretch(1);
    m_time = new QTimeEdit(m_popover);
    m_time->setDisplayFormat(u"HH:mm"_s);
    connect(m_time, &QTimeEdit::timeChanged, this, &DueButton::pickTime);
    timeRow->addWidget(m_time);
    column->addLayout(timeRow);

    auto *quickRow = new QHBoxLayout;
    quickRow->setSpacing(6);
    const int monday = nextMonday(Fmt::now());
    for (const auto &[title, days] :
         {std::pair{u"今天"_s, 0}, std::pair{u"明天"_s, 1}, std::pair{u"下周一"_s, monday}}) {
        AppButton *button = smallButton(title, m_popover);
        // days is captured by value, because the loop's pairs are gone by the time of the click.
        connect(button, &QAbstractButton::clicked, this, [this, days] { quick(days); });
        quickRow->addWidget(button);
    }
    quickRow->addStretch(1);
    m_clear = smallButton(u"清除"_s, m_popover);
    connect(m_clear, &QAbstractButton::clicked, this, &DueButton::clear);
    quickRow->addWidget(m_clear);
    column->addLayout(quickRow);
    // Fills in the current values and hides what does not apply before the popover is measured and
    // shown.
    refreshPopover();
}

// The popover shows the chip's current values; a change of the caller
// arrives here while it stays open.
void DueButton::refreshPopover()
{
    if (!m_popover)
        return;
    const QDateTime shown = base();
    // The blockers last until the end of the function. Without them setChecked and setTime would
    // run switchTime and pickTime, and merely showing a value would report it as a new choice.
    const QSignalBlocker calendarBlock(m_calendar);
    const QSignalBlocker switchBlock(m_timeSwitch);
    const QSignalBlocker timeBlock(m_time);
    m_calendar->setSelectedDate(dayOf(shown));
    m_timeSwitch->setChecked(m_hasTime);
    m_time->setVisible(m_hasTime);
    m_time->setTime(QTime(Fmt::cal().component(Unit::Hour, shown), Fmt::cal().component(Unit::Minute, shown)));
    // There is nothing to clear without a due date.
    m_clear->setVisible(m_due.has_value());
}

// ---- OwnerButton

OwnerButton::OwnerButton(TodoOwner owner, std::optional<QString> assignee, QStringList recent, Change onChange,
                         QWidget *parent)
    : MetaButton(u"我自己做，还是等别人交付"_s, nullptr, parent), m_owner(owner), m_assignee(std::move(assignee)),
      m_recent(std::move(recent)), m_onChange(std::move(onChange))
{
    connect(this, &QAbstractButton::clicked, this, [this] { setOpen(!isOpen()); });
    refreshLabel();
}

// Builds the chip's text. The assignee is ignored when the owner is me; otherwise spaces and tabs
// at both ends are cut, so "  IT " is shown as "IT" with the suffix, and a missing or blank name
// gives the general wording.
QString OwnerButton::label(TodoOwner owner, const std::optional<QString> &assignee)
{
    if (owner == TodoOwner::me)
        return u"我负责"_s;
    const QString name = assignee.value_or(QString());
    qsizetype begin = 0;
    qsizetype end = name.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(name[begin]))
        ++begin;
    while (end > begin && blank(name[end - 1]))
        --end;
    const QString trimmed = name.mid(begin, end - begin);
    return trimmed.isEmpty() ? u"别人交付"_s : trimmed + u" 交付给我"_s;
}

// Keeps the order of recent. With seven names of which the second is the current assignee, the
// result is the first and the third to sixth. The comparison is exact, so a name that differs by a
// blank is still offered.
QStringList OwnerButton::choices(const QStringList &recent, const std::optional<QString> &assignee)
{
    QStringList names;
    for (const QString &name : recent) {
        if (assignee && name == *assignee)
            continue;
        names.append(name);
        if (names.size() == recentShown)
            break;
    }
    return names;
}

// Runs for each keystroke in the name field if the caller publishes it back, so an unchanged set
// of values returns before anything is rebuilt.
void OwnerButton::setValues(TodoOwner owner, std::optional<QString> assignee, QStringList recent)
{
    if (owner == m_owner && assignee == m_assignee && recent == m_recent)
        return;
    m_owner = owner;
    m_assignee = std::move(assignee);
    m_recent = std::move(recent);
    refreshLabel();
    refreshPopover();
}

void OwnerButton::refreshLabel()
{
    const bool others = m_owner == TodoOwner::others;
    setLabel(others ? u"arrow.down.backward.circle"_s : u"person"_s, label(m_owner, m_assignee),
             others ? AccentStore::shared().color() : Theme::text2());
}

void OwnerButton::setOpen(bool open)
{
    if (open == isOpen())
        return;
    if (!open) {
        m_popover->close();
        return;
    }
    buildPopover();
    m_popover->showBelow();
}

// As with the due chip: the popover goes while the button is still whole.
OwnerButton::~OwnerButton()
{
    delete m_popover;
}

void OwnerButton::buildPopover()
{
    m_popover = new ChipPopover(this, 280);
    // As in DueButton, these are children of the popover and are gone by the time this runs.
    connect(m_popover, &QObject::destroyed, this, [this] {
        m_meSegment = m_othersSegment = nullptr;
        m_othersBlock = m_names = nullptr;
        m_name = nullptr;
    });
    QVBoxLayout *column = m_popover->column();
    column->setSpacing(12);

    auto *segments = new QWidget(m_popover);
    segments->setObjectName(u"segments"_s);
    auto *segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(2, 2, 2, 2);
    segmentRow->setSpacing(2);
    m_meSegment = new Segment(u"我负责"_s, segments);
    m_othersSegment = new Segment(u"别人交付给我"_s, segments);
    // A button group is exclusive by default, so checking one segment releases the other.
    auto *group = new QButtonGroup(segments);
    group->addButton(m_meSegment);
    group->addButton(m_othersSegment);
    segmentRow->addWidget(m_meSegment, 1);
    segmentRow->addWidget(m_othersSegment, 1);
    segments->setAutoFillBackground(true);
    // Both segments hand on the present name; whether it survives a switch to me is up to the
    // caller.
    connect(m_meSegment, &QAbstractButton::clicked, this, [this] { m_onChange(TodoOwner::me, m_assignee); });
    connect(m_othersSegment, &QAbstractButton::clicked, this, [this] { m_onChange(TodoOwner::others, m_assignee); });
    column->addWidget(segments);

    m_othersBlock = new QWidget(m_popover);
    auto *block = new QVBoxLayout(m_othersBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(6);
    block->addWidget(new ThemedLabel(u"谁交付给我"_s, Theme::meta(), Theme::text3(), m_othersBlock));
    m_name = new QLineEdit(m_othersBlock);
    m_name->setPlaceholderText(u"姓名或部门"_s);
    m_name->setFont(Theme::body());
    // textEdited fires for the user's input only, not for setText, so the refresh that follows
    // does not report the name again.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) { m_onChange(TodoOwner::others, text); });
    // Return only closes: each edit has already been sent out.
    connect(m_name, &QLineEdit::returnPressed, this, [this] { setOpen(false); });
    block->addWidget(m_name);
    m_names = new QWidget(m_othersBlock);
    // A layout made with a parent installs itself on it; refreshPopover gets it back through
    // m_names->layout().
    new QHBoxLayout(m_names);
    m_names->layout()->setContentsMargins(0, 0, 0, 0);
    m_names->layout()->setSpacing(6);
    block->addWidget(m_names);
    column->addWidget(m_othersBlock);
    refreshPopover();
}

void OwnerButton::refreshPopover()
{
    if (!m_popover)
        return;
    const bool others = m_owner == TodoOwner::others;
    // An exclusive group refuses to uncheck its checked button, so when the owner changes to
    // others this call has no effect and the next one moves the mark. Only clicked is connected,
    // so neither reports a choice.
    m_meSegment->setChecked(!others);
    m_othersSegment->setChecked(others);
    QPalette palette = m_meSegment->parentWidget()->palette();
    // Window is the role that autoFillBackground paints with; it forms the track behind the
    // segments.
    palette.setColor(QPalette::Window, Theme::raised().color());
    m_meSegment->parentWidget()->setPalette(palette);
    m_othersBlock->setVisible(others);
    // Typing sends every keystroke out and gets it back here; the field keeps
    // its text and cursor when they agree.
    const QString name = m_assignee.value_or(QString());
    if (m_name->text() != name)
        m_name->setText(name);
    // A name button may be the one whose click got here: it goes later.
    while (QLayoutItem *item = m_names->layout()->takeAt(0)) {
        // The stretch at the end has no widget. For the buttons, hiding takes them out of sight at
        // once, ahead of their later deletion.
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        // takeAt hands over the item, and deleting it leaves its widget alone.
        delete item;
    }
    const QStringList names = choices(m_recent, m_assignee);
    for (const QString &choice : names) {
        AppButton *button = smallButton(choice, m_names);
        // The callback may come back into this function and replace the button while its click is
        // still running. choice is a copy, and setOpen acts on the chip, so both remain usable
        // afterwards.
        connect(button, &QAbstractButton::clicked, this, [this, choice] {
            m_onChange(TodoOwner::others, choice);
            setOpen(false);
        });
        m_names->layout()->addWidget(button);
    }
    // QLayout itself has no addStretch. The cast holds because buildPopover gives m_names a
    // QHBoxLayout.
    static_cast<QHBoxLayout *>(m_names->layout())->addStretch(1);
    m_names->setVisible(!names.isEmpty());
    // Showing or hiding the name block and the recent names changes the height needed; the width
    // is fixed.
    m_popover->adjustSize();
}

} // namespace vellora
