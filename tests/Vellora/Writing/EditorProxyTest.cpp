/*
 * Checks the edits that EditorProxy makes in a NoteTextView, and the view's own paste, drop and
 * snippet handling. Most tests load a text with a selection, make one edit, and compare the text
 * and often the selection too. Several then undo once and expect the old text back, so each such
 * edit has to be a single undo step. The import hooks on the view stand in for storing a file or
 * picture: they record what they were given and answer with a snippet or nothing.
 */
#include "Writing/EditorProxy.h"
#include "Writing/EditorToolbar.h"
#include "Writing/MarkdownHighlighter.h"
#include "Writing/NoteTextView.h"

#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::StringLiterals;
using namespace vellora;

namespace {

// Paste and drop are the view's own handlers; the test calls them the way
// the clipboard and a drag do.
class View : public NoteTextView {
public:
    using NoteTextView::dropEvent;
    using NoteTextView::insertFromMimeData;
};

// Positions count characters with a line feed as one. The anchor goes to start and the caret to
// end; equal values leave a bare caret. commands() also relies on loading to leave nothing to
// undo.
void load(NoteTextView &view, const QString &text, int start, int end)
{
    MarkdownHighlighter::setSource(*view.document(), text);
    QTextCursor cursor(view.document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
}

// Turns a command word from the table into a proxy call. An unknown word marks the test as failed,
// but QFAIL only returns from this helper.
void run(EditorProxy &proxy, const QString &command)
{
    if (command == u"bold")
        proxy.wrap(u"**"_s, std::nullopt, u"粗体"_s);
    else if (command == u"italic")
        proxy.wrap(u"*"_s, std::nullopt, u"斜体"_s);
    else if (command == u"code")
        proxy.wrap(u"`"_s, std::nullopt, u"代码"_s);
    else if (command == u"h1")
        proxy.linePrefix(u"# "_s, false);
    else if (command == u"bullet")
        proxy.linePrefix(u"- "_s, false);
    else if (command == u"quote")
        proxy.linePrefix(u"> "_s, false);
    else if (command == u"task")
        proxy.linePrefix(u"- [ ] "_s, false);
    else if (command == u"number")
        proxy.linePrefix(QString(), true);
    else if (command == u"rule")
        proxy.insertBlock(u"\n---\n"_s);
    else if (command == u"codeblock")
        proxy.insertBlock(EditorToolbar::codeBlock(proxy.textView->textCursor().selectedText()), 4);
    else if (command == u"link")
        proxy.insertLink();
    else if (command == u"all")
        proxy.replaceAll(u"新的\n正文"_s);
    else if (command == u"same")
        proxy.replaceAll(proxy.textView->plainText());
    else
        QFAIL("unknown command");
}

} // namespace

// The commands test goes through the proxy; the paste, drop and snippet tests call the view
// directly.
class EditorProxyTest : public QObject {
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void withoutViewNothingHappens();
    void readOnlyViewRefuses();
    void paste_data();
    void paste();
    void pastedLinesKeepParagraphFormat();
    void dropInsertsAtDropPoint();
    void dropWithoutSnippetIsSwallowed();
    void snippetLines_data();
    void snippetLines();
};

void EditorProxyTest::commands_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selEnd");

