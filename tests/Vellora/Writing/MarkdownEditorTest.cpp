/*
 * Drives the Markdown editor and its toolbar with real key events and checks the text, caret,
 * selection, undo history and styling that result. Page plays the part of the application's page:
 * it owns the text, hears of changes through textChanged and hands them back with setText inside
 * the same signal. The editor lists its own texts that have not come back yet in recent(), and so
 * tells an echo, which must not disturb the view, from a text changed elsewhere, which must
 * replace it. Toolbar and editor meet through a shared EditorProxy. Tests of window shortcuts need
 * an active window and go through showFocused first.
 */
#include "Writing/EditorProxy.h"
#include "App/Developer/EditorSelfTest.h"
#include "Writing/EditorToolbar.h"
#include "Writing/MarkdownEditor.h"
#include "Writing/MarkdownHighlighter.h"
#include "Support/Appearance.h"
#include "Support/Theme.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace vellora;

namespace {

// A page as the minutes page holds the editor: one text it owns, fed back
// into the editor synchronously after every change.
struct Page : QWidget {
    EditorProxy proxy;
    // Toolbar and editor are children of the page, which deletes them.
    EditorToolbar *toolbar;
    MarkdownEditor *editor;
    QString text;
    // When false, the page still records changes but does not return them, so recent() fills up as
    // it would with a page that lags behind.
    bool feedsBack = true;

    explicit Page(const QString &initial) : text(initial)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 12, 24, 0);
        toolbar = new EditorToolbar(&proxy, {}, {}, false, [] {}, this);
        editor = new MarkdownEditor(&proxy, {}, {}, false, this);
        column->addWidget(toolbar);
        column->addWidget(editor);
        // Set before the connection below exists, so the starting text cannot be reported to the
        // page as a change.
        editor->setText(text);
        QObject::connect(editor, &MarkdownEditor::textChanged, this, [this](const QString &t) {
            text = t;
            // This calls back into the editor while it is still emitting textChanged, so setText
            // must cope with being entered from its own signal.
            if (feedsBack)
                editor->setText(text);
        });
    }
    NoteTextView *view() const { return editor->textView(); }
    // The anchor goes to start and the caret to end; equal values give a bare caret. Positions
    // count UTF-16 units, with a line break as one.
    void select(int start, int end)
    {
        QTextCursor cursor(view()->document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        view()->setTextCursor(cursor);
    }
    // Qt puts U+2029 where a selection crosses paragraphs, so comparing with a literal works only
    // for a selection within one line.
    QString selected() const { return view()->textCursor().selectedText(); }
};

// Shortcuts are matched only in an active window and keys need a focused view. False means that
// the platform granted neither or just the first, and callers fail on it at once.
bool showFocused(Page &page)
{
    page.resize(640, 420);
    page.show();
    page.activateWindow();
    if (!QTest::qWaitForWindowActive(&page))
        return false;
    page.view()->setFocus();
    return page.view()->hasFocus();
}

// One sample of each construct, along with text that merely resembles markup: asterisks inside
// code, underscores within a word and a product written with asterisks.
const QString sampleNote = u"# 产品评审会纪要\n"
                           "## 议程 **重点**\n"
                           "正文里有 **粗体**、*斜体*、`行内代码`、~~删除~~ 和 [链接](https://example.com)。\n"
                           "- 普通要点\n"
                           "1. 有序一项\n"
                           "- [ ] 待确认的事\n"
                           "- [x] 已经做完的事\n"
                           "> 引用：*先*把接口定下来\n"
                           "```swift\n"
                           "let total = 1 * 2 * 3 // **不加粗**\n"
                           "```\n"
                           "~~~\n"
                           "缩进的 ~~~ 围栏里也是代码\n"
                           "~~~\n"
                           "![截图](assets/shot.png)\n"
                           "---\n"
                           "a_b_c 和 _斜体_ 与 2*3*4\n"
                           "###### 六级标题"_s;

} // namespace

class MarkdownEditorTest : public QObject {
    Q_OBJECT

private slots:
    void ctrlKInsertsLinkAndCutsNothing();
    void ctrlBTwiceLeavesWordBareAndSelected();
    void ownTextsComeBackWithoutTouchingView();
    void outsideTextRestoringOwnTextReplacesView();
    void outsideTextKeepsSelectionThatFits();
    void recentKeepsTwelve();
    void returnStartsParagraphWithFormat();
    void toolbarWithoutAIAndWhileBusy();
    void autofocusPutsCaretAtEnd();
    void thinScrollBarOnlyWhenTheTextOverflows();
    void revisionsKeepOrClearHistory();
    void snapshots_data();
    void snapshots();
};

