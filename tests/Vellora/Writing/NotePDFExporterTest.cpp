#include "BytesRead.h"
#include "NotesRig.h"
#include "Writing/MDListView.h"
#include "Writing/MDImageView.h"
#include "Writing/NotePDFExporter.h"
#include "Writing/PDFPageViews.h"
#include "App/Developer/DemoNotes.h"
#include "Platform/RemoteImageLoader.h"
#include "Support/Appearance.h"
#include "Support/Fmt.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontDatabase>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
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

std::optional<QString> exportMarkdownNow(const QString &markdown, const QString &path,
                                         NotePDFExporter::Resolve resolve = {})
{
    QObject context;
    std::optional<QString> result = u"<never finished>"_s;
    QEventLoop loop;
    NotePDFExporter::exportMarkdown(markdown, u"导出"_s, std::move(resolve), path, &context,
                                    [&](std::optional<QString> error) {
                                        result = error;
                                        loop.quit();
                                    });
    loop.exec();
    return result;
}

// A line of text in a font of its own, as a piece of the document.
class FontLine : public PDFPageView {
public:
    FontLine(QFont font, QString text) : m_font(std::move(font)), m_text(std::move(text)) {}

protected:
    double draw(QPainter *painter, double width) const override
    {
        if (painter) {
            painter->setFont(m_font);
            painter->setPen(Qt::black);
            painter->drawText(QRectF(0, 0, width, 40), Qt::AlignLeft | Qt::AlignTop, m_text);
        }
        return 40;
    }

private:
    QFont m_font;
    QString m_text;
};

// DejaVu Sans as a user font whose names hold "endobj": the PostScript name
// "Dejaendobj", the family "Endobj Sans" (each as long as the name it
// replaces, so that the name table stays whole). Its family, or nothing
// when DejaVu Sans is not installed.
QString endobjFontFamily()
{
    QFile file(u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray font = file.readAll();
    const auto rename = [&font](QByteArrayView from, QByteArrayView to) {
        const auto wide = [](QByteArrayView text) { // the name table's UTF-16BE
            QByteArray out;
            for (const char c : text)
                out.append('\0').append(c);
            return out;
        };
        font.replace(from, to).replace(wide(from), wide(to));
    };
    rename("DejaVuSans", "Dejaendobj");
    rename("DejaVu Sans", "Endobj Sans");
    const int id = QFontDatabase::addApplicationFontFromData(font);
    return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
}

QString withoutSpace(QString text)
{
    text.remove(QRegularExpression(u"\\s+"_s));
    return text;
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
    void cleanupTestCase()
    {
        Fmt::setClock({});
        // The web pictures' network objects live on Qt's own network thread.
        // Let go with the application object, after the last event loop, they
        // are sometimes never freed, which the leak checker rightly reports;
        // let go here, while events still run, they are.
        delete &RemoteImageLoader::shared();
        QTest::qWait(500);
    }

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
    void textReadsBackAsWritten_data();
    void textReadsBackAsWritten();
    void userFontNamedEndobjReadsBack();
    void darkDesktopPrintsTheSamePage();
    void picturesDecodeOnTheWorkerAtTheirPrintedSize();
    void anyFailureIsTheExportsText();
    void tallBlocksArePaintedASliceAPage_data();
    void tallBlocksArePaintedASliceAPage();
    void webPicturesShareOneDeadline();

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
    const auto keptOld = [&] {
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("the user's file"));
        old.close();
        QCOMPARE(QDir(QFileInfo(pdf).path()).entryList(QDir::Files), QStringList{u"a.pdf"_s});
    };
    NotePDFExporter::failWhileWriting = true;
    auto result = exportNow(*note, *rig.notes, pdf);
    NotePDFExporter::failWhileWriting = false;
    QCOMPARE(result, u"无法创建 PDF 文件"_s);
    keptOld();

    // A document whose text maps cannot be rewritten would read back wrong:
    // objects no longer where the cross-reference table places them.
    NotePDFExporter::alterWritten = [](QByteArray &written) { written.insert(written.indexOf("\n1 0 obj"), ' '); };
    result = exportNow(*note, *rig.notes, pdf);
    NotePDFExporter::alterWritten = {};
    QCOMPARE(result, u"无法创建 PDF 文件"_s);
    keptOld();
}

