#include <QDir>
#include <QFile>
#include <QTest>

#include "FileFixtures.h"
#include "records/DuoNotes.h"
#include "records/DuoSummaryCache.h"
#include "records/FileError.h"
#include "records/NoteRepository.h"
#include "TestPrinting.h"
#include "text/Text.h"
#include "TrashSandbox.h"

using namespace halvero;
using namespace Qt::StringLiterals;
using fixtures::writeFile;
using fixtures::readFile;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Enough of a PNG file for anything that looks at its content.
const QByteArray pngBytes = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489");

void setModified(const QString &path, const QDateTime &date)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(date, QFileDevice::FileModificationTime));
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class DuoNotesTest : public QObject {
    Q_OBJECT
private slots:
    void init() { sandbox = std::make_unique<TrashSandbox>(); }
    void cleanup() { sandbox.reset(); }

    void fileNames_data();
    void fileNames();
    void createAndNumber();
    void renameFollowsTitle();
    void titles_data();
    void titles();
    void excerpts();
    void summaryCounts();
    void wordsCountClusters_data();
    void wordsCountClusters();
    void listing();
    void listingSeesOutsideEdits();
    void summaryFileAcrossRuns();
    void readAndDelete();
    void attachments();
    void resolveTargets();
    void moveAll();
    void moveAllKeepsTheOldFolderWholeOnFailure();
    void moveAllRefusesNestedAndSameFolder();
    void exportCopiesPictures();
    void exportCopiesOnlyPictures();

private:
    std::unique_ptr<TrashSandbox> sandbox;
};

void DuoNotesTest::fileNames_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    QTest::newRow("only replaced") << u"/:.."_s << u"未命名笔记.md"_s;
    QTest::newRow("slash and colon") << u"周会/复盘: 要点"_s << u"周会 复盘 要点.md"_s;
    QTest::newRow("spaces and tab") << u"周会  \t复盘"_s << u"周会 复盘.md"_s;
    QTest::newRow("dots and spaces at ends") << u" . 周报. ."_s << u"周报.md"_s;
    QTest::newRow("70 characters") << QString(70, u'字') << QString(60, u'字') + u".md"_s;
    QTest::newRow("cut before a space") << QString(59, u'字') + u" 尾巴"_s << QString(59, u'字') + u" .md"_s;
}

void DuoNotesTest::fileNames()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(DuoNoteRepository::fileName(title), expected);
}

void DuoNotesTest::createAndNumber()
{
    const DuoNoteRepository repository(sandbox->folder(u"duo"_s) + u"/new"_s);
    QCOMPARE(repository.create(u"计划"_s), u"计划.md"_s);
    QCOMPARE(repository.create(u"计划"_s), u"计划 2.md"_s);
    QCOMPARE(repository.create(u"计划"_s, u"正文"_s), u"计划 3.md"_s);
    QCOMPARE(repository.read(u"计划.md"_s), u"# 计划\n\n"_s);
    QCOMPARE(repository.read(u"计划 3.md"_s), u"正文"_s);
    QCOMPARE(repository.create(u"a/b"_s), u"a b.md"_s);
    QCOMPARE(repository.read(u"a b.md"_s), u"# a/b\n\n"_s); // the title goes in as typed
    QCOMPARE(repository.uniqueName(u"计划"_s, u"计划.md"_s), u"计划.md"_s);
    QCOMPARE(repository.uniqueName(u"计划"_s), u"计划 4.md"_s);
}

void DuoNotesTest::renameFollowsTitle()
{
    const DuoNoteRepository repository(sandbox->folder(u"duo"_s));
    repository.create(u"计划"_s);
    const QString second = repository.create(u"计划"_s);
    QCOMPARE(second, u"计划 2.md"_s);
    // Still titled 计划: the number stays.
    QCOMPARE(repository.syncFileName(second, u"# 计划\n"_s), second);
    QCOMPARE(repository.syncFileName(second, u"没有标题的图片\n"_s), u"没有标题的图片.md"_s);
    const QString renamed = u"没有标题的图片.md"_s;
    QCOMPARE(repository.syncFileName(renamed, u"![](a.png)"_s), renamed); // no title, no rename
    QCOMPARE(repository.syncFileName(renamed, u"# 总结\n正文"_s), u"总结.md"_s);
    repository.create(u"复盘"_s);
    QCOMPARE(repository.syncFileName(u"计划.md"_s, u"# 复盘"_s), u"复盘 2.md"_s);
    QCOMPARE(entries(repository.root()), (QStringList{u"复盘 2.md"_s, u"复盘.md"_s, u"总结.md"_s}));
    QVERIFY_THROWS_EXCEPTION(FileError, repository.syncFileName(u"../x.md"_s, u"# 别的"_s));
}