    // With nothing selected the placeholder goes between the markers and is selected, 2 to 4, so
    // that typing replaces it.
    QTest::newRow("bold placeholder") << u""_s << 0 << 0 << u"bold"_s << u"**粗体**"_s << 2 << 4;
    // The markers lie just outside the selection, and wrapping again takes them off.
    QTest::newRow("bold again unwraps") << u"**粗体**"_s << 2 << 4 << u"bold"_s << u"粗体"_s << 0 << 2;
    // The caret stands between two empty markers; both go, leaving it after the a.
    QTest::newRow("empty pair removed") << u"a****"_s << 3 << 3 << u"bold"_s << u"a"_s << 1 << 1;
    // A single star on each side is enough to match, so italic takes one star from each end of the
    // bold pair and leaves *word*.
    QTest::newRow("italic inside bold") << u"**word**"_s << 2 << 6 << u"italic"_s << u"*word*"_s << 1 << 5;
    // The star after the selection has no partner, as nothing comes before position 0. The text is
    // therefore wrapped, not unwrapped.
    QTest::newRow("start never unwrapped") << u"a*"_s << 0 << 1 << u"italic"_s << u"*a**"_s << 1 << 2;
    QTest::newRow("inline code") << u"x y"_s << 2 << 3 << u"code"_s << u"x `y`"_s << 3 << 4;
    // A different prefix is replaced, not stacked. For a single line the caret then goes to the
    // line's end, here 3.
    QTest::newRow("h1 on h2") << u"## x"_s << 3 << 3 << u"h1"_s << u"# x"_s << 3 << 3;
    QTest::newRow("h1 on h1 removes") << u"# x\nb"_s << 1 << 1 << u"h1"_s << u"x\nb"_s << 1 << 1;
    // Blank lines get no number and don't use one up. The changed lines end up selected as a
    // whole: 4 + 1 + 1 + 4 + 1 + 4 = 15 characters.
    QTest::newRow("number with blank line") << u"a\n\nb\nc"_s << 0 << 6 << u"number"_s << u"1. a\n\n2. b\n3. c"_s << 0
                                            << 15;
    QTest::newRow("number again removes") << u"1. a\n\n2. b\n3. c\n"_s << 0 << 16 << u"number"_s
                                          << u"a\n\nb\nc\n"_s << 0 << 7;
    // The selection starts and ends inside the text, from 1 to 5, yet each line it touches is
    // numbered in full.
    QTest::newRow("number three lines") << u"a\nb\nc"_s << 1 << 5 << u"number"_s << u"1. a\n2. b\n3. c"_s << 0 << 14;
    // A task marker also counts as a bullet, so the command removes the whole marker instead of
    // leaving the box behind.
    QTest::newRow("bullet on task") << u"- [ ] item"_s << 0 << 0 << u"bullet"_s << u"item"_s << 4 << 4;
    QTest::newRow("bullet on plain") << u"item"_s << 4 << 4 << u"bullet"_s << u"- item"_s << 6 << 6;
    QTest::newRow("quote on list item") << u"- item"_s << 2 << 2 << u"quote"_s << u"> item"_s << 6 << 6;
    QTest::newRow("task on numbered") << u"3. x"_s << 0 << 0 << u"task"_s << u"- [ ] x"_s << 7 << 7;
    // A line that is empty on its own does get the prefix, unlike a blank line among numbered
    // ones.
    QTest::newRow("prefix on empty line") << u"a\n\nb"_s << 2 << 2 << u"bullet"_s << u"a\n- \nb"_s << 4 << 4;
    // In mid-line a line feed goes in front of the block, and another follows it. Seven characters
    // are inserted at 1, which puts the caret at 8, right before the b.
    QTest::newRow("rule mid-line") << u"ab"_s << 1 << 1 << u"rule"_s << u"a\n\n---\n\nb"_s << 8 << 8;
    // At the start of a line no extra line feed goes in front; the one there belongs to the block
    // itself.
    QTest::newRow("rule at start") << u""_s << 0 << 0 << u"rule"_s << u"\n---\n\n"_s << 6 << 6;
    QTest::newRow("rule after line feed") << u"a\n"_s << 2 << 2 << u"rule"_s << u"a\n\n---\n\n"_s << 8 << 8;
    // The offset of 4 passed with the block skips the opening fence and its line feed, so the
    // caret lands on the first line inside.
    QTest::newRow("empty code block") << u""_s << 0 << 0 << u"codeblock"_s << u"```\n\n```\n"_s << 4 << 4;
    // QTextCursor::selectedText() separates lines with U+2029, so the expected text also shows
    // that these become line feeds again.
    QTest::newRow("code block of lines") << u"a\nb"_s << 0 << 3 << u"codeblock"_s << u"```\na\nb\n```\n"_s << 4 << 4;
    // The address is selected, ready to be typed over: it starts after the bracketed text and the
    // opening parenthesis, at 1 + 4 + 2 = 7, and is 8 characters long.
    QTest::newRow("link placeholder") << u""_s << 0 << 0 << u"link"_s << u"[链接文字](https://)"_s << 7 << 15;
    QTest::newRow("link of selection") << u"see x"_s << 4 << 5 << u"link"_s << u"see [x](https://)"_s << 8 << 16;
    QTest::newRow("replace all") << u"旧\n文"_s << 2 << 3 << u"all"_s << u"新的\n正文"_s << 0 << 0;
    // Replacing a text with itself still moves the caret to 0 and still makes an undo step, which
    // the test asks for.
    QTest::newRow("replace all same") << u"abc"_s << 1 << 2 << u"same"_s << u"abc"_s << 0 << 0;
}

