/*
 * Drives the notes page through its widgets and checks that page, store and disk agree. Keys and
 * calls go to the view, edits land in the store, the rig's timers trigger saves, and the files are
 * then read back. The rig stands in for the desktop: save panels take answers queued beforehand,
 * and the workspace records what was opened or revealed. The voice route stack, reduced motion and
 * the appearance override are shared by the whole process, so tests compare the stack with its
 * earlier size and reset the other two at the end.
 */
#include "Duo/DuoView.h"
#include "Duo/DuoList.h"
#include "Duo/DuoRow.h"
#include "Duo/DuoTextView.h"
#include "Duo/DuoToast.h"
#include "Duo/RudeveruSheet.h"
#include "DuoRig.h"
#include "Manager/ManagerRoot.h"
#include "Services/VoiceRouter.h"
#include "Support/AppButton.h"
#include "Support/Appearance.h"
#include "Support/SearchField.h"
#include "Writing/AudioRow.h"
#include "Writing/ImageLightbox.h"
#include "Writing/MarkdownEditor.h"
#include "Writing/MarkdownView.h"

#include <QBuffer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vellora;
using vellora::test::DuoPageRig;

namespace {

// Creates the parent folders as needed. A failed open ends only this helper, not the calling test,
// although the test is still marked as failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Runs several passes because handling one event can post another. It does not wait for time to
// pass, so results that depend on an animation or a worker thread need the QTRY macros instead.
void settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

QString looks()
{
    // build/tests/duo, beside the test folders of the areas.
    QDir dir(QCoreApplication::applicationDirPath());
    // Climbs from the program's folder until it reaches one named tests. It also stops at the top
    // of the file system, where cdUp() fails, so the loop always ends.
    while (dir.dirName() != u"tests"_s && dir.cdUp()) {
    }
    const QString folder = dir.filePath(u"duo"_s);
    QDir().mkpath(folder);
    return folder;
}

// Returns a real encoded picture, as exporting and previewing need one that can be decoded.
// Different colours give different bytes, which lets two files share a name without being the same
// picture.
QByteArray png(const QColor &colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class DuoViewTest : public QObject {
    Q_OBJECT

private slots:
    void audioLinks();
    void searchAndEmptyList();
    void endToEnd();
    void pdfNeverFetchesLoopbackPictures();
    void motionNeverDelaysState();
    void voiceKeyOpensTheWriter();
    void pageReplacedFromOutside_data();
    void pageReplacedFromOutside();
    void renders();
};

void DuoViewTest::audioLinks()
{
    DuoPageRig rig;
    writeFile(rig.root() + u"/assets/a.m4a"_s, "a");
    writeFile(rig.root() + u"/assets/b.MP3"_s, "b");
    const QString text = u"![](assets/a.m4a)\n[录音](<assets/a.m4a>)\n[b](assets/b.MP3)\n[c](assets/c.wav)\n"_s;
    // The result follows the links, not the files: a.m4a is linked twice, once as a picture and
    // once in angle brackets, and appears twice. b.MP3 is on disk and still left out, and c.wav
    // was never written.
    const QList<QUrl> links = DuoView::audioLinks(text, rig.duo->repo());
    const QUrl a = QUrl::fromLocalFile(rig.root() + u"/assets/a.m4a"_s);
    QCOMPARE(links, (QList<QUrl>{a, a}));

    writeFile(rig.root() + u"/录音.md"_s, text.toUtf8());
    rig.duo->reload();
    rig.duo->select(u"录音.md"_s);
    DuoView view(rig.services->ai(), rig.articleSources(), *rig.duo);
    view.resize(1000, 700);
    // DuoView has a show() of its own that takes a flag and a text for the toast. It hides the one
    // from QWidget, so that one must be called by its qualified name.
    view.QWidget::show();
    settle();
    QVERIFY(!view.editing());
    QStringList titles;
    for (AudioRow *row : view.audioRows())
        titles << row->title();
    // The rows are numbered in the order of the links; the label 录音 in the text is not used as a
    // title.
    QCOMPARE(titles, (QStringList{u"原声录音 1"_s, u"原声录音 2"_s}));
    QCOMPARE(view.audioRows().first()->timeText(), u"a.m4a"_s);
}

void DuoViewTest::searchAndEmptyList()
{
    DuoPageRig rig;
    DuoView view(rig.services->ai(), rig.articleSources(), *rig.duo);
    view.resize(1000, 700);
    view.QWidget::show();
    settle();
    QCOMPARE(view.list()->emptyText(), u"还没有笔记"_s);
    QCOMPARE(view.countLabel()->text(), u"0"_s);
    QVERIFY(view.emptyState()->isVisible());

    writeFile(rig.root() + u"/Alpha.md"_s, "# ALPHA Plan\n\n短摘要\n");
    // The 200 letters push the last words beyond the part of the note that the search looks at.
    // That is why the query for them finds nothing below, while 短摘 is found near the top of the
    // other note.
    writeFile(rig.root() + u"/长文.md"_s, ("# 长文\n\n" + QByteArray(200, 'x') + " 藏在后面的词\n"));
    rig.duo->reload();
    settle();
    // Case is ignored, so alpha finds ALPHA, and a query of spaces only counts as no query and
    // keeps both notes.
    for (const auto &[query, expected] :
         {std::pair{u"alpha"_s, 1}, std::pair{u"   "_s, 2}, std::pair{u"藏在后面的词"_s, 0}, std::pair{u"短摘"_s, 1}}) {
        view.setSearch(query);
        QCOMPARE(view.filtered().size(), expected);
        // The label shows the number of notes in the store, whatever the search leaves visible.
        QCOMPARE(view.countLabel()->text(), u"2"_s);
    }
    view.setSearch(u"藏在后面的词"_s);
    QCOMPARE(view.list()->emptyText(), u"没有找到“藏在后面的词”"_s);
}

// One note goes through its whole life here, so the numbered steps build on one another: the title
// typed first gives the name that the export, the dialog and the Trash are checked against.
void DuoViewTest::endToEnd()
{
    DuoPageRig rig;
    DuoView view(rig.services->ai(), rig.articleSources(), *rig.duo);
    view.resize(1100, 760);
    view.QWidget::show();
    settle();

    // 1. A new note opens in the editor; its title renames the file.
    QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
    settle();
    QCOMPARE(rig.duo->selected(), std::optional(u"未命名笔记.md"_s));
    QVERIFY(view.editing());
    NoteTextView *text = view.editor()->textView();
    text->selectAll();
    text->insertPlainText(u"# 周会"_s);
    // Return is sent as a key and not inserted as text, so that the editor's own handling of line
    // breaks runs.
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClick(text, Qt::Key_Return);
    text->insertPlainText(u"- [ ] 订会议室"_s);
    // This Return continues the task list. The next text is inserted without a marker, yet the
    // store ends up with "- [ ] 发纪要".
    QTest::keyClick(text, Qt::Key_Return);
    text->insertPlainText(u"发纪要"_s);
    QCOMPARE(rig.duo->text(), u"# 周会\n\n- [ ] 订会议室\n- [ ] 发纪要"_s);
    rig.timers.advance(0.6);
    QVERIFY(QFile::exists(rig.root() + u"/周会.md"_s));
    QVERIFY(!QFile::exists(rig.root() + u"/未命名笔记.md"_s));
    // The save renamed the file under an open editor. The text must match and the undo history
    // must survive, which would be lost if the editor were loaded afresh.
    QCOMPARE(text->plainText(), rig.duo->text());
    QVERIFY(text->document()->isUndoAvailable());

    // 2. Ctrl+S saves and shows the preview.
    QTest::keyClick(text, Qt::Key_S, Qt::ControlModifier);
    settle();
    QVERIFY(!view.editing());
    QVERIFY(view.toast()->isVisible());
    QCOMPARE(view.toast()->text(), u"已保存"_s);
    QVERIFY(view.toast()->ok());

    // 3. A tick in the preview reaches the file at once.
    QVERIFY(view.preview());
    // Painting to a picture makes the preview lay itself out and draw, without anything being
    // compared.
    view.preview()->grab();
    rig.duo->toggleTask(2);
    settle();
    QFile file(rig.root() + u"/周会.md"_s);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), u"# 周会\n\n- [x] 订会议室\n- [ ] 发纪要"_s);
    QVERIFY(view.preview());
    QVERIFY(view.preview()->source().contains(u"- [x] 订会议室"_s));

