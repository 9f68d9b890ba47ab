/*
 * Lists the meetings around today in a window-modal dialog and hands the chosen one to a callback.
 * reload() fetches the events, and rebuild() filters them, splits them into coming and past, and
 * creates the rows anew. A change in the search field runs only rebuild(), so typing works on the
 * events already fetched. The message and the list share one place in the layout, and rebuild()
 * shows one or the other. Picking runs the callback and accepts the dialog; cancelling rejects it
 * without the callback.
 */
#include "Notes/MeetingPicker.h"

#include "command/Calendar.h"
#include "Notes/NoteStore.h"
#include "Services/CalendarService.h"
#include "Support/AccentStore.h"
#include "Support/AppButton.h"
#include "Support/Appearance.h"
#include "Support/CardSurface.h"
#include "Support/Chip.h"
#include "Support/ContinuousCorners.h"
#include "Support/Fmt.h"
#include "Support/SearchField.h"
#include "Support/SectionLabel.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"
#include "Support/ThinScrollBar.h"
#include "text/Text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

// Rows on one card, with a hairline between them inset from the left.
class RowGroupCard : public QWidget {
public:
    explicit RowGroupCard(QWidget *parent) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        // This gap of 1 is where paintEvent() draws the hairlines; without it the rows would cover
        // them.
        column->setSpacing(1);
    }
    void add(QWidget *row) { layout()->addWidget(row); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        Card::paintBackground(painter, bounds, 10, false);
        const auto *column = layout();
        // Starts at the second row, drawing in the gap above it, so three rows get two lines and a
        // single row none.
        for (int i = 1; i < column->count(); ++i) {
            const double y = column->itemAt(i)->geometry().top() - 1;
            painter.fillRect(QRectF(14, y, width() - 14, 1), Theme::hairline().color());
        }
        // Painted last because the hairlines run to the right edge and would otherwise cross the
        // border.
        Card::paintBorder(painter, bounds, 10);
    }
};

} // namespace

// The event must not be null, as title, time and painting all dereference it. Whether it has
// minutes is fixed here; a change shows only when the rows are rebuilt.
PickerRow::PickerRow(EventRef event, bool hasNote, QWidget *parent)
    : QAbstractButton(parent), m_event(std::move(event)), m_hasNote(hasNote)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(rowHeight));
    // The row paints its text itself and sets no button text, so assistive tools would otherwise
    // find no name.
    setAccessibleName(titleText());
}

QString PickerRow::titleText() const
{
    // The title may be absent or present but empty; both get the placeholder.
    return m_event->title() && !m_event->title()->isEmpty() ? *m_event->title() : u"（无标题）"_s;
}

QString PickerRow::timeText() const
{
    return Fmt::dayFull(m_event->startDate()) + u"  "_s
        + (m_event->isAllDay() ? u"全天"_s : Fmt::range(m_event->startDate(), m_event->endDate()));
}

QSize PickerRow::sizeHint() const
{
    return QSize(400, int(rowHeight));
}

void PickerRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (m_hover)
        painter.fillRect(bounds, Theme::cardHover().color());
    const QColor bar = m_event->calendar() && m_event->calendar()->color.isValid() ? m_event->calendar()->color
                                                                                  : systemBlue();
    const QRectF barRect(12, bounds.center().y() - 14, 3, 28);
    painter.fillPath(continuousRoundedRect(barRect, 1), bar);

    // The right limit for the texts, moved left when the chip takes its place. In a row 476 wide
    // it is 464, and a chip of 80 with its gap of 10 brings it to 374; the texts start at 25,
    // leaving them 349.
    double right = bounds.right() - 12;
    if (m_hasNote) {
        const QString text = u"已有纪要"_s;
        const double w = Chip::widthFor(text, u"doc.text"_s);
        Chip::paint(painter, QRectF(right - w, bounds.center().y() - Chip::fixedHeight / 2, w, Chip::fixedHeight), text,
                    u"doc.text"_s, AccentStore::shared().color(1).color());
        right -= w + 10;
    }
    const double left = barRect.right() + 10;
    const QFont titleFont = Theme::bodyMedium();
    const QFont timeFont = Theme::caption();
    const double titleHeight = QFontMetricsF(titleFont).height();
    const double timeHeight = QFontMetricsF(timeFont).height();
    // Centres both lines and the gap of 2 as one block.
    const double top = bounds.center().y() - (titleHeight + 2 + timeHeight) / 2;
    painter.setFont(titleFont);
    painter.setPen(Theme::text().color());
    painter.drawText(QRectF(left, top, right - left, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(titleFont).elidedText(titleText(), Qt::ElideRight, right - left));
    painter.setFont(timeFont);
    painter.setPen(Theme::text3().color());
    painter.drawText(QRectF(left, top + titleHeight + 2, right - left, timeHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     timeText());
}

void PickerRow::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PickerRow::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// The layout is created on m_list inside the initialiser list, so m_list must be declared before
// m_listLayout in the class. The calendar and the store are held by reference and must outlive the
// dialog.
MeetingPicker::MeetingPicker(CalendarService &calendar, NoteStore &notes,
                             std::function<void(const EventRef &)> onPick, QWidget *parent)
    : QDialog(parent), m_calendar(calendar), m_notes(notes), m_onPick(std::move(onPick)),
      m_search(new SearchField(u"搜索会议"_s, 200, this)), m_message(new ThemedLabel(QString(), Theme::body(),
                                                                                      Theme::text3(), this)),
      m_scroll(new QScrollArea(this)), m_list(new QWidget), m_listLayout(new QVBoxLayout(m_list))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(u"选择会议"_s);
    setFixedSize(520, 520);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::canvas().color());
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(new ThemedLabel(u"选择会议"_s, Theme::title(), Theme::text(), this));
    titleRow->addStretch(1);
    titleRow->addWidget(m_search);
    column->addLayout(titleRow);

    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    // Message and scroll area both have stretch 1, so whichever is visible fills the space between
    // title and footer and the footer stays put.
    column->addWidget(m_message, 1);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    ThinScrollBar::apply(m_scroll);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_listLayout->setContentsMargins(0, 0, 4, 0);
    m_listLayout->setSpacing(14);
    // The scroll area takes ownership of m_list, which was created without a parent.
    m_scroll->setWidget(m_list);
    column->addWidget(m_scroll, 1);

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    auto *cancel = new AppButton(u"取消"_s, false, this);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel);
    column->addLayout(footer);

    connect(m_search, &SearchField::textChanged, this, &MeetingPicker::rebuild);
    reload();
}

