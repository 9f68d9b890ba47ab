/*
 * Checks how running text is cut into words and classed against a frequency dictionary. The
 * dictionary is in turn a small fixture, a list written on the spot, a path that does not exist
 * and the installed one, where the test carries on into keyword extraction. Expected results are
 * written as "word/class" strings, which describe() builds from the tagger's spans, so one
 * comparison covers position, length and class.
 */
#include "knowledge/KeywordExtractor.h"
#include "WordFixture.h"
#include "text/WordTagger.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <thread>

using namespace halvero;
using namespace Qt::StringLiterals;

class WordTaggerTest : public QObject {
    Q_OBJECT

private:
    // Class letters are n for nouns, m for numbers, w for other words and x for the rest. The text
    // is sliced from the input by start and length, so a span that is off by one shows up as wrong
    // text.
    static QStringList describe(const WordTagger &tagger, const QString &text)
    {
        QStringList out;
        for (const WordTagger::Word &word : tagger.words(text)) {
            const char *cls = word.wordClass == WordTagger::WordClass::noun        ? "n"
                              : word.wordClass == WordTagger::WordClass::otherWord ? "w"
                              : word.wordClass == WordTagger::WordClass::number    ? "m"
                                                                                   : "x";
            out.append(text.sliced(word.start, word.length) + u'/' + QLatin1String(cls));
        }
        return out;
    }

private slots:
    // The route row in numbers: the one long word gives 10/791 = 0.0126, its two parts give
    // 100/791 * 50/791 = 0.0080, so the long word wins although both parts are more frequent.
    void cuts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // 项目管理 (ln 10/791) beats 项目 + 管理 (ln 100/791 + ln 50/791).
        QTest::newRow("route") << u"本周的项目管理周报草稿"_s
                               << QStringList{u"本周/x"_s, u"的/x"_s, u"项目管理/n"_s, u"周报/n"_s, u"草稿/n"_s};
        QTest::newRow("unknown characters stand alone")
            << u"用看板和猫"_s << QStringList{u"用/x"_s, u"看板/n"_s, u"和/x"_s, u"猫/n"_s};
        // A joiner inside a run is kept, as in v1.2 and e-mail. Digits alone are classed m, mixed
        // with letters they make a w.
        QTest::newRow("latin and numbers")
            << u"v1.2和e-mail, 2024年API!"_s
            << QStringList{u"v1.2/w"_s, u"和/x"_s, u"e-mail/w"_s, u"2024/m"_s, u"年/x"_s, u"API/w"_s};
        QTest::newRow("trailing joiner is punctuation") << u"a.b. snake_case_"_s
                                                         << QStringList{u"a.b/w"_s, u"snake_case/w"_s};
        QTest::newRow("other scripts") << u"Привет 看板！😀"_s << QStringList{u"Привет/w"_s, u"看板/n"_s};
        // start and length count UTF-16 units: these two characters take four units and must come
        // out as one span, with the next word starting at 4.
        QTest::newRow("beyond the basic plane") << u"\U00020000\U00020001猫"_s
                                                 << QStringList{u"\U00020000\U00020001/n"_s, u"猫/n"_s};
        QTest::newRow("long noun") << u"甲乙丙丁戊己庚辛壬癸子丑寅"_s << QStringList{u"甲乙丙丁戊己庚辛壬癸子丑寅/n"_s};
        QTest::newRow("empty") << QString() << QStringList{};
        QTest::newRow("only punctuation") << u"，。 ！\n"_s << QStringList{};
    }
    void cuts()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        WordFixture fixture;
        QCOMPARE(describe(*fixture.tagger, text), expected);
        QCOMPARE(fixture.tagger->total(), 791);
        QCOMPARE(fixture.tagger->tag(u"需求"), u"v"_s);
        QCOMPARE(fixture.tagger->tag(u"项目管"), std::nullopt); // a stored prefix is no word
    }

    void loadsOnceAcrossThreads()
    {
        WordFixture fixture;
        const QString text = u"本周的项目管理周报草稿"_s;
        // Sized before the threads start, so each assigns to its own element and the list does not
        // grow under them. Joining comes before the comparisons: a failed QCOMPARE returns at
        // once, and destroying a joinable std::thread ends the program.
        QList<QStringList> results(4);
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([&, i] { results[i] = describe(*fixture.tagger, text); });
        for (std::thread &thread : threads)
            thread.join();
        for (const QStringList &result : results)
            QCOMPARE(result, results.first());
        QCOMPARE(results.first().size(), 5);
    }

    void missingDictionaryFallsBackToWordBreaks()
    {
        const WordTagger tagger(u"/nonexistent/dict.txt"_s);
        // Set up after the constructor and before words(): an ignored message that does not arrive
        // later fails the test, so the warning has to come from use, not from construction.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot be read"_s));
        const QList<WordTagger::Word> words = tagger.words(u"项目管理的周报, API"_s);
        QVERIFY(!tagger.isLoaded());
        QCOMPARE(tagger.total(), 0);
        QVERIFY(!words.isEmpty());
        const QString text = u"项目管理的周报, API"_s;
        for (const WordTagger::Word &word : words) {
            const QString span = text.sliced(word.start, word.length);
            // API stays an other word despite its three letters. For the other spans length
            // decides: two or more units make a noun, a single one does not.
            if (span == u"API"_s)
                QCOMPARE(word.wordClass, WordTagger::WordClass::otherWord);
            else
                QCOMPARE(word.wordClass == WordTagger::WordClass::noun, span.size() >= 2);
        }
        // The warning is given once, not on every call.
        QTest::failOnWarning(QRegularExpression(u"cannot be read"_s));
        tagger.words(u"周报"_s);
    }

    // Lines of a hand-edited list: a word listed twice takes its last line,
    // though both count towards the total; a word of frequency 0 is none; a
    // word may come before the shorter words it starts with.
    void repeatedAndUnorderedLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"dict.txt"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xF0\xA0\x80\x80\xF0\xA0\x80\x81\xF0\xA0\x80\x82 4 n\n项目管理 10 n\n项目 100 v\n"
                   "周报 20 v\n项目 30 n\r\n周报 0 n\n\xF0\xA0\x80\x80 5 v\n");
        file.close();
        const WordTagger tagger(path);
        // 4 + 10 + 100 + 20 + 30 + 0 + 5 = 169.
        QCOMPARE(tagger.total(), 169);
        // The line that wins ends in \r\n, so this also shows that the carriage return does not
        // get into the tag.
        QCOMPARE(tagger.tag(u"项目"), u"n"_s);
        QCOMPARE(tagger.tag(u"项目管理"), u"n"_s);
        QCOMPARE(tagger.tag(u"周报"), std::nullopt);
        QCOMPARE(tagger.tag(u"\U00020000"), u"v"_s);
        QCOMPARE(tagger.tag(u"\U00020000\U00020001"), std::nullopt);
        QCOMPARE(tagger.tag(u"\U00020000\U00020001\U00020002"), u"n"_s);
        QCOMPARE(tagger.tag(u"项目管理员"), std::nullopt);
        QCOMPARE(tagger.tag(u""), std::nullopt);
        // With 周报 gone, its two characters stand alone. The last character is a word tagged v,
        // which is classed x.
        QCOMPARE(describe(tagger, u"项目管理周报\U00020000\U00020001\U00020002\U00020000"_s),
                 (QStringList{u"项目管理/n"_s, u"周/x"_s, u"报/x"_s, u"\U00020000\U00020001\U00020002/n"_s,
                              u"\U00020000/x"_s}));
    }

    // The installed dictionary: CI installs it, so its absence is a failure.
    void installedDictionary()
    {
        const WordTagger &tagger = WordTagger::shared();
        QVERIFY2(tagger.isLoaded(), qPrintable(u"no dictionary at "_s + tagger.dictionaryPath()));
        // The exact sum ties the test to one state of the dictionary: if the frequencies there add
        // up differently, this number has to follow.
        QCOMPARE(tagger.total(), 60101967);
        QCOMPARE(KeywordExtractor(tagger).tokens(u"本周的项目管理周报草稿"_s),
                 (QStringList{u"项目管理"_s, u"周报"_s, u"草稿"_s}));
    }
};

QTEST_GUILESS_MAIN(WordTaggerTest)
#include "WordTaggerTest.moc"