void EditorProxyTest::commands()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, command);
    QFETCH(QString, expected);
    QFETCH(int, selStart);
    QFETCH(int, selEnd);

    NoteTextView view;
    // The highlighter is attached so that its formatting takes part in the undo checks below; it
    // must not add steps of its own.
    MarkdownHighlighter highlighter(view.document());
    load(view, text, start, end);
    EditorProxy proxy;
    proxy.textView = &view;

    run(proxy, command);
    QCOMPARE(view.plainText(), expected);
    QCOMPARE(view.textCursor().selectionStart(), selStart);
    QCOMPARE(view.textCursor().selectionEnd(), selEnd);

    // One step, undone as a whole.
    QVERIFY(view.document()->isUndoAvailable());
    view.document()->undo();
    QCOMPARE(view.plainText(), text);
    // Nothing may be left to undo, or the command would have taken more than one step.
    QVERIFY(!view.document()->isUndoAvailable());
}

void EditorProxyTest::withoutViewNothingHappens()
{
    EditorProxy proxy;
    QVERIFY(!proxy.replaceAll(u"x"_s));
    {
        NoteTextView view;
        proxy.textView = &view;
        QVERIFY(proxy.replaceAll(u"x"_s));
    }
    // The view was destroyed at the end of the block, and the proxy's pointer cleared itself. The
    // calls below must do nothing, just as with a proxy that had no view yet.
    QVERIFY(proxy.textView.isNull());
    proxy.wrap(u"**"_s, std::nullopt, u"粗体"_s);
    proxy.linePrefix(u"# "_s, false);
    proxy.insertBlock(u"x"_s);
    proxy.insertLink();
    QVERIFY(!proxy.replaceAll(u"y"_s));
}

void EditorProxyTest::readOnlyViewRefuses()
{
    NoteTextView view;
    load(view, u"abc"_s, 1, 2);
    // Set after loading, so the text and selection are in place before edits are refused.
    view.setReadOnly(true);
    EditorProxy proxy;
    proxy.textView = &view;
    proxy.wrap(u"**"_s, std::nullopt, u"粗体"_s);
    proxy.insertLink();
    QVERIFY(!proxy.replaceAll(u"x"_s));
    QCOMPARE(view.plainText(), u"abc"_s);
    QCOMPARE(view.textCursor().selectionStart(), 1);
    QCOMPARE(view.textCursor().selectionEnd(), 2);
}