void NotePDFExporterTest::textReadsBackAsWritten_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QStringList>("expected");
    // Ideographs whose glyphs the CJK fonts share with radicals, digits after
    // Latin letters (tabular digits are reached only through shaping),
    // full-width punctuation, and every kind of block and run.
    QTest::newRow("radicals") << u"首页 见 门 言 车 长 马 鱼 龙 齐 风 飞 食 金\n\n整理评审意见"_s
                              << QStringList{u"首页见门言车长马鱼龙齐风飞食金"_s, u"整理评审意见"_s};
    QTest::newRow("digits") << u"# Q4 规划\n\n目标 #Q4 规划，A1 区 2027 年"_s
                            << QStringList{u"Q4规划"_s, u"目标#Q4规划，A1区2027年"_s};
    QTest::newRow("punctuation") << u"问：“可以吗？”（是的）！【注】《指南》、；……"_s
                                 << QStringList{u"问：“可以吗？”（是的）！【注】《指南》、；……"_s};
    QTest::newRow("code") << u"```swift\nlet total = items.count * 2027 // 首页\nprint(\"Q4\")\n```"_s
                          << QStringList{u"swift"_s, u"lettotal=items.count*2027//首页"_s, u"print(\"Q4\")"_s};
    QTest::newRow("table") << u"| 门店 | 金额 |\n| --- | ---: |\n| A1 首页 | 2027 |"_s
                           << QStringList{u"门店"_s, u"金额"_s, u"A1首页"_s, u"2027"_s};
    QTest::newRow("tasks") << u"- [ ] 确认首页 Q4\n- [x] 整理评审意见"_s
                           << QStringList{u"确认首页Q4"_s, u"整理评审意见"_s};
    QTest::newRow("runs") << u"**粗体 Q4 页** 和 *斜体 A1 见*，`code 2027 门`"_s
                          << QStringList{u"粗体Q4页和斜体A1见，code2027门"_s};
    QTest::newRow("emoji") << u"完成 🎉 好 👍🏽"_s << QStringList{u"完成🎉好👍🏽"_s};
}

void NotePDFExporterTest::textReadsBackAsWritten()
{
    QFETCH(QString, markdown);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"text.pdf"_s);
    QCOMPARE(exportMarkdownNow(markdown, pdf), std::nullopt);
    const QString text = withoutSpace(poppler(u"pdftotext"_s, {pdf, u"-"_s}));
    for (const QString &line : expected)
        QVERIFY2(text.contains(line), qPrintable(line + u" missing in: "_s + text));
    for (const QChar c : text)
        QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF, qPrintable(u"a radical in: "_s + text));
}

void NotePDFExporterTest::userFontNamedEndobjReadsBack()
{
    const QString family = endobjFontFamily();
    if (family.isEmpty())
        QSKIP("DejaVu Sans is not installed");
    QFont font(family);
    font.setPixelSize(14);
    QVERIFY(QFontInfo(font).family() == family);
    QList<NotePDFExporter::Piece> pieces(1);
    // A ligature, digits and a colon, and Arabic: glyphs that Qt's own text
    // maps name wrongly or not at all.
    pieces[0].view = std::make_shared<FontLine>(font, u"office 12:30 مرحبا"_s);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"font.pdf"_s);
    NotePDFExporter::render(pieces, u"导出"_s, pdf);

    QVERIFY2(poppler(u"pdffonts"_s, {pdf}).contains(u"Dejaendobj"_s), qPrintable(poppler(u"pdffonts"_s, {pdf})));
    const QString text = poppler(u"pdftotext"_s, {pdf, u"-"_s});
    for (const QString &expected : {u"office"_s, u"12:30"_s, u"مرحبا"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected + u" missing in: "_s + text));
}

