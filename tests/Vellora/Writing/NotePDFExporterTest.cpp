#include "NotesRig.h"
#include "Writing/MDListView.h"
#include "Writing/MDImageView.h"
#include "Writing/NotePDFExporter.h"
#include "Writing/PDFPageViews.h"
#include "App/Developer/DemoNotes.h"
#include "Support/Fmt.h"

#include <QEventLoop>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace vellora;
using vellora::test::NotesRig;
using Placement = NotePDFExporter::Placement;
using Pages = QList<NotePDFExporter::Page>;

Q_DECLARE_METATYPE(Pages)

namespace {

const QTimeZone zone("Asia/Shanghai");
const QDateTime now(QDate(2026, 3, 18), QTime(15, 0), zone);

QString poppler(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return u"<%1 failed>"_s.arg(tool);
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::optional<QString> exportNow(const MeetingNote &note, NoteStore &store, const QString &path)
{
    std::optional<QString> result = u"<never finished>"_s;
    QEventLoop loop;
    NotePDFExporter::exportNote(note, store.resolver(note.id), &store, path, &store, [&](std::optional<QString> error) {
        result = error;
        loop.quit();
    });
    loop.exec();
    return result;
}

// The gaps of the pieces, and which keep with the next.
QString shape(const QList<NotePDFExporter::Piece> &pieces)
{
    QStringList out;
    for (const auto &piece : pieces)
        out << QString::number(piece.gap) + (piece.keepWithNext ? u"k"_s : QString());
    return out.join(u' ');
}

} // namespace

class NotePDFExporterTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A temporary folder of its own, so that what other programs leave in
        // the shared one does not count as left behind by the export.
        QVERIFY(m_temp.isValid());
        qputenv("TMPDIR", m_temp.path().toUtf8());
        qputenv("TZ", "Asia/Shanghai");
        Fmt::setClock([] { return now; });
    }
    void cleanupTestCase() { Fmt::setClock({}); }

    void layout_data();
    void layout();
    void markdownPiecesGaps();
    void picturesShownByTheTextAreNotRepeated();
    void meetingDetail_data();
    void meetingDetail();
    void attachmentMeta_data();
    void attachmentMeta();
    void downloadNames_data();
    void downloadNames();
    void exportsEveryKindOfPiece();
    void titleOnlyIsOnePage();
    void emptyFreeNotePrintsItsTitle();
    void failuresKeepTheOldFile();

private:
    QTemporaryDir m_temp;
};

void NotePDFExporterTest::layout_data()
{
    QTest::addColumn<QList<double>>("heights");
    QTest::addColumn<QList<double>>("gaps");
    QTest::addColumn<QList<int>>("keep");
    QTest::addColumn<Pages>("expected");

    QTest::newRow("all fit") << QList<double>{100, 200} << QList<double>{0, 14} << QList<int>{}
                             << Pages{{{0, 0, 0, 100}, {1, 114, 0, 200}}};
    // 600 + 14 + 50 leaves 58 below the heading; the table's gap and 60 of its
    // height do not fit there, so the heading moves on (and the table, too
    // tall to follow it, starts a page of its own).
    QTest::newRow("heading moves with a tall table")
        << QList<double>{600, 50, 700} << QList<double>{0, 14, 14} << QList<int>{1}
        << Pages{{{0, 0, 0, 600}}, {{1, 0, 0, 50}}, {{2, 0, 0, 700}}};
    // With 74 more room the look-ahead (capped at 60) fits and the heading stays.
    QTest::newRow("heading stays when 60 pt follow")
        << QList<double>{526, 50, 700} << QList<double>{0, 14, 14} << QList<int>{1}
        << Pages{{{0, 0, 0, 526}, {1, 540, 0, 50}}, {{2, 0, 0, 700}}};
    QTest::newRow("whole piece starts the next page, gap dropped")
        << QList<double>{700, 100} << QList<double>{0, 14} << QList<int>{} << Pages{{{0, 0, 0, 700}}, {{1, 0, 0, 100}}};
    QTest::newRow("1500 sliced on three new pages")
        << QList<double>{100, 1500, 40} << QList<double>{0, 14, 14} << QList<int>{}
        << Pages{{{0, 0, 0, 100}}, {{1, 0, 0, 722}}, {{1, 0, 722, 1444}}, {{1, 0, 1444, 1500}, {2, 70, 0, 40}}};
    // The last piece counts its own gap and nothing below it.
    QTest::newRow("keep-with-next as the last piece")
        << QList<double>{690, 10} << QList<double>{0, 14} << QList<int>{1} << Pages{{{0, 0, 0, 690}}, {{1, 0, 0, 10}}};
    QTest::newRow("keep-with-next last piece that fits")
        << QList<double>{680, 10} << QList<double>{0, 14} << QList<int>{1}
        << Pages{{{0, 0, 0, 680}, {1, 694, 0, 10}}};
}