void EditorProxyTest::paste_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("hook"); // "none", "" or a snippet
    QTest::addColumn<QString>("expected");
    // What the hooks were given: local paths joined by spaces, "picture" for an image, or empty if
    // no hook was called.
    QTest::addColumn<QString>("imported");

    const QString snippet = u"![](assets/a.png)"_s;
    QTest::newRow("uri-list") << u"uris"_s << snippet << u"a\n![](assets/a.png)\nb"_s << u"/tmp/a.png"_s;
    // The first line of this format names the action, copy, and isn't a file; the two lines after
    // it are.
    QTest::newRow("gnome files") << u"gnome"_s << snippet << u"a\n![](assets/a.png)\nb"_s << u"/tmp/a.png /tmp/b.m4a"_s;
    QTest::newRow("text and file: snippet") << u"text+file"_s << snippet << u"a\n![](assets/a.png)\nb"_s
                                            << u"/tmp/a.png"_s;
    // An empty snippet means the files were dealt with: nothing is inserted, not even the text
    // that came along.
    QTest::newRow("text and file: empty") << u"text+file"_s << u""_s << u"ab"_s << u"/tmp/a.png"_s;
    // Without an answer from the hook the paste falls back to the text, which lands between a and
    // b.
    QTest::newRow("text and file: none") << u"text+file"_s << u"none"_s << u"a/tmp/a.pngb"_s << u"/tmp/a.png"_s;
    // The url isn't a local file, so the hook isn't asked and the address is pasted as text.
    QTest::newRow("web link is text") << u"web"_s << snippet << u"ahttps://x.cn/bb"_s << u""_s;
    QTest::newRow("picture only") << u"picture"_s << snippet << u"a\n![](assets/a.png)\nb"_s << u"picture"_s;
    // There is no text to fall back on, so the document stays as it was.
    QTest::newRow("picture, hook gives none") << u"picture"_s << u"none"_s << u"ab"_s << u"picture"_s;
    // The bold style is lost, but the no-break space must survive as U+00A0 and not turn into a
    // plain space.
    QTest::newRow("styled text arrives plain") << u"html"_s << snippet << u"a粗\u00A0体b"_s << u""_s;
}

void EditorProxyTest::paste()
{
    QFETCH(QString, kind);
    QFETCH(QString, hook);
    QFETCH(QString, expected);
    QFETCH(QString, imported);

    View view;
    MarkdownHighlighter highlighter(view.document());
    load(view, u"ab"_s, 1, 1);
    QStringList calls;
    // Tells "none" from an empty hook value: the first gives no answer at all, the second an empty
    // snippet.
    const auto answer = [hook]() -> std::optional<QString> {
        if (hook == u"none")
            return std::nullopt;
        return hook;
    };
    view.importFiles = [&](const QList<QUrl> &urls) {
        QStringList paths;
        for (const QUrl &url : urls)
            paths << url.toLocalFile();
        calls << paths.join(u' ');
        return answer();
    };
    view.importImage = [&](const QImage &image) {
        calls << (image.isNull() ? u"null"_s : u"picture"_s);
        return answer();
    };

    QMimeData data;
    if (kind == u"uris") {
        data.setUrls({QUrl::fromLocalFile(u"/tmp/a.png"_s)});
    } else if (kind == u"gnome") {
        data.setData(u"x-special/gnome-copied-files"_s, "copy\nfile:///tmp/a.png\nfile:///tmp/b.m4a");
    } else if (kind == u"text+file") {
        data.setUrls({QUrl::fromLocalFile(u"/tmp/a.png"_s)});
        data.setText(u"/tmp/a.png"_s);
    } else if (kind == u"web") {
        data.setUrls({QUrl(u"https://x.cn/b"_s)});
        data.setText(u"https://x.cn/b"_s);
    } else if (kind == u"picture") {
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        data.setImageData(image);
    } else if (kind == u"html") {
        data.setHtml(u"<b>粗</b>&nbsp;体"_s);
        data.setText(u"粗\u00A0体"_s);
    }
    view.insertFromMimeData(&data);

    QCOMPARE(view.plainText(), expected);
    QCOMPARE(calls.join(u','), imported);
    // Rows that insert nothing have no step to undo, so only a changed text is checked.
    if (view.plainText() != u"ab") {
        view.document()->undo();
        QCOMPARE(view.plainText(), u"ab"_s);
    }
}

