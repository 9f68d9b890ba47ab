/*
 * Shows a record's linked meeting, or a button for choosing one. rebuild() is the centre: it looks
 * up the live event, switches between button and row, and fills the labels; the constructor,
 * setLink() and the calendar and appearance signals all lead there. The texts prefer the live
 * event and fall back to the stored link. Choosing goes out through the callback and unlinking to
 * the store, and neither touches the card's own link, which changes only in setLink().
 */
#include "Notes/MeetingLinkCard.h"

#include "Notes/NoteStore.h"
#include "Services/CalendarService.h"
#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/CardSurface.h"
#include "Support/ContinuousCorners.h"
#include "Support/Fmt.h"
#include "Support/IconButton.h"
#include "Support/PageMessageHost.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

// The dashed "link a meeting" button of a record without a link.
class PickMeetingButton : public QAbstractButton {
public:
    explicit PickMeetingButton(QWidget *parent) : QAbstractButton(parent)
    {
        setText(u"关联日程中的会议"_s);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(44);
    }
    QSize sizeHint() const override { return QSize(320, 44); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-unit inset puts the 1-wide line fully inside the widget, so its outer half is
        // not cut off.
        const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10);
        QPen pen(Theme::cardBorder().color(), 1);
        // Dash lengths count in pen widths, here 1: 5 drawn, 4 left out.
        pen.setDashPattern({5, 4});
        painter.strokePath(shape, pen);
        const QColor colour = Theme::text3().color();
        const double side = symbolSide(13);
        Symbols::paint(painter, QRectF(14, (height() - side) / 2, side, side), u"calendar.badge.plus"_s, colour);
        painter.setFont(Theme::body());
        painter.setPen(colour);
        // 34 is the left margin 14, the gap 6 and a right margin of 14. At width 320 with a symbol
        // of 16, the text runs from 36 to 306.
        painter.drawText(QRectF(14 + side + 6, 0, width() - side - 34, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
    }
};

} // namespace

// The store and the calendar are held by reference and must outlive the card. Button and row are
// both built once here; later only their visibility and contents change.
MeetingLinkCard::MeetingLinkCard(NoteStore &store, CalendarService &calendar, QString noteID,
                                 std::optional<halvero::NoteMeetingLink> link, std::function<void()> onPick,
                                 QWidget *parent)
    : QWidget(parent), m_store(store), m_calendar(calendar), m_noteID(std::move(noteID)), m_link(std::move(link)),
      m_onPick(std::move(onPick))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);

    m_pick = new PickMeetingButton(this);
    connect(m_pick, &QAbstractButton::clicked, this, [this] {
        if (m_onPick)
            m_onPick();
    });
    stack->addWidget(m_pick);

    m_row = new QWidget(this);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(14 + 3 + 12, 10, 14, 10); // the bar is painted in the left margin
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = new ThemedLabel(QString(), Theme::bodyMedium(), Theme::text(), m_row);
    m_detail = new ThemedLabel(QString(), Theme::caption(), Theme::text3(), m_row);
    for (ThemedLabel *label : {m_title, m_detail}) {
        // Titles and places are free text, so they are shown as they stand and not read as markup.
        label->setTextFormat(Qt::PlainText);
        // Ignored leaves the text's own width out of the layout, so a long title cannot force the
        // card wider; the labels take what the menu button leaves.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    m_menuButton = new QToolButton(m_row);
    m_menuButton->setText(u"关联会议"_s);
    m_menuButton->setFont(Theme::meta());
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setCursor(Qt::PointingHandCursor);
    m_menuButton->setStyleSheet(u"QToolButton { border: none; } QToolButton::menu-indicator { image: none; }"_s);
    m_menu = new QMenu(m_menuButton);
    m_menu->addAction(u"在日历应用中打开"_s, this, [this] { PageMessageHost::openCalendarApp(this); });
    m_menu->addAction(u"更换会议…"_s, this, [this] {
        if (m_onPick)
            m_onPick();
    });
    m_menu->addSeparator();
    // Only the store is told. The card keeps showing the link until setLink() is called with the
    // new state.
    m_menu->addAction(u"取消关联"_s, this, [this] { m_store.link(m_noteID, nullptr); });
    m_menuButton->setMenu(m_menu);
    row->addWidget(m_menuButton);
    stack->addWidget(m_row);

    // Each of these can change what the card says: the event itself, whether it can be looked up,
    // or its calendar's name and colour.
    connect(&m_calendar, &CalendarService::revisionChanged, this, &MeetingLinkCard::rebuild);
    connect(&m_calendar, &CalendarService::authorizedChanged, this, &MeetingLinkCard::rebuild);
    connect(&m_calendar, &CalendarService::calendarsChanged, this, &MeetingLinkCard::rebuild);
    connect(&Appearance::shared(), &Appearance::changed, this, &MeetingLinkCard::rebuild);
    rebuild();
}

