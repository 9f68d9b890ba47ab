// The Markdown highlighter on a 1 MB note of every line kind: a full pass, one
// character typed in the middle, and a fence typed at the top (which restyles
// every line below it).
#include "Writing/MarkdownHighlighter.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using vellora::MarkdownHighlighter;

namespace {

QString mixedNote(qsizetype bytes)
{
    const QStringList lines = {
        u"# 产品评审会纪要 **第二轮**"_s,
        u"正文里有 **粗体**、*斜体*、`行内代码`、~~删除~~ 和 [链接](https://example.com)，以及一些普通的说明文字。"_s,
        u"- 普通要点：讨论了接口的边界条件"_s,
        u"- [ ] 待确认：下周三前给出排期"_s,
        u"- [x] 已完成：把测试环境搭起来"_s,
        u"> 引用：*先*把接口定下来，再谈界面"_s,
        u"```"_s,
        u"let total = items.reduce(0) { $0 + $1.price * 2 }"_s,
        u"```"_s,
        QString(),
        u"![截图](assets/shot.png)"_s,
        u"---"_s,
        u"a_b_c 和 _斜体_ 与 2*3*4，plain text without any marks at all in this line"_s,
        u"1. 有序的一项"_s,
    };
    const QString round = lines.join(u'\n') + u'\n';
    const qsizetype roundBytes = round.toUtf8().size();
    QString text;
    for (qsizetype size = 0; size < bytes; size += roundBytes)
        text += round;
    return text;
}

const QString &note()
{
    static const QString text = mixedNote(1 << 20);
    return text;
}

// The document only reports edits to its highlighter while it has a layout.
// This one lays nothing out, so the figures are the highlighter's own; the
// text view's line layout comes on top and is Qt's.
class NoLayout : public QAbstractTextDocumentLayout {
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    void draw(QPainter *, const PaintContext &) override {}
    int hitTest(const QPointF &, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame *) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock &) const override { return {}; }

protected:
    void documentChanged(int, int, int) override {}
};

struct Styled {
    QTextDocument document;
    MarkdownHighlighter highlighter{&document};
    Styled()
    {
        document.setDocumentLayout(new NoLayout(&document));
        MarkdownHighlighter::setSource(document, note());
    }
};

void fullPass(benchmark::State &state)
{
    Styled styled;
    for (auto _ : state)
        styled.highlighter.rehighlight();
    state.counters["lines"] = styled.document.blockCount();
}
BENCHMARK(fullPass)->Unit(benchmark::kMillisecond);

void typeCharacterMidNote(benchmark::State &state)
{
    Styled styled;
    QTextCursor cursor(&styled.document);
    const int middle = styled.document.findBlockByNumber(styled.document.blockCount() / 2 + 1).position() + 3;
    for (auto _ : state) {
        cursor.setPosition(middle);
        cursor.insertText(u"字"_s);
        cursor.setPosition(middle);
        cursor.setPosition(middle + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    state.SetLabel("insert + delete");
}
BENCHMARK(typeCharacterMidNote)->Unit(benchmark::kMicrosecond);

void typeFenceAtTop(benchmark::State &state)
{
    Styled styled;
    QTextCursor cursor(&styled.document);
    for (auto _ : state) {
        cursor.setPosition(0);
        cursor.insertText(u"```\n"_s);
        cursor.setPosition(0);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    state.SetLabel("insert + delete");
}
BENCHMARK(typeFenceAtTop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
