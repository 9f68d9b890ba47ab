/*
 * Drives the note page through its widgets and checks the result in three places: the banner or
 * labels on the page, the record in the notes store, and the files on disk. NotesRig supplies the
 * services, a temporary folder and scripted file panels, while a small local HTTP server plays the
 * language model for the tidy-up cases. Work that finishes later, such as an export or a model
 * answer, is polled for with the QTRY macros, and banner lifetimes run on a timer source advanced
 * by hand. The last test saves pictures of the page in light and dark looks.
 */
#include "Notes/NoteDetailView.h"
#include "Manager/ManagerPages.h"
#include "markdown/MarkdownText.h"
#include "Notes/ModeSwitch.h"
#include "Notes/NoteDateButton.h"
#include "Notes/NoteEditBody.h"
#include "Notes/NoteReadBody.h"
#include "Notes/TitleField.h"
#include "NotesRig.h"
#include "Services/AIService.h"
#include "Support/Appearance.h"
#include "Support/Fmt.h"
#include "Support/Spinner.h"
#include "Support/TimerSource.h"
#include "Writing/EditorProxy.h"
#include "Writing/EditorToolbar.h"
#include "Writing/MarkdownEditor.h"
#include "Writing/MarkdownView.h"
#include "Writing/MDListView.h"
#include "Writing/NotePDFExporter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace vellora;
using vellora::test::NotesRig;
using Message = NoteDetailView::AIMessage;

namespace {

const QTimeZone zone("Asia/Shanghai");
// The moment Fmt's clock is pinned to and the creation time given to the test records, so nothing
// here depends on the day of the run.
const QDateTime now(QDate(2026, 3, 18), QTime(15, 0), zone);

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed QVERIFY returns from this helper only; the calling test is marked as failed but
    // carries on with its next statement.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Gives a null string if the file cannot be opened, so a missing note shows up as a failed text
// comparison in the caller.
QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Separators appear as a dash, so that one list comparison covers both the order and the grouping
// of a menu.
QStringList entries(QMenu *menu)
{
    QStringList out;
    for (QAction *action : menu->actions())
        out << (action->isSeparator() ? u"—"_s : action->text());
    return out;
}

// Types text as key presses (QTest's own typing knows only ASCII).
void type(QWidget *widget, const QString &text)
{
    // Goes through UTF-16 units, so a character outside the basic plane would arrive as two
    // separate key presses.
    for (const QChar c : text) {
        if (c == u'\n') {
            QTest::keyClick(widget, Qt::Key_Return);
            continue;
        }
        // The key code is left unknown because the text carried by the event is what the widget
        // inserts.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

void settle()
{
    // Handling one event may post another, for instance a layout pass that leads to a repaint, so
    // a single round might stop too early.
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

// The pictures go next to the test program, outside the rig's temporary folder, and later runs
// overwrite them under the same names.
QString looks()
{
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(u"minutes-page"_s);
    QDir().mkpath(folder);
    return folder;
}

// A record with a body, for the page's tests.
QString seeded(NotesRig &rig, const QString &markdown, const QString &title = u"周会"_s)
{
    const auto note = rig.notes->create(title, now);
    rig.notes->update(note->id, false, [&](MeetingNote &n) { n.markdown = markdown; });
    return note->id;
}


// A chat-completions endpoint on loopback that answers every request with
// `reply`; the settings point the AI service at it.
struct ModelEndpoint {
    // The handlers below capture this, so the object has to stay where it was built and must not
    // be copied or moved.
    QTcpServer server;
    QString reply;
    int requests = 0;

    explicit ModelEndpoint(NotesRig &rig)
    {
        // No port is given, so the system picks a free one. The address can therefore be written
        // into the settings only after listen().
        server.listen(QHostAddress::LocalHost);
        rig.settings->setLlmBaseURL(u"http://127.0.0.1:%1/v1"_s.arg(server.serverPort()));
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            // One signal may stand for several waiting connections, hence the loop until none is
            // left.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                // A request may arrive in several pieces. The buffer is kept per connection and
                // shared with the handler, which lets it outlive this loop.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QRegularExpression length(u"content-length: *(\\d+)"_s,
                                                    QRegularExpression::CaseInsensitiveOption);
                    const auto match = length.match(QString::fromLatin1(buffer->left(end)));
                    // Waits for the whole body. With the blank line found at 200 and a
                    // Content-Length of 50, nothing is answered before 200 + 4 + 50 = 254 bytes
                    // are in; a request without that header counts as having no body.
                    if (buffer->size() < end + 4 + (match.hasMatch() ? match.captured(1).toInt() : 0))
                        return;
                    // Raised only once a request is complete, so tests can read it as the number
                    // of questions the model was really asked.
                    ++requests;
                    const QJsonObject message{{u"role"_s, u"assistant"_s}, {u"content"_s, reply}};
                    const QJsonObject choice{{u"index"_s, 0}, {u"message"_s, message}};
                    const QByteArray body = QJsonDocument(QJsonObject{{u"choices"_s, QJsonArray{choice}}}).toJson();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Closes only after the bytes still queued by write() have gone out, so the
                    // answer is not cut short.
                    socket->disconnectFromHost();
                });
            }
        });
    }
};

} // namespace

class NoteDetailViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Asia/Shanghai");
        // Shared by the tests in this class and cleared in cleanupTestCase(); single tests should
        // not replace it.
        Fmt::setClock([] { return now; });
    }
    void cleanupTestCase() { Fmt::setClock({}); }

    void proposedFileName_data();
    void proposedFileName();
    void characterCount_data();
    void characterCount();
    void importSnippetLines();
    void topBarInManagerAndInWindow();
    void statusLineNeverClaimsAFailedSave();
    void renamingABlankRecordRenamesItsHeading();
    void bannerTimersClearOnlyTheirOwnMessage();
    void handOffBannerStaysWhileEditing();
    void tidyUpGuards();
    void tidyUpRefusesAConcurrentEdit();
    void tidyUpReplacesAsOneUndoStep();
    void tidyUpWithoutEditorGoesThroughTheStore();
    void endToEnd();
    void renders();
};

void NoteDetailViewTest::proposedFileName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    // Slash, colon and backslash each become a hyphen, and the blanks and line end around the
    // title are trimmed.
    QTest::newRow("separators") << u"  Q3/规划:评审\\终稿 \n"_s << u"Q3-规划-评审-终稿.pdf"_s;
    // With nothing left after trimming, a fixed default name is used instead of a bare extension.
    QTest::newRow("blank") << u" \n\t"_s << u"会议纪要.pdf"_s;
    QTest::newRow("plain") << u"周会"_s << u"周会.pdf"_s;
}

void NoteDetailViewTest::proposedFileName()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(NoteDetailView::proposedFileName(title), expected);
}

void NoteDetailViewTest::characterCount_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<int>("expected");
    // Markdown signs count and blanks do not: # and 周会 give 3, the dash and two brackets 3, 写纪要 3,
    // which makes 9.
    QTest::newRow("heading and task") << u"# 周会\n\n- [ ] 写纪要"_s << 9;
    QTest::newRow("blank") << u" \n\t\r\n"_s << 0;
    // Counts what a reader sees as one character: e with its combining accent is one, the thumb
    // with its skin tone is one, and the space adds nothing.
    QTest::newRow("clusters") << u"e\u0301 👍🏽"_s << 2;
}

void NoteDetailViewTest::characterCount()
{
    QFETCH(QString, markdown);
    QFETCH(int, expected);
    QCOMPARE(NoteEditBody::characterCount(markdown), expected);
}

