/*
 * Draws the ball, the bubbles, cards, pages and other samples off screen and saves each one as a
 * light and a dark PNG. run prepares the voice input and a temporary folder and calls pass once
 * per appearance. pass builds each sample widget from local models and sends it through render and
 * save. render takes ownership of the widget, lays it out in a hidden frame and paints it into an
 * image. Typing state and accent colour are shared objects that pass changes for a sample and puts
 * back, so the order of its steps matters.
 */
#include "App/Developer/PreviewRenderer.h"

#include "App/Developer/MonthPreview.h"
#include "Ball/BallView.h"
#include "Ball/DockIconAnimator.h"
#include "Ball/EyeTracker.h"
#include "Bubble/BubbleRoot.h"
#include "Inspirations/InspirationJar.h"
#include "Inspirations/InspoStyle.h"
#include "Manager/Sidebar.h"
#include "Meetings/MeetingEditor.h"
#include "Notes/NoteStore.h"
#include "Platform/CalendarStore.h"
#include "Platform/IcsCalendarStore.h"
#include "Services/CalendarService.h"
#include "Services/IntentEngine.h"
#include "Services/RemoteControl.h"
#include "Services/VoiceInput.h"
#include "Settings/AboutCard.h"
#include "Settings/RemoteCard.h"
#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/Chip.h"
#include "Support/Fmt.h"
#include "Support/NetworkMonitor.h"
#include "Support/SettingsStore.h"
#include "Support/Symbols.h"
#include "Support/ThemedLabel.h"
#include "Support/TypingActivity.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace vellora::PreviewRenderer {

namespace {

QColor backdrop(bool dark)
{
    // Serves as both the frame's window colour and the image's fill in render; the two must match
    // or the margin would differ from the rest.
    return dark ? QColor(43, 45, 51) : QColor(217, 220, 225);
}

// Paints one fill behind whatever it holds.
class Backing : public QWidget {
public:
    Backing(DynamicColor fill, QWidget *parent = nullptr) : QWidget(parent), m_fill(std::move(fill)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Resolved at paint time and not in the constructor, so the fill follows the appearance in
        // force when render draws.
        painter.fillRect(rect(), m_fill.color(this));
    }

private:
    DynamicColor m_fill;
};

// The content padded on every edge and laid on the fill.
QWidget *laidOn(QWidget *content, int padding, DynamicColor fill)
{
    // The layout makes content a child of the backing. The backing itself has no parent until
    // render takes it.
    auto *backing = new Backing(std::move(fill));
    auto *layout = new QVBoxLayout(backing);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(content);
    return backing;
}

// Fixes the width and takes the height the view asks for at that width.
QWidget *framedWidth(QWidget *view, int width)
{
    // Styles and pending layout changes can alter the size a widget asks for, so both are applied
    // before the height is read.
    view->ensurePolished();
    if (QLayout *layout = view->layout())
        layout->activate();
    // A view with wrapping text reports its height for the given width; the others give the height
    // of their size hint, which does not depend on width.
    const int height = view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height();
    view->setFixedSize(width, height);
    return view;
}

// A row or column of views without margins; each keeps its own size and sits
// where the alignment puts it.
QWidget *stack(QBoxLayout::Direction direction, int spacing, const QList<QWidget *> &views,
               Qt::Alignment alignment = Qt::AlignCenter)
{
    // The box becomes the parent of all the views, so deleting the box deletes them.
    auto *box = new QWidget;
    auto *layout = new QBoxLayout(direction, box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *view : views)
        layout->addWidget(view, 0, alignment);
    return box;
}

// The caption under the mood balls and the expression faces.
QWidget *label(const QString &text)
{
    // Alpha 153 of 255 is 60 percent black and 179 is about 70 percent white; ThemedLabel receives
    // them as one colour pair.
    auto *caption = new ThemedLabel(text, Theme::meta(), {QColor(0, 0, 0, 153), QColor(255, 255, 255, 179)});
    caption->setAlignment(Qt::AlignCenter);
    return caption;
}

// A sphere and its face, standing still.
class StillBall : public QWidget {
public:
    StillBall(std::optional<FidgetExpression> expression, BallColor colour) : m_expression(expression), m_colour(colour)
    {
        setFixedSize(80, 80);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        // Sphere and face get the same size of 56 and the same centre; change them together or the
        // face no longer fits the ball.
        BallSphere{false, 56, m_colour, 1}.paint(painter, centre);
        FaceView face;
        // Every input of the face is set here and no model or tracker is read, so the result
        // depends only on the expression and the colour.
        face.mood = BallMood::idle;
        face.gaze = {0.2, 0};
        face.openness = 1;
        face.hovering = false;
        face.level = 0;
        face.size = 56;
        // Derived from the ball's colour, so the face changes along with each preset.
        face.ink = faceInk(m_colour, false);
        face.expression = m_expression;
        face.typing = false;
        face.paint(painter, centre);
    }

private:
    std::optional<FidgetExpression> m_expression;
    BallColor m_colour;
};

// The window icon's ball in one pose, outlined so the poses can be compared.
class DockBall : public QWidget {
public:
    explicit DockBall(DockBallView ball) : m_ball(ball)
    {
        setFixedSize(int(DockBallView::side), int(DockBallView::side));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The painter here is redirected and reports no density of its own.
        painter.drawImage(QRectF(rect()), m_ball.render(scale));
        QColor red(Qt::red);
        red.setAlphaF(0.4f);
        painter.setPen(QPen(red, 0.5));
        painter.setBrush(Qt::NoBrush);
        // A pen 0.5 wide reaches 0.25 to each side of its line. Moving the rectangle in by that
        // much keeps the whole outline within the widget, where it is not cut off.
        painter.drawRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25));
    }