void DuoNotesTest::titles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("image then bold") << u"![](assets/a.png)\n**重点**：明天交稿"_s
                                     << std::optional<QString>(u"重点：明天交稿"_s);
    QTest::newRow("level 3 only") << u"### 小节\n正文"_s << std::optional<QString>(u"小节"_s);
    QTest::newRow("second-level heading later") << u"前言\n## 标题"_s << std::optional<QString>(u"标题"_s);
    QTest::newRow("fenced code") << u"```swift\nlet x = 1\n```"_s << std::optional<QString>(u"let x = 1"_s);
    QTest::newRow("empty") << QString() << std::optional<QString>();
    QTest::newRow("first line plain is empty") << u"- \n正文"_s << std::optional<QString>(u"-"_s);
    QTest::newRow("empty link text") << u"[](x)\n正文"_s << std::optional<QString>();
    QTest::newRow("long heading") << u"# "_s + QString(90, u'题') << std::optional<QString>(QString(80, u'题'));
    QTest::newRow("long line") << QString(50, u'行') << std::optional<QString>(QString(40, u'行'));
    QTest::newRow("crlf and spaces") << u"\r\n  \t# 标题  \r\n"_s << std::optional<QString>(u"标题"_s);
}

void DuoNotesTest::titles()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(DuoNoteRepository::title(text), expected);
}

void DuoNotesTest::excerpts()
{
    using R = DuoNoteRepository;
    QCOMPARE(R::excerpt(u"# 标题\n\n> [!rero] 由语音生成\n\n正文第一段"_s, u"标题"_s), u"正文第一段"_s);
    QCOMPARE(R::excerpt(u"一\n```\n代码\n```\n| a | b |\n---\n![](x.png)\n- *二* [链接](u)\n> 引用"_s, u"无"_s),
             u"一 二 链接 引用"_s);
    // Only the first line equal to the title is skipped.
    QCOMPARE(R::excerpt(u"标题\n标题\n正文"_s, u"标题"_s), u"标题 正文"_s);
    const QString longHeading = u"# "_s + QString(90, u'题');
    QCOMPARE(R::excerpt(longHeading, *R::title(longHeading)), QString(90, u'题'));
    // Stops once past 120 characters and cuts to 120.
    const QString longText = QString(100, u'甲') + u'\n' + QString(30, u'乙') + u'\n' + u"丙"_s;
    QCOMPARE(R::excerpt(longText, u"无"_s), QString(100, u'甲') + u' ' + QString(19, u'乙'));

    QCOMPARE(R::plain(u"1. [链接](u) ~~删~~ `码` ==亮== *斜* _体_ a*b*c"_s), u"链接 删 码 亮 斜 体 a*b*c"_s);
    QCOMPARE(R::plain(u"- [x] 完成"_s), u"完成"_s);
}

void DuoNotesTest::summaryCounts()
{
    const QDateTime date(QDate(2025, 3, 7), QTime(9, 0), Qt::UTC);
    const DuoNote empty = DuoNoteRepository::summary(u"空白.md"_s, QString(), date, date);
    QCOMPARE(empty, (DuoNote{u"空白.md"_s, u"空白"_s, QString(), date, date, 0, false}));

    const DuoNote counted = DuoNoteRepository::summary(u"a.md"_s, u"# 标题\n\n- [x] 完成**好**"_s, date, date);
    QCOMPARE(counted.words, 6);
    QCOMPARE(counted.title, u"标题"_s);
    QVERIFY(!counted.isArticle);
    QVERIFY(DuoNoteRepository::summary(u"a.md"_s, u"# 文\n\n> [!rero] 由语音生成"_s, date, date).isArticle);
    QCOMPARE(DuoNoteRepository::summary(u"a.md"_s, u"👨‍👩‍👧 e\u0301！"_s, date, date).words, 3);
}