    // 4. Export with three pictures, two sharing a name, and a text file.
    const QString outside = rig.sandbox.folder(u"outside"_s);
    writeFile(outside + u"/one/pic.png"_s, png(Qt::red));
    writeFile(outside + u"/two/pic.png"_s, png(Qt::blue));
    writeFile(outside + u"/other.png"_s, png(Qt::green));
    writeFile(outside + u"/notes.txt"_s, "secret");
    // The pictures are named by absolute paths outside the notes folder, so the export has to
    // collect them. notes.txt is written as a picture link too, but is not a picture.
    rig.duo->edit(rig.duo->text() + u"\n\n![]("_s + outside + u"/one/pic.png)\n![]("_s + outside
                  + u"/two/pic.png)\n![]("_s + outside + u"/other.png)\n![]("_s + outside + u"/notes.txt)\n"_s);
    const QString exported = rig.sandbox.folder(u"export"_s) + u"/周会.md"_s;
    // The answer has to be queued before the export asks for a file name.
    rig.panels.saveAnswers.append(QUrl::fromLocalFile(exported));
    view.exportMarkdown(*view.current());
    QCOMPARE(rig.panels.saveCalls.last().fileName, u"周会.md"_s);
    // Two different files are called pic.png, so the second is numbered instead of overwriting the
    // first. The text file is not copied, which also explains why the toast speaks of 3 pictures
    // out of 4 links.
    QCOMPARE(QDir(rig.sandbox.folder(u"export"_s) + u"/周会.assets"_s).entryList(QDir::Files, QDir::Name),
             (QStringList{u"other.png"_s, u"pic 2.png"_s, u"pic.png"_s}));
    QCOMPARE(view.toast()->text(), u"已导出 周会.md，3 张图片放在旁边的 .assets 文件夹"_s);
    QCOMPARE(rig.workspace.revealed.last(), QList<QUrl>{QUrl::fromLocalFile(exported)});

