/*
 * Checks the cards of the bubble and their parts: first the functions that turn times and counts
 * into text, then widgets built with callbacks that record what a click or a keystroke sets off,
 * and last a picture of each kind of card in light and dark. The anonymous namespace supplies the
 * shared fixtures, all hung on one fixed moment, which initTestCase also installs as the clock of
 * the formatting code. Motion and Appearance hold settings that outlive a single test, so the
 * tests that change them put them back at their end.
 */
#include "Assistant/AssistantModel.h"
#include "Bubble/AgendaView.h"
#include "Bubble/BubbleRoot.h"
#include "Bubble/BubbleShape.h"
#include "Bubble/BubbleText.h"
#include "Bubble/ChipRow.h"
#include "Bubble/CountdownFigure.h"
#include "Bubble/CreatedView.h"
#include "Bubble/DateBlock.h"
#include "Support/FlowLayout.h"
#include "Bubble/InputRow.h"
#include "Bubble/ListeningView.h"
#include "Bubble/MessageView.h"
#include "Bubble/ReminderView.h"
#include "Services/VoiceInput.h"
#include "Support/Appearance.h"
#include "Support/Fmt.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace vellora;

// Lets a Countdown travel through a QVariant, which addColumn and QFETCH need. It has to stand
// outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(ReminderView::Countdown)

class BubbleCardsTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs initTestCase once before the others and takes the rest in the order declared
    // here. A slot ending in _data is no test of its own: it fills the rows for the slot of the
    // same name.
    void initTestCase();
    void countdown_data();
    void countdown();
    void countdownEdges();
    void progress();
    void reminderButtons_data();
    void reminderButtons();
    void agendaTexts();
    void listeningTexts();
    void listeningSwitchesToTyping();
    void inputRowSubmitsAsTyped();
    void chipsWrap();
    void easedChanges_data();
    void easedChanges();
    void messageInput();
    void createdTimeLine();
    void dateBlock();
    void shapeTailSide();
    void renderEveryCard();
};

namespace {
// The moment that the fixtures and the pinned clock share. Its zone is given outright because this
// object is built before main, and so before initTestCase sets TZ.
const QDateTime base(QDate(2026, 3, 5), QTime(10, 0), QTimeZone("Asia/Shanghai"));

// A half-hour meeting that starts 300 s after base and whose reminder fires at base. The link
// decides whether the card offers to join.
MeetingReminder reminder(bool link)
{
    MeetingReminder r;
    r.id = QStringLiteral("r");
    r.eventID = QStringLiteral("e");
    r.title = QStringLiteral("产品评审会");
    r.start = base.addSecs(300);
    r.end = base.addSecs(2100);
    r.fireDate = base;
    r.calendarTitle = QStringLiteral("工作");
    r.calendarColor = QColor(0x0A, 0x84, 0xFF);
    r.location = QStringLiteral("三楼大会议室");
    if (link)
        r.meetingURL = QUrl(QStringLiteral("https://example.com/m"));
    return r;
}

// The texts a card would show, in the order of its object tree; listeningTexts relies on that
// order. isVisibleTo asks whether a label would appear if the card were shown, so the cards need
// not be shown, and labels hidden on purpose are left out.
QStringList texts(QWidget *widget)
{
    QStringList result;
    for (auto *text : widget->findChildren<BubbleText *>())
        if (text->isVisibleTo(widget))
            result << text->text();
    return result;
}

// An action whose handler does nothing, for tests that look only at the chips.
BubbleAction action(const QString &title, BubbleAction::Style style = BubbleAction::Style::normal)
{
    return BubbleAction::make(title, style, [] {});
}
} // namespace

void BubbleCardsTest::initTestCase()
{
    qputenv("TZ", "Asia/Shanghai");
    // With now held at base, 5 March reads as 今天 and 6 March as 明天 on whatever day the tests run.
    Fmt::setClock([] { return base; });
}

