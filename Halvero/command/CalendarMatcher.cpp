/*
 * Resolves spoken words to an index into a list of names by trying ever looser comparisons and
 * taking the first that succeeds. A reply to a list goes through pick, which looks for an ordinal,
 * then a bare number, and hands what is left to bestMatch. There both sides pass through
 * normalize, so filler words weigh on neither, and equality, containment and shared synonym groups
 * are tried in turn. The only state is constant word tables, whose order affects the outcome.
 */
#include "command/CalendarMatcher.h"

#include "text/RegexCache.h"
#include "command/TextNormalizer.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace halvero::CalendarMatcher {

namespace {

// 我的 must go before 的, or 我的工作 would become 我工作.
const QStringList &fillers()
{
    static const QStringList words = {u"日历"_s, u"日程"_s, u"标签"_s,  u"分类"_s, u"calendar"_s,
                                      u"我的"_s, u"的"_s,   u"那个"_s, u"这个"_s};
    return words;
}

// Tried in this order; -1 stands for the last entry.
const QList<std::pair<QString, int>> &ordinals()
{
    static const QList<std::pair<QString, int>> words = {
        {u"第一"_s, 0}, {u"第1"_s, 0}, {u"第二"_s, 1}, {u"第2"_s, 1}, {u"第三"_s, 2}, {u"第3"_s, 2},
        {u"第四"_s, 3}, {u"第4"_s, 3}, {u"第五"_s, 4}, {u"第5"_s, 4}, {u"最后"_s, -1},
    };
    return words;
}

bool containsAny(const QString &text, const QStringList &words)
{
    for (const QString &word : words) {
        if (text.contains(word))
            return true;
    }
    return false;
}

QString trimmingCharacters(QString text, QStringView characters)
{
    while (!text.isEmpty() && characters.contains(text.front()))
        text.remove(0, 1);
    while (!text.isEmpty() && characters.contains(text.back()))
        text.chop(1);
    return text;
}

} // namespace

const QList<QStringList> &synonyms()
{
    static const QList<QStringList> groups = {
        {u"工作"_s, u"work"_s, u"办公"_s, u"公司"_s, u"上班"_s, u"职场"_s, u"office"_s},
        {u"家庭"_s, u"家"_s, u"家里"_s, u"home"_s, u"family"_s},
        {u"个人"_s, u"私人"_s, u"自己"_s, u"personal"_s, u"private"_s, u"我"_s},
        {u"学习"_s, u"学校"_s, u"课程"_s, u"study"_s, u"school"_s},
        {u"生日"_s, u"birthday"_s, u"birthdays"_s},
    };
    return groups;
}

QString normalize(const QString &text)
{
    // Lower case comes before the removal, so that the filler "calendar" also strikes "Calendar".
    QString result = TextNormalizer::basic(text).toLower();
    for (const QString &filler : fillers())
        result.remove(filler);
    return result;
}

std::optional<int> bestMatch(const QString &spoken, const QStringList &names)
{
    const QString key = normalize(spoken);
    if (key.isEmpty()) {
        // Only filler words, such as the 日历 a fresh machine names its one
        // calendar: a calendar with exactly that title is still the one meant.
        const QString plain = TextNormalizer::basic(spoken).toLower();
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (!plain.isEmpty() && TextNormalizer::basic(names.at(i)).toLower() == plain)
                return int(i);
        }
        return std::nullopt;
    }
    QStringList normalized;
    for (const QString &name : names)
        normalized << normalize(name);

    // The key is not empty here, so a name that was nothing but filler words cannot match by
    // equality.
    if (const qsizetype equal = normalized.indexOf(key); equal >= 0)
        return int(equal);
    // Containment works both ways: key 工作 finds 工作安排, and key 工作安排 finds 工作. Empty names are
    // skipped because every string contains the empty one.
    for (qsizetype i = 0; i < normalized.size(); ++i) {
        const QString &name = normalized.at(i);
        if (!name.isEmpty() && (name.contains(key) || key.contains(name)))
            return int(i);
    }
    // With names 家 and Work, the key 公司 fails both earlier tests, but the first group holds 公司 and
    // work, which gives index 1. A group without a matching name lets the next one try.
    for (const QStringList &group : synonyms()) {
        if (!containsAny(key, group))
            continue;
        for (qsizetype i = 0; i < normalized.size(); ++i) {
            if (containsAny(normalized.at(i), group))
                return int(i);
        }
    }
    return std::nullopt;
}

std::optional<int> pick(const QString &reply, const QStringList &names)
{
    const QString text = TextNormalizer::basic(reply);
    const int count = int(names.size());
    for (const auto &[word, index] : ordinals()) {
        // For three names 最后 means index 2. For an empty list it means -1, which the range test
        // below rejects.
        const int meant = index < 0 ? count - 1 : index;
        if (meant >= 0 && meant < count && text.contains(word))
            return meant;
    }

    // 2号 becomes 2 and then index 1. A number outside 1 to count, or too large to read, is still
    // tried as a name.
    const QString number = trimmingCharacters(text, u"。.个号");
    if (Regex::matches(u"^[+-]?[0-9]+$"_s, number)) {
        bool ok = false;
        const qlonglong n = number.toLongLong(&ok);
        if (ok && n >= 1 && n <= count)
            return int(n - 1);
    }
    return bestMatch(text, names);
}

} // namespace halvero::CalendarMatcher