void NotePDFExporterTest::layout()
{
    QFETCH(QList<double>, heights);
    QFETCH(QList<double>, gaps);
    QFETCH(QList<int>, keep);
    QFETCH(Pages, expected);
    const QSet<int> set(keep.begin(), keep.end());
    QCOMPARE(NotePDFExporter::layout(heights, gaps, set), expected);
}

void NotePDFExporterTest::markdownPiecesGaps()
{
    const MDContext ctx;
    const auto pieces = NotePDFExporter::markdownPieces(u"- a\n- b\n- c\n- d\n- e\n\n## 结论\n\n正文"_s, ctx, 22);
    QCOMPARE(shape(pieces), u"22 6 6 6 6 14k 14"_s);
    for (int i = 0; i < 5; ++i)
        QVERIFY(dynamic_cast<MDListView *>(pieces[i].block.get()));
    // An empty text gives no piece at all.
    QVERIFY(NotePDFExporter::markdownPieces(u"\n \n"_s, ctx, 0).isEmpty());
}

void NotePDFExporterTest::picturesShownByTheTextAreNotRepeated()
{
    NotesRig rig;
    auto note = rig.notes->create(u"周会"_s, now);
    QVERIFY(note);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString shownName = u"白板 草图.png"_s;
    const QString folder = rig.sandbox.folder(u"in"_s);
    QVERIFY(image.save(folder + u'/' + shownName));
    QVERIFY(image.save(folder + u"/其他.png"_s));
    MeetingNote record = *note;
    const auto shown = rig.notes->addFile(folder + u'/' + shownName, record);
    const auto other = rig.notes->addFile(folder + u"/其他.png"_s, record);
    QVERIFY(shown && other);
    const QString encoded = QString::fromUtf8(QUrl::toPercentEncoding(shown->path(), "/"));
    rig.notes->update(note->id, false, [&](MeetingNote &n) { n.markdown = u"# 周会\n\n![]("_s + encoded + u")\n"_s; });
    record = *rig.notes->note(note->id);

    QCOMPARE(NotePDFExporter::unshownImages(record), QList<NoteAttachment>{*other});
    const auto pieces = NotePDFExporter::buildPieces(record, [](const QString &) { return std::nullopt; });
    // header, the picture in the text, the pictures title, the other picture
    QCOMPARE(shape(pieces), u"0 22 26k 10"_s);
    auto *title = dynamic_cast<PDFSectionTitle *>(pieces[2].view.get());
    QVERIFY(title);
    QCOMPARE(title->title(), u"图片"_s);
    QCOMPARE(title->count(), 1);
    QVERIFY(dynamic_cast<MDImageView *>(pieces[3].block.get()));
}

void NotePDFExporterTest::meetingDetail_data()
{
    QTest::addColumn<halvero::NoteMeetingLink>("link");
    QTest::addColumn<QString>("expected");
    halvero::NoteMeetingLink link;
    link.title = u"评审"_s;
    link.start = QDateTime(QDate(2026, 3, 18), QTime(14, 0), zone);
    QTest::newRow("day only") << link << Fmt::dayFull(link.start);
    link.location = u"3 号会议室"_s;
    link.calendarTitle = u"工作"_s;
    QTest::newRow("no end") << link << Fmt::dayFull(link.start) + u" · 3 号会议室 · 工作"_s;
    link.end = link.start.addSecs(3600);
    link.location = u""_s;
    link.calendarTitle.reset();
    QTest::newRow("empty place, no calendar")
        << link << Fmt::dayFull(link.start) + u" · "_s + Fmt::range(link.start, *link.end);
}