void NoteDetailViewTest::importSnippetLines()
{
    NotesRig rig;
    const QString id = seeded(rig, u"正文"_s);
    // The last two arguments choose the layout of a separate window and whether the page opens in
    // editing mode.
    NoteDetailView page(rig.services->navigation, *rig.calendar, rig.services->ai(), *rig.notes, id, {}, false, true);
    const QString in = rig.sandbox.folder(u"in"_s);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(in + u"/a.png"_s));
    QVERIFY(image.save(in + u"/b (2).png"_s));
    writeFile(in + u"/方案 v2.pdf"_s, "pdf");
    writeFile(in + u"/录音.m4a"_s, "m4a");

    const auto snippet = page.importSnippet(
        {QUrl::fromLocalFile(in + u"/a.png"_s), QUrl::fromLocalFile(in + u"/b (2).png"_s),
         QUrl::fromLocalFile(in + u"/方案 v2.pdf"_s), QUrl::fromLocalFile(in + u"/录音.m4a"_s)});
    // Images become image links and other files named links. Paths with blanks or parentheses are
    // wrapped in angle brackets, since Markdown would otherwise end the link early. The recording
    // gets no line but is still counted among the four attachments.
    QCOMPARE(snippet, u"![](assets/a.png)\n![](<assets/b (2).png>)\n[方案 v2.pdf](<assets/方案 v2.pdf>)"_s);
    QCOMPARE(rig.notes->note(id)->meta.attachments.size(), 4);

    // Only recordings: attached, nothing to insert; nothing attached: none.
    writeFile(in + u"/会.wav"_s, "wav");
    // The two empty outcomes differ: an empty string means something was attached that needs no
    // text, std::nullopt that nothing was attached.
    QCOMPARE(page.importSnippet({QUrl::fromLocalFile(in + u"/会.wav"_s)}), u""_s);
    QCOMPARE(page.importSnippet({QUrl::fromLocalFile(in + u"/missing.png"_s)}), std::nullopt);
}

void NoteDetailViewTest::topBarInManagerAndInWindow()
{
    NotesRig rig;
    const QString id = seeded(rig, u"正文"_s);
    bool wentBack = false;
    QStringList opened;
    rig.services->navigation.openNoteWindow = [&](const QString &id) { opened << id; };
    NoteDetailView manager(
        rig.services->navigation, *rig.calendar, rig.services->ai(), *rig.notes, id, [&] { wentBack = true; }, false,
        false);
    manager.resize(900, 700);
    QVERIFY(manager.backButton());
    QCOMPARE(manager.topBar()->height(), 48);
    // Emitting the signal by hand stands in for opening the menu, without a popup that would wait
    // for input.
    manager.recordMenu()->aboutToShow();
    QCOMPARE(entries(manager.recordMenu()),
             (QStringList{u"在新窗口中打开"_s, u"在文件管理器中显示"_s, u"关联会议…"_s, u"把待办加入待办清单"_s,
                          u"导出 PDF…"_s, u"—"_s, u"删除…"_s}));
    QCOMPARE(entries(manager.attachmentsMenu()), (QStringList{u"图片…"_s, u"录音…"_s, u"其他文件…"_s}));
    // Relies on the order checked just above, where opening in a new window comes first.
    manager.recordMenu()->actions().first()->trigger();
    QCOMPARE(opened, QStringList{id});
    manager.backButton()->click();
    QVERIFY(wentBack);

    halvero::NoteMeetingLink link;
    link.eventID = u"e"_s;
    link.title = u"评审"_s;
    link.start = now;
    // The linked meeting is set before the second page is built; it turns the menu entry for
    // linking a meeting into the one for changing it.
    rig.notes->update(id, false, [&](MeetingNote &n) { n.meta.meeting = link; });
    NoteDetailView window(rig.services->navigation, *rig.calendar, rig.services->ai(), *rig.notes, id, {}, true, false);
    QVERIFY(!window.backButton());
    QCOMPARE(window.topBar()->height(), 64);
    window.recordMenu()->aboutToShow();
    // A page already in its own window does not offer to open another, so revealing the folder
    // moves up to first place.
    QCOMPARE(entries(window.recordMenu()).first(), u"在文件管理器中显示"_s);
    QVERIFY(entries(window.recordMenu()).contains(u"更换关联会议…"_s));

    // The shortcuts switch modes.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(window.editing());
    QVERIFY(window.editBody() && window.editBody()->editor());
    // Sent to the text view rather than the page, so this also checks that the shortcut gets
    // through while the user is typing.
    QTest::keyClick(window.editBody()->editor()->textView(), Qt::Key_R, Qt::ControlModifier);
    QVERIFY(!window.editing());
    QVERIFY(window.readBody() && window.readBody()->markdownView());
}