private:
    DockBallView m_ball;
};

// A symbol in a tint resolved when drawn.
class SymbolMark : public QWidget {
public:
    SymbolMark(QString name, DynamicColor tint, int side) : m_name(std::move(name)), m_tint(std::move(tint))
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The tint is looked up with this widget at paint time, as Backing does with its fill.
        Symbols::paint(painter, QRectF(rect()), m_name, m_tint.color(this));
    }

private:
    QString m_name;
    DynamicColor m_tint;
};

// A filled capsule of a fixed size.
class Capsule : public QWidget {
public:
    Capsule(DynamicColor fill, QSize size) : m_fill(std::move(fill)) { setFixedSize(size); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill.color(this));
        // Half the height turns the ends into half circles: the 60 by 22 sample gets a radius of
        // 11.
        const double radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }

private:
    DynamicColor m_fill;
};

// The name is both the caption under the ball and the end of the file name, as in ball-idle. It is
// read as Latin-1, so it should stay plain ASCII.
struct MoodRow {
    const char *name;
    BallMood mood;
    bool hovering;
    QPointF gaze;
    double openness;
};

// Hovering is a flag on the model and not a mood, so the hover row repeats the idle mood with the
// flag set. Only the sleeping row has an openness of 0.
const MoodRow moodRows[] = {
    {"idle", BallMood::idle, false, {0.5, -0.3}, 1},       {"hover", BallMood::idle, true, {-0.6, 0.2}, 1},
    {"listening", BallMood::listening, false, {0, 0}, 1},  {"thinking", BallMood::thinking, false, {0.5, -0.6}, 1},
    {"asking", BallMood::asking, false, {-0.7, -0.1}, 1},  {"happy", BallMood::happy, false, {0, 0}, 1},
    {"confused", BallMood::confused, false, {-0.3, 0}, 1}, {"alert", BallMood::alert, false, {-0.7, -0.1}, 1},
    {"sleeping", BallMood::sleeping, false, {0, 0.3}, 0},
};

