/*
 * Builds the card for a created event as a column: the date block beside the event's details, a
 * status line, and the action chips. All of it is put together in the constructor from the given
 * data, with optional parts left out when they have no value. The layouts then share out the
 * width, so the size policies set on the status line decide which of its texts gives way first.
 */
#include "Bubble/CreatedView.h"

#include "Bubble/AgendaView.h"
#include "Bubble/BubbleText.h"
#include "Bubble/ChipRow.h"
#include "Bubble/DateBlock.h"
#include "Support/Fmt.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace vellora {

namespace {
class Checkmark : public QWidget {
public:
    // The size is fixed because a plain QWidget has no size hint from which a layout could give it
    // room.
    explicit Checkmark(QWidget *parent) : QWidget(parent) { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(painter, QRectF(rect()), QStringLiteral("checkmark"), Theme::positive().color());
    }
};
} // namespace

// The colour is stored as a plain QColor, so the dot keeps it for its whole life.
ColorDot::ColorDot(QColor color, double size, QWidget *parent) : QWidget(parent), m_color(color)
{
    // A fractional size is rounded up, 5.5 to 6, and both sides stay equal so that the ellipse
    // filling the widget is a circle.
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
}

void ColorDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(rect()));
}

QString CreatedView::timeLine(const QDateTime &start, const QDateTime &end)
{
    // Spare seconds are dropped: from 15:00:00 to 16:00:30 is 3630 seconds, which gives 60
    // minutes.
    const int minutes = int(start.secsTo(end) / 60);
    return Fmt::dayName(start) + u' ' + Fmt::range(start, end) + QStringLiteral(" · ") + Fmt::duration(minutes);
}

CreatedView::CreatedView(const CreatedBubble &info, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    // Aligned to the top so that the block keeps its own height when the details beside it grow
    // taller.
    top->addWidget(new DateBlock(info.start, this), 0, Qt::AlignTop);
    auto *details = new QVBoxLayout;
    details->setSpacing(4);
    details->addWidget(new BubbleText(info.title, Theme::title(), Theme::text(), 2, this));
    details->addWidget(new BubbleText(timeLine(info.start, info.end), Theme::monospacedDigits(12), Theme::text2(), 0, this));
    auto *calendar = new QHBoxLayout;
    calendar->setSpacing(6);
    calendar->addWidget(new ColorDot(info.calendarColor, 6, this), 0, Qt::AlignVCenter);
    calendar->addWidget(new BubbleText(info.calendarTitle + QStringLiteral(" · ") + info.alarmText, Theme::caption(),
                                       Theme::text(), 1, this),
                        1, Qt::AlignVCenter);
    details->addLayout(calendar);
    // Without a place no widget is added at all, so no empty line or extra spacing is left behind.
    if (info.location)
        details->addWidget(new BubbleText(*info.location, Theme::caption(), Theme::text2(), 1, this));
    // Takes up spare height, so the lines stay together at the top when the date block is the
    // taller side.
    details->addStretch(1);
    top->addLayout(details, 1);
    column->addLayout(top);

    auto *status = new QHBoxLayout;
    status->setSpacing(6);
    status->addWidget(new Checkmark(this), 0, Qt::AlignVCenter);
    // The status and the hint wrap onto further lines rather than being cut:
    // with the default hints they are wider than the card.
    auto *statusText = new BubbleText(info.status, Theme::meta(), Theme::text2(), 0, this);
    // Maximum lets the status shrink below its hint but not grow past it, which leaves spare width
    // to the hint text.
    QSizePolicy statusPolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    // setSizePolicy() replaces the whole policy and a newly made one has this flag off, so it is
    // set here to keep the height following the width as the text wraps. The hint below needs the
    // same.
    statusPolicy.setHeightForWidth(true);
    statusText->setSizePolicy(statusPolicy);
    status->addWidget(statusText, 0, Qt::AlignVCenter);
    if (info.hint) {
        auto *hint = new BubbleText(QStringLiteral("· ") + *info.hint, Theme::meta(), Theme::text3(), 0, this);
        hint->keepPhrasesWhole(QStringLiteral(" · "));
        QSizePolicy hintPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        hintPolicy.setHeightForWidth(true);
        hint->setSizePolicy(hintPolicy);
        // The hint takes all the room between the status and the source
        // label, so it wraps only when it has to.
        status->addWidget(hint, 1, Qt::AlignVCenter);
    } else {
        // Stands in for the missing hint and keeps the source label at the right-hand end.
        status->addStretch(1);
    }
    status->addSpacing(4);
    auto *source = new BubbleText(info.sourceLabel, monospaced(10), Theme::text3(), 1, this);
    // A fixed width keeps the label at its hint, so a shortage of room falls on the status and the
    // hint, which can wrap.
    source->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    status->addWidget(source, 0, Qt::AlignVCenter);
    column->addLayout(status);

    column->addWidget(new ChipRow(info.actions, this));
}

} // namespace vellora
