/*
 * Pins how a spoken idea becomes a draft with title, content, tags and category. One path goes
 * through the model: the system prompt and user message are built, and decode checks and trims the
 * JSON reply. The other works offline from tidy, fallbackTitle, mentionedCategory, guessCategory
 * and keywordTags. The paths share rules, since decode also falls back to a title made from the
 * content and lets a category named by the user overrule the model.
 */
#include <QCryptographicHash>
#include <QTest>

#include <ctime>

#include "aids/InspirationOrganizer.h"

namespace halvero {
QDebug operator<<(QDebug debug, const InspirationCategory &category)
{
    return debug << category.id;
}
// A draft without a category prints "-", so a failed comparison shows the missing value.
QDebug operator<<(QDebug debug, const InspirationDraft &draft)
{
    return debug << draft.title << draft.content << draft.tags << draft.categoryID.value_or(QStringLiteral("-"));
}
} // namespace halvero

#include "TestPrinting.h"
#include "text/Text.h"

using namespace halvero;
using namespace Qt::StringLiterals;

// Lets the optional serve as a test data column in decodeCategory. It has to stand before the
// first use of the type there.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Each category holds an id, a display name and a colour. Replies and spoken words refer to the
// name, while drafts store the id.
const InspirationCategory life{u"life"_s, u"生活灵感"_s, u"#F4A27E"_s};
const InspirationCategory work{u"work"_s, u"工作灵感"_s, u"#7FA8F0"_s};
const InspirationCategory knowledge{u"knowledge"_s, u"知识灵感"_s, u"#5FC2A0"_s};
// Copies the three objects above, which works because objects in one source file are initialised
// from top to bottom.
const QList<InspirationCategory> builtIn{life, work, knowledge};

// Counts units, not UTF-16 code units, so a unit may be a whole emoji sequence.
QString repeated(const QString &unit, int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += unit;
    return out;
}

// The prompt as the model has always been sent it, kept apart from the code.
const char goldenSystem[] =
    "你是灵感记录助手。用户会随口说一段话，记录当下冒出来的想法。把它整理成一条灵感，只输出 JSON，不要解释。\n"
    "格式：{\"title\":string,\"content\":string,\"tags\":[string],\"category\":string|null}\n"
    "规则：\n"
    "1. title：一句话概括这个灵感，不超过 18 个字，不加引号和句号。\n"
    "2. content：把口语整理成通顺的书面表达，去掉“嗯、那个、就是说”等语气词和重复，保留原意、关键细节、数字和专有名词，"
    "不要添加原话里没有的观点。原话有几层意思可以分成 2~4 个短句或要点（用“- ”开头的行）。不超过 200 字。\n"
    "3. tags：2~4 个标签，每个 2~6 个字，提炼主题、对象或场景，不要带 # 号，不要和分类名重复。\n"
    "4. category：从“可选分类”里选最贴切的一个，填它的原名；用户原话里直接提到了某个分类名时必须选它；都不合适时为 null。";

} // namespace

class InspirationOrganizerTest : public QObject {
    Q_OBJECT
private slots:
    void systemPrompt();
    void userMessage();
    void decodeFindsTheObject_data();
    void decodeFindsTheObject();
    void decodeTitles_data();
    void decodeTitles();
    void decodeTags();
    void decodeCategory_data();
    void decodeCategory();
    void decodeCutsLongContent();
    void tidy_data();
    void tidy();
    void fallbackTitle_data();
    void fallbackTitle();
    void mentionedCategory();
    void guessCategoryAndTags();
    void offline();
};

void InspirationOrganizerTest::systemPrompt()
{
    const QByteArray bytes = InspirationOrganizer::system().toUtf8();
    // Compared as UTF-8 bytes, so a change of a single punctuation mark fails. An intended change
    // to the prompt must be made in goldenSystem too.
    QCOMPARE(bytes, QByteArray(goldenSystem));
    // Size and line count catch an accidental edit made to both copies alike.
    QCOMPARE(bytes.size(), 944);
    QCOMPARE(bytes.count('\n'), 6);
}