void NotePDFExporterTest::darkDesktopPrintsTheSamePage()
{
    // Every colour a body can take: text, inline code, links, quotes,
    // callouts, code, tables, tasks, a picture placeholder.
    const QString markdown = u"# 标题\n\n正文 `code` 和 [链接](https://example.com)。\n\n> 引用\n\n"
                             "> [!NOTE] 提醒\n\n```\nlet x = 1\n```\n\n| 甲 | 乙 |\n| --- | --- |\n| 1 | 2 |\n\n"
                             "- [ ] 待办\n- [x] 完成\n\n---\n\n![图](missing.png)"_s;
    QTemporaryDir dir;
    QList<QImage> pages;
    for (const bool dark : {false, true}) {
        Appearance::setOverride(dark);
        const QString pdf = dir.filePath(dark ? u"dark.pdf"_s : u"light.pdf"_s);
        const auto error = exportMarkdownNow(markdown, pdf);
        Appearance::setOverride(std::nullopt);
        QCOMPARE(error, std::nullopt);
        const QString prefix = dir.filePath(dark ? u"dark"_s : u"light"_s);
        QProcess render;
        render.start(u"pdftoppm"_s, {u"-r"_s, u"30"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-png"_s,
                                     u"-singlefile"_s, pdf, prefix});
        QVERIFY(render.waitForFinished(30000) && render.exitCode() == 0);
        pages << QImage(prefix + u".png"_s);
        QVERIFY(!pages.last().isNull());
    }
    QCOMPARE(pages[1], pages[0]);
    // And it is the light look: the body text is dark on the white page.
    const QImage &page = pages[0];
    int darkest = 255;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            darkest = std::min(darkest, qGray(page.pixel(x, y)));
    QVERIFY2(darkest < 100, qPrintable(QString::number(darkest)));
}