// Seconds are positive before the start and negative after it. The last member of the expected
// value is true from zero on.
void BubbleCardsTest::countdown_data()
{
    QTest::addColumn<qint64>("secs");
    QTest::addColumn<ReminderView::Countdown>("expected");
    using C = ReminderView::Countdown;
    // 3725 s is 1 h 2 min 5 s: from an hour up the figure is hours and minutes, and the 5 s are
    // dropped. Below an hour it is minutes and seconds, so 3599 s gives 59:59.
    QTest::newRow("1 h 2 min") << qint64(3725) << C{"1:02", "小时后开始", false};
    QTest::newRow("exactly 1 h") << qint64(3600) << C{"1:00", "小时后开始", false};
    QTest::newRow("just under 1 h") << qint64(3599) << C{"59:59", "后开始", false};
    QTest::newRow("65 s") << qint64(65) << C{"1:05", "后开始", false};
    QTest::newRow("1 s") << qint64(1) << C{"0:01", "后开始", false};
    QTest::newRow("at the start") << qint64(0) << C{"现在", "开始", true};
    // The whole first minute after the start reads 现在; at -60 the figure changes to full minutes
    // gone by.
    QTest::newRow("59 s late") << qint64(-59) << C{"现在", "开始", true};
    QTest::newRow("60 s late") << qint64(-60) << C{"1", "分钟前开始", true};
    QTest::newRow("10 min late") << qint64(-600) << C{"10", "分钟前开始", true};
}

void BubbleCardsTest::countdown()
{
    QFETCH(qint64, secs);
    QFETCH(ReminderView::Countdown, expected);
    QCOMPARE(ReminderView::countdown(secs), expected);
}

void BubbleCardsTest::countdownEdges()
{
    const QDateTime start = base;
    // Truncated toward zero on both sides of the start.
    QCOMPARE(ReminderView::secondsUntil(start.addMSecs(-400), start), 0);
    // The first argument is the present, the second the start. Here -59.9 s becomes -59; rounding
    // down would give -60 and leave 现在 a moment too early.
    QCOMPARE(ReminderView::secondsUntil(start.addMSecs(59900), start), -59);
    QCOMPARE(ReminderView::secondsUntil(start.addMSecs(-1999), start), 1);
    // The strip compares exact times while the figure already says "现在".
    QCOMPARE(ReminderView::stripText(start.addMSecs(-400), start), QStringLiteral("会议提醒"));
    QCOMPARE(ReminderView::stripText(start, start), QStringLiteral("会议已开始"));

    // The card itself follows its clock.
    QDateTime now = base.addSecs(300 - 65);
    // The clock lambda holds now by reference, so assigning to now moves the card's time without
    // building it again. At 235 s after base the start is 65 s away, hence 1:05.
    ReminderView view(reminder(false), {}, {}, {}, [&now] { return now; });
    QCOMPARE(view.shownFigure(), QStringLiteral("1:05"));
    QCOMPARE(view.shownLabel(), QStringLiteral("后开始"));
    QCOMPARE(view.shownStrip(), QStringLiteral("会议提醒"));
    // 900 s after base is 600 s past the start, hence 10 minutes.
    now = base.addSecs(300 + 600);
    // Nothing tells the card that the time has moved. The wait, a little over a second of real
    // time, leaves room for its own refresh to read the clock again.
    QTest::qWait(1100);
    QCOMPARE(view.shownFigure(), QStringLiteral("10"));
    QCOMPARE(view.shownLabel(), QStringLiteral("分钟前开始"));
    QCOMPARE(view.shownStrip(), QStringLiteral("会议已开始"));
}