void InspirationOrganizerTest::userMessage()
{
    // The first calendar below is built without a zone, and its expected time is Shanghai's: 01:30
    // UTC becomes 09:30. tzset makes the C library read the changed variable, which stays set for
    // the rest of the process.
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    const QDateTime now(QDate(2025, 3, 7), QTime(1, 30), Qt::UTC);
    QCOMPARE(InspirationOrganizer::user(u"周末去爬山"_s, {u"生活灵感"_s, u"工作灵感"_s, u"知识灵感"_s}, now,
                                        Calendar::chinaWeek()),
             u"当前时间：2025-03-07 09:30 星期五\n可选分类：生活灵感、工作灵感、知识灵感\n用户原话：\n周末去爬山"_s);
    // The zone named here wins over TZ. The user's words are passed on untouched, with their
    // leading space and final line end, and an empty category list leaves just its label.
    QCOMPARE(InspirationOrganizer::user(u" a\n"_s, {}, now, Calendar::chinaWeek(u"UTC"_s)),
             u"当前时间：2025-03-07 01:30 星期五\n可选分类：\n用户原话：\n a\n"_s);
}

// A reply is usable only with content that is a non-blank string other than the word null. Title
// and tags may be null, but a wrong type in either rejects the whole reply; unknown keys are
// ignored.
void InspirationOrganizerTest::decodeFindsTheObject_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("usable");
    QTest::newRow("fenced with preamble")
        << u"好的，整理如下：\n```json\n{\"title\":\"爬山\",\"content\":\"周末去爬山\"}\n```"_s << true;
    // Both braces are present, but no object lies between them because the closing one comes
    // first.
    QTest::newRow("braces reversed") << u"}{"_s << false;
    QTest::newRow("no braces") << u"周末去爬山"_s << false;
    QTest::newRow("not JSON") << u"{title: 爬山}"_s << false;
    QTest::newRow("content missing") << u"{\"title\":\"爬山\"}"_s << false;
    QTest::newRow("content null text") << u"{\"content\":\" null \"}"_s << false;
    QTest::newRow("content JSON null") << u"{\"content\":null}"_s << false;
    QTest::newRow("content blank") << u"{\"content\":\" \\n\"}"_s << false;
    QTest::newRow("tags not a list") << u"{\"content\":\"c\",\"tags\":\"旅行\"}"_s << false;
    QTest::newRow("tag not a string") << u"{\"content\":\"c\",\"tags\":[\"a\",1]}"_s << false;
    QTest::newRow("title a number") << u"{\"content\":\"c\",\"title\":1}"_s << false;
    QTest::newRow("nulls and unknown keys") << u"{\"content\":\"c\",\"title\":null,\"tags\":null,\"mood\":1}"_s << true;
}

void InspirationOrganizerTest::decodeFindsTheObject()
{
    QFETCH(QString, reply);
    QFETCH(bool, usable);
    QCOMPARE(InspirationOrganizer::decode(reply, u"周末去爬山"_s, builtIn).has_value(), usable);
}

void InspirationOrganizerTest::decodeTitles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    // The limit is 30 characters with the ellipsis included: 35 become 29 plus "…", while exactly
    // 30 stay whole.
    QTest::newRow("35 characters") << repeated(u"字"_s, 35) << repeated(u"字"_s, 29) + u"…"_s;
    QTest::newRow("30 characters") << repeated(u"字"_s, 30) << repeated(u"字"_s, 30);
    QTest::newRow("book marks and stop") << u"《周末计划》。"_s << u"周末计划"_s;
    QTest::newRow("quotes and bangs") << u" “好主意”！"_s << u"好主意"_s;
    // A title made only of marks ends up empty, unlike a blank one or the word null, which are
    // replaced by a title from the content.
    QTest::newRow("only marks") << u"《。》"_s << QString();
    QTest::newRow("word null") << u"null"_s << u"整理房间"_s;
    QTest::newRow("blank") << u"  "_s << u"整理房间"_s;
}

