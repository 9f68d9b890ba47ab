/*
 * Builds the reminder card and keeps it current. The constructor creates the child widgets, wires
 * the buttons to the caller's callbacks and starts a one-second timer. Each tick reads the clock
 * and passes the time through the static functions countdown, progress and stripText, then hands
 * the results to the child widgets. The coloured strip is the exception: its text is kept in
 * m_strip and drawn by the card itself, beneath the close button.
 */
#include "Bubble/ReminderView.h"

#include "Bubble/BubbleText.h"
#include "Bubble/CountdownFigure.h"
#include "Bubble/CreatedView.h"
#include "Bubble/PressStyle.h"
#include "Support/ContinuousCorners.h"
#include "Support/Fade.h"
#include "Support/Fmt.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {
// Used both for the height of the box in the layout and for the painted bar, so the two stay
// aligned.
constexpr int stripHeight = 28;
constexpr double cardRadius = 16;

// One of the card's buttons: symbol and title, filled with the text colour
// when primary.
class ReminderButton : public QAbstractButton {
public:
    ReminderButton(const QString &title, const QString &icon, bool primary, QWidget *parent)
        : QAbstractButton(parent), m_icon(icon), m_primary(primary), m_press(this)
    {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(32);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Also stored as a Qt property, so that code holding just a QWidget pointer from buttons()
        // can read it.
        setProperty("primary", primary);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        // Must come before any drawing, so that the fill, outline, symbol and title shrink
        // together.
        m_press.apply(painter, bounds);
        const QColor content = m_primary ? Theme::surface().color() : Theme::text().color();
        painter.fillPath(continuousRoundedRect(bounds, 8), m_primary ? Theme::text().color() : Theme::raised().color());
        if (!m_primary) {
            // The half-point inset keeps the 1-point line inside the widget, and the radius drops
            // by the same half to stay parallel to the fill.
            painter.setPen(QPen(Theme::hairline().color(), 1));
            painter.drawPath(continuousRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 7.5));
        }
        const QFont font = Theme::bodyMedium();
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
        const double icon = m_icon.isEmpty() ? 0 : 11;
        // Symbol, gap and title are centred as one group. With a 40-point title and a symbol the
        // total is 11 + 6 + 40 = 57, so in a button 97 wide the symbol starts at 20 and the title
        // at 37.
        const double total = textWidth + (icon > 0 ? icon + 6 : 0);
        double x = (bounds.width() - total) / 2;
        if (icon > 0) {
            Symbols::paint(painter, QRectF(x, (bounds.height() - icon) / 2, icon, icon), m_icon, content);
            x += icon + 6;
        }
        painter.setFont(font);
        painter.setPen(content);
        painter.drawText(QRectF(x, 0, textWidth + 1, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString m_icon;
    bool m_primary;
    // As a member it is destroyed before the button's QObject base, and so leaves the list of
    // children before the base deletes those.
    PressStyle m_press;
};

class CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget *parent) : QAbstractButton(parent), m_press(this)
    {
        setFixedSize(20, 20);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_press.apply(painter, QRectF(rect()));
        // A 9-point symbol centred in the 20-point button: (20 - 9) / 2 = 5.5.
        Symbols::paint(painter, QRectF(5.5, 5.5, 9, 9), QStringLiteral("xmark"), Qt::white);
    }

private:
    PressStyle m_press;
};
} // namespace

// The bar under the title: a hairline track and a filled part that creeps
// smoothly between the card's one-second ticks.
class ProgressLine : public QWidget {
public:
    explicit ProgressLine(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(2);
        // As long as the card's timer interval, so one glide lasts until the next tick sets a new
        // target.
        m_animation.setDuration(1000);
        connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_shown = value.toDouble();
            update();
        });
    }
    void setValue(double value, bool animated)
    {
        easeTowards(m_animation, m_shown, value, animated, this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF bounds(rect());
        painter.setBrush(Theme::hairline().color());
        painter.drawRoundedRect(bounds, 1, 1);
        painter.setBrush(Theme::binding());
        // The filled part is at least 2 points wide, so that it is visible at the very beginning:
        // 0.5 % of 200 points would be just 1.
        painter.drawRoundedRect(QRectF(0, 0, std::max(m_shown * bounds.width(), 2.0), bounds.height()), 1, 1);
    }

private:
    double m_shown = 0;
    QVariantAnimation m_animation;
};

