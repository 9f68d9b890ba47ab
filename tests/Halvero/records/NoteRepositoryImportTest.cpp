/*
 * Checks how NoteRepository turns a Markdown file into a stored note: finding the text encoding
 * and title, copying linked pictures into the note's assets, and rewriting the links. Each run
 * gets a new temporary tree with a documents folder to import from and a separate root for the
 * notes, plus a repository whose clock is fixed. The import tests write a source file, import it,
 * then compare the returned note with what load() reads back or with the files on disk. The last
 * two look at link resolution alone and need no files. Some tests set HOME and leave it set.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "FileFixtures.h"
#include "records/FileError.h"
#include "records/JsonWriter.h"
#include "records/NoteRepository.h"
#include "TestPrinting.h"

using namespace halvero;
using namespace Qt::StringLiterals;
using fixtures::writeFile;
using fixtures::readFile;
using fixtures::utc;

namespace {

} // namespace

class NoteRepositoryImportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void decodes_data();
    void decodes();
    void undecodableCreatesNothing();
    void copiesPicturesBesideTheFile();
    void takesNothingFromOutside_data();
    void takesNothingFromOutside();
    void localFile_data();
    void localFile();
    void resolve();

private:
    // Owns the tree that root and docs point into; replacing it in init() deletes the files of the
    // run before.
    std::unique_ptr<QTemporaryDir> tmp;
    QString root;
    QString docs; // the folder the imported files sit in
    // Starts with an empty root as a placeholder; init() assigns the real one before each test.
    NoteRepository repo{QString()};
};

void NoteRepositoryImportTest::initTestCase()
{
    // Note ids carry local time, so the zone must be fixed for their prefix to be predictable.
    qputenv("TZ", "Asia/Shanghai");
}

void NoteRepositoryImportTest::init()
{
    tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp->isValid());
    // Set anew each time because the path changes with the temporary folder; it keeps anything
    // stored under the user's data folder inside the tree.
    qputenv("XDG_DATA_HOME", QFile::encodeName(tmp->filePath(u"data"_s)));
    root = tmp->filePath(u"纪要"_s);
    docs = tmp->filePath(u"home/docs"_s);
    QDir().mkpath(docs);
    // 02:30:05 UTC is 10:30:05 in Shanghai, hence the id prefix 20250314-103005- expected in
    // decodes().
    repo = NoteRepository(root, [] { return utc("2025-03-14T02:30:05Z"); });
}

void NoteRepositoryImportTest::decodes_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("markdown");
    // Both CRLF and the lone CR at the end become LF. The title is taken from the first heading
    // with text, whatever its level, and loses its bold marks, while the body keeps them.
    QTest::newRow("utf-8, level-two heading")
        << u"周会.md"_s << "intro\r\n## **产品** 周会\r\n正文\r"_ba << u"产品 周会"_s << u"intro\n## **产品** 周会\n正文\n"_s;
    // Without a heading the file name serves as title, and just the last suffix is cut:
    // "周会.2025.md" gives "周会.2025".
    QTest::newRow("no heading: file name") << u"周会.2025.md"_s << "正文"_ba << u"周会.2025"_s << u"正文"_s;
    // A bare "#" offers no title, so the search goes on to the next heading; the line itself stays
    // in the text.
    QTest::newRow("empty heading skipped") << u"a.md"_s << "#\n# 真标题\n"_ba << u"真标题"_s << u"#\n# 真标题\n"_s;
    // "标题" and "中文" in GB18030, then a four-byte sequence (U+1F600).
    QTest::newRow("gb18030") << u"旧.md"_s << "# \xb1\xea\xcc\xe2\n\xd6\xd0\xce\xc4 \x94\x39\xfc\x36"_ba << u"标题"_s
                             << u"# 标题\n中文 😀"_s;
}

void NoteRepositoryImportTest::decodes()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, title);
    QFETCH(QString, markdown);
    writeFile(docs + u'/' + fileName, bytes);
    NoteMeetingLink link;
    link.eventID = u"E"_s;
    link.start = utc("2024-01-01T01:00:00Z");
    link.title = u"会"_s;
    // The date given by the caller and the creation time from the clock are over a year apart, so
    // mixing them up would show below.
    const MeetingNote note = repo.importMarkdown(docs + u'/' + fileName, utc("2024-01-01T01:00:00Z"), link);
    QCOMPARE(note.meta.title, title);
    QCOMPARE(note.markdown, markdown);
    QCOMPARE(note.meta.date, utc("2024-01-01T01:00:00Z"));
    QCOMPARE(note.meta.created, utc("2025-03-14T02:30:05Z"));
    QCOMPARE(note.meta.meeting, link);
    QVERIFY(note.id.startsWith(u"20250314-103005-"_s));
    // Reading the note back shows that everything returned, the meeting link included, was also
    // written to disk.
    QCOMPARE(repo.load(note.id), note);
}

void NoteRepositoryImportTest::undecodableCreatesNothing()
{
    // The byte 0xff occurs in neither UTF-8 nor GB18030, so both attempts at decoding must fail.
    writeFile(docs + u"/bad.md"_s, "# a\n\x80\xff\xfe");
    try {
        repo.importMarkdown(docs + u"/bad.md"_s, utc("2025-01-01T00:00:00Z"));
        // A plain try block is used because the kind of the error matters too, not just its type.
        QFAIL("bytes of no known encoding must fail");
    } catch (const FileError &error) {
        QCOMPARE(error.kind(), FileError::Kind::encoding);
    }
    QVERIFY_THROWS_EXCEPTION(FileError, repo.importMarkdown(docs + u"/missing.md"_s, utc("2025-01-01T00:00:00Z")));
    // Neither failure may leave a half-made note folder, so reading and decoding have to succeed
    // before anything is created.
    QVERIFY(QDir(root).isEmpty());
}

void NoteRepositoryImportTest::copiesPicturesBesideTheFile()
{
    // The "~/docs" link below has to lead to docs, which lies in the "home" folder of the
    // temporary tree.
    qputenv("HOME", QFile::encodeName(tmp->filePath(u"home"_s)));
    writeFile(docs + u"/img/a.png"_s, "A");
    // Same file name as img/a.png but another file, which forces a new name in the flat assets
    // folder.
    writeFile(docs + u"/img2/a.png"_s, "other A");
    writeFile(docs + u"/a b.png"_s, "space");
    writeFile(docs + u"/x(1.jpg"_s, "paren");
    writeFile(docs + u"/img/t.png"_s, "titled");
    writeFile(docs + u"/img/home.gif"_s, "home");
    const QString md = u"# 导入\r\n"
                       "![a](img/a.png) 再来 ![a again](img/a.png) 链接 [看图](img/a.png)\n"
                       "![b](img2/a.png)\n"
                       "![c](a%20b.png) ![d](<x(1.jpg>)\n"
                       "![e](img/t.png \"标题\")\n"
                       "![f](~/docs/img/home.gif)\n"
                       "![g]("_s + docs + u"/img/a.png)\n"
                       "![web](https://x.cn/a.png) ![data](data:image/png;base64,AAAA) ![gone](img/none.png)\n"
                       "![spaced]( img/t.png )\n"_s;
    writeFile(docs + u"/note.md"_s, md.toUtf8());

    const MeetingNote note = repo.importMarkdown(docs + u"/note.md"_s, utc("2025-01-01T00:00:00Z"));
    // img/a.png is linked four times, once by its absolute path and once by a plain link, and all
    // four lead to one copy. The other a.png becomes "a 2.png". Names with a space or an open
    // bracket are put in angle brackets, since they would break the link otherwise. Web, data and
    // missing targets stay as written, and so does the link padded with spaces, although t.png
    // exists.
    const QString expected = u"# 导入\n"
                             "![a](assets/a.png) 再来 ![a again](assets/a.png) 链接 [看图](assets/a.png)\n"
                             "![b](<assets/a 2.png>)\n"
                             "![c](<assets/a b.png>) ![d](<assets/x(1.jpg>)\n"
                             "![e](assets/t.png \"标题\")\n"
                             "![f](assets/home.gif)\n"
                             "![g](assets/a.png)\n"
                             "![web](https://x.cn/a.png) ![data](data:image/png;base64,AAAA) ![gone](img/none.png)\n"
                             "![spaced]( img/t.png )\n"_s;
    QCOMPARE(note.markdown, expected);
    QStringList stored;
    for (const NoteAttachment &a : note.meta.attachments)
        stored << a.file + u'=' + QString::fromUtf8(readFile(repo.url(a, note.id).value()));
    // One entry per distinct file, in order of first appearance. Reading the bytes through url()
    // shows that each name belongs to the right picture.
    QCOMPARE(stored, (QStringList{u"a.png=A"_s, u"a 2.png=other A"_s, u"a b.png=space"_s, u"x(1.jpg=paren"_s,
                                  u"t.png=titled"_s, u"home.gif=home"_s}));
    // The name before the clash is remembered even though the file is stored as "a 2.png".
    QCOMPARE(note.meta.attachments[1].originalName, u"a.png"_s);
    QCOMPARE(repo.load(note.id), note);
    QCOMPARE(readFile(repo.folder(note.id).value() + u"/note.md"_s), expected.toUtf8());
}

void NoteRepositoryImportTest::takesNothingFromOutside_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("parent folder") << u"../outside.png"_s;
    QTest::newRow("far up") << u"../../x"_s;
    QTest::newRow("home key") << u"~/.ssh/id_rsa"_s;
    // The temporary path is not known while the table is filled, so @TMP@ stands in for it and the
    // test replaces it.
    QTest::newRow("absolute outside") << u"@TMP@/home/outside.png"_s;
    QTest::newRow("file url outside") << u"file://@TMP@/home/outside.png"_s;
    QTest::newRow("symlink inside pointing out") << u"link.png"_s;
    // The link target lies in the same folder, so location alone would allow it; the name of the
    // real file, "key", is not that of a picture.
    QTest::newRow("image name linked to a key") << u"key.png"_s;
    QTest::newRow("not a picture") << u"secret.txt"_s;
    QTest::newRow("a folder") << u"folder.png"_s;
}

void NoteRepositoryImportTest::takesNothingFromOutside()
{
    QFETCH(QString, link);
    link.replace(u"@TMP@"_s, tmp->path());
    qputenv("HOME", QFile::encodeName(tmp->filePath(u"home"_s)));
    // The targets really exist, so a link left alone was refused and not merely found missing.
    writeFile(tmp->filePath(u"home/outside.png"_s), "outside");
    writeFile(tmp->filePath(u"home/.ssh/id_rsa"_s), "KEY");
    writeFile(tmp->filePath(u"x"_s), "x");
    writeFile(docs + u"/secret.txt"_s, "secret");
    writeFile(docs + u"/key"_s, "KEY");
    QDir().mkpath(docs + u"/folder.png"_s);
    QVERIFY(QFile::link(tmp->filePath(u"home/outside.png"_s), docs + u"/link.png"_s));
    QVERIFY(QFile::link(docs + u"/key"_s, docs + u"/key.png"_s));

    const QString md = u"![p]("_s + link + u")\n"_s;
    writeFile(docs + u"/note.md"_s, md.toUtf8());
    const MeetingNote note = repo.importMarkdown(docs + u"/note.md"_s, utc("2025-01-01T00:00:00Z"));
    // A refused picture does not stop the import. The link keeps its text, no attachment is
    // recorded, and not even an empty assets folder is made.
    QCOMPARE(note.markdown, md);
    QVERIFY(note.meta.attachments.isEmpty());
    QVERIFY(!QFileInfo::exists(repo.assets(note.id).value()));
}

void NoteRepositoryImportTest::localFile_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected"); // a local path; empty: nothing
    QTest::newRow("http") << u"http://a/b.png"_s << QString();
    QTest::newRow("https") << u"https://a/b.png"_s << QString();
    QTest::newRow("data") << u"data:image/png;base64,AA"_s << QString();
    // The scheme test is case-sensitive, so this counts as a relative path; cleaning it then
    // reduces "//" to "/".
    QTest::newRow("HTTP capitals is a path") << u"HTTP://a.png"_s << u"/base/HTTP:/a.png"_s;
    QTest::newRow("file url") << u"file:///x/a%20b.png"_s << u"/x/a b.png"_s;
    // The path is returned although it lies outside /base. This function just translates; keeping
    // to the document's folder is a separate rule of the import.
    QTest::newRow("absolute") << u"/x/../y/a.png"_s << u"/y/a.png"_s;
    // Built from the current home folder because earlier tests change HOME.
    QTest::newRow("tilde") << u"~/p.png"_s << QDir::homePath() + u"/p.png"_s;
    // "./img/.." cancels out and %20 becomes a space, leaving "/base/a b.png".
    QTest::newRow("relative") << u"./img/../a%20b.png"_s << u"/base/a b.png"_s;
    // "zz" is not a hex number, so the text is kept as it stands instead of being dropped.
    QTest::newRow("bad escape kept") << u"a%zz.png"_s << u"/base/a%zz.png"_s;
    QTest::newRow("escaped chinese") << u"%E5%9B%BE.png"_s << u"/base/图.png"_s;
}

void NoteRepositoryImportTest::localFile()
{
    QFETCH(QString, target);
    QFETCH(QString, expected);
    const auto url = NoteRepository::localFile(target, u"/base"_s);
    // "No result" and an empty string look alike here, which is why an empty expected value can
    // stand for nothing.
    QCOMPARE(url ? url->toLocalFile() : QString(), expected);
}

void NoteRepositoryImportTest::resolve()
{
    // No such note exists on disk: the address is worked out from the root, the note id and the
    // link alone. Web addresses pass through unchanged, data links give nothing.
    QCOMPARE(repo.resolve(u"assets/a b.png"_s, u"n1"_s), QUrl::fromLocalFile(root + u"/n1/assets/a b.png"_s));
    QCOMPARE(repo.resolve(u"https://x.cn/a"_s, u"n1"_s), QUrl(u"https://x.cn/a"_s));
    QCOMPARE(repo.resolve(u"data:image/png;base64,AA"_s, u"n1"_s), std::nullopt);
    // As a note id, ".." would lead to the folder above the root, so it gives no address even
    // though the link itself is ordinary.
    QCOMPARE(repo.resolve(u"assets/a.png"_s, u".."_s), std::nullopt);
}

QTEST_APPLESS_MAIN(NoteRepositoryImportTest)
#include "NoteRepositoryImportTest.moc"