void InspirationOrganizerTest::decodeTitles()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    // The title is pasted into JSON unescaped, so the rows must not contain a plain double quote
    // or a backslash. The fallback 整理房间 comes from this content: the opener 我想 and its comma are
    // dropped, and the sentence ends at 。.
    const QString reply = u"{\"title\":\"%1\",\"content\":\"我想，整理房间。下午做\"}"_s.arg(title);
    const auto draft = InspirationOrganizer::decode(reply, QString(), builtIn);
    QVERIFY(draft);
    QCOMPARE(draft->title, expected);
    QCOMPARE(draft->content, u"我想，整理房间。下午做"_s);
}

void InspirationOrganizerTest::decodeTags()
{
    const auto draft = InspirationOrganizer::decode(
        u"{\"content\":\"c\",\"tags\":[\"#旅行\",\"旅行\",\"生活灵感\",\" \",\"一二三四五六七八九十十一\"]}"_s, QString(),
        builtIn);
    QVERIFY(draft);
    // 旅行 loses its "#" and its duplicate, the category's name and the blank tag are dropped, and
    // the twelve-character tag is cut to 10 without an ellipsis.
    QCOMPARE(draft->tags, (QStringList{u"旅行"_s, u"一二三四五六七八九十"_s}));

    const auto many = InspirationOrganizer::decode(
        u"{\"content\":\"c\",\"tags\":[\"一一\",\"二二\",\"三三\",\"四四\",\"五五\",\"六六\",\"七七\"]}"_s, QString(), builtIn);
    // Of seven valid tags, the first five are kept.
    QCOMPARE(many->tags, (QStringList{u"一一"_s, u"二二"_s, u"三三"_s, u"四四"_s, u"五五"_s}));
}

void InspirationOrganizerTest::decodeCategory_data()
{
    QTest::addColumn<QString>("raw");
    // Holds raw JSON, quotes included, so that a row can also supply a bare null.
    QTest::addColumn<QString>("category");
    QTest::addColumn<std::optional<QString>>("expected");
    const std::optional<QString> none;
    // The user's own 工作类 beats the category in the model's answer.
    QTest::newRow("words name it, model says otherwise") << u"把这个记到工作类里"_s << u"\"生活灵感\""_s
                                                         << std::optional<QString>(u"work"_s);
    QTest::newRow("exact name") << u"随便"_s << u"\" 知识灵感 \""_s << std::optional<QString>(u"knowledge"_s);
    // A match counts in both directions: here the answer is part of the name 工作灵感, and in the next
    // row the answer contains the name.
    QTest::newRow("containment") << u"随便"_s << u"\"工作\""_s << std::optional<QString>(u"work"_s);
    QTest::newRow("longer answer") << u"随便"_s << u"\"生活灵感类\""_s << std::optional<QString>(u"life"_s);
    QTest::newRow("other") << u"随便"_s << u"\"其他\""_s << none;
    // 灵感 is part of all three names, so it can't tell them apart and gives no category.
    QTest::newRow("only 灵感") << u"随便"_s << u"\"灵感\""_s << none;
    QTest::newRow("null") << u"随便"_s << u"null"_s << none;
}

void InspirationOrganizerTest::decodeCategory()
{
    QFETCH(QString, raw);
    QFETCH(QString, category);
    QFETCH(std::optional<QString>, expected);
    const auto draft =
        InspirationOrganizer::decode(u"{\"content\":\"c\",\"category\":%1}"_s.arg(category), raw, {life, work, knowledge});
    QVERIFY(draft);
    QCOMPARE(draft->categoryID, expected);
}