void MeetingLinkCard::setLink(std::optional<halvero::NoteMeetingLink> link)
{
    // An equal link needs no new calendar lookup or relabelling.
    if (link == m_link)
        return;
    m_link = std::move(link);
    rebuild();
}

QString MeetingLinkCard::titleText() const
{
    if (!m_link)
        return {};
    // A live event without a title, or with an empty one, leaves the stored title in place.
    if (m_live && m_live->title() && !m_live->title()->isEmpty())
        return *m_live->title();
    return m_link->title;
}

QString MeetingLinkCard::detailText() const
{
    return m_link ? detail(*m_link, m_live, m_calendar.authorized()) : QString();
}

// Each part falls back by itself, so live and stored values can mix. A live event with no
// location, linked with "Room 2", still shows "Room 2" after its live day and time.
QString MeetingLinkCard::detail(const halvero::NoteMeetingLink &link, const EventRef &live, bool authorized)
{
    QStringList parts;
    const QDateTime start = live && live->startDate().isValid() ? live->startDate() : link.start;
    parts << Fmt::dayFull(start);
    const std::optional<QDateTime> end = live && live->endDate().isValid() ? std::optional(live->endDate()) : link.end;
    // An all-day live event shows only its day; the stored link shows its hours whenever it has an
    // end.
    if (end && !(live && live->isAllDay()))
        parts << Fmt::range(start, *end);
    const QString location = live && live->location() && !live->location()->isEmpty() ? *live->location()
                                                                                      : link.location.value_or(QString());
    if (!location.isEmpty())
        parts << location;
    // The calendar name is not mixed: a live event without a calendar shows none, even if the link
    // stored one.
    if (live) {
        if (live->calendar())
            parts << live->calendar()->title;
    } else if (link.calendarTitle) {
        parts << *link.calendarTitle;
    }
    // Without calendar access a failed lookup proves nothing, so the meeting is called missing
    // only when access is granted.
    if (!live && authorized)
        parts << u"日历中已找不到这场会议"_s;
    return parts.join(u" · "_s);
}

void MeetingLinkCard::rebuild()
{
    m_pick->setVisible(!m_link);
    m_row->setVisible(m_link.has_value());
    // Has to come before the labels are filled, because titleText() and detailText() read m_live.
    // Without a link it is cleared, so no event from an earlier link remains.
    m_live = m_link ? m_calendar.occurrence(*m_link) : nullptr;
    if (m_link) {
        m_title->setText(titleText());
        m_detail->setText(detailText());
        QPalette palette = m_menuButton->palette();
        palette.setColor(QPalette::ButtonText, AccentStore::shared().color(1).color());
        m_menuButton->setPalette(palette);
    }
    // The frame and the coloured bar are painted by the card itself and depend on the link and the
    // live event, so changing the labels alone would not refresh them.
    update();
}

// The stored snapshot follows the live event each time the card comes on
// screen, not on every rebuild.
void MeetingLinkCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Uses the event found by the last rebuild(); a link whose meeting was not found keeps its
    // stored values.
    if (m_link && m_live)
        m_store.refreshLink(m_noteID, *m_live);
}

void MeetingLinkCard::paintEvent(QPaintEvent *)
{
    // The pick button draws its own outline, so the card adds nothing in that state.
    if (!m_link)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Follows the row's geometry. A parent paints before its children, so the card ends up beneath
    // the labels and the menu button.
    const QRectF bounds = QRectF(m_row->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    Card::paintBackground(painter, bounds, 10, false);
    Card::paintBorder(painter, bounds, 10);
    QColor bar = Theme::text3().color();
    // Grey marks a meeting known only from the stored link. A live one takes its calendar's
    // colour, or blue when that is absent or invalid.
    if (m_live) {
        bar = m_live->calendar() && m_live->calendar()->color.isValid() ? m_live->calendar()->color : systemBlue();
    }
    // Sits in the row's left margin of 29: 14 before the bar, 3 for it and 12 up to the text.
    // Changing one means changing the other. The radius is half the width, which rounds the ends.
    const QRectF barRect(bounds.left() + 14, bounds.center().y() - 17, 3, 34);
    painter.fillPath(continuousRoundedRect(barRect, 1.5), bar);
}

} // namespace vellora