const QPair<const char *, FidgetExpression> expressionRows[] = {
    {"joy", FidgetExpression::joy},     {"wink", FidgetExpression::wink}, {"surprised", FidgetExpression::surprised},
    {"dizzy", FidgetExpression::dizzy}, {"yawn", FidgetExpression::yawn}, {"curious", FidgetExpression::curious},
};

// Fixed levels that run gives to the voice input, so samples do not depend on a microphone.
const QList<float> previewLevels = {0.1f, 0.2f, 0.5f, 0.7f, 0.4f, 0.6f, 0.9f, 0.5f, 0.3f,
                                    0.6f, 0.8f, 0.4f, 0.2f, 0.5f, 0.3f, 0.1f, 0.2f, 0.1f};

// The live ball as the ball window shows it, fed by the shared typing state.
BallView *ballView(AssistantModel &model, EyeTracker &tracker, VoiceInput &voice)
{
    auto *view = new BallView(model, tracker, SettingsStore::shared());
    view->setFixedSize(int(BallView::frameSide), int(BallView::frameSide));
    view->setVoiceLevel(voice.level());
    // Read once while the view is built. The typing state therefore has to be set before this
    // call, as pass does for ball-typing.
    view->setTypingActive(TypingActivity::shared().typing());
    return view;
}

QWidget *facesSheet()
{
    // Three rows are collected and then stacked: the captioned expressions, one ball for each
    // colour preset without an expression, and the window icon's ball in three poses.
    QList<QWidget *> faces;
    for (const auto &[name, expression] : expressionRows)
        faces.append(stack(QBoxLayout::TopToBottom, 0,
                           {ballSample(expression, BallColor::ink()), label(QString::fromLatin1(name))}));
    QList<QWidget *> presets;
    for (const auto &preset : BallColor::presets())
        presets.append(ballSample(std::nullopt, preset.second));
    QList<QWidget *> poses;
    // The two moving poses are taken at a fixed point, 0.36 and 0.14, so no animation has to run.
    for (const Pose &pose :
         {Pose::rest(), BallFidgets::pose(BallFidget::bounce, 0.36), BallFidgets::pose(BallFidget::jelly, 0.14)})
        poses.append(new DockBall(DockBallView{BallColor::ink(), pose, {0.2, 0.1}, 1, std::nullopt}));
    return stack(QBoxLayout::TopToBottom, 12,
                 {stack(QBoxLayout::LeftToRight, 4, faces), stack(QBoxLayout::LeftToRight, 4, presets),
                  stack(QBoxLayout::LeftToRight, 20, poses)});
}

QWidget *jar()
{
    QList<InspirationJar::Dot> dots;
    const QList<halvero::InspirationCategory> &categories = halvero::InspirationCategory::defaults();
    for (int i = 0; i < 14; ++i) {
        const QString id = u"p"_s + QString::number(i);
        // The remainder spreads 14 dots over the first three categories as 5, 5 and 4, so the
        // defaults must hold at least three. The ids p0 to p13 are fixed, which gives ballColor
        // the same input on every run.
        dots.append({id, InspoStyle::ballColor(categories.at(i % 3), id), QString()});
    }
    return laidOn(framedWidth(new InspirationJar(dots, std::nullopt, 0, false), 220), 20, Theme::canvas());
}

QWidget *accentSample()
{
    // The accent is read while the sample is built, so the caller sets the ball colour first.
    const AccentStore &accent = AccentStore::shared();
    auto *notes = new SidebarItem(ManagerTab::notes);
    // One selected item with a badge and one plain item put the two states side by side.
    notes->setSelected(true);
    notes->setBadge(3);
    auto *todos = new SidebarItem(ManagerTab::todos);
    todos->setSelected(false);
    todos->setBadge(std::nullopt);
    QFont underlined = Theme::body();
    underlined.setUnderline(true);
    QWidget *row = stack(
        QBoxLayout::LeftToRight, 8,
        {new SymbolMark(u"sparkles"_s, accent.color(), 16), new Chip(u"已有纪要"_s, u"doc.text"_s, accent.color()),
         new ThemedLabel(u"链接"_s, underlined, accent.color()), new Capsule(accent.color(0.12), QSize(60, 22))},
        Qt::AlignVCenter);
    // stack clears the margins, so the indent can be set only after it returns.
    row->layout()->setContentsMargins(10, 0, 0, 0);
    // stack installs a QBoxLayout, so the cast succeeds. The stretch takes up spare width and
    // keeps the marks together on the left.
    qobject_cast<QBoxLayout *>(row->layout())->addStretch();
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(notes);
    layout->addWidget(todos);
    layout->addWidget(row, 0, Qt::AlignLeft);
    return laidOn(framedWidth(column, 260), 16, Theme::sidebar());
}