void NoteDetailViewTest::statusLineNeverClaimsAFailedSave()
{
    NotesRig rig;
    const QString id = seeded(rig, u"# 周会\n\n- [ ] 写纪要"_s);
    NoteDetailView page(rig.services->navigation, *rig.calendar, rig.services->ai(), *rig.notes, id, {}, false, true);
    QCOMPARE(page.editBody()->countLabel()->text(), u"9 字"_s);
    QCOMPARE(page.editBody()->statusLabel()->text(), u"已自动保存"_s);

    // A file where the record's folder should be makes every save fail.
    const QString folder = rig.root + u'/' + id;
    const QString aside = rig.sandbox.folder(u"aside"_s) + u'/' + id;
    // The real folder is moved aside, not deleted, so that the same record can be saved again
    // later in the test.
    QVERIFY(QDir().rename(folder, aside));
    writeFile(folder, "blocker");
    // The failure shows directly after the update with no flush() between, so a tag change is
    // saved at once, unlike typed text, which waits for a pause.
    rig.notes->update(id, false, [](MeetingNote &n) { n.meta.tags = {u"甲"_s}; });
    QCOMPARE(page.editBody()->statusLabel()->text(), u"保存失败："_s + rig.notes->lastError());

    QVERIFY(QFile::remove(folder));
    QVERIFY(QDir().rename(aside, folder));
    // The tag change that could not be written is still pending; with the folder back, this retry
    // succeeds and the label recovers.
    rig.notes->flush();
    QCOMPARE(page.editBody()->statusLabel()->text(), u"已自动保存"_s);
}

void NoteDetailViewTest::bannerTimersClearOnlyTheirOwnMessage()
{
    NotesRig rig;
    const QString id = seeded(rig, u"正文"_s, u"季度/评审"_s);
    // Time for the banners moves only through advance(), which makes overlapping timers repeatable
    // without real waiting.
    ManualTimerSource timers;
    NoteDetailView page(rig.services->navigation, *rig.calendar, rig.services->ai(), *rig.notes, id, {}, false, false);
    page.setTimers(&timers);
    const QString out = rig.sandbox.folder(u"out"_s);
    // One answer is used up per panel, in order. With none left, a panel acts as cancelled, which
    // the third export below relies on.
    rig.panels.saveAnswers = {QUrl::fromLocalFile(out + u"/一.pdf"_s), QUrl::fromLocalFile(out + u"/二.pdf"_s)};

    page.exportPDF();
    QCOMPARE(rig.panels.saveCalls.last().fileName, u"季度-评审.pdf"_s);
    // The document is drawn off the main thread; meanwhile the banner turns.
    QCOMPARE(page.aiMessage(), (Message{true, u"正在导出 PDF…"_s, true}));
    QVERIFY(page.banner() && page.banner()->findChild<Spinner *>());
    QTRY_COMPARE(page.aiMessage(), (Message{true, u"已导出 一.pdf"_s}));
    QCOMPARE(rig.workspace.revealed.last(), QList<QUrl>{QUrl::fromLocalFile(out + u"/一.pdf"_s)});
    // With the first success at 0 and the second at 2 seconds, the steps lead to 4.5, where the
    // first timer is over but must not clear the newer text, and then to 6, where the second
    // message is 4 seconds old and gone.
    timers.advance(2);
    page.exportPDF();
    QTRY_COMPARE(page.aiMessage(), (Message{true, u"已导出 二.pdf"_s}));
    timers.advance(2.5); // the first export's timer runs out
    QCOMPARE(page.aiMessage(), (Message{true, u"已导出 二.pdf"_s}));
    timers.advance(1.5);
    QCOMPARE(page.aiMessage(), std::nullopt);

    // A cancelled panel changes nothing; a failed export says why.
    page.exportPDF();
    QCOMPARE(page.aiMessage(), std::nullopt);
    rig.panels.saveAnswers = {QUrl::fromLocalFile(out + u"/no/such/x.pdf"_s)};
    page.exportPDF();
    QTRY_COMPARE(page.aiMessage(), (Message{false, u"导出失败：无法创建 PDF 文件"_s}));
    // Nor is a document whose text maps could not be rewritten, whose text
    // would read back wrong, an export; the file it was to replace stays.
    QFile earlier(out + u"/一.pdf"_s);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    const QByteArray earlierBytes = earlier.readAll();
    earlier.close();
    rig.panels.saveAnswers = {QUrl::fromLocalFile(earlier.fileName())};
    // The extra byte ahead of the first object shifts what follows by one, so the byte offsets
    // stored in the PDF no longer point at its objects.
    NotePDFExporter::alterWritten = [](QByteArray &pdf) { pdf.insert(pdf.indexOf("\n1 0 obj"), ' '); };
    page.exportPDF();
    QCOMPARE(page.aiMessage(), (Message{true, u"正在导出 PDF…"_s, true}));
    QTRY_COMPARE(page.aiMessage(), (Message{false, u"导出失败：无法创建 PDF 文件"_s}));
    // The hook is static and would otherwise damage the exports of later tests too.
    NotePDFExporter::alterWritten = {};
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    // The failed export was aimed at this existing file, so equal bytes show that it is not
    // replaced before the new document is known to be good.
    QCOMPARE(earlier.readAll(), earlierBytes);

    // The panel starts where the last export went; a failed one does not count.
    page.exportPDF();
    QCOMPARE(rig.panels.saveCalls.last().directory, out);

    // Without a file manager the banner says so, rather than nothing.
    rig.workspace.result = false;
    page.revealFolder();
    QCOMPARE(page.aiMessage(), (Message{false, u"没有找到文件管理器，无法显示。位置："_s + rig.root + u'/' + id}));
}

