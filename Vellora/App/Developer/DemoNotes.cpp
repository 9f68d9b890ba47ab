/*
 * Fills a folder with sample notes, to-dos and ideas whose dates are counted from the current
 * time, then opens a NoteStore on it. Seeding empties the folder and writes the notes first,
 * because the to-dos look up the review note to link back to it. The picture and the recording
 * attached to that note are generated here. Errors thrown while writing are swallowed piece by
 * piece, so a failure leaves less sample data but does not stop the rest.
 */
#include "App/Developer/DemoNotes.h"

#include "command/Calendar.h"
#include "records/Inspirations.h"
#include "Support/Fmt.h"
#include "Support/Theme.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUuid>
#include <QtEndian>

#include <bit>
#include <cmath>

using namespace Qt::StringLiterals;
using halvero::Calendar;
using halvero::Inspiration;
using halvero::InspirationCategory;
using halvero::InspirationRepository;
using halvero::TodoDraft;
using halvero::TodoItem;
using halvero::TodoOwner;
using halvero::TodoRepository;
using halvero::TodoSource;

namespace vellora::DemoNotes {

namespace {

// Serves both as the title of the created note and as the key by which the to-dos find it again.
const QString reviewTitle = u"产品评审会纪要"_s;
const QString toneName = u"评审会录音.wav"_s;

// The day `days` after the moment at hour:minute:00; a time a clock change
// skips becomes the next one that exists.
QDateTime dayAt(const Calendar &cal, const QDateTime &moment, int days, int hour, int minute = 0)
{
    // The day is moved first and the clock set afterwards: days -3 and hour 10 give 10:00 three
    // days earlier, whatever the time is now.
    const QDateTime day = cal.addingDays(days, moment);
    return cal.bySettingTime(hour, minute, 0, day).value_or(day);
}

QString body1()
{
    // Puts many kinds of Markdown into one note: headings, a quote, nested lists, a table with
    // three alignments, task boxes and a code block. The picture link must match the name under
    // which the whiteboard is attached, and the open task about the draft is quoted as the source
    // of a to-do.
    return QStringList{
        u"# 产品评审会纪要"_s,
        QString(),
        u"> 时间：今天 14:00 – 15:00"_s,
        u"> 地点：3 号会议室"_s,
        u"> 参会：设计师、工程师、产品经理"_s,
        QString(),
        u"## 议题"_s,
        QString(),
        u"1. 新版首页的信息架构"_s,
        u"2. 会议纪要功能的**范围**和上线节奏"_s,
        u"3. 录音转写是否放进 1.2"_s,
        QString(),
        u"## 结论"_s,
        QString(),
        u"- 首页保留快捷入口，列表按时间分组"_s,
        u"  - 今天、过去 7 天、过去 30 天"_s,
        u"- 纪要支持 Markdown、图片和录音，*阅读模式默认打开*"_s,
        u"- 转写放到 1.3，先保证 `原始文件` 完整保存"_s,
        QString(),
        u"![](assets/白板.png)"_s,
        QString(),
        u"| 事项 | 负责人 | 截止 |"_s,
        u"| :--- | :---: | ---: |"_s,
        u"| 交互稿 | 设计师 | 周三 |"_s,
        u"| 存储方案 | 工程师 | 周五 |"_s,
        QString(),
        u"## 待办"_s,
        QString(),
        u"- [x] 整理评审意见"_s,
        u"- [ ] 输出交互稿 v2"_s,
        u"- [ ] 确认附件大小上限"_s,
        QString(),
        u"```javascript"_s,
        u"let root = \"~/Vellora/会议纪要\""_s,
        u"```"_s,
    }
        .join(u'\n');
}

const QString body2 = u"本周重点是 1.2 版本提测，测试环境周三前准备好。\n\n- [x] 确认提测范围\n- [ ] 补齐性能测试用例\n"_s;
const QString body3 = u"客户希望在月底前看到试点数据。**关注点**：数据安全、部署方式、培训。\n"_s;

QString upperUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void seedNotes(const NoteRepository &repo, const At &at)
{
    using halvero::AttachmentKind;
    // Each note has its own try block, so one that cannot be written does not keep the next from
    // being created. The attachments have inner blocks as well, so the note is still saved without
    // them.
    try {
        NoteMeetingLink meeting;
        meeting.eventID = u"demo"_s;
        meeting.start = at(0, 14);
        meeting.end = at(0, 15);
        meeting.title = u"产品评审会"_s;
        meeting.calendarTitle = u"工作"_s;
        meeting.location = u"3 号会议室"_s;
        MeetingNote note = repo.create(reviewTitle, at(0, 14), meeting, body1());
        note.meta.tags = QStringList{u"产品"_s, u"评审"_s, u"Q4 规划"_s};
        if (const auto png = whiteboard()) {
            try {
                repo.addAttachment(*png, u"白板.png"_s, note);
            } catch (const std::exception &) {
            }
        }
        // The recording's source lives in a private folder that goes away
        // with the seeding.
        QTemporaryDir source;
        if (source.isValid()) {
            if (const auto wav = tone(source.path())) {
                try {
                    NoteAttachment recording = repo.addAttachment(*wav, note);
                    // Sets the length shown for the recording by hand; the generated tone itself
                    // lasts only half a second.
                    recording.duration = 2192;
                    // The returned attachment is a copy, so the changed duration has to be put
                    // back into the note. This relies on the new attachment being the last one in
                    // the list.
                    note.meta.attachments.last() = recording;
                } catch (const std::exception &) {
                }
            }
        }
        // Tags and the changed attachment were set after the note was created, so they reach the
        // disk only with this save.
        repo.save(note);
    } catch (const std::exception &) {
    }
    try {
        MeetingNote note = repo.create(u"周会：交付节奏和人员安排"_s, at(-3, 10), std::nullopt, body2);
        note.meta.tags = QStringList{u"周会"_s};
        repo.save(note);
    } catch (const std::exception &) {
    }
    try {
        repo.create(u"客户电话沟通"_s, at(-12, 20), std::nullopt, body3);
    } catch (const std::exception &) {
    }
}

} // namespace

// Needs an absolute path to a folder kept for demo data, since everything in it is deleted first.
// An empty or relative path returns null before anything is touched.
std::unique_ptr<NoteStore> seed(const QString &folder, NoteStore::Environment environment)
{
    // QDir("") is the working directory: emptying it would be a disaster.
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return nullptr;
    QDir(folder).removeRecursively();
    const Calendar cal = Fmt::cal();
    const QDateTime moment = Fmt::now();
    // Copies the calendar and one moment, so dates made through it agree with each other even if
    // midnight passes during seeding.
    const At at = [cal, moment](int days, int hour) { return dayAt(cal, moment, days, hour); };
    const NoteRepository repo(folder);
    seedNotes(repo, at);
    // Must follow the notes: it reads them back from the repository to find the review note.
    seedTodos(folder, repo, at);
    seedInspirations(folder);
    return std::make_unique<NoteStore>(folder, std::move(environment));
}

void seedTodos(const QString &root, const NoteRepository &repo, const At &at)
{
    const Calendar cal = Fmt::cal();
    const QDateTime today = cal.startOfDay(Fmt::now());
    // Start of a day counted from today, for due dates without a clock time; the passed-in
    // function gives a full hour instead.
    const auto day = [&](int days) { return cal.addingDays(days, today); };

    // Stays empty if the review note was not written, and the first to-do then simply has no
    // source. The quoted text repeats a task line in that note's body.
    std::optional<TodoSource> source;
    for (const MeetingNote &note : repo.loadAll())
        if (note.meta.title == reviewTitle) {
            source = TodoSource{note.id, note.meta.title, u"输出交互稿 v2"_s};
            break;
        }

    // The flag tells whether the due moment's clock time counts. Two days ahead with false means
    // some time that day; today at 18 with true means 18:00.
    const auto item = [](QString title, TodoOwner owner, std::optional<QString> assignee, QDateTime created,
                         std::optional<QDateTime> due, bool hasTime) {
        TodoItem t;
        t.id = upperUuid();
        t.title = std::move(title);
        t.owner = owner;
        t.assignee = std::move(assignee);
        t.created = created;
        t.due = due;
        t.dueHasTime = hasTime;
        return t;
    };
    // The rows cover different states: due today at a set time, due later, overdue since
    // yesterday, and without a due date, for both kinds of owner.
    QList<TodoItem> items{
        item(u"输出交互稿 v2"_s, TodoOwner::others, u"设计师"_s, at(0, 15), day(2), false),
        item(u"给客户回电话，确认试点范围"_s, TodoOwner::me, std::nullopt, at(0, 9), at(0, 18), true),
        item(u"提交 Q4 预算表"_s, TodoOwner::me, std::nullopt, at(-4, 10), day(-1), false),
        item(u"存储方案评审材料"_s, TodoOwner::others, u"工程师"_s, at(-1, 10), day(4), false),
        item(u"确认合同条款"_s, TodoOwner::others, u"法务"_s, at(-3, 14), std::nullopt, false),
        item(u"补齐性能测试用例"_s, TodoOwner::me, std::nullopt, at(-3, 11), day(9), false),
        item(u"整理评审意见并发给参会人"_s, TodoOwner::me, std::nullopt, at(-2, 16), day(-1), false),
    };
    // The source and the finished state are applied by position, so reordering the list means
    // changing these indexes too.
    items[0].source = source;
    items[6].done = true;
    // Yesterday at 11:00, after the item's creation at 16:00 the day before that.
    items[6].completed = at(-1, 11);
    try {
        TodoRepository(root).save(items);
    } catch (const std::exception &) {
    }
}

void seedInspirations(const QString &root)
{
    struct Row {
        int days;
        int hour;
        const char16_t *title;
        QStringList content;
        // Null leaves the idea without a category.
        const char16_t *category;
        QStringList tags;
    };
    const QList<Row> rows{
        {0, 14, u"周报自动生成", {u"每周五根据会议纪要和待办，自动生成一份周报草稿，再手动润色。"_s}, u"work",
         {u"周报"_s, u"效率"_s}},
        {0, 9, u"晨跑路线换成江边",
         {u"早上去江边跑一圈，空气好，顺便看日出。"_s, u"- 周二、周四各一次"_s, u"- 带上耳机听播客"_s}, u"life",
         {u"跑步"_s, u"晨间"_s}},
        {-1, 21, u"费曼学习法用在带新人", {u"让新人用自己的话讲一遍流程，讲不清的地方就是没懂的地方。"_s},
         u"knowledge", {u"学习方法"_s, u"带新人"_s}},
        {-2, 16, u"客户演示先讲结果", {u"演示时先给结论和数据，再讲过程，客户注意力集中在前三分钟。"_s}, u"work",
         {u"演示"_s, u"客户"_s}},
        {-3, 11, u"书房角落做个阅读灯", {u"书房窗边那个角落放一盏暖光落地灯，周末可以在那里看书。"_s}, u"life",
         {u"家居"_s}},
        {-5, 20, u"小球打字时的表情", {u"用户打字时让悬浮小球低头看键盘，像在一起忙。"_s}, nullptr, {u"产品点子"_s}},
        {-6, 10, u"会议纪要按议题拆卡片", {u"长纪要按议题拆成卡片，每张卡片挂对应的待办，方便追踪。"_s}, u"work",
         {u"纪要"_s}},
        {-8, 22, u"复利不只在钱上", {u"知识、关系、健康都有复利，关键是每天一点、不中断。"_s}, u"knowledge",
         {u"复利"_s, u"长期主义"_s}},
        {-9, 18, u"周末做一次番茄牛腩", {u"番茄先炒出沙再炖，牛腩冷水下锅焯水。"_s}, u"life", {u"做饭"_s}},
        {-34, 15, u"季度复盘模板", {u"复盘按目标、结果、原因、下一步四段写。"_s}, u"work", {u"复盘"_s}},
        {-40, 9, u"睡前不看手机", {u"睡前半小时手机放客厅，用纸书代替。"_s}, u"life", {u"睡眠"_s}},
    };

    const Calendar cal = Fmt::cal();
    const QDateTime moment = Fmt::now();
    QList<Inspiration> items;
    for (int i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        Inspiration idea;
        // Built from the row number, so an idea keeps the same identifier from one seeding to the
        // next, unlike the to-dos with their random ones.
        idea.id = u"demo-"_s + QString::number(i);
        // The minutes vary by row so that the times look less regular, and the remainder keeps
        // them below 60: row 9 gives 63 % 60, so its 15 o'clock entry becomes 15:03.
        idea.created = dayAt(cal, moment, row.days, row.hour, (7 * i) % 60);
        idea.title = QString::fromUtf16(row.title);
        idea.content = row.content.join(u'\n');
        // Imitates the spoken original: filler words in front and list items run together with
        // commas. A text "A", "- B", "- C" on three lines becomes "A，B，C" after the filler. The
        // replacement changes its string in place, so it works on a copy and the tidy content
        // keeps its lines.
        idea.raw = u"嗯，那个，"_s + QString(idea.content).replace(u"\n- "_s, u"，"_s);
        idea.tags = row.tags;
        if (row.category)
            idea.categoryID = QString::fromUtf16(row.category);
        // Every third row counts as recorded: rows 0, 3, 6 and 9 get 20, 41, 62 and 83, and the
        // others have no audio length.
        if (i % 3 == 0)
            idea.audioDuration = 20 + 7 * i;
        idea.organizedBy = u"DeepSeek"_s;
        items.append(idea);
    }
    try {
        InspirationRepository(root).save({InspirationCategory::defaults(), items});
    } catch (const std::exception &) {
    }
}

const QList<TodoDraft> &drafts()
{
    // Built once, on the first call, and then shared, so the returned reference stays valid. The
    // dates are fixed at that first call and do not move on while the program keeps running.
    static const QList<TodoDraft> list = [] {
        const Calendar cal = Fmt::cal();
        const QDateTime moment = Fmt::now();
        const QDateTime today = cal.startOfDay(moment);
        return QList<TodoDraft>{
            TodoDraft(u"把方案发给老板"_s, TodoOwner::me, std::nullopt, dayAt(cal, moment, 1, 10), true, std::nullopt),
            TodoDraft(u"交互稿 v2"_s, TodoOwner::others, u"工程师"_s, cal.addingDays(3, today), false, std::nullopt),
            TodoDraft(u"结清报销"_s, TodoOwner::me, std::nullopt, std::nullopt, false, std::nullopt),
        };
    }();
    return list;
}

// Writes half a second of a quiet 440 Hz tone, 8000 frames at 16000 per second, as a WAV file in
// the folder. Returns its path, or nothing if the file could not be written in full.
std::optional<QString> tone(const QString &folder)
{
    constexpr quint32 rate = 16000;
    constexpr quint32 frames = 8000;
    constexpr quint32 dataBytes = frames * 4;
    QByteArray wav;
    // RIFF numbers are little-endian whatever the machine's own byte order, hence the conversion
    // before appending.
    const auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    const auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    // IEEE float samples need the extended format chunk and a fact chunk.
    wav.append("RIFF");
    // Counts everything after this field: 4 for the form type, 26 for the format chunk, 12 for the
    // fact chunk and 32008 for the data chunk, 32050 in all. The file is 8 bytes longer. A change
    // to any chunk has to be carried into this sum.
    u32(4 + (8 + 18) + (8 + 4) + (8 + dataBytes));
    wav.append("WAVE");
    wav.append("fmt ");
    // The usual 16 bytes of format fields plus the 2-byte extension size written last.
    u32(18);
    u16(3);        // IEEE float
    u16(1);        // mono
    u32(rate);
    u32(rate * 4); // bytes per second
    u16(4);        // bytes per frame
    u16(32);       // bits per sample
    u16(0);        // no extension
    wav.append("fact");
    u32(4);
    u32(frames);
    wav.append("data");
    u32(dataBytes);
    for (quint32 i = 0; i < frames; ++i) {
        const float sample = 0.2f * std::sin(2.0f * float(M_PI) * 440.0f * float(i) / float(rate));
        // Takes the float's bits unchanged as an integer, so samples go through the same
        // little-endian writer as the header.
        u32(std::bit_cast<quint32>(sample));
    }

    const QString path = QDir(folder).filePath(toneName);
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed or
    // short write leaves no damaged recording under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(wav) != wav.size() || !file.commit())
        return std::nullopt;
    return path;
}

// Paints three numbered cards under a heading and returns the picture as PNG bytes, or nothing if
// the image cannot be allocated or encoded. Drawing text needs a running QGuiApplication.
std::optional<QByteArray> whiteboard()
{
    // Drawn in a y-down image; the layout's y values count up from the
    // bottom edge.
    constexpr int width = 720;
    constexpr int height = 360;
    const auto flip = [](double y) { return height - y; };
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.fill(QColor(247, 245, 239));
    {
        // The painter has its own block so that it has finished with the image before the image is
        // encoded.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QColor colors[] = {QColor(0x5B, 0x5B, 0xD6), QColor(0xDE, 0x46, 0x30), QColor(0x16, 0xA3, 0x4A)};
        for (int i = 0; i < 3; ++i) {
            // The rectangle wants its top edge, which is 120 + 110 = 230 above the bottom and so
            // 130 from the top. The cards start at x 60, 280 and 500, and the last ends at 670 of
            // 720.
            const QRectF card(60 + 220 * i, flip(120 + 110), 170, 110);
            // A copy is made translucent for the card's background, while the label below uses the
            // full colour.
            QColor fill = colors[i];
            fill.setAlphaF(0.15);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(card, 12, 12);
            p.setFont(Theme::font(22, QFont::DemiBold));
            p.setPen(colors[i]);
            // The point is the left end of the text's baseline, not its top: 155 above the bottom,
            // 205 from the top.
            p.drawText(QPointF(card.left() + 20, flip(120 + 55 - 10)), u"步骤 "_s + QString::number(i + 1));
        }
        p.setFont(Theme::font(26, QFont::Bold));
        p.setPen(QColor(26, 26, 31));
        p.drawText(QPointF(60, flip(290)), u"会议纪要 · 信息架构"_s);
    }
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || png.isEmpty())
        return std::nullopt;
    return png;
}

} // namespace vellora::DemoNotes
