/*
 * Exercises the matching of a spoken calendar name against a list of titles. Normalising reduces
 * both sides to their telling part; bestMatch then looks for equality, containment and synonyms,
 * and pick first tries to read the reply as a position in the list. Results are zero-based
 * indexes, and an absent value means that nothing fits. The titles are synthetic lists whose order
 * matters, since several rows check which candidate wins.
 */
#include <QTest>

#include "command/CalendarMatcher.h"
#include "TestPrinting.h"

using namespace halvero;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<int>)

class CalendarMatcherTest : public QObject {
    Q_OBJECT
private slots:
    void normalize_data();
    void normalize();
    void bestMatch_data();
    void bestMatch();
    void pick_data();
    void pick();
};

void CalendarMatcherTest::normalize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Lower-casing has to come first, or the filler calendar would not be recognised in
    // "Calendar".
    QTest::newRow("lower case before fillers") << u"Calendar工作"_s << u"工作"_s;
    // Removing 的 before 我的 would leave 我工作.
    QTest::newRow("我的 before 的") << u"我的工作"_s << u"工作"_s;
    // Full-width letters become ASCII, and the ideographic space U+3000 goes like an ordinary one.
    QTest::newRow("spaces and width") << u" Ｗｏｒｋ 日程\u3000"_s << u"work"_s;
    QTest::newRow("every filler") << u"我的日历的那个这个标签分类"_s << QString();
    QTest::newRow("家里的") << u"家里的"_s << u"家里"_s;
}

void CalendarMatcherTest::normalize()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(CalendarMatcher::normalize(text), expected);
}

void CalendarMatcherTest::bestMatch_data()
{
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<std::optional<int>>("expected");
    const std::optional<int> nothing;
    QTest::newRow("equal after normalising") << u"工作日历"_s << QStringList{u"家庭"_s, u"工作"_s} << std::optional(1);
    // 我的工作安排 normalises to 工作安排, which contains the key. The next row tests the opposite
    // direction.
    QTest::newRow("name contains") << u"工作"_s << QStringList{u"家庭"_s, u"我的工作安排"_s} << std::optional(1);
    QTest::newRow("key contains") << u"公司工作群"_s << QStringList{u"家庭"_s, u"工作"_s} << std::optional(1);
    // 公司 and work share no characters; they meet through a synonym group, after the title is
    // lower-cased.
    QTest::newRow("synonym, lower case") << u"公司"_s << QStringList{u"家庭"_s, u"Work"_s} << std::optional(1);
    QTest::newRow("synonym group 2") << u"家里的"_s << QStringList{u"个人"_s, u"Family"_s} << std::optional(1);
    QTest::newRow("synonym in a name") << u"工作"_s << QStringList{u"家庭"_s, u"公司日程"_s} << std::optional(1);
    QTest::newRow("no synonym name") << u"个人"_s << QStringList{u"家庭"_s, u"工作"_s} << nothing;
    // The key normalises to nothing, and an empty string is contained in every title, so it must
    // not reach the containment step.
    QTest::newRow("empty key") << u"我的日历"_s << QStringList{u"工作"_s, u"家庭"_s} << nothing;
    // A key made of fillers can still match a title that reads the same before fillers are
    // removed.
    QTest::newRow("only fillers, a title") << u"日历"_s << QStringList{u"工作"_s, u"日历"_s} << std::optional(1);
    QTest::newRow("only fillers, title spaced") << u"我的 日历"_s << QStringList{u"我的日历"_s} << std::optional(0);
    // Both titles also normalise to nothing, yet equality of two empty keys does not count as a
    // match.
    QTest::newRow("only fillers, other title") << u"日历"_s << QStringList{u"我的日历"_s, u"日程"_s} << nothing;
    // Equality is tried over the whole list before containment, so 工作 beats the earlier 工作室.
    QTest::newRow("equal before contains") << u"工作"_s << QStringList{u"工作室"_s, u"工作"_s} << std::optional(1);
    QTest::newRow("first contained") << u"工作"_s << QStringList{u"工作室"_s, u"工作台"_s} << std::optional(0);
    // 日历 normalises to an empty name, which every key contains; it is passed over and 学校 matches
    // although neither word contains the other.
    QTest::newRow("empty name never contained") << u"学习"_s << QStringList{u"日历"_s, u"学校"_s} << std::optional(1);
    QTest::newRow("no names") << u"工作"_s << QStringList() << nothing;
}

void CalendarMatcherTest::bestMatch()
{
    QFETCH(QString, spoken);
    QFETCH(QStringList, names);
    QFETCH(std::optional<int>, expected);
    QCOMPARE(CalendarMatcher::bestMatch(spoken, names), expected);
}

void CalendarMatcherTest::pick_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<std::optional<int>>("expected");
    const QStringList three = {u"家庭"_s, u"工作"_s, u"学习"_s};
    const QStringList two = {u"家庭"_s, u"工作"_s};
    const std::optional<int> nothing;
    // Spoken positions count from 1, results from 0.
    QTest::newRow("第二个") << u"第二个"_s << three << std::optional(1);
    QTest::newRow("第5个 beyond the list") << u"第5个"_s << three << nothing;
    QTest::newRow("最后一个") << u"最后一个"_s << three << std::optional(2);
    QTest::newRow("full-width 第２") << u"第２个"_s << three << std::optional(1);
    QTest::newRow("2号") << u"2号"_s << three << std::optional(1);
    QTest::newRow("3。 beyond the list") << u"3。"_s << two << nothing;
    QTest::newRow("plus sign") << u"+2"_s << two << std::optional(1);
    QTest::newRow("zero") << u"0"_s << two << nothing;
    // A negative number is neither counted from the end nor read as 1.
    QTest::newRow("minus one") << u"-1"_s << two << nothing;
    // Twenty nines exceed 64 bits, so the number has to fail cleanly instead of wrapping into the
    // list.
    QTest::newRow("huge") << u"99999999999999999999"_s << two << nothing;
    // With no position in the reply, the words are matched as a calendar name.
    QTest::newRow("工作那个") << u"工作那个"_s << two << std::optional(1);
    QTest::newRow("第一个 of nothing") << u"第一个"_s << QStringList() << nothing;
    // Eleven lies beyond three titles and must not be taken for its last numeral.
    QTest::newRow("第十一 is not 第一") << u"第十一"_s << three << nothing;
    // An ordinal beyond the list gives way to a later one that fits.
    QTest::newRow("第五 then 最后") << u"第五个，就是最后那个"_s << two << std::optional(1);
    QTest::newRow("name after the ordinals") << u"学习的"_s << three << std::optional(2);
}

void CalendarMatcherTest::pick()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, names);
    QFETCH(std::optional<int>, expected);
    QCOMPARE(CalendarMatcher::pick(reply, names), expected);
}

QTEST_APPLESS_MAIN(CalendarMatcherTest)
#include "CalendarMatcherTest.moc"