// A bubble of one state as its window shows it, centred in a frame of the
// window's width.
QWidget *bubbleSample(AssistantModel &model, VoiceInput &voice)
{
    auto *root = new BubbleRoot(&model, &voice, [](QSize) {});
    // The content has to be built and settled before it is measured. The measured size is then
    // fixed, because the frame's height and the centring below are both taken from it.
    root->rebuild();
    root->settle();
    root->setFixedSize(root->measure());
    auto *frame = new QWidget;
    frame->setFixedSize(344, root->height());
    root->setParent(frame);
    // A bubble 300 wide is placed at x 22 in the frame of 344.
    root->move((frame->width() - root->width()) / 2, 0);
    return frame;
}

BubbleAction noop(const QString &title, BubbleAction::Style style, std::optional<QColor> dot = std::nullopt,
                  std::optional<QString> note = std::nullopt)
{
    // The handler is empty: the samples need the look of a button, not its effect.
    return BubbleAction::make(
        title, style, [] {}, std::move(dot), std::move(note));
}

// One light or dark pass over every sample.
void pass(bool dark, const QString &folder, VoiceInput &voice, const QString &monthRoot)
{
    // render sets the appearance as well, but only after the sample exists. Some colours, such as
    // those in bubbles, are resolved while the content is built and need it here already.
    const ScopedAppearance look(dark);
    // render deletes the widget before it returns. A view passed here must not be used again, and
    // the models it refers to have to live only until the call ends.
    const auto shoot = [&](QWidget *view, const QString &base) { save(render(view, dark), base, dark, folder); };
    SettingsStore &settings = SettingsStore::shared();

    for (const MoodRow &row : moodRows) {
        // A new model and tracker for each row, so no mood, hover or gaze carries over to the next
        // picture.
        AssistantModel model;
        model.assignMood(row.mood);
        model.setBallHovering(row.hovering);
        EyeTracker tracker(model, settings);
        tracker.setPose(1, row.gaze, row.openness, std::nullopt);
        shoot(
            stack(QBoxLayout::TopToBottom, 0, {ballView(model, tracker, voice), label(QString::fromLatin1(row.name))}),
            u"ball-"_s + QString::fromLatin1(row.name));
    }

    shoot(facesSheet(), u"ball-faces"_s);

    {
        AssistantModel model;
        EyeTracker tracker(model, settings);
        tracker.setPose(1, {0.2, 0.65}, 1, std::nullopt);
        // Set before ballView, which copies the state into the view, and cleared after the shot
        // because the typing state is shared with later samples.
        TypingActivity::shared().setTyping(true);
        shoot(ballView(model, tracker, voice), u"ball-typing"_s);
        TypingActivity::shared().setTyping(false);
    }

    shoot(jar(), u"jar"_s);

    NoteStore notes(monthRoot);
    shoot(MonthPreview::view(), u"month"_s);

    IcsCalendarStore calendarStore;
    CalendarService calendar(calendarStore);
    // The calendar and the engine serve the meeting editor below; they are declared here so that
    // they outlive it.
    IntentEngine engine(settings, NetworkMonitor::shared());

    // A card 620 wide with 28 on both sides comes to 676, before render adds its own padding.
    shoot(laidOn(framedWidth(new AboutCard, 620), 28, Theme::canvas()), u"about"_s);
    shoot(laidOn(framedWidth(new RemoteCard(RemoteControl::shared(), settings), 620), 28, Theme::canvas()),
          u"remote"_s);

    auto *editor = new MeetingEditor(calendar, settings, engine, nullptr, std::nullopt);
    // A still picture cannot be scrolled, so the editor is switched out of scrolling before it is
    // laid out.
    editor->setScrolls(false);
    shoot(editor, u"editor"_s);

    AccentStore &accent = AccentStore::shared();
    // The accent is shared by the application, so the user's colour is kept and set again after
    // the loop.
    const BallColor remembered = accent.ball();
    // The indices go into the file names, giving accent1, accent3 and accent4. The list of presets
    // must hold at least five entries.
    for (const int index : {1, 3, 4}) {
        accent.setBall(BallColor::presets().at(index).second);
        shoot(accentSample(), u"accent"_s + QString::number(index));
    }
    accent.setBall(remembered);

    // Called within the pass, so the colours in the contents are resolved for this appearance.
    for (const auto &[name, content] : bubbles()) {
        AssistantModel model;
        // The bubble's side and tail position are in place before show supplies the content.
        model.setBubbleOnRight(false);
        model.setBubbleTailY(40);
        model.show(content, std::nullopt);
        shoot(bubbleSample(model, voice), u"bubble-"_s + name);
    }
}

} // namespace