QList<EventRef> MeetingPicker::load(CalendarService &calendar)
{
    const halvero::Calendar &cal = Fmt::cal();
    const QDateTime today = cal.startOfDay(Fmt::now());
    // Both bounds are midnights. On 20 June they are 21 May and 5 July, so 30 full days before
    // today and 14 full days after it fall inside.
    QList<EventRef> events = calendar.events(cal.addingDays(-30, today), cal.addingDays(15, today));
    // Declined meetings are dropped at loading, so a search cannot bring them up either.
    events.removeIf([](const EventRef &event) { return event->declinedByCurrentUser(); });
    return events;
}

// Without a query, all-day events are left out; with one, they are matched like the rest.
// Whitespace alone counts as no query. A match in title or location is enough, whatever the case:
// "room" finds a meeting held in "Room 2".
QList<EventRef> MeetingPicker::filtered(const QList<EventRef> &events, const QString &search)
{
    const QString q = halvero::Text::trimmingWhitespace(search);
    QList<EventRef> out;
    for (const EventRef &event : events) {
        if (q.isEmpty()) {
            if (!event->isAllDay())
                out.append(event);
            continue;
        }
        const QString title = event->title().value_or(QString());
        const QString location = event->location().value_or(QString());
        if (title.contains(q, Qt::CaseInsensitive) || location.contains(q, Qt::CaseInsensitive))
            out.append(event);
    }
    return out;
}

// Relies on the input being in order of start. Appending keeps that order and prepending reverses
// it, so both groups begin nearest to now: at 12:00, meetings at 9, 10 and 15 give 15 as upcoming
// and 10, 9 as past. One that has started but not ended counts as past.
MeetingPicker::Groups MeetingPicker::groups(const QList<EventRef> &filtered, const QDateTime &now)
{
    Groups groups;
    for (const EventRef &event : filtered) {
        if (event->startDate() > now)
            groups.upcoming.append(event);
        else
            groups.past.prepend(event);
    }
    return groups;
}

QList<PickerRow *> MeetingPicker::rows() const
{
    // The search is recursive, which it has to be: rows lie inside a card inside a group.
    return m_list->findChildren<PickerRow *>();
}

QString MeetingPicker::message() const
{
    // A child of a dialog not yet shown reports itself invisible. Checking the scroll area as well
    // still returns the text then, and that text is empty when there are rows to list.
    return m_message->isVisible() || !m_scroll->isVisible() ? m_message->text() : QString();
}

void MeetingPicker::reload()
{
    m_events = load(m_calendar);
    rebuild();
}

void MeetingPicker::rebuild()
{
    // Deleting a layout item does not delete its widget, so both are deleted, and a group takes
    // its card and rows with it. The stretch at the end has no widget, and deleting null does
    // nothing.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QString search = m_search->text();
    QString message;
    // Asked on every rebuild and ahead of the events, so missing access is not mistaken for an
    // empty calendar.
    if (!m_calendar.authorized()) {
        message = u"还没有日历权限，去“设置 › 权限”中允许访问日历。"_s;
    } else {
        const QList<EventRef> shown = filtered(m_events, search);
        if (shown.isEmpty())
            message = search.isEmpty() ? u"最近 30 天和未来 14 天没有会议"_s : u"没有找到相关会议"_s;
        // The present is read on each rebuild, so a meeting that starts while the dialog is open
        // moves to the past group at the next search change.
        const Groups g = groups(shown, Fmt::now());
        const auto addGroup = [&](const QString &title, const QList<EventRef> &events) {
            // No rows means no heading either.
            if (events.isEmpty())
                return;
            auto *group = new QWidget(m_list);
            auto *column = new QVBoxLayout(group);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(6);
            column->addWidget(new SectionLabel(title, group));
            auto *card = new RowGroupCard(group);
            for (const EventRef &event : events) {
                auto *row = new PickerRow(event, !m_notes.notes(*event).isEmpty(), card);
                // The event is captured by copy, because the lists it comes from are gone once
                // rebuild() returns.
                connect(row, &QAbstractButton::clicked, this, [this, event] { pick(event); });
                card->add(row);
            }
            column->addWidget(card);
            m_listLayout->addWidget(group);
        };
        addGroup(u"接下来"_s, g.upcoming);
        addGroup(u"已经开过"_s, g.past);
        // Takes up the spare height, so a few rows stay at the top instead of being spread out.
        m_listLayout->addStretch(1);
    }
    m_message->setText(message);
    // Both visibilities follow from the same text, which is what keeps exactly one of the two
    // switched on.
    m_message->setVisible(!message.isEmpty());
    m_scroll->setVisible(message.isEmpty());
}

void MeetingPicker::pick(const EventRef &event)
{
    // The callback runs while the dialog is still open; only then does accept() close it.
    if (m_onPick)
        m_onPick(event);
    accept();
}

} // namespace vellora