void DuoNotesTest::wordsCountClusters_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ideograph with a combining mark") << u"字\u0301字 a"_s;
    QTest::newRow("tone mark after an ideograph") << u"字\u302A字"_s;
    QTest::newRow("CR LF") << u"a\r\nb\r"_s;
    QTest::newRow("pictographic CJK mark") << u"〽\uFE0F好〰"_s;
    QTest::newRow("keycap") << u"#\uFE0F\u20E3 号"_s;
    QTest::newRow("flags") << u"🇨🇳🇯🇵x"_s;
    QTest::newRow("fullwidth with a mark") << u"，\u0308。"_s;
    QTest::newRow("markers and spaces") << u"# 题\n- [ ] **做**\u3000完\t`码`"_s;
}

// The counting shortcut for plain runs must agree with the break iterator.
void DuoNotesTest::wordsCountClusters()
{
    QFETCH(QString, text);
    static const QStringList markers{u"#"_s, u"*"_s, u"_"_s, u"`"_s, u">"_s, u"-"_s, u"["_s,
                                     u"]"_s, u"("_s, u")"_s, u"|"_s, u"!"_s, u"~"_s};
    int expected = 0;
    for (const QString &character : Text::graphemes(text))
        if (!Text::isWhitespaceOrNewline(character.toUcs4().first()) && !markers.contains(character))
            ++expected;
    const QDateTime date(QDate(2025, 3, 7), QTime(9, 0), Qt::UTC);
    QCOMPARE(DuoNoteRepository::summary(u"a.md"_s, text, date, date).words, expected);
}

