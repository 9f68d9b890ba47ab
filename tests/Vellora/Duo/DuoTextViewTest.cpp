/*
 * Checks how the note editor reacts to Return, Tab and Shift+Tab in lists, quotes and plain
 * paragraphs. A text with a bar for the caret is loaded into the editor, one key is pressed, and
 * text and caret are turned back into the same notation for comparison. A second test checks that
 * a single undo takes back each such change.
 */
#include "Duo/DuoTextView.h"

#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::StringLiterals;
using namespace vellora;

namespace {

// "|" marks the caret in both the start and the expected text.
void place(DuoTextView &view, const QString &marked)
{
    // The text needs exactly one bar. Its index is the caret position, because the bar is removed
    // before the text is loaded.
    const int caret = int(marked.indexOf(u'|'));
    QString text = marked;
    text.remove(caret, 1);
    view.setPlainText(text);
    // Leaves the key press as the only thing to undo, which eachInsertionIsOneUndoStep() relies
    // on.
    view.document()->clearUndoRedoStacks();
    QTextCursor cursor = view.textCursor();
    cursor.setPosition(caret);
    view.setTextCursor(cursor);
}

// The reverse of place(): puts the bar back where the caret now stands.
QString marked(const DuoTextView &view)
{
    QString text = view.plainText();
    text.insert(view.textCursor().position(), u'|');
    return text;
}

} // namespace

class DuoTextViewTest : public QObject {
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void eachInsertionIsOneUndoStep();
};

void DuoTextViewTest::keys_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("after");
    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    QTest::newRow("bullet continues") << u"- 买菜|"_s << int(Qt::Key_Return) << none << u"- 买菜\n- |"_s;
    QTest::newRow("ticked task continues open") << u"- [x] 做完了|"_s << int(Qt::Key_Return) << none
                                                << u"- [x] 做完了\n- [ ] |"_s;
    QTest::newRow("numbered split gives the next number") << u"1. 前半|后半"_s << int(Qt::Key_Return) << none
                                                          << u"1. 前半\n2. |后半"_s;
    // The marker goes and no new line is added, so a second Return leaves the list.
    QTest::newRow("empty item ends the list") << u"- 一\n- |"_s << int(Qt::Key_Return) << none << u"- 一\n|"_s;
    QTest::newRow("quote continues") << u"> 引用|"_s << int(Qt::Key_Return) << none << u"> 引用\n> |"_s;
    // The caret stands before the marker, so the item moves down whole instead of being continued.
    QTest::newRow("line start is a plain break") << u"|- 一"_s << int(Qt::Key_Return) << none << u"\n|- 一"_s;
    QTest::newRow("paragraph is a plain break") << u"正文|"_s << int(Qt::Key_Return) << none << u"正文\n|"_s;
    QTest::newRow("tab indents a list line") << u"- 一|"_s << int(Qt::Key_Tab) << none << u"  - 一|"_s;
    QTest::newRow("tab in a paragraph") << u"正|文"_s << int(Qt::Key_Tab) << none << u"正\t|文"_s;
    QTest::newRow("shift-tab, one space") << u" - 一|"_s << int(Qt::Key_Backtab) << shift << u"- 一|"_s;
    // One step takes away at most two spaces: four become two here, and the single space in the
    // row above becomes none.
    QTest::newRow("shift-tab, four spaces") << u"    1. 一|"_s << int(Qt::Key_Backtab) << shift << u"  1. 一|"_s;
    QTest::newRow("shift-tab, none") << u"- |一"_s << int(Qt::Key_Backtab) << shift << u"- |一"_s;
    QTest::newRow("shift-tab keeps the caret on the line") << u" |- 一"_s << int(Qt::Key_Backtab) << shift
                                                           << u"|- 一"_s;
}

void DuoTextViewTest::keys()
{
    QFETCH(QString, before);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, after);
    DuoTextView view;
    place(view, before);
    QTest::keyClick(&view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(marked(view), after);
}

void DuoTextViewTest::eachInsertionIsOneUndoStep()
{
    DuoTextView view;
    for (const auto &[start, key] : {std::pair{u"- [ ] 一|"_s, Qt::Key_Return}, std::pair{u"- 一|"_s, Qt::Key_Tab},
                                     std::pair{u"  - 一|"_s, Qt::Key_Backtab}, std::pair{u"- 一\n- |"_s, Qt::Key_Return}}) {
        place(view, start);
        QTest::keyClick(&view, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        // Makes sure the key did something; otherwise the comparison after the undo would pass
        // without testing anything.
        QVERIFY(marked(view) != start);
        view.undo();
        // Only the text is compared, as the caret may land elsewhere after an undo.
        QCOMPARE(view.plainText(), QString(start).remove(u'|'));
        // A change made in two steps would still have one left to undo here.
        QVERIFY(!view.document()->isUndoAvailable());
    }
}

// The editor is a widget, so this program needs the full application object.
QTEST_MAIN(DuoTextViewTest)
#include "DuoTextViewTest.moc"