void BubbleCardsTest::progress()
{
    const QDateTime start = base.addSecs(15 * 60);
    // The arguments are the present, the firing time and the start. Of the 900 s between firing
    // and start, 450 make 0.5.
    QCOMPARE(ReminderView::progress(base, base, start), 0.0);
    QCOMPARE(ReminderView::progress(base.addSecs(450), base, start), 0.5);
    QCOMPARE(ReminderView::progress(start, base, start), 1.0);
    // The result stays within 0 and 1: ten minutes past the start is still 1, and a present before
    // the firing time, as in the last check, is 0.
    QCOMPARE(ReminderView::progress(start.addSecs(600), base, start), 1.0);
    // Fired less than a minute ahead, or after the start: a 60 s span.
    QCOMPARE(ReminderView::progress(base.addSecs(30), base, base.addSecs(20)), 0.5);
    QCOMPARE(ReminderView::progress(base.addSecs(30), base, base.addSecs(-100)), 0.5);
    QCOMPARE(ReminderView::progress(base.addSecs(-30), base, start), 0.0);
}

// Exactly one button is the primary one. Without a link there is nothing to join, and that role
// passes to 知道了.
void BubbleCardsTest::reminderButtons_data()
{
    QTest::addColumn<bool>("link");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("primary");
    QTest::newRow("with a link") << true << QStringList{"加入会议", "5 分钟后", "知道了"} << "加入会议";
    QTest::newRow("without") << false << QStringList{"5 分钟后", "知道了"} << "知道了";
}

void BubbleCardsTest::reminderButtons()
{
    QFETCH(bool, link);
    QFETCH(QStringList, titles);
    QFETCH(QString, primary);
    QList<int> snoozed;
    int dismissed = 0, joined = 0;
    // The callbacks come in the order dismiss, snooze, join; the snooze one receives the minutes.
    ReminderView view(reminder(link), [&] { ++dismissed; }, [&](int m) { snoozed << m; }, [&] { ++joined; },
                      [] { return base; });
    QStringList shown, primaries;
    for (QWidget *button : view.buttons()) {
        auto *b = static_cast<QAbstractButton *>(button);
        shown << b->text();
        if (b->property("primary").toBool())
            primaries << b->text();
        // Each button is clicked once, so the counters below tie the titles to their callbacks:
        // one snooze of 5 minutes, one dismissal, and a join only where that button exists.
        b->click();
    }
    QCOMPARE(shown, titles);
    QCOMPARE(primaries, QStringList{primary});
    QCOMPARE(snoozed, QList<int>{5});
    QCOMPARE(dismissed, 1);
    QCOMPARE(joined, link ? 1 : 0);
}

void BubbleCardsTest::agendaTexts()
{
    AgendaBubble info;
    info.title = QStringLiteral("明天的会议");
    for (int i = 0; i < 5; ++i)
        info.items.append({QUuid::createUuid(), QStringLiteral("%1:00").arg(9 + i), QStringLiteral("会议 %1").arg(i),
                           Qt::blue});
    info.more = 3;
    // The count covers the rows listed and those left out: 5 + 3 = 8.
    QCOMPARE(AgendaView::countText(info), QStringLiteral("8 个"));
    QCOMPARE(AgendaView::moreText(3), QStringLiteral("还有 3 个"));
    // Zero gives no value rather than an empty text, and the complete card below has no such line.
    QCOMPARE(AgendaView::moreText(0), std::nullopt);

    AgendaView withMore(info);
    QVERIFY(texts(&withMore).contains(QStringLiteral("还有 3 个")));
    QVERIFY(texts(&withMore).contains(QStringLiteral("8 个")));
    info.more = 0;
    AgendaView complete(info);
    // The texts are joined so that the search finds 还有 inside any label, not just as a whole one.
    QVERIFY(!texts(&complete).join(u'|').contains(QStringLiteral("还有")));
    QVERIFY(texts(&complete).contains(QStringLiteral("5 个")));
    // An empty agenda still builds a card and states its count as zero.
    info.items.clear();
    AgendaView empty(info);
    QVERIFY(texts(&empty).contains(QStringLiteral("0 个")));
}