void NotePDFExporterTest::picturesDecodeOnTheWorkerAtTheirPrintedSize()
{
    QTemporaryDir dir;
    // A phone's photo, with grain to keep the file as heavy as a photograph's,
    // and a small screenshot.
    const auto save = [&dir](const QString &name, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        QRandomGenerator grain(7);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb(x * 255 / image.width(), y * 255 / image.height(), int(grain.bounded(256)));
        }
        const QString path = dir.filePath(name);
        return image.save(path, "JPEG", 90) ? path : QString();
    };
    const QString photo = save(u"照片.jpg"_s, QSize(4000, 3000));
    const QString screenshot = save(u"截图.jpg"_s, QSize(640, 400));
    QVERIFY(!photo.isEmpty() && !screenshot.isEmpty());
    const NotePDFExporter::Resolve resolve = [](const QString &source) -> std::optional<QUrl> {
        return QUrl::fromLocalFile(source);
    };
    MDContext ctx;
    ctx.resolve = resolve;
    const QString markdown = u"![](%1)"_s.arg(photo);

    // The pieces are made on the window's thread: nothing of the picture is
    // read there. (Made once before without it, so that fonts are loaded.)
    NotePDFExporter::markdownPieces(u"![图](missing.png)\n\n文字"_s, ctx, 0);
    const qint64 before = bytesReadSoFar();
    const QList<NotePDFExporter::Piece> pieces = NotePDFExporter::markdownPieces(markdown, ctx, 0);
    const qint64 read = bytesReadSoFar() - before;
    QVERIFY2(read < QFileInfo(photo).size() / 8, qPrintable(u"%1 of %2 bytes read"_s.arg(read).arg(QFileInfo(photo).size())));
    // Laid out from the header as before: 491 wide, the proportions kept.
    QCOMPARE(pieces.first().measure(NotePDFExporter::contentWidth), 369.0);

    // The page holds each picture at 300 dots per inch of its printed size,
    // never with more pixels than it has.
    const QString pdf = dir.filePath(u"照片.pdf"_s);
    QCOMPARE(exportMarkdownNow(markdown + u"\n\n![](%1)"_s.arg(screenshot), pdf, resolve), std::nullopt);
    const QStringList images = poppler(u"pdfimages"_s, {u"-list"_s, pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    QCOMPARE(images.size(), 2);
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi …
    const QStringList big = images[0].simplified().split(u' ');
    QVERIFY2(big.value(3).toInt() >= 2040 && big.value(3).toInt() <= 2047 && big.value(4).toInt() >= 1530
                 && big.value(4).toInt() <= 1536 && std::abs(big.value(12).toInt() - 300) <= 2,
             qPrintable(images[0]));
    const QStringList small = images[1].simplified().split(u' ');
    QVERIFY2(small.value(3) == u"640"_s && small.value(4) == u"400"_s, qPrintable(images[1]));
}

void NotePDFExporterTest::anyFailureIsTheExportsText()
{
    // A resolver that throws what no export expects: the export fails with
    // its text instead of ending the process from a queued call.
    QTemporaryDir dir;
    const auto throwing = [](const QString &) -> std::optional<QUrl> { throw std::runtime_error("resolver"); };
    QCOMPARE(exportMarkdownNow(u"![图](a.png)"_s, dir.filePath(u"a.pdf"_s), throwing), u"无法创建 PDF 文件"_s);
    QVERIFY(!QFile::exists(dir.filePath(u"a.pdf"_s)));
}

void NotePDFExporterTest::tallBlocksArePaintedASliceAPage_data()
{
    QTest::addColumn<QString>("markdown");
    QString code = u"```\n"_s;
    QString table = u"| 序号 | 内容 |\n| --- | --- |\n"_s;
    QString quote;
    for (int i = 0; i < 10000; ++i) {
        code += u"line %1 of the code block\n"_s.arg(i);
        if (i < 3000) {
            table += u"| %1 | 第 %1 行 |\n"_s.arg(i);
            quote += u"> 引用第 %1 行\n>\n"_s.arg(i);
        }
    }
    QTest::newRow("code") << code + u"```"_s;
    QTest::newRow("table") << table;
    QTest::newRow("quote") << quote;
}

void NotePDFExporterTest::tallBlocksArePaintedASliceAPage()
{
    // A block of many pages: each page gets its own slice of the block, so
    // the document grows with the text, not with the text times its pages
    // (every glyph drawn, clipped or not, is written into the page).
    QFETCH(QString, markdown);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"tall.pdf"_s);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(exportMarkdownNow(markdown, pdf), std::nullopt);
    const qint64 ms = clock.elapsed();
    const int pages = QRegularExpression(u"Pages: +(\\d+)"_s).match(poppler(u"pdfinfo"_s, {pdf})).captured(1).toInt();
    QVERIFY2(pages > 20, qPrintable(QString::number(pages)));
    const qint64 bytes = QFileInfo(pdf).size();
    QVERIFY2(bytes < markdown.size() * 6 + 200000,
             qPrintable(u"%1 bytes for %2 pages of %3 characters"_s.arg(bytes).arg(pages).arg(markdown.size())));
    // Loose, for a loaded machine: the whole-block painting took minutes.
#ifdef __SANITIZE_ADDRESS__
    // Painting under the sanitizers runs several times slower.
    constexpr qint64 bound = 120000;
#else
    constexpr qint64 bound = 30000;
#endif
    QVERIFY2(ms < bound, qPrintable(QString::number(ms)));
}

void NotePDFExporterTest::webPicturesShareOneDeadline()
{
    // Servers that take the connection and never answer: the pictures are
    // waited for together, up to one deadline, not one after another.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    RemoteImageLoader &loader = RemoteImageLoader::shared();
    const RemoteImageLoader::Limits limits = loader.limits();
    RemoteImageLoader::Limits slow = limits;
    slow.timeoutMs = 8000;
    loader.setLimits(slow);
    loader.setHostRule([](const QHostAddress &) { return true; });
    NotePDFExporter::downloadDeadlineMs = 1000;
    QString markdown;
    for (int i = 0; i < 4; ++i)
        markdown += u"![图%1](http://127.0.0.1:%2/%1.png)\n\n"_s.arg(i).arg(silent.serverPort());
    QTemporaryDir dir;
    QElapsedTimer clock;
    clock.start();
    const auto error = exportMarkdownNow(markdown, dir.filePath(u"web.pdf"_s));
    const qint64 ms = clock.elapsed();
    NotePDFExporter::downloadDeadlineMs = 10000;
    loader.setLimits(limits);
    loader.setHostRule(&RemoteImageLoader::isPublicAddress);
    QCOMPARE(error, std::nullopt);
    QVERIFY2(ms >= 900 && ms < 6000, qPrintable(QString::number(ms)));
}

QTEST_MAIN(NotePDFExporterTest)
#include "NotePDFExporterTest.moc"