void NoteDetailViewTest::handOffBannerStaysWhileEditing()
{
    NotesRig rig;
    const QString id = seeded(rig, u"- [ ] 甲\n- [ ] 乙\n- [ ] 丙"_s);
    ManualTimerSource timers;
    NoteDetailView page(rig.services->navigation, *rig.calendar, rig.services->ai(), *rig.notes, id, {}, false, false);
    page.setTimers(&timers);
    int answer = 3;
    QStringList asked;
    // Replaces the hand-off to the to-do list. It takes answer by reference, so changing the
    // variable later changes what the next call reports.
    page.importTasks = [&](const QString &id, QObject *context, std::function<void(int)> done) {
        asked << id;
        // Queued, so the busy banner can be seen before done runs. Using context as the receiver
        // drops the call if that object is gone by then.
        QMetaObject::invokeMethod(
            context, [done, answer] { done(answer); }, Qt::QueuedConnection);
    };
    page.addTasksToTodos();
    // While the list takes them the page says it works, with its spinner.
    QCOMPARE(page.aiMessage(), (Message{true, u"正在加入待办清单…"_s, true}));
    QVERIFY(page.banner()->findChild<Spinner *>());
    QTRY_COMPARE(page.aiMessage(), (Message{true, u"已加入 3 条待办，可在“待办清单”里查看"_s}));
    QCOMPARE(asked, QStringList{id});
    timers.advance(3);
    QCOMPARE(page.aiMessage(), std::nullopt);

    page.setEditing(true);
    answer = 0;
    page.addTasksToTodos();
    QTRY_COMPARE(page.aiMessage(), (Message{false, u"没有新的待办（未完成的 - [ ] 项都已在清单里）"_s}));
    // The same kind of wait cleared the banner after 3 seconds in reading mode; here, in editing
    // mode, it outlasts 10.
    timers.advance(10);
    QVERIFY(page.aiMessage());
    // The warning icon is looked up by its object name, so renaming that label breaks this check.
    QVERIFY(page.banner()->findChild<QLabel *>(u"exclamationmark.triangle"_s));
}

void NoteDetailViewTest::tidyUpGuards()
{
    NotesRig rig;
    // Nine characters once the line breaks around them are ignored, one below the limit; the text
    // of ten further down passes it.
    const QString id = seeded(rig, u"\n一二三四五六七八九\n\n"_s);
    NoteDetailView page(rig.services->navigation, *rig.calendar, rig.services->ai(), *rig.notes, id, {}, false, true);
    page.organize();
    QCOMPARE(page.aiMessage(), (Message{false, u"正文太短，先写点内容再整理"_s}));
    ModelEndpoint unused(rig);
    // Has to follow the endpoint, whose constructor writes its own address into the settings. The
    // endpoint then only serves to show that no request was sent.
    rig.settings->setLlmBaseURL(u"https://api.example.com/v1"_s); // no key for it: no model at all

    // Ten characters pass the length guard; without any model the reason shows.
    rig.notes->update(id, false, [](MeetingNote &n) { n.markdown = u"一二三四五六七八九十"_s; });
    page.organize();
    QCOMPARE(page.aiMessage(), (Message{false, u"还没有填写大模型 API Key，去“设置 › 大模型”填写"_s}));
    QCOMPARE(unused.requests, 0);
    QVERIFY(!page.organizing());
}