    // The same note as a PDF, then to a folder that does not exist.
    const QString pdf = rig.sandbox.folder(u"export"_s) + u"/周会.pdf"_s;
    rig.panels.saveAnswers.append(QUrl::fromLocalFile(pdf));
    view.exportPDF(*view.current());
    QCOMPARE(rig.panels.saveCalls.last().fileName, u"周会.pdf"_s);
    // The document is drawn off the main thread; meanwhile the toast turns.
    QVERIFY(view.toast()->busy());
    QCOMPARE(view.toast()->text(), u"正在导出 PDF…"_s);
    view.toast()->grab().save(u"duo-toast-exporting.png"_s);
    // The result arrives from another thread, so the event loop runs until the text changes, for
    // up to 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(view.toast()->text(), u"已导出 周会.pdf"_s, 20000);
    QVERIFY(view.toast()->ok() && !view.toast()->busy());
    QFile written(pdf);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // A PDF file begins with these five characters, which is enough to tell it from an empty or
    // half-made file.
    QVERIFY(written.read(5) == "%PDF-");
    QCOMPARE(rig.workspace.revealed.last(), QList<QUrl>{QUrl::fromLocalFile(pdf)});
    // The folder in this path is never created, so the file cannot be opened for writing.
    rig.panels.saveAnswers.append(QUrl::fromLocalFile(rig.sandbox.folder(u"export"_s) + u"/无此文件夹/周会.pdf"_s));
    view.exportPDF(*view.current());
    QTRY_COMPARE_WITH_TIMEOUT(view.toast()->text(), u"导出失败：无法创建 PDF 文件"_s, 20000);
    QVERIFY(!view.toast()->ok());
    // The panel starts where the last export went; a failed one does not count.
    view.exportMarkdown(*view.current());
    // No answer was queued for this call; only the directory offered to the panel matters. It is
    // the folder of the last export that worked.
    QCOMPARE(rig.panels.saveCalls.last().directory, rig.sandbox.folder(u"export"_s));
    // Without a file manager the toast says so, rather than nothing.
    rig.workspace.result = false;
    view.revealNote(*view.current());
    QCOMPARE(view.toast()->text(), u"没有找到文件管理器，无法显示。位置："_s + rig.root() + u"/周会.md"_s);
    QVERIFY(!view.toast()->ok());
    rig.workspace.result = true;

    // "用其他应用打开" writes pending edits before another program sees the file.
    rig.duo->edit(rig.duo->text() + u"\n别处打开前写的"_s);
    view.openWithOtherApp(*view.current());
    QCOMPARE(rig.workspace.opened.last(), QUrl::fromLocalFile(rig.root() + u"/周会.md"_s));
    QVERIFY(!rig.duo->isDirty());

