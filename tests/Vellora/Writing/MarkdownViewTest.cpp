/*
 * Tests the rendered Markdown view from parsed blocks up to mouse and keyboard input. The lower
 * tests parse a source, hand its blocks to static helpers or single block views, and check
 * numbers, sizes and states after a layout at a fixed width. The upper ones send clicks to a whole
 * MarkdownView or call openLink, and read the outcome from two recorders: Record, which collects
 * toggled lines and enlarged pictures, and FakeWorkspace, which collects opened and revealed URLs.
 * Views are given a size before they are clicked, since the clicked points are derived from the
 * layout.
 */
#include "Writing/ImageCache.h"
#include "Writing/MDImageView.h"
#include "Writing/MDListView.h"
#include "Writing/MDTableView.h"
#include "Writing/MarkdownView.h"
#include "Platform/FakeWorkspace.h"
#include "Support/Appearance.h"
#include "RendererSample.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vellora;
using namespace halvero;
using namespace Qt::StringLiterals;

namespace {

// A record folder with the sample's pictures, resolving sources inside it.
// The pictures are decoded up front, as a page shown a second time finds
// them; the spinner that holds their place until then is tested with the
// image cache.
struct Record {
    // The folder and its pictures are deleted when the Record goes out of scope.
    QTemporaryDir dir;
    // Its callbacks capture this Record, and copies of the context keep pointing to it. The Record
    // must stay in place and outlive the views that use them.
    MDContext ctx;
    QList<int> toggled;
    QList<QUrl> enlarged;

    Record()
    {
        // Saving a picture does not create folders, so assets has to exist first.
        QDir(dir.path()).mkpath(u"assets"_s);
        testing::whiteboard().save(dir.filePath(u"assets/白板.png"_s));
        testing::whiteboard(200, 100).save(dir.filePath(u"assets/small.png"_s));
        for (const char *name : {"assets/白板.png", "assets/small.png"})
            ImageCache::image(QUrl::fromLocalFile(dir.filePath(QString::fromUtf8(name))));
        ctx.folder = dir.path();
        // A source with a scheme is used as it is, an empty one resolves to nothing, and the rest
        // are paths below the folder. An empty source has no scheme either, so it reaches the
        // second check.
        ctx.resolve = [this](const QString &source) -> std::optional<QUrl> {
            const QUrl url(source);
            if (!url.scheme().isEmpty())
                return url;
            if (source.isEmpty())
                return std::nullopt;
            return QUrl::fromLocalFile(dir.filePath(source));
        };
        ctx.toggleTask = [this](int line) { toggled.append(line); };
        ctx.openImage = [this](const QUrl &url) { enlarged.append(url); };
    }
};

// The source must begin with a list: std::get throws if the first block is of another kind.
QList<MDListItem> listItems(const QString &source)
{
    const QList<MDBlock> blocks = Markdown::parse(source);
    return std::get<MDBlock::List>(blocks.first().value).items;
}

} // namespace

class MarkdownViewTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this after each test and each data row, passed or failed. The tests register a
    // workspace that lives on their stack, so the pointer must not survive into the next one.
    void cleanup() { Workspace::setShared(nullptr); }

    void callout_data();
    void callout();
    void headingSize_data();
    void headingSize();
    void runningNumbers_data();
    void runningNumbers();
    void markers();
    void rangeDrawsOneItemNumberedAsInTheList();
    void tableCells();
    void images();
    void printModeWrapsCodeAndKeepsTablesWhole();
    void linkTargets_data();
    void linkTargets();
    void clicks();
    void selectionCopiesWithinABlock();
    void renderSample();
};