void BubbleCardsTest::listeningTexts()
{
    VoiceInput voice;
    ListeningView view(&voice, std::nullopt, {});
    // These are all the visible labels: the state of a voice input that was not started, and an
    // example sentence. The checks below show that the transcript line holds the example, in the
    // third text colour and at body size.
    QCOMPARE(texts(&view), (QStringList{"准备中", "例如：下周五下午两点开周会，半小时"}));
    QCOMPARE(view.transcriptText()->textColor().light, Theme::text3().light);
    QCOMPARE(view.transcriptText()->textFont().pixelSize(), Theme::body().pixelSize());
    QCOMPARE(view.inputRow()->field()->placeholderText(), QStringLiteral("或者在这里打字，回车发送"));
    QVERIFY(view.findChildren<ChipRow *>().isEmpty());

    ListeningView asking(&voice, QStringLiteral("放在哪个日历？"), {action("工作"), action("家庭")});
    // A prompt takes the first place, where the state stood, and each action becomes a chip.
    QCOMPARE(texts(&asking).first(), QStringLiteral("放在哪个日历？"));
    QCOMPARE(asking.findChildren<ChipButton *>().size(), 2);
}

void BubbleCardsTest::listeningSwitchesToTyping()
{
    VoiceInput voice;
    ListeningView view(&voice, std::nullopt, {});
    int begun = 0, stopped = 0;
    QStringList submitted;
    view.onBegin = [&] { ++begun; };
    view.onStop = [&] { ++stopped; };
    view.onSubmit = [&](const QString &text) { submitted << text; };
    // The view must be shown: isVisible is false for children of a hidden window, so the checks
    // that the level row and transcript are gone would otherwise pass without any typing.
    view.show();

    // "说完了" works before recognition has started.
    auto *stop = view.levelRow()->findChild<QAbstractButton *>();
    QVERIFY(stop);
    stop->click();
    QCOMPARE(stopped, 1);

    QLineEdit *field = view.inputRow()->field();
    // The first text in the field is what turns the view to typing; setText counts like a
    // keystroke.
    field->setText(QStringLiteral("明"));
    QCOMPARE(begun, 1);
    QVERIFY(view.typing());
    QVERIFY(!view.levelRow()->isVisible());
    QVERIFY(!view.transcriptText()->isVisible());
    QCOMPARE(field->placeholderText(), QStringLiteral("输入会议安排，回车发送"));
    field->setText(QStringLiteral("明天"));
    // The view reports the start of typing once, although InputRow by itself reports each change
    // that leaves text, as inputRowSubmitsAsTyped shows.
    QCOMPARE(begun, 1);
    view.inputRow()->submit();
    QCOMPARE(submitted, QStringList{"明天"});
    QVERIFY(field->text().isEmpty());
}

void BubbleCardsTest::inputRowSubmitsAsTyped()
{
    QStringList submitted;
    InputRow row(QStringLiteral("或者打字"), [&](const QString &text) { submitted << text; });
    int begun = 0;
    row.onBegin = [&] { ++begun; };
    QVERIFY(!row.sendButton()->isEnabled());
    // Return submits even an empty field while the send button is disabled, so the receiver of
    // onSubmit has to cope with an empty string.
    QTest::keyClick(row.field(), Qt::Key_Return);
    QCOMPARE(submitted, QStringList{QString()});

    QTest::keyClicks(row.field(), QStringLiteral(" ab"));
    // Three keystrokes, three reports: the leading space alone already counts as text.
    QCOMPARE(begun, 3);
    QVERIFY(row.sendButton()->isEnabled());
    // Every change that leaves text counts again; deleting the last
    // character does not.
    QTest::keyClick(row.field(), Qt::Key_Backspace);
    QTest::keyClick(row.field(), Qt::Key_Backspace);
    QCOMPARE(begun, 5);
    QTest::keyClick(row.field(), Qt::Key_Backspace);
    QCOMPARE(begun, 5);
    QVERIFY(!row.sendButton()->isEnabled());

    row.field()->setText(QStringLiteral(" 开会 "));
    row.sendButton()->click();
    // The text arrives with its outer spaces; trimming is left to the receiver.
    QCOMPARE(submitted.last(), QStringLiteral(" 开会 "));
    QVERIFY(row.field()->text().isEmpty());
}