std::optional<QImage> render(QWidget *view, bool dark)
{
    // A missing view gives no image, and save skips an empty one.
    if (!view)
        return std::nullopt;
    // Set here as well because render can be called outside a pass; the scope ends when the
    // function returns.
    const ScopedAppearance look(dark);
    QWidget frame;
    // Lets show run the usual polishing, show events and layout while no window appears on the
    // desktop.
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.setAutoFillBackground(true);
    QPalette palette = frame.palette();
    palette.setColor(QPalette::Window, backdrop(dark));
    frame.setPalette(palette);
    auto *layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(padding, padding, padding, padding);
    // Makes the frame follow the size its layout asks for, so the picture is as large as the view
    // plus the padding.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The frame becomes the parent of the view. As it lives on the stack, the view is deleted on
    // return and the caller must not keep it.
    layout->addWidget(view);
    // Laid out and polished as on screen, but never mapped.
    frame.show();
    // Pages rebuild their content when shown; their layouts settle through
    // posted requests, which are delivered here without running a loop.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Only after the posted layout requests have been delivered is the size hint final; measured
    // earlier, the picture could be cut off.
    frame.adjustSize();
    const QSize size = frame.size();
    std::optional<QImage> result;
    if (!size.isEmpty()) {
        // Enough pixels for every logical point: at a scale of 2, a frame of 100 by 80 needs 200
        // by 160. Setting the ratio before rendering lets the painter keep working in logical
        // units.
        QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        // A new QImage holds undefined pixels, so it is filled before anything is drawn.
        image.fill(backdrop(dark));
        frame.render(&image);
        result = image;
    }
    frame.hide();
    return result;
}

void save(const std::optional<QImage> &image, const QString &base, bool dark, const QString &folder)
{
    if (!image)
        return;
    // The light picture has the bare name: month.png is light and month-dark.png is dark.
    image->save(QDir(folder).filePath(base + (dark ? u"-dark"_s : QString()) + u".png"_s), "PNG");
}