// The label runs from "[!" to the first closing bracket and must have 1 to 12 characters. The rest
// is what follows on that line, without the space after the bracket.
void MarkdownViewTest::callout_data()
{
    QTest::addColumn<QString>("quote");
    QTest::addColumn<QString>("label"); // "-" for no callout
    QTest::addColumn<QString>("rest");
    QTest::newRow("writer") << u"> [!rero] 12月16日 · 3 条参考"_s << u"rero"_s << u"12月16日 · 3 条参考"_s;
    // The text after the blank quote line belongs to another paragraph, so rest is empty.
    QTest::newRow("label only") << u"> [!提示]\n>\n> 正文"_s << u"提示"_s << u""_s;
    QTest::newRow("empty label") << u"> [!] x"_s << u"-"_s << u""_s;
    QTest::newRow("13 characters") << u"> [!一二三四五六七八九十一二三] x"_s << u"-"_s << u""_s;
    QTest::newRow("12 characters") << u"> [!一二三四五六七八九十一二] x"_s << u"一二三四五六七八九十一二"_s << u"x"_s;
    QTest::newRow("no bracket") << u"> [!note x"_s << u"-"_s << u""_s;
    // The marker counts only in a leading paragraph; here the first block in the quote is a list.
    QTest::newRow("list first") << u"> - [!a] b"_s << u"-"_s << u""_s;
    QTest::newRow("spaces kept in label") << u"> [! rero ] x"_s << u" rero "_s << u"x"_s;
    // The first bracket closes the label and no space is needed after it, so "b]c" is kept whole.
    QTest::newRow("second bracket stays") << u"> [!a]b]c"_s << u"a"_s << u"b]c"_s;
}

void MarkdownViewTest::callout()
{
    QFETCH(QString, quote);
    QFETCH(QString, label);
    QFETCH(QString, rest);
    const QList<MDBlock> blocks = Markdown::parse(quote);
    // The helper takes the blocks inside the quote, not the quote block itself.
    const auto found = MDBlockView::callout(std::get<MDBlock::Quote>(blocks.first().value).blocks);
    // "-" stands for no callout; the rest column is not looked at for such rows.
    if (label == u"-") {
        QVERIFY(!found);
    } else {
        QVERIFY(found);
        QCOMPARE(found->label, label);
        QCOMPARE(found->rest, rest);
    }
}

void MarkdownViewTest::headingSize_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("size");
    // Levels outside 1 to 6 take the size of the nearest one: 0 is drawn like 1, and 9 like 6.
    QTest::newRow("0") << 0 << 24.0;
    QTest::newRow("1") << 1 << 24.0;
    QTest::newRow("2") << 2 << 19.0;
    QTest::newRow("3") << 3 << 16.0;
    QTest::newRow("4") << 4 << 14.5;
    QTest::newRow("5") << 5 << 14.0;
    QTest::newRow("6") << 6 << 13.0;
    QTest::newRow("9") << 9 << 13.0;
}

void MarkdownViewTest::headingSize()
{
    QFETCH(int, level);
    QFETCH(double, size);
    QCOMPARE(MDBlockView::headingSize(level), size);
}

// Expected numbers are one per item in source order, nested items included, with 0 for bullets.
void MarkdownViewTest::runningNumbers_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QList<int>>("numbers");
    // Only the first written number of a run counts; the following items go up by one, so the 7
    // becomes 5.
    QTest::newRow("3 4 7") << u"3. a\n4. b\n7. c"_s << QList<int>{3, 4, 5};
    QTest::newRow("1 1 1") << u"1. a\n1. b\n1. c"_s << QList<int>{1, 2, 3};
    // Deeper bullets do not interrupt the outer run, which goes on from 2 to 3.
    QTest::newRow("nested bullets between") << u"1. a\n2. b\n   - x\n   - y\n3. c"_s << QList<int>{1, 2, 0, 0, 3};
    // A bullet on the same level does end the run, so the next item starts from its written 1.
    QTest::newRow("bullet ends the run") << u"1. a\n- b\n1. c"_s << QList<int>{1, 0, 1};
    // The second nested list starts from its own 7 instead of going on from 6, while the outer
    // list continues from 2 to 3.
    QTest::newRow("nested lists start afresh")
        << u"2. a\n   5. x\n   6. y\n3. b\n   7. z"_s << QList<int>{2, 5, 6, 3, 7};
    // An item written as 0 leaves no run to continue, so the next one uses its written 4.
    QTest::newRow("zero does not start a run") << u"0. a\n4. b"_s << QList<int>{0, 4};
}

void MarkdownViewTest::runningNumbers()
{
    QFETCH(QString, source);
    QFETCH(QList<int>, numbers);
    QCOMPARE(MDListView::runningNumbers(listItems(source)), numbers);
}