void BubbleCardsTest::chipsWrap()
{
    ChipRow row({action("工作"), action("家庭"), action("一个相当长的日历名字"), action("另一个相当长的日历名称")});
    auto *flow = static_cast<FlowLayout *>(row.layout());
    const QList<ChipButton *> chips = row.chips();
    QCOMPARE(chips.size(), 4);
    int total = 0;
    for (auto *chip : chips)
        total += chip->sizeHint().width() + ChipRow::spacing;
    // Guards the premise of the checks below: the chips do not fit on one default line, so the row
    // has to wrap.
    QVERIFY(total > FlowLayout::defaultWidth);
    const QSize size = flow->sizeFor(FlowLayout::defaultWidth);
    QVERIFY(size.height() >= 2 * int(ChipButton::height) + ChipRow::spacing);
    QVERIFY(size.width() <= FlowLayout::defaultWidth);

    // A chip wider than the line sits alone on its line and gets the line's
    // width, not more: it shortens its title rather than running past the
    // bubble's edge.
    ChipRow wide({action("短"), action(QString(30, QChar(u'长')))});
    auto *wideFlow = static_cast<FlowLayout *>(wide.layout());
    // The layout is run by hand on a 120-point line, without showing the row.
    wideFlow->setGeometry(QRect(0, 0, 120, 200));
    // The long chip starts at the left edge, one chip height and one gap down, so the short one
    // before it keeps a line to itself.
    QCOMPARE(wide.chips()[1]->geometry().topLeft(), QPoint(0, int(ChipButton::height) + ChipRow::spacing));
    QVERIFY(wide.chips()[1]->sizeHint().width() > 120);
    QCOMPARE(wide.chips()[1]->width(), 120);
    // With no items there is no size at all, not even a gap.
    QCOMPARE(FlowLayout(8).sizeFor(200), QSize(0, 0));
}

void BubbleCardsTest::easedChanges_data()
{
    QTest::addColumn<bool>("chip");
    QTest::addColumn<bool>("reduced");
    QTest::newRow("chip hover eases") << true << false;
    QTest::newRow("chip hover, less motion: at once") << true << true;
    QTest::newRow("countdown rolls") << false << false;
    QTest::newRow("countdown, less motion: at once") << false << true;
}

// A chip's hover look and the countdown figure ease into their new state
// while shown, and switch at once when less motion is wanted.
void BubbleCardsTest::easedChanges()
{
    QFETCH(bool, chip);
    QFETCH(bool, reduced);
    // Set before the widgets exist, so that all they do in this row falls under the same setting.
    Motion::setReduced(reduced);
    QWidget host;
    auto *button = new ChipButton(action("工作"), &host);
    auto *figure = new CountdownFigure(Theme::rounded(32, QFont::Medium), Theme::text(), &host);
    host.show();
    if (chip) {
        // The event is sent straight to the chip, so the real pointer's position plays no part.
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QCoreApplication::sendEvent(button, &enter);
        QVERIFY(button->hover());
        // Read right after the event, the amount is already 1 only with reduced motion; when
        // easing it is still on its way, and the next line waits for it.
        QCOMPARE(button->hoverAmount() == 1.0, reduced);
        QTRY_COMPARE(button->hoverAmount(), 1.0);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(button, &leave);
        QVERIFY(!button->hover());
        QTRY_COMPARE(button->hoverAmount(), 0.0);
    } else {
        // The first figure has nothing to roll from.
        figure->setText(QStringLiteral("0:01"));
        QVERIFY(!figure->rolling());
        figure->setText(QStringLiteral("现在"));
        QCOMPARE(figure->text(), QStringLiteral("现在"));
        // The new text is reported at once even while the figure still rolls towards it.
        QCOMPARE(figure->rolling(), !reduced);
        QTRY_VERIFY(!figure->rolling());
    }
    Motion::setReduced(false);
}

