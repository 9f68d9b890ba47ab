/*
 * Checks which words of a record become keywords, under which key, in what order and with what
 * weight. Each row of keywords_data holds a whole record and its full expected list, which
 * keywords() compares field by field. In these rows a tag gives 3, a title word 2 and each body
 * mention 0.6, up to three mentions and a total of 5. The other tests cover the word filter and
 * the key order by themselves.
 */
#include "knowledge/KeywordExtractor.h"
#include "WordFixture.h"

#include <QTest>

using namespace halvero;
using namespace Qt::StringLiterals;

using Keywords = QList<KeywordExtractor::Keyword>;
// QFETCH and the data columns need the list type to be known to Qt's meta-type system.
Q_DECLARE_METATYPE(Keywords)

namespace QTest {
template <>
char *toString(const KeywordExtractor::Keyword &k)
{
    return qstrdup(qPrintable(u"%1/%2 %3%4"_s.arg(k.key, k.word).arg(k.weight).arg(k.fromTag ? u" tag"_s : QString())));
}
} // namespace QTest

class KeywordExtractorTest : public QObject {
    Q_OBJECT

private slots:
    void keywords_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<Keywords>("expected");
        const auto k = [](const QString &key, const QString &word, double weight, bool tag = false) {
            return KeywordExtractor::Keyword{key, word, weight, tag};
        };
        QTest::newRow("nothing") << QString() << QString() << QStringList{} << Keywords{};
        // The number signs are stripped in both the ASCII and the full-width form before the tag
        // is judged.
        QTest::newRow("tag between number signs") << QString() << QString() << QStringList{u"#项目＃"_s}
                                                  << Keywords{k(u"项目"_s, u"项目"_s, 3.0, true)};
        QTest::newRow("tag of punctuation or digits") << QString() << QString() << QStringList{u"#！#"_s, u"2024"_s, u"一二"_s}
                                                      << Keywords{};
        // Tag and title merge into one entry of 3 + 2 = 5, which still counts as coming from a
        // tag.
        QTest::newRow("tag also in title") << u"项目"_s << QString() << QStringList{u"项目"_s}
                                           << Keywords{k(u"项目"_s, u"项目"_s, 5.0, true)};
        // 3 for the tag, 2 for the title and 3 * 0.6 for the body make 6.8, which is cut to 5.
        QTest::newRow("capped at five") << u"项目"_s << u"项目，项目，项目"_s << QStringList{u"项目"_s}
                                        << Keywords{k(u"项目"_s, u"项目"_s, 5.0, true)};
        // Ten mentions weigh no more than three: 3 * 0.6 = 1.8.
        QTest::newRow("three body repeats count") << QString() << u"周报，"_s.repeated(10) << QStringList{}
                                                  << Keywords{k(u"周报"_s, u"周报"_s, 1.8)};
        // AI is too short and 2024 is only digits. The key is in lower case while the word keeps
        // the spelling of the text.
        QTest::newRow("latin words") << QString() << u"AI 2024 API iOS"_s << QStringList{}
                                     << Keywords{k(u"api"_s, u"API"_s, 0.6), k(u"ios"_s, u"iOS"_s, 0.6)};
        // Of the four candidates only the tag of twelve characters passes; the body word is one
        // character longer and falls out.
        QTest::newRow("stop word, one character, thirteen characters")
            << u"会议"_s << u"猫 甲乙丙丁戊己庚辛壬癸子丑寅"_s << QStringList{u"甲乙丙丁戊己庚辛壬癸子丑"_s}
            << Keywords{k(u"甲乙丙丁戊己庚辛壬癸子丑"_s, u"甲乙丙丁戊己庚辛壬癸子丑"_s, 3.0, true)};
        // Both spellings share the key kanban, so the weight is 3 + 0.6 + 0.6 = 4.2, and the tag's
        // spelling is the one shown.
        QTest::newRow("merged under the tag's form") << QString() << u"kanban KANBAN"_s << QStringList{u"Kanban"_s}
                                                     << Keywords{k(u"kanban"_s, u"Kanban"_s, 4.2, true)};
        // The last fence is never closed, and the text after it still counts as code.
        QTest::newRow("code, links and attachments")
            << QString()
            << u"```\n项目\n```\n`周报` https://example.com/草稿 assets/看板.png [链接](https://a.b/c)\n```swift\n项目"_s
            << QStringList{} << Keywords{};
        QTest::newRow("markdown marks and task boxes") << QString() << u"## 周报\n- [x] **草稿**\n> 看板|项目"_s
                                                       << QStringList{}
                                                       << Keywords{k(u"周报"_s, u"周报"_s, 0.6), k(u"看板"_s, u"看板"_s, 0.6),
                                                                   k(u"草稿"_s, u"草稿"_s, 0.6), k(u"项目"_s, u"项目"_s, 0.6)};
        // With equal weights the key decides by code point, not by place in the text: 周 is U+5468,
        // 草 U+8349 and 项 U+9879.
        QTest::newRow("equal weights by key") << QString() << u"项目 草稿 周报"_s << QStringList{}
                                              << Keywords{k(u"周报"_s, u"周报"_s, 0.6), k(u"草稿"_s, u"草稿"_s, 0.6),
                                                          k(u"项目"_s, u"项目"_s, 0.6)};
    }
    void keywords()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QStringList, tags);
        QFETCH(Keywords, expected);
        // The fixture is declared before the extractor, so the tagger is still there for as long
        // as the extractor lives.
        WordFixture fixture;
        const KeywordExtractor extractor(*fixture.tagger);
        const Keywords found = extractor.keywords(KnowledgeDoc(u"d"_s, KnowledgeDoc::Kind::note, title, {}, text, tags));
        // This must come before the loop, which indexes both lists: a failed QCOMPARE returns from
        // the test.
        QCOMPARE(found.size(), expected.size());
        for (qsizetype i = 0; i < found.size(); ++i) {
            QCOMPARE(found[i].key, expected[i].key);
            QCOMPARE(found[i].word, expected[i].word);
            // QCOMPARE allows a tiny relative difference between doubles. Adding 0.6 three times
            // need not give exactly the double written as 1.8.
            QCOMPARE(found[i].weight, expected[i].weight);
            QCOMPARE(found[i].fromTag, expected[i].fromTag);
        }
    }

    void acceptable_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("expected");
        QTest::newRow("two letters") << u"AI"_s << false;
        QTest::newRow("three letters") << u"API"_s << true;
        QTest::newRow("letters and digits") << u"v12"_s << true;
        QTest::newRow("number") << u"2024"_s << false;
        QTest::newRow("han numerals") << u"一二三"_s << false;
        // One character that is not a numeral is enough to let the word through; 一二三 above has
        // none.
        QTest::newRow("han with numeral") << u"三国"_s << true;
        QTest::newRow("stop word") << u"会议纪要"_s << false;
        QTest::newRow("stop word any case") << u"未命名"_s << false;
        QTest::newRow("single han") << u"猫"_s << false;
        // Twelve characters are the longest accepted; the next row has thirteen.
        QTest::newRow("twelve han") << u"甲乙丙丁戊己庚辛壬癸子丑"_s << true;
        QTest::newRow("thirteen han") << u"甲乙丙丁戊己庚辛壬癸子丑寅"_s << false;
        QTest::newRow("empty") << QString() << false;
        // Two characters pass here although AI does not, as é lies outside ASCII.
        QTest::newRow("accented pair") << u"é1"_s << true;
    }
    void acceptable()
    {
        QFETCH(QString, word);
        QFETCH(bool, expected);
        QCOMPARE(KeywordExtractor::acceptable(word), expected);
    }

    void keyOrderIsCodePointOrder()
    {
        // U+FF21 sorts after U+20000 by code point, before it by UTF-16 unit.
        QVERIFY(KeywordExtractor::keyLess(u"\uFF21"_s, u"\U00020000"_s));
        // In UTF-16 U+20000 begins with the surrogate D840, which is below FF21, so comparing code
        // units would turn the order round.
        QVERIFY(!KeywordExtractor::keyLess(u"\U00020000"_s, u"\uFF21"_s));
        // A key that is the beginning of another sorts first.
        QVERIFY(KeywordExtractor::keyLess(u"ab"_s, u"abc"_s));
    }
};

QTEST_GUILESS_MAIN(KeywordExtractorTest)
#include "KeywordExtractorTest.moc"