// Picks the wording from the largest unit that fits. 3700 gives "1:01" in hours and minutes, 125
// gives "2:05" in minutes and seconds. From 0 down to -59 it reads as now, and -150 gives 2 whole
// minutes ago. The branches run from high to low, so each relies on the earlier ones having
// failed.
ReminderView::Countdown ReminderView::countdown(qint64 secs)
{
    const auto pair = [](qint64 a, qint64 b) {
        return QString::asprintf("%lld:%02lld", static_cast<long long>(a), static_cast<long long>(b));
    };
    if (secs >= 3600)
        return {pair(secs / 3600, (secs % 3600) / 60), QStringLiteral("小时后开始"), false};
    if (secs >= 1)
        return {pair(secs / 60, secs % 60), QStringLiteral("后开始"), false};
    if (secs >= -59)
        return {QStringLiteral("现在"), QStringLiteral("开始"), true};
    return {QString::number(-secs / 60), QStringLiteral("分钟前开始"), true};
}

// With 900 ms left this is already 0, so the figure switches to now up to a second before the
// start, while stripText compares the exact times.
qint64 ReminderView::secondsUntil(const QDateTime &now, const QDateTime &start)
{
    // Integer division truncates toward zero on both sides of the start.
    return now.msecsTo(start) / 1000;
}

double ReminderView::progress(const QDateTime &now, const QDateTime &fireDate, const QDateTime &start)
{
    // Fired 600 s before the start, the bar is at 0.25 after 150 s. The 60 s minimum also covers a
    // reminder fired at or after the start, where the span would be zero or negative and could not
    // be divided by. The clamp holds the bar full once the span is over.
    const double total = std::max(fireDate.msecsTo(start) / 1000.0, 60.0);
    return std::clamp(fireDate.msecsTo(now) / 1000.0 / total, 0.0, 1.0);
}

QString ReminderView::stripText(const QDateTime &now, const QDateTime &start)
{
    return start <= now ? QStringLiteral("会议已开始") : QStringLiteral("会议提醒");
}

ReminderView::ReminderView(const MeetingReminder &reminder, std::function<void()> onDismiss,
                           std::function<void(int)> onSnooze, std::function<void()> onJoin,
                           std::function<QDateTime()> clock, QWidget *parent)
    : QWidget(parent), m_reminder(reminder), m_clock(clock ? std::move(clock) : std::function<QDateTime()>(Fmt::now))
{
    // No margins or spacing here, so that the strip box reaches the card's edges; the body below
    // brings its own 16 points.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The strip: its colour is painted by the card, the close button sits on it.
    auto *strip = new QHBoxLayout;
    strip->setContentsMargins(16, 0, 8, 0);
    strip->addStretch(1);
    auto *close = new CloseButton(this);
    // Calling an empty std::function throws, so the callback is tested first; the other buttons do
    // the same.
    connect(close, &QAbstractButton::clicked, this, [onDismiss] {
        if (onDismiss)
            onDismiss();
    });
    strip->addWidget(close, 0, Qt::AlignVCenter);
    auto *stripBox = new QWidget(this);
    stripBox->setFixedHeight(stripHeight);
    stripBox->setLayout(strip);
    outer->addWidget(stripBox);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(12);

    auto *countdownRow = new QHBoxLayout;
    countdownRow->setSpacing(6);
    m_figure = new CountdownFigure(Theme::rounded(32, QFont::Medium), Theme::text(), this);
    m_label = new BubbleText(QString(), Theme::caption(), Theme::text3(), 1, this);
    countdownRow->addWidget(m_figure, 0, Qt::AlignBottom);
    // The label sits on the figure's baseline.
    auto *labelBox = new QVBoxLayout;
    const QFontMetricsF figure(Theme::rounded(32, QFont::Medium));
    const QFontMetricsF label(Theme::caption());
    // Both items are bottom-aligned, so the label is lifted by the difference of the descents.
    // With descents of 8 and 3 it gets a bottom margin of 5. It is never negative, even if the
    // label's font had the deeper descent.
    labelBox->setContentsMargins(0, 0, 0, std::max(0, int(std::lround(figure.descent() - label.descent()))));
    labelBox->addWidget(m_label);
    countdownRow->addLayout(labelBox, 1);
    countdownRow->setAlignment(labelBox, Qt::AlignBottom);
    body->addLayout(countdownRow);

    auto *titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(4);
    titleBlock->addWidget(new BubbleText(reminder.title, Theme::title(), Theme::text(), 2, this));
    auto *meta = new QHBoxLayout;
    meta->setSpacing(6);
    auto *when = new BubbleText(Fmt::dayName(reminder.start) + u' ' + Fmt::range(reminder.start, reminder.end),
                                Theme::monospacedDigits(12), Theme::text2(), 1, this);
    when->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Fixed at its natural width plus a point of slack, as is the calendar name below, so that the
    // location takes whatever width is left.
    when->setFixedWidth(when->sizeHint().width() + 1);
    meta->addWidget(when, 0, Qt::AlignVCenter);
    meta->addSpacing(4);
    meta->addWidget(new ColorDot(reminder.calendarColor, 6, this), 0, Qt::AlignVCenter);
    auto *calendar = new BubbleText(reminder.calendarTitle, Theme::caption(), Theme::text2(), 1, this);
    calendar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    calendar->setFixedWidth(calendar->sizeHint().width() + 1);
    meta->addWidget(calendar, 0, Qt::AlignVCenter);
    if (reminder.location && !reminder.location->isEmpty())
        meta->addWidget(new BubbleText(QStringLiteral("· ") + *reminder.location, Theme::caption(), Theme::text2(), 1,
                                       this),
                        1, Qt::AlignVCenter);
    else
        meta->addStretch(1);
    titleBlock->addLayout(meta);
    body->addLayout(titleBlock);

    m_progress = new ProgressLine(this);
    body->addWidget(m_progress);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    // Decides which button is primary: joining if there is a link, otherwise dismissing. Exactly
    // one button is filled either way.
    const bool hasLink = reminder.meetingURL.has_value();
    // The lambda captures locals by reference, so it may only be used inside the constructor. The
    // click handler outlives it and therefore holds its own copy of the action. Buttons enter
    // m_buttons in the order they are shown.
    auto add = [&](const QString &title, const QString &icon, bool primary, std::function<void()> action) {
        auto *button = new ReminderButton(title, icon, primary, this);
        connect(button, &QAbstractButton::clicked, this, [action] {
            if (action)
                action();
        });
        actions->addWidget(button, 1);
        m_buttons.append(button);
    };
    if (hasLink)
        add(QStringLiteral("加入会议"), QStringLiteral("video"), true, onJoin);
    // The title and the argument both say 5 minutes and must be changed together.
    add(QStringLiteral("5 分钟后"), QStringLiteral("clock.arrow.circlepath"), false, [onSnooze] {
        if (onSnooze)
            onSnooze(5);
    });
    add(QStringLiteral("知道了"), QString(), !hasLink, onDismiss);
    body->addLayout(actions);
    outer->addLayout(body);

    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &ReminderView::tick);
    m_timer.start();
    // Fills in the texts at once instead of leaving them empty for the first second. It uses the
    // figure, label and progress line, so it must come after all three are created.
    tick();
    // Sets the bar again without animation, because the tick just before asked for an animated
    // move.
    m_progress->setValue(progress(m_clock(), m_reminder.fireDate, m_reminder.start), false);
}