    // 5. Delete, confirmed in the dialog: the file reaches the Trash.
    view.confirmDelete(*view.current());
    // confirmDelete() returns while its dialog is still open, which is what allows the test to
    // read the texts and press a button.
    QMessageBox *box = view.deletionDialog();
    QVERIFY(box);
    QCOMPARE(box->text(), u"删除“周会”？"_s);
    QCOMPARE(box->informativeText(), u".md 文件会移到废纸篓，可以从文件管理器恢复。"_s);
    QAbstractButton *trash = nullptr;
    // The button is looked up by its label, so changing that wording breaks this step even if the
    // dialog still works.
    for (QAbstractButton *button : box->buttons())
        if (button->text() == u"移到废纸篓"_s)
            trash = button;
    QVERIFY(trash);
    trash->click();
    settle();
    QCOMPARE(rig.sandbox.trashed(), QStringList{u"周会.md"_s});
    QVERIFY(!rig.duo->selected());
    QVERIFY(view.emptyState()->isVisible());
}

// A note can name any address; printing it must not make this machine call
// a service on its own loopback.
void DuoViewTest::pdfNeverFetchesLoopbackPictures()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    // Each connection is counted and closed straight away. A fetch would therefore fail quickly
    // and show up in the count, rather than keep the export waiting.
    connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            ++connections;
            socket->disconnectFromHost();
        }
    });
    const QString address = u"http://127.0.0.1:%1/p.png"_s.arg(server.serverPort());

    DuoPageRig rig;
    DuoView view(rig.services->ai(), rig.articleSources(), *rig.duo);
    view.resize(1100, 760);
    view.QWidget::show();
    settle();
    rig.duo->create();
    // The address appears as a plain picture and as a picture inside a link, since either form
    // could lead to a fetch. One arg() call fills in all three places.
    rig.duo->edit(u"# 内网图\n\n![](%1)\n\n[![](%1)](%1)\n"_s.arg(address));
    const QString pdf = rig.sandbox.folder(u"export"_s) + u"/内网图.pdf"_s;
    rig.panels.saveAnswers.append(QUrl::fromLocalFile(pdf));
    view.exportPDF(*view.current());
    QTRY_COMPARE_WITH_TIMEOUT(view.toast()->text(), u"已导出 内网图.pdf"_s, 20000);
    QVERIFY(QFileInfo(pdf).size() > 0);
    // Lets a connection that has arrived but not yet been handled reach the counter before it is
    // compared with 0.
    QCoreApplication::processEvents();
    QCOMPARE(connections, 0);
}