void DuoNotesTest::listing()
{
    const QDateTime fixed(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);
    const DuoNoteRepository repository(sandbox->folder(u"duo"_s), [&] { return fixed; });
    QVERIFY(DuoNoteRepository(sandbox->folder(u"duo"_s) + u"/missing"_s).list().isEmpty());

    const QString root = repository.root();
    writeFile(root + u"/旧.md"_s, "# 旧\n");
    writeFile(root + u"/新.MD"_s, "# 新\n");
    writeFile(root + u"/同时.md"_s, "# 同时\n");
    writeFile(root + u"/.隐藏.md"_s, "# 隐藏\n");
    writeFile(root + u"/附件.txt"_s, "x");
    writeFile(root + u"/坏.md"_s, "\xff\xfe\x00");
    QDir().mkpath(root + u"/目录.md"_s);
    QVERIFY(QFile::link(root + u"/旧.md"_s, root + u"/链接.md"_s));
    const QDateTime older(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
    const QDateTime newer(QDate(2025, 2, 1), QTime(8, 0), Qt::UTC);
    setModified(root + u"/旧.md"_s, older);
    setModified(root + u"/新.MD"_s, newer);
    setModified(root + u"/同时.md"_s, older);

    const QList<DuoNote> notes = repository.list();
    QCOMPARE(notes.size(), 3);
    QCOMPARE(notes[0].id, u"新.MD"_s);
    QCOMPARE(notes[0].title, u"新"_s);
    QCOMPARE(notes[0].modified, newer);
    QVERIFY(notes[0].created.isValid());
    const QStringList rest{notes[1].id, notes[2].id};
    QCOMPARE(QSet<QString>(rest.begin(), rest.end()), (QSet<QString>{u"旧.md"_s, u"同时.md"_s}));
    QCOMPARE(repository.read(u"坏.md"_s), std::nullopt);
}

// Listings reuse what they read while a file keeps its status; an edit from
// outside that keeps size and modification time must still show, both right
// after a read and once the file has settled.
void DuoNotesTest::listingSeesOutsideEdits()
{
    const DuoNoteRepository repository(sandbox->folder(u"duo"_s));
    const QString path = repository.root() + u"/甲.md"_s;
    const QDateTime stamp(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
    writeFile(path, "# 甲\n旧的正文\n");
    setModified(path, stamp);
    const auto excerpt = [&] {
        const QList<DuoNote> notes = repository.list();
        return notes.size() == 1 ? notes.first().excerpt : QString();
    };
    QCOMPARE(excerpt(), u"旧的正文"_s);
    writeFile(path, "# 甲\n新的正文\n");
    setModified(path, stamp);
    QCOMPARE(excerpt(), u"新的正文"_s);

    QTest::qSleep(2100);
    QCOMPARE(excerpt(), u"新的正文"_s);
    QCOMPARE(excerpt(), u"新的正文"_s);
    writeFile(path, "# 甲\n改的正文\n");
    setModified(path, stamp);
    QCOMPARE(excerpt(), u"改的正文"_s);
    QCOMPARE(DuoNoteRepository(repository).list().first().excerpt, u"改的正文"_s);
}

// A later run trusts a kept summary only while its note is unchanged, and
// anything wrong with the summary file makes it read the notes again.
void DuoNotesTest::summaryFileAcrossRuns()
{
    const QString root = sandbox->folder(u"duo"_s);
    const QString kept = sandbox->folder(u"cache"_s) + u"/duo.summaries"_s;
    const QDateTime stamp(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
    for (const char *name : {"甲", "乙", "丙"}) {
        const QString path = root + u'/' + QString::fromUtf8(name) + u".md"_s;
        writeFile(path, "# " + QByteArray(name) + "\n原来的正文\n");
        setModified(path, stamp);
    }
    QTest::qSleep(3100); // a whole clock second past the file clock's tick: worth keeping
    const auto run = [&] {
        DuoNoteRepository repository(root);
        repository.keepSummariesIn(kept);
        return repository.list();
    };
    const QList<DuoNote> first = run();
    QCOMPARE(first.size(), 3);
    QVERIFY(QFile::exists(kept));
    QCOMPARE(QFile(kept).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    QCOMPARE(run(), first);

    // The next run uses the kept entry: one altered in the file shows.
    auto entries = DuoSummaryCache::decode(readFile(kept), root);
    QVERIFY(entries);
    QCOMPARE(entries->size(), 3);
    (*entries)[u"乙.md"_s].note.excerpt = u"来自摘要文件"_s;
    writeFile(kept, DuoSummaryCache::encode(root, *entries));
    auto excerptOf = [](const QList<DuoNote> &notes, const QString &id) {
        for (const DuoNote &note : notes)
            if (note.id == id)
                return note.excerpt;
        return u"(none)"_s;
    };
    QCOMPARE(excerptOf(run(), u"乙.md"_s), u"来自摘要文件"_s);

    // Never stale: an edit keeping size and modification time is read, and
    // a deleted note is gone.
    writeFile(root + u"/乙.md"_s, "# 乙\n后来的正文\n");
    setModified(root + u"/乙.md"_s, stamp);
    QVERIFY(QFile::remove(root + u"/丙.md"_s));
    QList<DuoNote> now = run();
    QCOMPARE(now.size(), 2);
    QCOMPARE(excerptOf(now, u"乙.md"_s), u"后来的正文"_s);
    QCOMPARE(excerptOf(now, u"丙.md"_s), u"(none)"_s);

    // A damaged or foreign file is ignored and written anew.
    const QByteArray good = DuoSummaryCache::encode(root, *entries);
    QByteArray flipped = good;
    flipped[flipped.size() - 5] = char(flipped.at(flipped.size() - 5) ^ 0x20);
    const QList<std::pair<const char *, QByteArray>> damaged = {
        {"flipped byte", flipped},
        {"truncated", good.left(good.size() / 2)},
        {"empty", QByteArray()},
        {"garbage", QByteArray(4096, '\xff')},
        {"older format", QByteArray("VDSUM01\n") + good.mid(8)},
        {"another folder", DuoSummaryCache::encode(root + u"/其他"_s, *entries)},
    };
    for (const auto &[label, bytes] : damaged) {
        writeFile(kept, bytes);
        now = run();
        QVERIFY2(now.size() == 2 && excerptOf(now, u"乙.md"_s) == u"后来的正文"_s, label);
        const auto rebuilt = DuoSummaryCache::decode(readFile(kept), root);
        QVERIFY2(rebuilt && rebuilt->contains(u"甲.md"_s) && !rebuilt->contains(u"丙.md"_s), label);
    }
    // An unreadable place for the file costs nothing but the shortcut.
    DuoNoteRepository nowhere(root);
    nowhere.keepSummariesIn(root + u"/甲.md/x.summaries"_s);
    QCOMPARE(nowhere.list().size(), 2);
}

void DuoNotesTest::readAndDelete()
{
    const DuoNoteRepository repository(sandbox->folder(u"duo"_s));
    QCOMPARE(repository.read(u"没有.md"_s), std::nullopt);
    QCOMPARE(repository.read(u"../duo/x.md"_s), std::nullopt);
    const QString id = repository.create(u"删掉"_s);
    repository.save(id, u"# 删掉\n改过"_s);
    QCOMPARE(repository.read(id), u"# 删掉\n改过"_s);
    repository.deleteNote(id);
    QCOMPARE(repository.read(id), std::nullopt);
    QCOMPARE(sandbox->trashed(), QStringList{id});
    QVERIFY_THROWS_EXCEPTION(FileError, repository.deleteNote(id));
}

void DuoNotesTest::attachments()
{
    const QDateTime stamp(QDate(2025, 3, 7), QTime(9, 30, 5), Qt::LocalTime);
    const DuoNoteRepository repository(sandbox->folder(u"duo"_s), [&] { return stamp; });
    QCOMPARE(repository.addImage(pngBytes, u"png"_s), u"assets/img-20250307-093005.png"_s);
    QCOMPARE(repository.addImage("second", u"png"_s), u"assets/img-20250307-093005-2.png"_s);
    QCOMPARE(readFile(repository.assets() + u"/img-20250307-093005-2.png"_s), QByteArray("second"));
    QVERIFY_THROWS_EXCEPTION(FileError, repository.addImage("x", u"/../../x"_s));

    const QString outside = sandbox->folder(u"in"_s);
    writeFile(outside + u"/报告.pdf"_s, "pdf");
    writeFile(outside + u"/README"_s, "readme");
    QCOMPARE(repository.addFile(outside + u"/报告.pdf"_s), u"assets/报告.pdf"_s);
    QCOMPARE(repository.addFile(outside + u"/报告.pdf"_s), u"assets/报告 2.pdf"_s);
    QCOMPARE(repository.addFile(outside + u"/README"_s), u"assets/README"_s);
    QCOMPARE(repository.addFile(outside + u"/README"_s), u"assets/README 2"_s);
    QVERIFY(QFile::exists(outside + u"/报告.pdf"_s)); // copied, not moved

    writeFile(outside + u"/rec"_s, "voice");
    writeFile(outside + u"/rec2.wav"_s, "voice");
    QCOMPARE(repository.addAudio(outside + u"/rec"_s, u"rero-1"_s), u"assets/rero-1.m4a"_s);
    QVERIFY(!QFile::exists(outside + u"/rec"_s));
    writeFile(outside + u"/rec"_s, "voice");
    QCOMPARE(repository.addAudio(outside + u"/rec"_s, u"rero-1"_s), u"assets/rero-1 2.m4a"_s);
    QCOMPARE(repository.addAudio(outside + u"/rec2.wav"_s, u"rero-1"_s), u"assets/rero-1.wav"_s);
}

void DuoNotesTest::resolveTargets()
{
    const DuoNoteRepository repository(u"/notes/duo"_s);
    QCOMPARE(repository.resolve(u"assets/my%20photo.png"_s), QUrl::fromLocalFile(u"/notes/duo/assets/my photo.png"_s));
    QCOMPARE(repository.resolve(u"/tmp/a b.png"_s), QUrl::fromLocalFile(u"/tmp/a b.png"_s));
    QCOMPARE(repository.resolve(u"https://example.com/a.png"_s), QUrl(u"https://example.com/a.png"_s));
    QCOMPARE(repository.resolve(u"file:///tmp/x.png"_s), QUrl(u"file:///tmp/x.png"_s));
    QCOMPARE(repository.resolve(u"assets/100%.png"_s), QUrl::fromLocalFile(u"/notes/duo/assets/100%.png"_s));
    QCOMPARE(repository.resolve(u"assets/%E5%9B%BE.png"_s), QUrl::fromLocalFile(u"/notes/duo/assets/图.png"_s));
}

void DuoNotesTest::moveAll()
{
    const DuoNoteRepository repository(sandbox->folder(u"old"_s));
    const QString target = sandbox->folder(u"new"_s) + u"/deeper"_s;
    repository.create(u"甲"_s);
    repository.create(u"乙"_s);
    writeFile(target + u"/乙.md"_s, "# 目标的乙\n");
    writeFile(target + u"/乙 2.md"_s, "# 目标的乙 2\n");
    writeFile(repository.root() + u"/说明.txt"_s, "stays");
    writeFile(repository.assets() + u"/a.png"_s, "a");
    writeFile(repository.assets() + u"/b.png"_s, "same b");
    writeFile(target + u"/assets/b.png"_s, "same b");

    // A taken note name gives way to a numbered one; an attachment already
    // there with the same bytes is not needed twice.
    QCOMPARE(repository.moveAll(target), 2);
    QCOMPARE(entries(repository.root()), (QStringList{u"assets"_s, u"说明.txt"_s}));
    QCOMPARE(entries(repository.assets()), QStringList{u"b.png"_s});
    QCOMPARE(readFile(target + u"/甲.md"_s), QByteArray("# 甲\n\n"));
    QCOMPARE(readFile(target + u"/乙.md"_s), QByteArray("# 目标的乙\n"));
    QCOMPARE(readFile(target + u"/乙 3.md"_s), QByteArray("# 乙\n\n"));
    QCOMPARE(readFile(target + u"/assets/a.png"_s), QByteArray("a"));
}

void DuoNotesTest::moveAllKeepsTheOldFolderWholeOnFailure()
{
    // Another picture under the same name stops the move before it starts.
    {
        const DuoNoteRepository repository(sandbox->folder(u"clash"_s));
        const QString target = sandbox->folder(u"clash-target"_s);
        repository.create(u"甲"_s);
        writeFile(repository.assets() + u"/b.png"_s, "old b");
        writeFile(target + u"/assets/b.png"_s, "new b");
        try {
            repository.moveAll(target);
            QFAIL("a clashing attachment was accepted");
        } catch (const DuoNoteRepository::MoveError &error) {
            QVERIFY(error.message().contains(u"b.png"_s));
        }
        QCOMPARE(entries(repository.root()), (QStringList{u"assets"_s, u"甲.md"_s}));
        QCOMPARE(entries(target), QStringList{u"assets"_s});
        QCOMPARE(readFile(target + u"/assets/b.png"_s), QByteArray("new b"));
    }
    // A failure after the notes moved brings them back.
    {
        const DuoNoteRepository repository(sandbox->folder(u"partway"_s));
        const QString target = sandbox->folder(u"partway-target"_s);
        repository.create(u"甲"_s);
        repository.create(u"乙"_s);
        writeFile(repository.assets() + u"/a.png"_s, "a");
        writeFile(target + u"/assets"_s, "a file where the assets folder goes");
        try {
            repository.moveAll(target);
            QFAIL("a move that failed part-way was reported as done");
        } catch (const DuoNoteRepository::MoveError &error) {
            QVERIFY(!error.message().isEmpty());
            QVERIFY(!error.message().contains(u"没能移回"_s));
        }
        QCOMPARE(entries(repository.root()), (QStringList{u"assets"_s, u"乙.md"_s, u"甲.md"_s}));
        QCOMPARE(entries(repository.assets()), QStringList{u"a.png"_s});
        QCOMPARE(entries(target), QStringList{u"assets"_s});
    }
}

void DuoNotesTest::moveAllRefusesNestedAndSameFolder()
{
    const QString root = sandbox->folder(u"duo"_s);
    const DuoNoteRepository repository(root);
    repository.create(u"甲"_s);
    QVERIFY(QFile::link(root, sandbox->folder(u"links"_s) + u"/alias"_s));
    for (const QString &same : {root, root + u"/"_s, root + u"/../duo"_s, sandbox->folder(u"links"_s) + u"/alias"_s})
        QCOMPARE(repository.moveAll(same), 0);
    try {
        repository.moveAll(root + u"/inner"_s);
        QFAIL("a folder inside the current one was accepted");
    } catch (const NoteRepository::StorageError &error) {
        QCOMPARE(error.kind(), NoteRepository::StorageError::Kind::NestedFolder);
        QCOMPARE(error.message(), u"新目录不能放在当前纪要目录里面"_s);
    }
    QVERIFY(!QFile::exists(root + u"/inner"_s));
    // A sibling whose name merely starts like the root is not inside it.
    QCOMPARE(repository.moveAll(root + u"2"_s), 1);
}

void DuoNotesTest::exportCopiesPictures()
{
    const DuoNoteRepository repository(sandbox->folder(u"duo"_s));
    writeFile(repository.assets() + u"/img-1.png"_s, pngBytes);
    const QString markdown =
        u"# 周报\n![截图](assets/img-1.png)\n![远程](https://example.com/r.png)\n再一次 ![](assets/img-1.png)\n"_s;
    const QString destination = sandbox->folder(u"out"_s) + u"/周报.md"_s;
    writeFile(sandbox->folder(u"out"_s) + u"/周报.assets/img-1.png"_s, "stale");

    const auto resolver = [&](const QString &target) -> std::optional<QUrl> { return repository.resolve(target); };
    QCOMPARE(DuoNoteRepository::exportNote(markdown, resolver, destination), 1);
    QCOMPARE(readFile(destination),
             u"# 周报\n![截图](周报.assets/img-1.png)\n![远程](https://example.com/r.png)\n再一次 ![](周报.assets/img-1.png)\n"_s
                 .toUtf8());
    QCOMPARE(readFile(sandbox->folder(u"out"_s) + u"/周报.assets/img-1.png"_s), pngBytes);
    QCOMPARE(entries(sandbox->folder(u"out"_s) + u"/周报.assets"_s), QStringList{u"img-1.png"_s});
    QCOMPARE(repository.read(u"周报.md"_s), std::nullopt); // nothing written into the notes folder

    // No local pictures: no companion folder at all.
    const QString plain = sandbox->folder(u"out"_s) + u"/纯文字.md"_s;
    QCOMPARE(DuoNoteRepository::exportNote(u"正文"_s, resolver, plain), 0);
    QVERIFY(!QFile::exists(sandbox->folder(u"out"_s) + u"/纯文字.assets"_s));
}

void DuoNotesTest::exportCopiesOnlyPictures()
{
    const QString elsewhere = sandbox->folder(u"elsewhere"_s);
    writeFile(elsewhere + u"/a/photo.png"_s, pngBytes);
    writeFile(elsewhere + u"/b/photo.png"_s, pngBytes + "other");
    writeFile(elsewhere + u"/id_rsa"_s, "-----BEGIN PRIVATE KEY-----");
    writeFile(elsewhere + u"/fake.png"_s, "not a picture at all");
    const QString markdown = u"![](%1/a/photo.png) ![](%1/b/photo.png) ![](%1/id_rsa) ![](%1/fake.png) ![](%1)"_s
                                 .arg(elsewhere);
    const QString destination = sandbox->folder(u"out"_s) + u"/导出.md"_s;
    const auto resolver = [](const QString &target) -> std::optional<QUrl> { return QUrl::fromLocalFile(target); };

    QCOMPARE(DuoNoteRepository::exportNote(markdown, resolver, destination), 2);
    const QString companion = sandbox->folder(u"out"_s) + u"/导出.assets"_s;
    QCOMPARE(entries(companion), (QStringList{u"photo 2.png"_s, u"photo.png"_s}));
    QCOMPARE(readFile(companion + u"/photo.png"_s), pngBytes);
    QCOMPARE(readFile(companion + u"/photo 2.png"_s), pngBytes + "other");
    QCOMPARE(readFile(destination),
             u"![](导出.assets/photo.png) ![](<导出.assets/photo 2.png>) ![](%1/id_rsa) ![](%1/fake.png) ![](%1)"_s
                 .arg(elsewhere)
                 .toUtf8());
}

QTEST_APPLESS_MAIN(DuoNotesTest)
#include "DuoNotesTest.moc"