void NotePDFExporterTest::meetingDetail()
{
    QFETCH(halvero::NoteMeetingLink, link);
    QFETCH(QString, expected);
    QCOMPARE(PDFMeetingCard::detail(link), expected);
}

void NotePDFExporterTest::attachmentMeta_data()
{
    QTest::addColumn<halvero::NoteAttachment>("attachment");
    QTest::addColumn<QString>("expected");
    halvero::NoteAttachment audio;
    audio.file = u"rec.m4a"_s;
    audio.kind = halvero::AttachmentKind::audio;
    audio.bytes = 1048576;
    audio.duration = 45.6;
    QTest::newRow("recording") << audio << u"46秒 · "_s + Fmt::bytes(1048576) + u" · assets/rec.m4a"_s;
    halvero::NoteAttachment file;
    file.file = u"方案.pdf"_s;
    file.bytes = 2048;
    QTest::newRow("file") << file << u"2 KB · assets/方案.pdf"_s;
}

void NotePDFExporterTest::attachmentMeta()
{
    QFETCH(halvero::NoteAttachment, attachment);
    QFETCH(QString, expected);
    QCOMPARE(PDFAttachmentRow::meta(attachment), expected);
}

void NotePDFExporterTest::downloadNames_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("extension");
    QTest::newRow("png") << u"https://example.com/a/b.png"_s << u"png"_s;
    QTest::newRow("no extension") << u"https://example.com/a/b"_s << u"img"_s;
    QTest::newRow("too long") << u"https://example.com/b.jpegxl"_s << u"img"_s;
    QTest::newRow("not plain") << u"https://example.com/b.p%2Fng"_s << u"img"_s;
    QTest::newRow("query ignored") << u"HTTPS://example.com/b.webp?x=1.exe"_s << u"webp"_s;
}

void NotePDFExporterTest::downloadNames()
{
    QFETCH(QString, url);
    QFETCH(QString, extension);
    const QString name = NotePDFExporter::downloadName(QUrl(url));
    QVERIFY2(QRegularExpression(u"^vellora-pdf-[0-9a-f-]{36}\\."_s + extension + u'$').match(name).hasMatch(),
             qPrintable(name));
}