void BubbleCardsTest::messageInput()
{
    MessageBubble message;
    message.icon = QStringLiteral("questionmark.bubble");
    message.tint = Qt::blue;
    message.text = QStringLiteral("几点开始？");
    QStringList submitted;
    MessageView without(message, [&](const QString &text) { submitted << text; });
    QVERIFY(!without.inputRow());
    // Without a title the message itself takes the main text colour; under a title it steps back
    // to the second one, as checked at the end.
    QCOMPARE(without.findChild<BubbleText *>()->textColor().light, Theme::text().light);

    message.allowsInput = true;
    message.title = QStringLiteral("还差一点");
    MessageView with(message, [&](const QString &text) { submitted << text; });
    QVERIFY(with.inputRow());
    QCOMPARE(with.inputRow()->field()->placeholderText(), QStringLiteral("或者打字"));
    with.inputRow()->field()->setText(QStringLiteral("三点"));
    with.inputRow()->submit();
    QCOMPARE(submitted, QStringList{"三点"});
    const auto parts = with.findChildren<BubbleText *>();
    // The labels come in tree order: the title first, held to two lines, then the message.
    QCOMPARE(parts[0]->maxLines(), 2);
    QCOMPARE(parts[1]->textColor().light, Theme::text2().light);
}

void BubbleCardsTest::createdTimeLine()
{
    const QDateTime start(QDate(2026, 3, 5), QTime(23, 30), QTimeZone("Asia/Shanghai"));
    // An end past midnight is marked 次日, since 00:30 alone would read as earlier than the start.
    QCOMPARE(CreatedView::timeLine(start, start.addSecs(3600)), QStringLiteral("今天 23:30 – 00:30（次日） · 1 小时"));
    // One day on and eight hours back: 6 March, 15:30. The same start serves the case one second
    // short of 90 minutes, whose end at 16:59:59 shows as 16:59.
    const QDateTime tomorrow = start.addDays(1).addSecs(-8 * 3600);
    QCOMPARE(CreatedView::timeLine(tomorrow, tomorrow.addSecs(30 * 60)), QStringLiteral("明天 15:30 – 16:00 · 30 分钟"));
    // Whole minutes, cut rather than rounded.
    QCOMPARE(CreatedView::timeLine(tomorrow, tomorrow.addSecs(90 * 60 - 1)),
             QStringLiteral("明天 15:30 – 16:59 · 1 小时 29 分钟"));

    CreatedBubble info;
    info.title = QStringLiteral("开会");
    info.start = start;
    info.end = start.addSecs(3600);
    info.calendarTitle = QStringLiteral("工作");
    info.alarmText = QStringLiteral("提前 15 分钟提醒");
    info.sourceLabel = QStringLiteral("本地");
    info.status = QStringLiteral("已添加");
    CreatedView plain(info);
    // The separator belongs to the hint. With the hint left empty no label may begin with a dot;
    // with a hint the view puts the dot in front itself.
    for (const QString &text : texts(&plain))
        QVERIFY2(!text.startsWith(QStringLiteral("·")), qPrintable(text));
    // Counts the visible labels of a card without location and hint, so a label added to
    // CreatedView changes this number.
    QCOMPARE(texts(&plain).size(), 5);
    info.location = QStringLiteral("三楼");
    info.hint = QStringLiteral("用了默认时长");
    CreatedView full(info);
    QVERIFY(texts(&full).contains(QStringLiteral("三楼")));
    QVERIFY(texts(&full).contains(QStringLiteral("· 用了默认时长")));
}