// Reads the clock once, so that figure, strip and bar describe the same moment. Everything is
// worked out afresh from the time and nothing is counted down, so a late or skipped tick adds no
// error.
void ReminderView::tick()
{
    const QDateTime now = m_clock();
    const Countdown shown = countdown(secondsUntil(now, m_reminder.start));
    m_figure->setText(shown.figure);
    m_figure->setColor(shown.due ? Theme::alarmText() : Theme::text());
    m_label->setText(shown.label);
    const QString strip = stripText(now, m_reminder.start);
    // The card itself paints nothing but the strip, so it needs a repaint only when that text
    // changes. m_strip starts empty, so the first tick always sets it.
    if (strip != m_strip) {
        m_strip = strip;
        update();
    }
    m_progress->setValue(progress(now, m_reminder.fireDate, m_reminder.start), true);
}

QString ReminderView::shownFigure() const
{
    return m_figure->text();
}

QString ReminderView::shownLabel() const
{
    return m_label->text();
}

QString ReminderView::shownStrip() const
{
    return m_strip;
}

void ReminderView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The strip runs edge to edge under the bubble's rounded top.
    QPainterPath clip = continuousRoundedRect(QRectF(rect()), cardRadius);
    // The path rounds the whole card, but the bar covers just the top, so in practice it shapes
    // the upper corners.
    painter.setClipPath(clip);
    painter.fillRect(QRectF(0, 0, width(), stripHeight), Theme::binding());
    painter.setClipping(false);
    const double bell = 10;
    Symbols::paint(painter, QRectF(16, (stripHeight - bell) / 2, bell, bell), QStringLiteral("bell"), Qt::white);
    QFont font = Theme::caption();
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The text starts at 16 + 10 + 6 = 32 and is width - 60 wide, so it ends 28 points from the
    // right edge, where the close button's 20 points and the 8-point margin begin.
    painter.drawText(QRectF(16 + bell + 6, 0, width() - 60, stripHeight), Qt::AlignVCenter | Qt::AlignLeft, m_strip);
}

} // namespace vellora