void MarkdownViewTest::markers()
{
    const QList<MDListItem> items = listItems(u"- a\n  - b\n    - c\n      - d\n1. [x] e"_s);
    const QList<int> numbers = MDListView::runningNumbers(items);
    QStringList texts;
    for (int i = 0; i < items.size(); ++i)
        texts << MDListView::marker(items[i], numbers[i]).text;
    // Bullets repeat after three levels, so level 3 has the shape of level 0 again. For a task the
    // symbol name takes the place of the number.
    QCOMPARE(texts, (QStringList{u"•"_s, u"◦"_s, u"▪"_s, u"•"_s, u"checkmark.square.fill"_s}));
    QCOMPARE(items[3].level, 3);

    MDListView view(items, {});
    view.layout(600);
    QCOMPARE(view.markerRect(3).left(), 66.0);
}

void MarkdownViewTest::rangeDrawsOneItemNumberedAsInTheList()
{
    const QList<MDListItem> items = listItems(u"4. a\n9. b\n9. c"_s);
    MDListView part(items, {}, MDListView::Range{2, 3});
    // The range {2, 3} draws the third item alone, but numbering covers the whole list and is
    // indexed by the item's place in it: 4, 5, 6.
    QCOMPARE(part.numbers()[2], 6);
    const double height = part.layout(400);
    MDListView whole(items, {});
    // One item of three equally short ones must take less than half the height of the full list at
    // the same width.
    QVERIFY(height > 0 && height < whole.layout(400) / 2);
}

void MarkdownViewTest::tableCells()
{
    const QString longCell = QString(u"很长的单元格文字"_s).repeated(12);
    // The alignment row is one shorter than the header and the last row lacks a cell, so the table
    // must cope with both being incomplete.
    MDTableView table({u"a"_s, u"b"_s, u"c"_s}, {MDAlign::left, MDAlign::right},
                      {{u"x"_s, u"y"_s, u"z"_s}, {longCell, u"only two"_s}}, {});
    const double height = table.layout(780);
    const auto &columns = table.columnWidths();
    // The header's three cells set the number of columns.
    QCOMPARE(columns.size(), size_t(3));
    QCOMPARE(columns[0], MDTableView::maxCellWidth + 2 * MDTableView::paddingX); // capped, so it wraps
    QCOMPARE(columns[2], MDTableView::minCellWidth + 2 * MDTableView::paddingX); // one letter still 72
    QCOMPARE(table.cellAlignment(1), Qt::AlignRight);
    QCOMPARE(table.cellAlignment(2), Qt::AlignLeft); // beyond the alignment row
    QVERIFY(height > 3 * (13 + 2 * MDTableView::paddingY) + 40); // the long cell took several lines
    // A wide table scrolls sideways on screen.
    MDTableView wide({longCell, longCell, longCell}, {}, {}, {});
    wide.layout(400);
    // True means the view took the scroll; the offset then moves by the full 50.
    QVERIFY(wide.scrollSideways({}, 50));
    QCOMPARE(wide.scroll(), 50.0);
}

void MarkdownViewTest::images()
{
    Record record;
    MDImageView small(u""_s, u"assets/small.png"_s, record.ctx);
    small.layout(780);
    QCOMPARE(small.state(), MDImageView::State::local);
    QCOMPARE(small.pictureRect().width(), 200.0); // never wider than the picture itself

    MDImageView big(u""_s, u"assets/白板.png"_s, record.ctx);
    big.layout(300);
    // The picture is shrunk to the 300 available and keeps its two to one shape.
    QCOMPARE(big.pictureRect().size(), QSizeF(300, 150));

    // This file is not among those the Record saved, so the source resolves to a path with nothing
    // behind it.
    MDImageView missing(u"旧照"_s, u"assets/旧照.png"_s, record.ctx);
    const double withCaption = missing.layout(780);
    QCOMPARE(missing.state(), MDImageView::State::missing);
    QCOMPARE(missing.missingText(), u"图片不存在：assets/旧照.png"_s);
    // The alt text adds a caption, so the view is taller than the placeholder and the gap
    // together.
    QVERIFY(withCaption > missing.pictureRect().height() + MDImageView::gap);

    MDContext unresolved = record.ctx;
    // Changes a copy, leaving the Record's own resolver as it was. A source that resolves to
    // nothing ends in the same state as an absent file.
    unresolved.resolve = [](const QString &) { return std::nullopt; };
    MDImageView none(u""_s, u"x.png"_s, unresolved);
    none.layout(780);
    QCOMPARE(none.state(), MDImageView::State::missing);
    QCOMPARE(none.height(), none.pictureRect().height()); // no caption without alt text
}