void BubbleCardsTest::dateBlock()
{
    // 5 March 2026 is a Thursday; month and day are written without a leading zero.
    const DateBlock block(QDateTime(QDate(2026, 3, 5), QTime(9, 0), QTimeZone("Asia/Shanghai")));
    QCOMPARE(block.monthText(), QStringLiteral("3月"));
    QCOMPARE(block.dayText(), QStringLiteral("5"));
    QCOMPARE(block.weekdayText(), QStringLiteral("周四"));
    QCOMPARE(block.sizeHint().width(), DateBlock::blockWidth);
}

void BubbleCardsTest::shapeTailSide()
{
    const QRectF rect(0, 0, 304, 120);
    // The first member puts the tail on the left, the second is its height on that side. At 1.5
    // points from the edge only the tail can cover a point, so y = 40 is inside and y = 60
    // outside; 302.5 mirrors this on the right of the 304-point width.
    const QPainterPath left = BubbleShape{true, 40, 16}.path(rect);
    const QPainterPath right = BubbleShape{false, 40, 16}.path(rect);
    // The tip reaches the outer edge at the tail's line, nowhere else.
    QVERIFY(left.contains(QPointF(1.5, 40)));
    QVERIFY(!left.contains(QPointF(1.5, 60)));
    QVERIFY(right.contains(QPointF(302.5, 40)));
    QVERIFY(!right.contains(QPointF(302.5, 80)));
    QCOMPARE(left.boundingRect().left(), 0.0);
    QCOMPARE(right.boundingRect().right(), 304.0);
}