void InspirationOrganizerTest::decodeCutsLongContent()
{
    const auto draft =
        InspirationOrganizer::decode(u"{\"content\":\"%1\"}"_s.arg(repeated(u"想"_s, 700)), QString(), builtIn);
    QVERIFY(draft);
    // The limit is 600 characters: 599 of the text plus the ellipsis.
    QCOMPARE(draft->content, repeated(u"想"_s, 599) + u"…"_s);
    // Cuts never split a character made of several code points.
    const QString family = u"👨‍👩‍👧"_s;
    // Each family is one visible character but eight UTF-16 units, so 601 of them exceed the limit
    // by just one. A cut at 600 units would leave only 75.
    const auto emoji = InspirationOrganizer::decode(u"{\"content\":\"%1\"}"_s.arg(repeated(family, 601)), QString(), builtIn);
    QCOMPARE(Text::graphemeCount(emoji->content), 600);
    QVERIFY(emoji->content.startsWith(repeated(family, 599)));
}

// Fillers go at the start and after a mark, repeatedly if several follow each other. Runs of
// commas shrink to one, and a text without an end mark gets 。, unless nothing is left.
void InspirationOrganizerTest::tidy_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("filler run") << u"嗯，那个，就是我想做一个小程序"_s << u"我想做一个小程序。"_s;
    QTest::newRow("commas, final bang") << u"你好，，，世界!"_s << u"你好，世界!"_s;
    QTest::newRow("blank") << u"  "_s << QString();
    QTest::newRow("filler after a mark") << u"今天下雨。然后呢我们去吃饭"_s << u"今天下雨。我们去吃饭。"_s;
    // 就是 follows another character here instead of a mark, so it belongs to the sentence and has
    // to stay.
    QTest::newRow("filler inside a word stays") << u"他就是老板"_s << u"他就是老板。"_s;
    QTest::newRow("leading marks") << u"，。、 想法"_s << u"想法。"_s;
    QTest::newRow("only fillers") << u"嗯嗯，啊"_s << QString();
}

void InspirationOrganizerTest::tidy()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(InspirationOrganizer::tidy(input), expected);
}

void InspirationOrganizerTest::fallbackTitle_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("opener and sentence") << u"我想，周末去爬山。然后……"_s << u"周末去爬山"_s;
    // The limit of 18 includes the ellipsis: 17 characters plus "…". The next row shows that
    // exactly 18 are not cut.
    QTest::newRow("25 characters") << repeated(u"山"_s, 25) + u"。"_s << repeated(u"山"_s, 17) + u"…"_s;
    QTest::newRow("18 characters") << repeated(u"山"_s, 18) << repeated(u"山"_s, 18);
    QTest::newRow("empty") << QString() << u"灵感"_s;
    QTest::newRow("commas only") << u"，、"_s << u"灵感"_s;
    // Empty pieces before the first text are skipped, the list mark is removed, and ； ends the
    // title like a full stop.
    QTest::newRow("leading stops skipped") << u"。。\n- 列表项；后文"_s << u"列表项"_s;
    // The two spaces form a non-empty piece, so they are chosen ahead of 正文 and only then trimmed
    // to nothing, which gives the default title.
    QTest::newRow("spaces piece counts") << u"  。正文"_s << u"灵感"_s;
    // An opener is removed once, not repeatedly; otherwise only 了 would remain.
    QTest::newRow("opener once") << u"想到想到了"_s << u"想到了"_s;
}

void InspirationOrganizerTest::fallbackTitle()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(InspirationOrganizer::fallbackTitle(input), expected);
}