// The heading a blank record starts with is the title's until the user
// writes one of their own.
void NoteDetailViewTest::renamingABlankRecordRenamesItsHeading()
{
    NotesRig rig;
    const QString id = rig.notes->create(u"未命名纪要"_s, now)->id;
    NoteDetailView page(rig.services->navigation, *rig.calendar, rig.services->ai(), *rig.notes, id, {}, false, true);
    page.show();
    NoteEditBody *edit = page.editBody();
    QVERIFY(edit);
    // With the whole title selected, the first typed character replaces it and the rest are
    // appended, so the heading has to follow through several small changes.
    edit->titleField()->selectAll();
    type(edit->titleField(), u"周会"_s);
    QCOMPARE(rig.notes->note(id)->meta.title, u"周会"_s);
    QCOMPARE(rig.notes->note(id)->markdown, u"# 周会\n\n"_s);
    QCOMPARE(edit->editor()->text(), u"# 周会\n\n"_s);

    QTest::keyClick(edit->editor()->textView(), Qt::Key_End, Qt::ControlModifier);
    type(edit->editor()->textView(), u"议程"_s);
    // Goes to the start of the text and then to the end of its first line, which places the cursor
    // right behind the heading.
    QTest::keyClick(edit->editor()->textView(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(edit->editor()->textView(), Qt::Key_End);
    type(edit->editor()->textView(), u"（草稿）"_s);
    QCOMPARE(rig.notes->note(id)->markdown, u"# 周会（草稿）\n\n议程"_s);
    // The heading now differs from the title because the user added to it, so from here on a new
    // title must leave the body alone.
    QTest::keyClick(edit->titleField(), Qt::Key_End);
    type(edit->titleField(), u"2"_s);
    QCOMPARE(rig.notes->note(id)->meta.title, u"周会2"_s);
    QCOMPARE(rig.notes->note(id)->markdown, u"# 周会（草稿）\n\n议程"_s);
}

void NoteDetailViewTest::tidyUpRefusesAConcurrentEdit()
{
    NotesRig rig;
    const QString body = u"会议讨论了首页的信息架构和上线节奏"_s;
    const QString id = seeded(rig, body);
    ModelEndpoint model(rig);
    model.reply = u"## 讨论\n\n会议讨论了首页的信息架构和上线节奏"_s;
    NoteDetailView page(rig.services->navigation, *rig.calendar, rig.services->ai(), *rig.notes, id, {}, false, true);
    page.show();
    page.organize();
    QVERIFY(page.organizing());
    QVERIFY(page.editBody()->toolbar()->aiButton());
    page.organize(); // a second click while running does nothing
    QTest::keyClick(page.editBody()->editor()->textView(), Qt::Key_End, Qt::ControlModifier);
    // Typed while the request is still running, so the answer is based on a text that is no longer
    // current and has to be thrown away.
    type(page.editBody()->editor()->textView(), u"。"_s);
    QTRY_VERIFY(!page.organizing());
    // organize() was called twice, but the second call came while the first was running and asked
    // nothing.
    QCOMPARE(model.requests, 1);
    QCOMPARE(page.aiMessage(), (Message{false, u"整理期间正文有改动，没有替换。可以再点一次"_s}));
    QCOMPARE(rig.notes->note(id)->markdown, body + u"。"_s);

    // An answer that differs only by line ends and blank lines changes nothing.
    model.reply = u"\r\n"_s + body + u"。\r\n\r\n"_s;
    page.organize();
    QTRY_VERIFY(!page.organizing());
    QCOMPARE(page.aiMessage(), (Message{true, u"格式已经很规范，没有需要调整的"_s}));
    QCOMPARE(rig.notes->note(id)->markdown, body + u"。"_s);
}

void NoteDetailViewTest::tidyUpReplacesAsOneUndoStep()
{
    NotesRig rig;
    const QString body = u"讨论\n会议讨论了首页的信息架构和上线节奏"_s;
    const QString id = seeded(rig, body);
    const QString tidied = u"## 讨论\n\n会议讨论了首页的信息架构和上线节奏"_s;
    ModelEndpoint model(rig);
    model.reply = tidied;
    NoteDetailView page(rig.services->navigation, *rig.calendar, rig.services->ai(), *rig.notes, id, {}, false, true);
    page.show();
    page.organize();
    QTRY_VERIFY(!page.organizing());
    // The banner's text is passed along so that a failed run prints the reason given by the page.
    QVERIFY2(page.aiMessage() && page.aiMessage()->ok, qPrintable(page.aiMessage() ? page.aiMessage()->text : u""_s));
    QCOMPARE(page.aiMessage()->text,
             u"已由 "_s + AIService::cloudLabel(rig.settings->llmModel()) + u" 整理完成，按 Ctrl+Z 可恢复原文"_s);
    QCOMPARE(rig.notes->note(id)->markdown.trimmed(), tidied);
    // One undo has to bring back the exact original, both the heading mark and the added blank
    // line, and it must reach the store as well as the view.
    page.editBody()->editor()->textView()->undo();
    QCOMPARE(rig.notes->note(id)->markdown, body);
}

void NoteDetailViewTest::tidyUpWithoutEditorGoesThroughTheStore()
{
    NotesRig rig;
    const QString body = u"讨论\n会议讨论了首页的信息架构和上线节奏"_s;
    const QString id = seeded(rig, body);
    const QString tidied = u"## 讨论\n\n会议讨论了首页的信息架构和上线节奏"_s;
    ModelEndpoint model(rig);
    model.reply = tidied;
    // Held by pointer so that the page can be destroyed in the middle of the request. The empty
    // back function is spelled out because make_unique cannot deduce a type from braces.
    auto page = std::make_unique<NoteDetailView>(rig.services->navigation, *rig.calendar, rig.services->ai(),
                                                 *rig.notes, id, std::function<void()>(), false, true);
    page->organize();
    page.reset(); // the page closes while the model works
    // No page is left to take the answer, so it has to arrive in the record through the store.
    QTRY_COMPARE(rig.notes->note(id)->markdown.trimmed(), tidied);
    // The replaced text is already on disk when it appears in the record, not held back for a
    // typing pause.
    QVERIFY(!rig.notes->isUnsaved(id));
    QCOMPARE(readFile(rig.root + u'/' + id + u"/note.md"_s).trimmed(), tidied);
}

void NoteDetailViewTest::endToEnd()
{
    NotesRig rig;
    const QString id = seeded(rig, u"# 周会\n\n- [ ] 写纪要\n"_s);
    // Declared after the rig and therefore destroyed first; it takes the page with it while the
    // services the page uses still exist.
    QWidget host;
    host.resize(960, 720);
    auto *layout = new QVBoxLayout(&host);
    rig.services->navigation.setTab(ManagerTab::notes);
    // The navigation state decides which page ManagerPages::make() builds, so the tab and the note
    // are set before it is called. The true asks for editing mode, as checked below.
    rig.services->navigation.openNote(id, true);
    auto *page = qobject_cast<NoteDetailView *>(ManagerPages::make(*rig.services));
    QVERIFY(page);
    layout->addWidget(page);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QVERIFY(page->editing());

    NoteTextView *view = page->editBody()->editor()->textView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    type(view, u"\n结论"_s);
    QVERIFY(rig.notes->note(id)->markdown.endsWith(u"结论"_s));
    QVERIFY(rig.notes->isUnsaved(id)); // text waits for the pause

    QImage shot(32, 20, QImage::Format_RGB32);
    shot.fill(Qt::green);
    auto *mime = new QMimeData;
    mime->setImageData(shot);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
    view->paste();
    const auto note = rig.notes->note(id);
    QCOMPARE(note->images().size(), 1);
    // Built with the same path function as real links, so the check does not depend on how the
    // file name is written.
    const QString line = u"![]("_s + halvero::Markdown::linkPath(note->images().first().path()) + u')';
    QVERIFY2(note->markdown.contains(line), qPrintable(note->markdown));
    QVERIFY(QFile::exists(rig.root + u'/' + id + u"/assets/"_s + note->images().first().file));

    page->modeSwitch()->readButton()->click();
    QVERIFY(!page->editing());
    QVERIFY(page->readBody() && page->readBody()->markdownView());
    QVERIFY(page->readBody()->markdownView()->source().contains(u"结论"_s));
    QVERIFY(!page->readBody()->markdownView()->source().contains(u"# 周会"_s)); // the title heading is not repeated
    // Tick the task's box in the rendered text: the renderer counts lines
    // from the body, the store's text changes on the task's own line and
    // reaches the disk at once.
    settle();
    MarkdownView *rendered = page->readBody()->markdownView();
    const MDBlockStack &blocks = rendered->blocks();
    QPoint box;
    for (int i = 0; i < blocks.count(); ++i)
        if (auto *list = dynamic_cast<MDListView *>(&blocks.at(i)))
            box = (list->markerRect(0).center() + QPointF(0, blocks.top(i))).toPoint();
    // A null point means that no list block was found, and a click there would prove nothing.
    QVERIFY(!box.isNull());
    QTest::mouseClick(rendered, Qt::LeftButton, {}, box);
    QVERIFY(readFile(rig.root + u'/' + id + u"/note.md"_s).contains(u"- [x] 写纪要"_s));
    QVERIFY(!rig.notes->isUnsaved(id));

    rig.panels.saveAnswers = {QUrl::fromLocalFile(rig.sandbox.folder(u"out"_s) + u"/周会.pdf"_s)};
    // Exports through the shortcut this time, where the banner test calls exportPDF() directly.
    QTest::keyClick(page, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(page->aiMessage(), (Message{true, u"已导出 周会.pdf"_s}));
    // The banner alone does not prove that a document was written; the size rules out an empty
    // file.
    QVERIFY(QFileInfo(rig.sandbox.folder(u"out"_s) + u"/周会.pdf"_s).size() > 1000);

    page->backButton()->click();
    QCOMPARE(rig.services->navigation.openNoteID(), std::nullopt);
}

void NoteDetailViewTest::renders()
{
    NotesRig rig;
    const QString id = seeded(
        rig,
        u"# 评审\n\n## 议题\n\n1. 首页信息架构\n2. 上线节奏\n\n- [x] 整理意见\n- [ ] 输出交互稿\n\n"
        "| 事项 | 负责人 |\n| --- | --- |\n| 交互稿 | 设计师 |\n"_s,
        u"评审"_s);
    rig.notes->update(id, false, [](MeetingNote &n) { n.meta.tags = {u"产品"_s, u"评审"_s}; });
    for (const bool dark : {false, true}) {
        // A global setting, made before the pages are built so that they start in this look, and
        // taken back after the loop so that it does not outlast the test.
        Appearance::setOverride(dark);
        const QString look = dark ? u"dark"_s : u"light"_s;
        NoteDetailView reading(
            rig.services->navigation, *rig.calendar, rig.services->ai(), *rig.notes, id, [] {}, false, false);
        reading.resize(960, 720);
        // Put there directly, so the picture includes a banner without running an export.
        reading.setAIMessage(Message{true, u"已导出 评审.pdf"_s});
        reading.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reading));
        settle();
        // Only the saving is checked. The pictures are compared with nothing, so a change in looks
        // has to be judged by eye.
        QVERIFY(reading.grab().save(looks() + u"/reading-"_s + look + u".png"_s));

        NoteDetailView editing(
            rig.services->navigation, *rig.calendar, rig.services->ai(), *rig.notes, id, [] {}, false, true);
        editing.resize(960, 720);
        editing.setAIMessage(Message{false, u"正文太短，先写点内容再整理"_s});
        editing.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editing));
        settle();
        QVERIFY(editing.grab().save(looks() + u"/editing-"_s + look + u".png"_s));

        NoteDetailView window(rig.services->navigation, *rig.calendar, rig.services->ai(), *rig.notes, id, {}, true,
                              false);
        window.resize(820, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settle();
        QVERIFY(window.grab().save(looks() + u"/window-"_s + look + u".png"_s));
    }
    Appearance::setOverride(std::nullopt);
}

QTEST_MAIN(NoteDetailViewTest)
#include "NoteDetailViewTest.moc"