void MarkdownEditorTest::ctrlKInsertsLinkAndCutsNothing()
{
    Page page(u"abc"_s);
    QVERIFY(showFocused(page));
    page.select(0, 0);
    // The caret stands before "abc", and on some platforms Qt's text control takes this key to
    // delete to the end of the line. That "abc" survives shows that the shortcut won.
    QTest::keyClick(page.view(), Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(page.view()->plainText(), u"[链接文字](https://)abc"_s);
    // The address is left selected, so typing or pasting replaces it.
    QCOMPARE(page.selected(), u"https://"_s);
    QCOMPARE(page.text, page.view()->plainText());

    // The same holds for any window command on a key the text control claims
    // on every platform (Ctrl+A selects all).
    int fired = 0;
    auto *command = new QShortcut(QKeySequence::SelectAll, &page);
    connect(command, &QShortcut::activated, &page, [&fired] { ++fired; });
    page.select(0, 0);
    QTest::keySequence(page.view(), QKeySequence::SelectAll);
    QCOMPARE(fired, 1);
    // Without a selection it is certain that the key went to the shortcut alone and did not select
    // all as well.
    QVERIFY(!page.view()->textCursor().hasSelection());
}

void MarkdownEditorTest::ctrlBTwiceLeavesWordBareAndSelected()
{
    Page page(u"x "_s);
    QVERIFY(showFocused(page));
    // With nothing selected, the command puts in a sample word between the marks and selects it.
    // The second press then finds the marks around the selection and removes them, leaving "x 粗体".
    page.select(2, 2);
    QTest::keyClick(page.view(), Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(page.view()->plainText(), u"x **粗体**"_s);
    QCOMPARE(page.selected(), u"粗体"_s);
    QTest::keyClick(page.view(), Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(page.view()->plainText(), u"x 粗体"_s);
    QCOMPARE(page.selected(), u"粗体"_s);
    QCOMPARE(page.text, u"x 粗体"_s);

    // Ctrl+I goes through the window's shortcut too.
    QTest::keyClick(page.view(), Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(page.view()->plainText(), u"x *粗体*"_s);
}

void MarkdownEditorTest::ownTextsComeBackWithoutTouchingView()
{
    Page page(u"ab"_s);
    page.feedsBack = false;
    page.select(2, 2);
    QTest::keyClicks(page.view(), u"cde"_s);
    // There is one entry for each keystroke, oldest first. The starting text is not among them
    // because the view did not produce it.
    QCOMPARE(page.editor->recent(), (QStringList{u"abc"_s, u"abcd"_s, u"abcde"_s}));

    // A lagging page hands back an older text of the view's own: the view,
    // its caret and its undo history stay.
    QSignalSpy changes(page.editor, &MarkdownEditor::textChanged);
    // "abcd" is on the list, so it counts as an echo. It is struck off together with the older
    // "abc", which leaves just "abcde" outstanding.
    page.editor->setText(u"abcd"_s);
    QCOMPARE(page.view()->plainText(), u"abcde"_s);
    QCOMPARE(page.view()->textCursor().position(), 5);
    QVERIFY(page.view()->document()->isUndoAvailable());
    QCOMPARE(page.editor->recent(), QStringList{u"abcde"_s});
    // The newest text has now come back, so nothing is outstanding and the next differing text
    // counts as one from outside.
    page.editor->setText(u"abcde"_s);
    QVERIFY(page.editor->recent().isEmpty());
    QCOMPARE(changes.count(), 0);
}

void MarkdownEditorTest::outsideTextRestoringOwnTextReplacesView()
{
    Page page(u"- [ ] 买票"_s);
    // Positions 3 to 4 hold the blank between the brackets, which the typed x replaces.
    page.select(3, 4);
    QTest::keyClicks(page.view(), u"x"_s); // ticked in the editor
    QCOMPARE(page.text, u"- [x] 买票"_s);
    // The page has already echoed the ticked text. With the list empty, the older text set below
    // cannot pass for a late echo.
    QVERIFY(page.editor->recent().isEmpty());

    // Unticked elsewhere: the text the view once produced comes back from
    // outside and must be shown, not overwritten by the next keystroke.
    page.editor->setText(u"- [ ] 买票"_s);
    QCOMPARE(page.view()->plainText(), u"- [ ] 买票"_s);
    // The text is 8 units long, so this is its end. The keystroke must build on the restored text
    // and not bring the tick back.
    page.select(8, 8);
    QTest::keyClicks(page.view(), u"!"_s);
    QCOMPARE(page.text, u"- [ ] 买票!"_s);
}

void MarkdownEditorTest::outsideTextKeepsSelectionThatFits()
{
    Page page(u"第一篇纪要的正文"_s);
    QSignalSpy changes(page.editor, &MarkdownEditor::textChanged);
    page.select(2, 4);
    // Offsets 2 to 4 exist in the new text as well, so the selection stays. The style check
    // further down looks at offset 6: three characters, a line break and two asterisks take up 0
    // to 5, so 6 is the first bold character.
    page.editor->setText(u"另一篇\n**很长的**正文"_s);
    QCOMPARE(page.view()->plainText(), u"另一篇\n**很长的**正文"_s);
    QCOMPARE(page.view()->textCursor().selectionStart(), 2);
    QCOMPARE(page.view()->textCursor().selectionEnd(), 4);
    // The new text is styled whole: the bold word is semibold.
    QVERIFY(EditorSelfTest::describeAt(*page.view()->document(), 6).startsWith(u"14.0-600 "_s));
    page.select(9, 11);
    // The new text has length 1, so both ends of the selection at 9 to 11 are drawn back to 1 and
    // it collapses into a caret.
    page.editor->setText(u"短"_s);
    QCOMPARE(page.view()->textCursor().position(), 1);
    QCOMPARE(page.view()->textCursor().hasSelection(), false);
    // Windows line ends become single breaks, so positions keep counting a line end as one.
    page.editor->setText(u"a\r\nb"_s);
    QCOMPARE(page.view()->plainText(), u"a\nb"_s);
    // None of the three texts set from outside was reported as a change, which would have sent the
    // page its own text again.
    QCOMPARE(changes.count(), 0);
}

void MarkdownEditorTest::recentKeepsTwelve()
{
    // The braces matter: with round brackets this line would declare a function.
    Page page{QString()};
    page.feedsBack = false;
    QTest::keyClicks(page.view(), u"abcdefghijklm"_s);
    QCOMPARE(page.editor->recent().size(), MarkdownEditor::recentLimit);
    // Thirteen keys produce thirteen texts, "a" up to the whole row. The limit of twelve pushes
    // out the oldest, so the list starts at "ab".
    QCOMPARE(page.editor->recent().first(), u"ab"_s);
    QCOMPARE(page.editor->recent().last(), u"abcdefghijklm"_s);
}

void MarkdownEditorTest::returnStartsParagraphWithFormat()
{
    Page page(u"ab"_s);
    page.select(1, 1);
    // Qt's text control by itself answers Shift+Return with a line separator inside the same
    // paragraph; the editor is to treat it like Return.
    QTest::keyClick(page.view(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(page.view(), Qt::Key_Return);
    QCOMPARE(page.text, u"a\n\nb"_s);
    // New paragraphs must carry the same line height as the first, or the spacing would change
    // while typing.
    for (QTextBlock block = page.view()->document()->begin(); block.isValid(); block = block.next())
        QCOMPARE(block.blockFormat().lineHeight(), MarkdownHighlighter::lineSpacing);
    // Tab must put a tab character into the text and not move the focus on to the next widget.
    QTest::keyClick(page.view(), Qt::Key_Tab);
    QCOMPARE(page.text, u"a\n\n\tb"_s);
}

void MarkdownEditorTest::toolbarWithoutAIAndWhileBusy()
{
    EditorProxy proxy;
    bool picked = false;
    EditorToolbar plain(&proxy, [&picked] { picked = true; }, {});
    // Without the AI flag there is no such button at all, and callers get null.
    QVERIFY(!plain.aiButton());
    // Without a view the formatting does nothing; the page's buttons still work.
    plain.button(u"粗体 Ctrl+B"_s)->click();
    plain.button(u"插入图片"_s)->click();
    QVERIFY(picked);

    int started = 0;
    EditorToolbar withAI(&proxy, {}, {}, true, [&started] { ++started; });
    QVERIFY(withAI.aiButton());
    QVERIFY(!withAI.aiButton()->isEnabled());
    // A toolbar with AI starts with the button disabled, and a click on a disabled button emits
    // nothing. The count stays 0 until setAIBusy(false) enables it.
    withAI.aiButton()->click();
    QCOMPARE(started, 0);
    withAI.setAIBusy(false);
    withAI.aiButton()->click();
    QCOMPARE(started, 1);
    QCOMPARE(withAI.aiButton()->accessibleName(), u"AI 整理"_s);
}

void MarkdownEditorTest::autofocusPutsCaretAtEnd()
{
    EditorProxy proxy;
    MarkdownEditor editor(&proxy, {}, {}, true);
    editor.setText(u"第一行\n第二行"_s);
    editor.show();
    editor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    // Focus may arrive a little after the window becomes active, hence the wait.
    QTRY_VERIFY(editor.textView()->hasFocus());
    // Three characters, one line break and three more make 7, the end of the text.
    QCOMPARE(editor.textView()->textCursor().position(), 7);
    // The editor has entered its view in the proxy, which is where a toolbar finds the text it is
    // to format.
    QCOMPARE(proxy.textView.data(), editor.textView());
}

// The editor's bar is the pages' own thin one, without arrow buttons, and
// only while the text is taller than the view.
void MarkdownEditorTest::thinScrollBarOnlyWhenTheTextOverflows()
{
    Page page(u"# 短\n一行"_s);
    page.resize(640, 420);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QScrollBar *bar = page.view()->verticalScrollBar();
    QTRY_VERIFY(!bar->isVisible());
    // Eighty lines are far taller than the 420 pixel window. The bar may appear only after the
    // next layout, so its state is awaited.
    page.editor->setText(QStringList(80, u"很长的一行"_s).join(u'\n'));
    QTRY_VERIFY(bar->isVisible());
    QVERIFY2(bar->width() <= 8, qPrintable(QString::number(bar->width())));
}

void MarkdownEditorTest::revisionsKeepOrClearHistory()
{
    QStringList changes;
    // An editor without a proxy or handlers must work too, as there is no toolbar here.
    MarkdownEditor editor(nullptr, {}, {});
    NoteTextView *view = editor.textView();
    QObject::connect(&editor, &MarkdownEditor::textChanged, &editor, [&](const QString &text) { changes << text; });
    // Takes the text, the file name and a revision. Loading a note this way must not count as a
    // change by the user, so no signal is expected.
    editor.update(u"# 甲\n\n"_s, u"甲.md"_s, 1);
    QVERIFY(changes.isEmpty());
    view->moveCursor(QTextCursor::End);
    QTest::keyClicks(view, u"abc"_s);
    QCOMPARE(changes.last(), u"# 甲\n\nabc"_s);

    // The store echoes the typing back and renames the file: nothing moves.
    editor.update(u"# 甲\n\nabc"_s, u"甲.md"_s, 1);
    // The name differs but the revision does not, which makes this a rename. The caret stays at 8,
    // the end of the text: three characters, two breaks and "abc".
    editor.update(u"# 甲\n\nabc"_s, u"甲 2.md"_s, 1);
    QCOMPARE(view->textCursor().position(), 8);
    QVERIFY(view->document()->isUndoAvailable());

    // A tick from the preview: same note, new revision; caret and undo stay.
    QTextCursor caret = view->textCursor();
    caret.setPosition(4);
    view->setTextCursor(caret);
    // The name stays and the revision rises: the same note was edited elsewhere. Its text is
    // replaced while the caret and the earlier undo steps are kept.
    editor.update(u"# 甲\n\nabcd"_s, u"甲 2.md"_s, 2);
    QCOMPARE(view->plainText(), u"# 甲\n\nabcd"_s);
    QCOMPARE(view->textCursor().position(), 4);
    QVERIFY(view->document()->isUndoAvailable());

    // Another note: Undo does nothing.
    const qsizetype before = changes.size();
    // Name and revision both differ, so this is another note. Its undo history must be empty, or
    // Undo would bring the previous note's text into this one.
    editor.update(u"# 乙\n"_s, u"乙.md"_s, 3);
    QCOMPARE(view->plainText(), u"# 乙\n"_s);
    QVERIFY(!view->document()->isUndoAvailable());
    view->undo();
    QCOMPARE(view->plainText(), u"# 乙\n"_s);
    QCOMPARE(changes.size(), before);
}

void MarkdownEditorTest::snapshots_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Renders the sample note once in each appearance and saves it to be looked at. The pixels are not
// compared; the test fails only if the window does not show or the picture cannot be saved.
void MarkdownEditorTest::snapshots()
{
    QFETCH(bool, dark);
    // Set before the page is built, so that its widgets take up the chosen colours from the start.
    Appearance::setOverride(dark);
    Page page(sampleNote);
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, Theme::canvas().resolved(dark));
    page.setPalette(palette);
    page.resize(720, 640);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QImage image = page.grab().toImage();
    // The override applies beyond this page, so it is lifted once the picture is taken and does
    // not carry over into the next row.
    Appearance::setOverride(std::nullopt);

    const QString folder = QCoreApplication::applicationDirPath() + u"/editor"_s;
    QDir().mkpath(folder);
    // Each appearance has its own file name, so the dark row does not overwrite the light one.
    const QString file = folder + (dark ? u"/editor-dark.png"_s : u"/editor.png"_s);
    QVERIFY(image.save(file));
    qInfo("%s", qPrintable(file));
}

QTEST_MAIN(MarkdownEditorTest)
#include "MarkdownEditorTest.moc"