// Takes each content the way the model hands it to the root, checks that the built card keeps
// within its bounds, and saves a picture of it for looking at.
void BubbleCardsTest::renderEveryCard()
{
    VoiceInput voice;
    AssistantModel model;
    // Declared after the model and the voice input it points to, so it is destroyed before them.
    BubbleRoot root(&model, &voice);

    MessageBubble message;
    message.icon = QStringLiteral("questionmark.bubble");
    message.tint = QColor(0x0A, 0x84, 0xFF);
    message.title = QStringLiteral("放在哪个日历？");
    message.text = QStringLiteral("明天 15:00 的「开会」还没有指定日历。");
    message.actions = {BubbleAction::make("工作", BubbleAction::Style::normal, {}, QColor(0x0A, 0x84, 0xFF)),
                       BubbleAction::make("家庭", BubbleAction::Style::normal, {}, QColor(0x34, 0xC7, 0x59)),
                       BubbleAction::make("一个名字非常非常长的共享日历（公司的日历服务账号）", BubbleAction::Style::normal,
                                          {}, QColor(0xFF, 0x9F, 0x0A), QStringLiteral("默认")),
                       BubbleAction::make("取消", BubbleAction::Style::subtle, {})};
    message.allowsInput = true;

    CreatedBubble created;
    created.title = QStringLiteral("开会");
    created.start = base.addDays(1).addSecs(5 * 3600);
    created.end = created.start.addSecs(3600);
    created.calendarTitle = QStringLiteral("工作");
    created.calendarColor = QColor(0x0A, 0x84, 0xFF);
    created.alarmText = QStringLiteral("提前 15 分钟提醒");
    created.location = QStringLiteral("三楼大会议室");
    // The hints the conversation gives with the default settings.
    created.sourceLabel = QStringLiteral("离线规则");
    // Three hints in one string, long enough to test wrapping. The loop below finds this label by
    // its last hint, so the two wordings have to stay in step.
    created.hint = QStringLiteral("默认 30 分钟 · 按下午理解 · 默认提醒");
    created.status = QStringLiteral("已添加到日历");
    created.actions = {BubbleAction::make("撤销", BubbleAction::Style::normal, {}),
                       BubbleAction::make("打开会议管理", BubbleAction::Style::subtle, {})};

    AgendaBubble agenda;
    agenda.title = QStringLiteral("明天有这些会");
    // Hours are padded to two digits, giving 09:00 to 14:00, and the titles are long enough to
    // press against the card's width.
    for (int i = 0; i < 6; ++i)
        agenda.items.append({QUuid::createUuid(), QStringLiteral("%1:00").arg(9 + i, 2, 10, QChar(u'0')),
                             QStringLiteral("一个名字很长很长很长很长很长的评审会议第 %1 场").arg(i + 1),
                             i % 2 ? QColor(0x34, 0xC7, 0x59) : QColor(0x0A, 0x84, 0xFF)});
    agenda.more = 2;
    agenda.actions = {BubbleAction::make("打开会议管理", BubbleAction::Style::normal, {})};

    // The names also serve as file names for the pictures, so they must be distinct.
    const QList<std::pair<QString, BubbleContent>> cards = {
        {"listening", BubbleContent{BubbleContent::Listening{}}},
        {"listening-prompt", BubbleContent{BubbleContent::Listening{QStringLiteral("几点开始？"),
                                                                    {BubbleAction::make("下午三点", BubbleAction::Style::primary, {}, std::nullopt, QStringLiteral("15:00")),
                                                                     BubbleAction::make("取消", BubbleAction::Style::destructive, {})}}}},
        {"thinking", BubbleContent{BubbleContent::Thinking{QStringLiteral("明天下午三点开会")}}},
        {"message", BubbleContent{message}},
        {"created", BubbleContent{created}},
        {"agenda", BubbleContent{agenda}},
        {"reminder", BubbleContent{reminder(true)}},
    };
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bubble-cards"));
    QDir().mkpath(folder);
    for (const bool dark : {false, true}) {
        Appearance::setOverride(dark);
        for (const auto &[name, content] : cards) {
            // The length of the name picks the side, so that both tail sides get drawn: listening
            // has 9 letters and counts as on the right, agenda has 6 and does not.
            model.setBubbleOnRight(name.size() % 2);
            model.show(content);
            // The order matters: the new card is built and settled before it is measured, and the
            // root then takes the measured size, so checks and picture see the new card at its own
            // size.
            root.rebuild();
            root.settle();
            root.resize(root.measure());
            QVERIFY(root.card());
            // The width is the same for each card; only the height follows the content.
            QCOMPARE(root.measure().width(), 336);
            QVERIFY2(root.measure().height() > 80, qPrintable(name));
            // Lets pending layout requests run, so that the positions and line breaks read below
            // are the final ones.
            QCoreApplication::processEvents();
            // Nothing runs past the card's edge, and the status line wraps
            // instead of being cut.
            for (const ChipButton *chip : root.card()->findChildren<ChipButton *>())
                QVERIFY2(chip->mapTo(root.card(), QPoint(chip->width(), 0)).x() <= root.card()->width(),
                         qPrintable(chip->action().title));
            for (const BubbleText *text : root.card()->findChildren<BubbleText *>())
                if (text->text().contains(QStringLiteral("默认提醒"))) {
                    // The label has the full height its text needs at this width and no limit on
                    // its lines.
                    QVERIFY(text->height() >= text->heightForWidth(text->width()) && text->maxLines() == 0);
                    // Its lines break between the hints only: no line starts
                    // inside one of them.
                    for (const QString &line : text->lines())
                        QVERIFY2(line.startsWith(QStringLiteral("·")), qPrintable(line));
                }
            const QImage image = root.grab().toImage();
            // A picture that cannot be written fails the test. The same names are used on each
            // run, for example agenda-dark.png.
            QVERIFY(image.save(folder + u'/' + name + (dark ? u"-dark.png"_qs : u"-light.png"_qs)));
        }
    }
    // Clears the override, so that light or dark is no longer forced.
    Appearance::setOverride(std::nullopt);
}

// Supplies main with the application object that widgets need. The moc output is included after it
// because the class with Q_OBJECT is declared in this source rather than in a header.
QTEST_MAIN(BubbleCardsTest)
#include "BubbleCardsTest.moc"