void MarkdownViewTest::printModeWrapsCodeAndKeepsTablesWhole()
{
    const QString code = u"```\n"_s + QString(300, u'x') + u"\n```"_s;
    const MDBlock block = Markdown::parse(code).first();
    auto screen = MDBlockView::make(block, {}, false);
    auto print = MDBlockView::make(block, {}, true);
    // One line of 300 characters wraps in print and stays a single scrollable line on screen. The
    // comparison also lays out both views before they are scrolled.
    QVERIFY(print->layout(491) > screen->layout(491) * 2);
    QVERIFY(screen->scrollSideways({}, 100));
    QVERIFY(!print->scrollSideways({}, 100));

    const QString cells = QString(u"很长的单元格文字"_s).repeated(6);
    MDTableView table({cells, cells, cells}, {}, {}, {}, true);
    table.layout(491);
    // In print a table may be wider than the page: it is neither squeezed into 491 nor scrollable.
    QVERIFY(table.gridWidth() > 491);
    QVERIFY(!table.scrollSideways({}, 100));
}

// The three outcomes: web and mail addresses and files inside the record are opened, existing
// files outside it are only revealed, and missing files or other schemes are ignored.
void MarkdownViewTest::linkTargets_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("expected"); // path relative to the record, or a URL
    using A = MarkdownView::LinkAction;
    QTest::newRow("https") << u"https://example.com/a"_s << int(A::opened) << u"https://example.com/a"_s;
    QTest::newRow("mailto") << u"mailto:a@b.cn"_s << int(A::opened) << u"mailto:a@b.cn"_s;
    QTest::newRow("relative inside") << u"assets/small.png"_s << int(A::opened) << u"assets/small.png"_s;
    QTest::newRow("relative outside") << u"../outside.sh"_s << int(A::revealed) << u"../outside.sh"_s;
    // The test puts the record's folder in place of %1, since its path is known only at run time.
    QTest::newRow("file outside") << u"file://%1/../outside.sh"_s << int(A::revealed) << u"../outside.sh"_s;
    // The path looks as if it were inside the record, but it is a symbolic link to a file outside.
    // The decision has to follow the link's target.
    QTest::newRow("link escaping the folder") << u"assets/escape.sh"_s << int(A::revealed) << u"../outside.sh"_s;
    QTest::newRow("missing file") << u"assets/none.pdf"_s << int(A::ignored) << u""_s;
    QTest::newRow("other scheme") << u"javascript:alert(1)"_s << int(A::ignored) << u""_s;
    QTest::newRow("ftp") << u"ftp://example.com/a"_s << int(A::ignored) << u""_s;
}

void MarkdownViewTest::linkTargets()
{
    QFETCH(QString, href);
    QFETCH(int, action);
    QFETCH(QString, expected);
    QTemporaryDir root;
    // The record is a subfolder of the temporary one, so "../outside.sh" leaves the record but is
    // still removed with the temporary folder.
    const QString folder = root.filePath(u"record"_s);
    QDir().mkpath(folder + u"/assets"_s);
    // Opening for writing creates an empty file; the temporary QFile closes it at the end of the
    // statement.
    QFile(root.filePath(u"outside.sh"_s)).open(QIODevice::WriteOnly);
    testing::whiteboard(20, 10).save(folder + u"/assets/small.png"_s);
    QFile::link(root.filePath(u"outside.sh"_s), folder + u"/assets/escape.sh"_s);
    MDContext ctx;
    ctx.folder = folder;
    ctx.resolve = [&](const QString &source) { return std::optional(QUrl::fromLocalFile(folder + u'/' + source)); };
    FakeWorkspace workspace;
    Workspace::setShared(&workspace);

    // arg is called only where %1 occurs, because QString warns when there is no placeholder to
    // fill.
    const auto done = MarkdownView::openLink(href.contains(u"%1"_s) ? href.arg(folder) : href, ctx);
    QCOMPARE(int(done), action);
    // An expected value with a colon is a full URL. Others are reduced to their canonical path,
    // which resolves ".." and links, so the escaping link and the relative path both lead to the
    // same outside.sh.
    const QUrl target = expected.contains(u':')
        ? QUrl(expected)
        : QUrl::fromLocalFile(QFileInfo(folder + u'/' + expected).canonicalFilePath());
    // Both lists are checked in each case, so a target that was opened and also revealed would
    // fail.
    switch (MarkdownView::LinkAction(action)) {
    case MarkdownView::LinkAction::opened:
        QCOMPARE(workspace.opened, QList<QUrl>{target});
        QVERIFY(workspace.revealed.isEmpty());
        break;
    case MarkdownView::LinkAction::revealed:
        QVERIFY(workspace.opened.isEmpty()); // never handed to the desktop opener
        QCOMPARE(workspace.revealed, QList<QList<QUrl>>{{target}});
        break;
    case MarkdownView::LinkAction::ignored:
        QVERIFY(workspace.opened.isEmpty());
        QVERIFY(workspace.revealed.isEmpty());
        break;
    }
}