void EditorProxyTest::pastedLinesKeepParagraphFormat()
{
    View view;
    MarkdownHighlighter highlighter(view.document());
    load(view, u"ab"_s, 1, 1);
    QMimeData data;
    // Mixes both kinds of line ending; the CR LF pair must make one break, not two.
    data.setText(u"x\ny\r\nz"_s);
    view.insertFromMimeData(&data);
    QCOMPARE(view.plainText(), u"ax\ny\nzb"_s);
    // Each line is a block of its own, and the new ones need the same spacing as loaded ones, or
    // pasted text would sit closer together.
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
        QCOMPARE(block.blockFormat().bottomMargin(), MarkdownHighlighter::paragraphSpacing);
}

void EditorProxyTest::dropInsertsAtDropPoint()
{
    View view;
    MarkdownHighlighter highlighter(view.document());
    view.resize(400, 200);
    // The caret stays at 0, away from the drop point, so inserting at the caret would give a
    // different text.
    load(view, u"abcd"_s, 0, 0);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    // Focus is taken away first, so that having it at the end shows that the drop brought it back.
    view.clearFocus();
    QList<QUrl> seen;
    view.importFiles = [&](const QList<QUrl> &urls) -> std::optional<QString> {
        seen = urls;
        return u"[a.pdf](assets/a.pdf)"_s;
    };
    QTextCursor at(view.document());
    // Between b and c; the middle of the caret's rectangle there becomes the drop point. The view
    // was shown first, so it has its size and layout.
    at.setPosition(2);
    const QPoint point = view.cursorRect(at).center();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(u"/tmp/a.pdf"_s)});
    QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    view.dropEvent(&drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(seen, QList<QUrl>{QUrl::fromLocalFile(u"/tmp/a.pdf"_s)});
    QCOMPARE(view.plainText(), u"ab\n[a.pdf](assets/a.pdf)\ncd"_s);
    QVERIFY(view.hasFocus());
}

void EditorProxyTest::dropWithoutSnippetIsSwallowed()
{
    View view;
    load(view, u"ab"_s, 0, 0);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(u"/tmp/a.pdf"_s)});
    // The drop carries text too, but unlike a paste it must not fall back to it when there is no
    // snippet.
    data.setText(u"/tmp/a.pdf"_s);
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    view.dropEvent(&drop); // no hook
    QVERIFY(drop.isAccepted());
    view.importFiles = [](const QList<QUrl> &) -> std::optional<QString> { return std::nullopt; };
    // The same drop again, now with a hook that gives no answer; the text must still be unchanged.
    view.dropEvent(&drop);
    QCOMPARE(view.plainText(), u"ab"_s);
}

void EditorProxyTest::snippetLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("expected");
    QTest::newRow("at the start") << u"ab"_s << 0 << 0 << u"S\nab"_s;
    QTest::newRow("after a line feed") << u"a\nb"_s << 2 << 2 << u"a\nS\nb"_s;
    QTest::newRow("mid-line") << u"ab"_s << 1 << 1 << u"a\nS\nb"_s;
    QTest::newRow("replacing a selection") << u"axyb"_s << 1 << 3 << u"a\nS\nb"_s;
    // A line feed follows the snippet even at the end of the text, so typing goes on below it.
    QTest::newRow("at the end") << u"ab"_s << 2 << 2 << u"ab\nS\n"_s;
}

void EditorProxyTest::snippetLines()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, expected);
    NoteTextView view;
    load(view, text, 0, 0);
    // The range is passed in and differs from the caret, which load() left at 0.
    view.insertSnippet(u"S"_s, start, end);
    QCOMPARE(view.plainText(), expected);
    // One undo must bring back a replaced selection as well as remove the snippet and its line
    // feeds.
    view.document()->undo();
    QCOMPARE(view.plainText(), text);
}

QTEST_MAIN(EditorProxyTest)
#include "EditorProxyTest.moc"