void InspirationOrganizerTest::mentionedCategory()
{
    using InspirationOrganizer::mentionedCategory;
    const InspirationCategory shortWork{u"w"_s, u"工作"_s, u"#000000"_s};
    // Both names occur in the text, and the longer one wins although the shorter is listed first.
    QCOMPARE(mentionedCategory(u"记到工作灵感"_s, {shortWork, work}), work);
    QCOMPARE(mentionedCategory(u"这是工 作的事"_s, {shortWork}), shortWork); // spaces ignored

    // A name also counts without its ending 灵感, provided that a word such as 类, 方面 or 相关 shows
    // that a category is meant. The bare 生活 below is ordinary speech and must not match.
    for (const QString &words : {u"生活灵感"_s, u"生活类"_s, u"生活分类"_s, u"生活方面的灵感"_s, u"生活的灵感"_s, u"生活相关的灵感"_s})
        QCOMPARE(mentionedCategory(words, builtIn), life);
    QCOMPARE(mentionedCategory(u"今天的生活"_s, builtIn), std::nullopt);

    const InspirationCategory aClass{u"a"_s, u"A类"_s, u"#000000"_s};
    // Letter case is ignored.
    QCOMPARE(mentionedCategory(u"a类的想法"_s, {aClass}), aClass);
    // This name consists only of an ending that is otherwise stripped. Stripping it would leave an
    // empty name that fits any text, so it must match as a whole: 分类 contains it, 分 doesn't.
    const InspirationCategory bare{u"b"_s, u"类"_s, u"#000000"_s};
    QCOMPARE(mentionedCategory(u"分类的想法"_s, {bare}), bare);
    QCOMPARE(mentionedCategory(u"分的想法"_s, {bare}), std::nullopt);
    // Pattern characters in a name are taken literally.
    const InspirationCategory odd{u"o"_s, u"C++灵感"_s, u"#000000"_s};
    QCOMPARE(mentionedCategory(u"c++类"_s, {odd}), odd);
    // Read as a regular expression, "c++" would match the run of c here.
    QCOMPARE(mentionedCategory(u"ccc类"_s, {odd}), std::nullopt);
}

void InspirationOrganizerTest::guessCategoryAndTags()
{
    using namespace InspirationOrganizer;
    // Words for both life and work occur, and the category with more of them wins.
    QCOMPARE(guessCategory(u"周末和朋友去看电影，顺便聊了项目"_s, builtIn), life);
    QCOMPARE(guessCategory(u"今天下雨"_s, builtIn), std::nullopt);
    // Only categories in the list passed in can be guessed, so words that point to life give
    // nothing here.
    QCOMPARE(guessCategory(u"周末和朋友去看电影"_s, {work, knowledge}), std::nullopt);
    // Ties keep table order: work before life.
    QCOMPARE(guessCategory(u"项目和周末"_s, builtIn), work);

    QCOMPARE(keywordTags(u"周末去健身，然后吃饭"_s), (QStringList{u"周末"_s, u"健身"_s}));
    // Tags don't follow the order of the text: 周末 opens it, yet is not among the three returned.
    QCOMPARE(keywordTags(u"周末读书，项目论文，客户"_s), (QStringList{u"项目"_s, u"客户"_s, u"读书"_s}));
    QCOMPARE(unique({u"a"_s, u"b"_s, u"a"_s, u"c"_s, u"b"_s}), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
}

void InspirationOrganizerTest::offline()
{
    const InspirationDraft blank = InspirationOrganizer::offline(u"  "_s, builtIn);
    // A blank input is kept as the content unchanged, and only the title gets a default, so
    // nothing the user entered is replaced.
    QCOMPARE(blank, (InspirationDraft{u"灵感"_s, u"  "_s, {}, std::nullopt}));

    const InspirationDraft draft = InspirationOrganizer::offline(u"嗯，周末和朋友去看电影，记到工作类"_s, builtIn);
    // The filler is gone and the comma doesn't end the title. With 15 characters, the sentence
    // stays within the limit of 18; the content differs only by its added 。.
    QCOMPARE(draft.title, u"周末和朋友去看电影，记到工作类"_s);
    QCOMPARE(draft.content, u"周末和朋友去看电影，记到工作类。"_s);
    QCOMPARE(draft.tags, (QStringList{u"工作"_s, u"周末"_s, u"朋友"_s}));
    QCOMPARE(draft.categoryID, u"work"_s); // named beats guessed
}

QTEST_APPLESS_MAIN(InspirationOrganizerTest)
#include "InspirationOrganizerTest.moc"