// Switches, the toast and the picture viewer animate only their look: what
// the page is showing changes at once, and reduced motion skips the motion.
void DuoViewTest::motionNeverDelaysState()
{
    for (const bool reduced : {true, false}) {
        // Set before the page is built, and valid for the whole process, so it is switched off
        // again after the loop.
        Motion::setReduced(reduced);
        DuoPageRig rig;
        writeFile(rig.root() + u"/assets/shot.png"_s, png(Qt::red));
        DuoView view(rig.services->ai(), rig.articleSources(), *rig.duo);
        view.resize(1100, 760);
        view.QWidget::show();
        settle();
        rig.duo->create();
        rig.duo->edit(u"# 动效\n\n正文\n\n![](assets/shot.png)\n"_s);
        view.save();
        QVERIFY(!view.editing());
        QVERIFY(view.toast()->isVisible());
        QCOMPARE(view.toast()->text(), u"已保存"_s);
        // 50 is where the toast comes to rest. With reduced motion it is there at once; otherwise
        // it must still be on its way, while its text has already changed.
        QCOMPARE(view.toast()->y() == 50, reduced);
        QTRY_COMPARE(view.toast()->y(), 50);

        // A new text grows the capsule about the same centre.
        const auto centre = [&] { return view.toast()->x() + view.toast()->width() / 2; };
        const int middle = centre();
        const int narrow = view.toast()->width();
        view.show(false, u"导出失败：目标文件夹不能写入，请换一个位置"_s);
        QCOMPARE(view.toast()->text(), u"导出失败：目标文件夹不能写入，请换一个位置"_s);
        const QSize wide = view.toast()->sizeHint();
        // The new text must be clearly wider than the old one, or the growth checked next could
        // not be told from standing still.
        QVERIFY(wide.width() > narrow + 100);
        QCOMPARE(view.toast()->width() == wide.width(), reduced);
        // The centre comes from integer halves, so an odd width may shift it by one pixel. It is
        // checked in mid-growth and again at full size.
        QVERIFY(qAbs(centre() - middle) <= 1);
        QTRY_COMPARE(view.toast()->size(), wide);
        QVERIFY(qAbs(centre() - middle) <= 1);
        QCOMPARE(view.toast()->y(), 50);

        QTest::keyClick(&view, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(view.editing());
        view.save();
        QVERIFY(!view.editing());

        const QUrl picture = QUrl::fromLocalFile(rig.root() + u"/assets/shot.png"_s);
        view.setLightbox(picture, true);
        // Read straight after the call, without processing events: the page's state must not wait
        // for the viewer to fade in or out.
        QCOMPARE(view.lightbox(), std::optional(picture));
        view.setLightbox(std::nullopt, true);
        QCOMPARE(view.lightbox(), std::nullopt);
        // Only reduced motion promises that the viewer is gone at once. With motion on it may
        // still be fading here, so its visibility is not checked.
        if (reduced)
            for (const ImageLightbox *box : view.findChildren<ImageLightbox *>())
                QVERIFY(!box->isVisible());
    }
    Motion::setReduced(false);
}

void DuoViewTest::voiceKeyOpensTheWriter()
{
    DuoPageRig rig;
    // Sizes are compared with this one, not with fixed numbers, as the router is shared and may
    // already hold other routes.
    const qsizetype before = VoiceRouter::shared().stack.size();
    {
        DuoView view(rig.services->ai(), rig.articleSources(), *rig.duo);
        view.QWidget::show();
        settle();
        QCOMPARE(VoiceRouter::shared().stack.size(), before + 1);
        QVERIFY(view.voiceRoute());
        QVERIFY(!VoiceRouter::shared().top()->isListening());
        QSignalSpy composing(&view, &DuoView::composingChanged);
        // Stands for a press of the voice key: the route on top belongs to the page, which answers
        // by opening the writer.
        VoiceRouter::shared().top()->begin();
        QVERIFY(composing.size() >= 1);
        QVERIFY(view.composing());
        // The writer's sheet is open and takes the voice key while it is.
        auto *sheet = view.findChild<RudeveruSheet *>();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        // The page's route stays on the stack below the writer's, so the page gets the key back
        // when the sheet closes.
        QCOMPARE(VoiceRouter::shared().stack.size(), before + 2);
        const QUuid sheetRoute = VoiceRouter::shared().stack.last().first;
        QVERIFY(sheetRoute != *view.voiceRoute());
        // Minimised and restored with the writer open: the key stays the
        // writer's.
        view.setWindowState(Qt::WindowMinimized);
        // Being shown again could make the page register anew and land above the sheet. The size
        // and the last entry together show that it does not.
        view.setWindowState(Qt::WindowNoState);
        settle();
        QCOMPARE(VoiceRouter::shared().stack.size(), before + 2);
        QCOMPARE(VoiceRouter::shared().stack.last().first, sheetRoute);
        sheet->reject();
        QTRY_VERIFY(!view.composing());
        QCOMPARE(VoiceRouter::shared().stack.size(), before + 1);
        view.hide();
        QCOMPARE(VoiceRouter::shared().stack.size(), before);
    }
    // The page was already off the stack when it was hidden, so destroying it must not take away a
    // further route.
    QCOMPARE(VoiceRouter::shared().stack.size(), before);
}

// Writes pictures of the page for a person to look at, in light and dark. The test fails only if a
// picture cannot be saved; how it looks is not compared with anything.
void DuoViewTest::renders()
{
    // Pictures of the page at rest, not of a toast half way in.
    Motion::setReduced(true);
    for (const bool dark : {false, true}) {
        Appearance::setOverride(dark);
        const QString suffix = dark ? u"-dark.png"_s : u"-light.png"_s;
        {
            DuoPageRig rig(std::nullopt, true);
            writeFile(rig.root() + u"/assets/a.m4a"_s, "a");
            writeFile(rig.root() + u"/assets/shot.png"_s, png(QColor(0x5B, 0x5B, 0xD6)));
            writeFile(rig.root() + u"/周会纪要.md"_s,
                      "# 周会纪要\n\n[原声](assets/a.m4a)\n\n## 待办\n\n- [x] 订会议室\n- [ ] 发纪要\n\n"
                      "> 下周继续。\n\n![](assets/shot.png)\n");
            writeFile(rig.root() + u"/文章.md"_s, "# 一篇文章\n\n> [!rero]\n> 生成的\n\n正文\n");
            rig.duo->reload();
            rig.duo->select(u"周会纪要.md"_s);
            DuoView view(rig.services->ai(), rig.articleSources(), *rig.duo);
            view.resize(1100, 720);
            view.QWidget::show();
            settle();
            view.show(true, u"已保存"_s);
            settle();
            QVERIFY(view.grab().save(looks() + u"/preview"_s + suffix));
            view.setEditing(true);
            settle();
            QVERIFY(view.grab().save(looks() + u"/editor"_s + suffix));
        }
        {
            // A fresh rig without notes, for the picture of the page when there is nothing to
            // show.
            DuoPageRig rig;
            DuoView view(rig.services->ai(), rig.articleSources(), *rig.duo);
            view.resize(1100, 720);
            view.QWidget::show();
            settle();
            QVERIFY(view.grab().save(looks() + u"/empty"_s + suffix));
        }
    }
    // Gives the appearance back to the system's setting, so that later tests do not inherit the
    // dark one.
    Appearance::setOverride(std::nullopt);
    Motion::setReduced(false);
}

void DuoViewTest::pageReplacedFromOutside_data()
{
    QTest::addColumn<bool>("writer");
    QTest::newRow("writer with a dictation: kept") << true;
    QTest::newRow("deletion alert: closed") << false;
}

// The ball, the tray, the fan or the remote ask the window for another page
// while a sheet of this one is open. What the user dictated waits, with its
// page, for the page's next showing; an alert that holds nothing closes and
// its page goes.
void DuoViewTest::pageReplacedFromOutside()
{
    QFETCH(bool, writer);
    DuoPageRig rig;
    rig.duo->create();
    Navigation &navigation = rig.services->navigation;
    // Set before the window is built, so that the notes page is the first one it creates.
    navigation.setTab(ManagerTab::duo);
    ManagerRoot root(*rig.services);
    root.resize(1060, 720);
    root.show();
    settle();
    // A QPointer turns null when its object is destroyed, which is how the checks below tell a
    // page that was kept from one that was deleted.
    QPointer<DuoView> page = qobject_cast<DuoView *>(root.page());
    QVERIFY(page);

    QPointer<QWidget> sheet;
    QPointer<RudeveruSheet> writerSheet;
    if (writer) {
        page->setComposing(true);
        writerSheet = root.findChild<RudeveruSheet *>();
        QVERIFY(writerSheet);
        QTRY_VERIFY(writerSheet->isVisible());
        // Puts the flow straight into its review phase with a given text, so no recording or
        // speech service is needed.
        writerSheet->flow().setTranscript(u"下周的发布要先把文档写完"_s);
        writerSheet->flow().showReview();
        sheet = writerSheet.data();
    } else {
        page->confirmDelete(*page->current());
        sheet = page->deletionDialog();
        QTRY_VERIFY(sheet && sheet->isVisible());
    }
    // Counted with the sheet open, so the same number is expected once the page and its writer are
    // back.
    const qsizetype routes = VoiceRouter::shared().stack.size();

    navigation.setTab(ManagerTab::meetings);
    // Widgets released with deleteLater() are not deleted by processEvents(), so the deferred
    // deletions are sent explicitly. Otherwise the old page would still exist when the next checks
    // run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    QVERIFY(root.page() != page.data());
    if (!writer) {
        QVERIFY(!page);
        QVERIFY(!sheet || !sheet->isVisible());
        // Closing the alert from outside counts as a cancel: the note it asked about is still
        // there.
        QCOMPARE(rig.duo->notes().size(), 1);
        return;
    }
    QVERIFY(page && writerSheet);
    QVERIFY(!writerSheet->isVisible());
    // The sheet is hidden but its flow has not been wound up, so the transcript survives until the
    // page comes back.
    QVERIFY(!writerSheet->flow().cleanedUp());
    // Neither the page nor its writer answers the voice key meanwhile.
    QVERIFY(!writerSheet->flow().voiceRoute());
    QVERIFY(VoiceRouter::shared().stack.size() < routes);

    navigation.setTab(ManagerTab::duo);
    settle();
    // The very same page object returns, not a new one that looks alike, so the writer and its
    // text come with it.
    QCOMPARE(root.page(), page.data());
    QTRY_VERIFY(writerSheet->isVisible());
    QVERIFY(page->composing());
    QCOMPARE(writerSheet->flow().transcript(), u"下周的发布要先把文档写完"_s);
    QCOMPARE(writerSheet->flow().phase().kind, RudeveruFlow::Phase::Kind::review);
    QCOMPARE(VoiceRouter::shared().stack.size(), routes);
    // The writer must be on top again, above its page, or the voice key would go to the page while
    // the sheet is open.
    QCOMPARE(VoiceRouter::shared().stack.last().first, *writerSheet->flow().voiceRoute());
}

QTEST_MAIN(DuoViewTest)
#include "DuoViewTest.moc"