void NotePDFExporterTest::exportsEveryKindOfPiece()
{
    NotesRig rig;
    auto created = rig.notes->create(u"季度评审"_s, now);
    QVERIFY(created);
    MeetingNote record = *created;
    const QString in = rig.sandbox.folder(u"in"_s);
    const auto tone = DemoNotes::tone(in);
    QVERIFY(tone);
    QVERIFY(rig.notes->addFile(*tone, record));
    QFile doc(in + u"/预算表.xlsx"_s);
    QVERIFY(doc.open(QIODevice::WriteOnly));
    doc.write("budget");
    doc.close();
    QVERIFY(rig.notes->addFile(doc.fileName(), record));
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(rig.notes->addImage(image, record.id));
    halvero::NoteMeetingLink link;
    link.eventID = u"e1"_s;
    link.title = u"季度评审会"_s;
    link.start = now;
    link.end = now.addSecs(3600);
    link.location = u"大会议室"_s;
    rig.notes->update(record.id, false, [&](MeetingNote &n) {
        n.meta.meeting = link;
        n.meta.tags = {u"评审"_s};
        n.markdown = u"# 季度评审\n\n## 议程\n\n段落里有 **粗体** 和 `code`。\n\n> [!NOTE] 提醒正文\n\n"
                     "> 引用一句\n\n1. 第一项\n2. 第二项\n\n- [ ] 待办甲\n- [x] 完成乙\n\n"
                     "| 列一 | 列二 |\n| --- | --- |\n| 单元格 | 数值 |\n\n```\nlet x = 1\n```\n\n---\n\n尾段"_s;
    });
    record = *rig.notes->note(record.id);

    const QString pdf = rig.sandbox.folder(u"out"_s) + u"/评审.pdf"_s;
    QCOMPARE(exportNow(record, *rig.notes, pdf), std::nullopt);

    const QString info = poppler(u"pdfinfo"_s, {pdf});
    QVERIFY2(info.contains(QRegularExpression(u"Page size: +595 x 842 pts"_s)), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(u"Title: +季度评审\n"_s)), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(u"Creator: +澜序\n"_s)), qPrintable(info));
    const QStringList fonts = poppler(u"pdffonts"_s, {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY(!fonts.isEmpty());
    for (const QString &font : fonts)
        QVERIFY2(font.contains(QRegularExpression(u"\\s+yes\\s+(yes|no)\\s+yes\\s+"_s)), qPrintable(font));
    const QString text = poppler(u"pdftotext"_s, {pdf, u"-"_s});
    for (const QString &expected : {u"季度评审"_s, u"季度评审会"_s, u"大会议室"_s, u"#评审"_s, u"录音"_s, u"评审会录音.wav"_s,
                                    u"议程"_s, u"粗体"_s, u"提醒正文"_s, u"引用一句"_s, u"第二项"_s, u"待办甲"_s,
                                    u"单元格"_s, u"let x = 1"_s, u"尾段"_s, u"图片"_s, u"附件"_s, u"预算表.xlsx"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected + u" missing in:\n"_s + text));
    // The title heading of the text is not printed again: the title shows
    // in the header and in each page's footer only.
    const int pages = QRegularExpression(u"Pages: +(\\d+)"_s).match(info).captured(1).toInt();
    QVERIFY(pages >= 1);
    QCOMPARE(text.count(u"季度评审\n"_s), pages + 1);
    // No downloads folder is left behind.
    QVERIFY(QDir::temp().entryList({u"vellora-pdf-*"_s}, QDir::AllEntries).isEmpty());
}

void NotePDFExporterTest::titleOnlyIsOnePage()
{
    NotesRig rig;
    auto note = rig.notes->create(u""_s, now);
    QVERIFY(note);
    const QString pdf = rig.sandbox.folder(u"out"_s) + u"/a.pdf"_s;
    QCOMPARE(exportNow(*note, *rig.notes, pdf), std::nullopt);
    QVERIFY(poppler(u"pdfinfo"_s, {pdf}).contains(QRegularExpression(u"Pages: +1\n"_s)));
    const QString text = poppler(u"pdftotext"_s, {pdf, u"-"_s});
    QVERIFY2(text.contains(u"无标题纪要"_s) && text.contains(QRegularExpression(u"1 ?/ ?1"_s)), qPrintable(text));
}

void NotePDFExporterTest::emptyFreeNotePrintsItsTitle()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"free.pdf"_s);
    QObject context;
    std::optional<QString> result = u"<never>"_s;
    QEventLoop loop;
    NotePDFExporter::exportMarkdown(u""_s, u"随手记"_s, {}, pdf, &context, [&](std::optional<QString> error) {
        result = error;
        loop.quit();
    });
    loop.exec();
    QCOMPARE(result, std::nullopt);
    const QString text = poppler(u"pdftotext"_s, {pdf, u"-"_s});
    QVERIFY2(text.count(u"随手记"_s) == 2, qPrintable(text)); // the title and the footer
}

void NotePDFExporterTest::failuresKeepTheOldFile()
{
    NotesRig rig;
    auto note = rig.notes->create(u"周会"_s, now);
    QVERIFY(note);
    QCOMPARE(exportNow(*note, *rig.notes, rig.root + u"/no/such/folder/a.pdf"_s), u"无法创建 PDF 文件"_s);

    const QString pdf = rig.sandbox.folder(u"out"_s) + u"/a.pdf"_s;
    QFile old(pdf);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("the user's file");
    old.close();
    NotePDFExporter::failWhileWriting = true;
    const auto result = exportNow(*note, *rig.notes, pdf);
    NotePDFExporter::failWhileWriting = false;
    QCOMPARE(result, u"无法创建 PDF 文件"_s);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("the user's file"));
    QCOMPARE(QDir(QFileInfo(pdf).path()).entryList(QDir::Files), QStringList{u"a.pdf"_s});
}

QTEST_MAIN(NotePDFExporterTest)
#include "NotePDFExporterTest.moc"