QList<QPair<QString, BubbleContent>> bubbles()
{
    using Style = BubbleAction::Style;
    // Taken once, so that all times in the samples refer to the same moment.
    const QDateTime now = Fmt::now();

    MessageBubble ask;
    ask.icon = u"questionmark.circle"_s;
    ask.tint = Theme::text2().color();
    ask.text = u"放到哪个日历？"_s;
    ask.allowsInput = true;
    // Only the first choice is primary and carries a note; the cancel action has no colour dot.
    ask.actions = {noop(u"工作"_s, Style::primary, systemBlue(), u"默认"_s),
                   noop(u"家庭"_s, Style::normal, systemGreen()), noop(u"个人"_s, Style::normal, systemOrange()),
                   noop(u"取消"_s, Style::subtle)};

    CreatedBubble created;
    created.title = u"产品评审会"_s;
    // Two days ahead, and the end is 30 minutes later to agree with the hint below.
    created.start = now.addSecs(48 * 3600);
    created.end = now.addSecs(48 * 3600 + 30 * 60);
    created.calendarTitle = u"工作"_s;
    created.calendarColor = systemBlue();
    created.alarmText = u"提前 5 分钟提醒"_s;
    created.location = u"3 号会议室"_s;
    created.sourceLabel = u"DeepSeek"_s;
    created.hint = u"默认 30 分钟"_s;
    created.actions = {noop(u"撤销"_s, Style::subtle), noop(u"查看全部"_s, Style::normal)};
    created.status = u"已添加到日历"_s;

    AgendaBubble agenda;
    agenda.title = u"今天的会议"_s;
    const auto item = [](const QString &time, const QString &title, const QColor &colour) {
        AgendaItem entry;
        entry.time = time;
        entry.title = title;
        entry.color = colour;
        return entry;
    };
    agenda.items = {item(u"10:00"_s, u"晨会"_s, systemBlue()), item(u"14:00"_s, u"产品评审会"_s, systemPurple()),
                    item(u"16:30"_s, u"和客户电话沟通"_s, systemGreen())};
    agenda.more = 0;
    agenda.actions = {noop(u"打开会议管理"_s, Style::normal)};

    MeetingReminder reminder;
    reminder.id = u"r"_s;
    reminder.eventID = u"e"_s;
    reminder.title = u"产品评审会"_s;
    // The start is 272 s ahead and the reminder fired 28 s ago, which makes it 300 s, or five
    // minutes, before the meeting. The end at 2072 s gives a length of 30 minutes.
    reminder.start = now.addSecs(272);
    reminder.end = now.addSecs(2072);
    reminder.fireDate = now.addSecs(-28);
    reminder.calendarTitle = u"工作"_s;
    reminder.calendarColor = systemBlue();
    reminder.location = u"腾讯会议"_s;
    reminder.meetingURL = QUrl(u"https://meeting.example.com/j/4821605937"_s);

    // Each name becomes the end of a file name, as in bubble-agenda, so the names must be unique
    // or one picture would replace another.
    return {
        {u"listening"_s, {BubbleContent::Listening{}}},
        {u"thinking"_s, {BubbleContent::Thinking{u"给我添加一个会议，下周五 14 点开始，预计 30 分钟"_s}}},
        {u"ask-calendar"_s, {ask}},
        {u"created"_s, {created}},
        {u"agenda"_s, {agenda}},
        {u"reminder"_s, {reminder}},
    };
}

QWidget *ballSample(std::optional<FidgetExpression> expression, const BallColor &colour)
{
    // Returned without a parent; facesSheet hands it to a stack, which then owns it.
    return new StillBall(expression, colour);
}

void run(const QString &path)
{
    const QString folder = QFileInfo(path).absoluteFilePath();
    QDir().mkpath(folder);
    VoiceInput voice;
    // Set before the first pass; both passes share this one voice input and draw the same levels.
    voice.setLevelHistory(previewLevels);
    {
        // The month page's minutes store writes into this folder; none of it
        // is kept.
        QTemporaryDir month(QDir::temp().filePath(u"VelloraMonthPreview-XXXXXX"_s));
        // Without its own folder the stores would write into the working
        // directory; the gallery then writes nothing, as with a bad output folder.
        if (month.isValid()) {
            // The stores made in a pass are local to it and gone before the temporary folder is
            // removed at the end of this block.
            for (const bool dark : {false, true})
                pass(dark, folder, voice, month.path());
        }
    }
    std::printf("previews -> %s\n", folder.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace vellora::PreviewRenderer