void MarkdownViewTest::clicks()
{
    Record record;
    FakeWorkspace workspace;
    Workspace::setShared(&workspace);
    MarkdownView view(u"[网页](https://example.com)\n\n- [ ] 一\n- [x] 二\n\n![](assets/small.png)"_s,
                      record.ctx);
    view.resize(600, 400);
    // Makes the widget as tall as its content, so the points clicked below lie within it.
    view.resize(600, view.heightForWidth(600));
    const MDBlockStack &blocks = view.blocks();
    QCOMPARE(blocks.count(), 3);

    // The cast relies on the block order of the source: paragraph, list, picture.
    auto &list = static_cast<MDListView &>(blocks.at(1));
    // The marker's rectangle is relative to its list, so the list's top within the view is added.
    const QPoint box = (list.markerRect(1).center() + QPointF(0, blocks.top(1))).toPoint();
    QTest::mouseClick(&view, Qt::LeftButton, {}, box);
    QCOMPARE(record.toggled, QList<int>{3});

    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(10, 8));
    QCOMPARE(workspace.opened, QList<QUrl>{QUrl(u"https://example.com"_s)});

    const QPoint picture = QPoint(50, int(blocks.top(2)) + 30);
    QTest::mouseClick(&view, Qt::LeftButton, {}, picture);
    QCOMPARE(record.enlarged, QList<QUrl>{QUrl::fromLocalFile(record.dir.filePath(u"assets/small.png"_s))});

    // Without a toggle the box is inert.
    MDContext readOnly = record.ctx;
    // Assigning nullptr empties the callback. The click below goes to the same point as before,
    // and the record must still hold just the first toggle.
    readOnly.toggleTask = nullptr;
    view.setContext(readOnly);
    view.resize(600, view.heightForWidth(600));
    QTest::mouseClick(&view, Qt::LeftButton, {}, box);
    QCOMPARE(record.toggled, QList<int>{3});
}

void MarkdownViewTest::selectionCopiesWithinABlock()
{
    MarkdownView view(u"第一段文字\n\n第二段"_s, {});
    view.resize(400, view.heightForWidth(400));
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(1, 8));
    // Built by hand so that it carries the left button as held down during the move, which makes
    // it a drag. The end point is meant to lie beyond the first paragraph.
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 60), QPointF(300, 60), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&view, &move);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(300, 60));
    QCOMPARE(view.selectedText(), u"第一段文字"_s); // stops at the end of its block
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), u"第一段文字"_s);
}

void MarkdownViewTest::renderSample()
{
    Record record;
    const QString source = testing::sampleMarkdown();
    for (const bool dark : {false, true}) {
        Appearance::setOverride(dark);
        MarkdownView view(source, record.ctx);
        view.resize(780, view.heightForWidth(780));
        // A lower bound on the height catches a sample that was laid out empty or cut short before
        // it is saved as a picture.
        QVERIFY(view.height() > 900);
        testing::saveRender(view, dark ? u"sample-780-dark"_s : u"sample-780-light"_s);
    }
    Appearance::setOverride(false);
    MarkdownView print(source, record.ctx);
    // Set before the height is asked for, because print mode wraps code and so changes the height.
    print.setPrintMode(true);
    print.resize(491, print.heightForWidth(491));
    testing::saveRender(print, u"sample-491-print"_s);
    Appearance::setOverride(std::nullopt);
}

// As the class is declared in this source file, its .moc file is included after it.
QTEST_MAIN(MarkdownViewTest)
#include "MarkdownViewTest.moc"
