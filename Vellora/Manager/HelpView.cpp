/*
 * Builds a scrolling help page from fixed tables of text. The constructor stacks a header, one
 * card() per table from cards() and a closing card with the offline text, then hands that content
 * to a column that limits its width and centres it. Height follows from width throughout, because
 * the values wrap: the scroll area asks the column, which asks the content's layout. Afterwards
 * only a change of appearance or size touches the page.
 */
#include "Manager/HelpView.h"

#include "Ball/BallView.h"
#include "Support/Appearance.h"
#include "Support/RowDivider.h"
#include "Support/Symbols.h"
#include "Support/CardSurface.h"
#include "Support/PageHeader.h"
#include "Support/SettingsStore.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"
#include "Support/ThinScrollBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace vellora {

namespace {

// Stands in the tables for a symbol that plain text cannot carry. card() looks for it in keys
// only, so in a value it would be shown as the bare character.
constexpr QChar recordMarker = u'⌇';

// This table and those below are built during static initialisation, so cards() must not be called
// from another static object's constructor, which might run first.
const QList<HelpView::Pair> gestures{
    {QStringLiteral("单击小球"), QStringLiteral("开始说话；再点一次结束。提醒弹出时单击表示“知道了”")},
    {QStringLiteral("双击小球"), QStringLiteral("打开会议管理")},
    {QStringLiteral("拖动小球"), QStringLiteral("移动到任意位置，会记住位置")},
    {QStringLiteral("指向小球停一下"),
     QStringLiteral("旁边拉出一排快捷菜单；鼠标离开就收起。可在设置 › 小球里关掉")},
    {QStringLiteral("右键小球"), QStringLiteral("同样的快捷菜单，一直开着，点别处或按 Esc 收起")},
};

const QList<HelpView::Pair> examples{
    {QStringLiteral("给我添加一个会议，下周五 14 点开始，预计 30 分钟"), QStringLiteral("会询问放在哪个日历")},
    {QStringLiteral("明天下午三点半开产品评审会，提前十分钟提醒我，放到工作日历"), QStringLiteral("信息齐全，直接创建")},
    {QStringLiteral("周五上午 10 点到 11 点半在 3 号会议室开项目周会"), QStringLiteral("时间段 + 地点")},
    {QStringLiteral("12 月 3 日晚上 8 点和客户电话沟通，一个半小时，不用提醒"), QStringLiteral("绝对日期 + 不提醒")},
    {QStringLiteral("今天有什么会？ / 下周有哪些会议？"), QStringLiteral("查询日程")},
    {QStringLiteral("把明天的评审会推迟半小时 / 周会改到下午 4 点"), QStringLiteral("修改已有会议的时间")},
    {QStringLiteral("取消明天下午 3 点的会"), QStringLiteral("确认后从日历删除，可撤销")},
};

const QList<HelpView::Pair> notes{
    {QStringLiteral("会议列表里点“写纪要”"), QStringLiteral("自动关联这场会议，正文预填时间、地点、参会人")},
    {QStringLiteral("粘贴截图、拖入图片"), QStringLiteral("存进纪要附件，在光标处插入图片")},
    {QStringLiteral("导入录音、Markdown"), QStringLiteral("原始文件复制保存；.md 里引用的本地图片一并带上")},
    {QStringLiteral("阅读模式勾选待办"), QStringLiteral("直接改回 Markdown 原文")},
    {QStringLiteral("纪要存放位置"),
     QStringLiteral("默认 ~/Vellora/会议纪要，每条一个文件夹；可在设置 › 通用里更改")},
};

// The first key here holds recordMarker, which sends it through showRecordSymbol(); the other keys
// stay plain labels.
const QList<HelpView::Pair> inspirations{
    {QStringLiteral("点输入条右边的 ⌇ 说一段"), QStringLiteral("AI 整理成文字、提炼标题、打标签，原始录音一起保存")},
    {QStringLiteral("原话里说出分类名"), QStringLiteral("比如“记到工作灵感里”，会自动放进那个分类")},
    {QStringLiteral("分类栏右边的 +"), QStringLiteral("新建、改名、删除分类")},
    {QStringLiteral("灵感瓶"),
     QStringLiteral("每个月一个瓶子，每条灵感是一个小球，颜色对应分类；鼠标移上去会蹦，点一下跳到那条灵感")},
};

const QList<HelpView::Pair> duo{
    {QStringLiteral("写和看"),
     QStringLiteral("编辑时写 Markdown 原文，符号自动变浅；Ctrl+S 保存后显示排好版的预览，Ctrl+E 回到编辑")},
    {QStringLiteral("列表自动续写"),
     QStringLiteral("列表、待办、引用行按回车自动带上符号，空行回车结束；Tab / Shift-Tab 调整缩进")},
    {QStringLiteral("待办"), QStringLiteral("预览里点方框直接勾选")},
    {QStringLiteral("图片"), QStringLiteral("粘贴截图或拖入图片，存进笔记文件夹的 assets 里")},
    {QStringLiteral("rero"),
     QStringLiteral("点列表上方的“rero”说一段话，AI 结合你的会议纪要、灵感日记和笔记写成文章；原声录音、口述原文、"
                    "参考了哪些记录都保存在笔记里")},
    {QStringLiteral("导出"), QStringLiteral("右上角“导出”：Markdown（图片一起复制）或 PDF")},
    {QStringLiteral("存储"), QStringLiteral("每篇一个 .md 文件，默认在 ~/Vellora/Duo笔记，可在设置 › 通用里更改")},
};

const QList<HelpView::Pair> universe{
    {QStringLiteral("自动生成"),
     QStringLiteral("从这一年的日程、纪要、灵感、Duo 笔记里抽出关键词，绕着小球转成一个星系；经常一起出现的词连在一起，"
                    "全部在本机完成")},
    {QStringLiteral("指向一个词"),
     QStringLiteral("它会放大，电流沿着连线流向相关的词，小卫星是关联的日程、纪要和灵感，右边列出详情")},
    {QStringLiteral("搜索词汇"), QStringLiteral("右上角搜索，找到的词一起放大、通电")},
    {QStringLiteral("点一下"), QStringLiteral("固定这个词，右边可以点开关联的纪要、灵感；再点一下取消")},
    {QStringLiteral("年份和图例"), QStringLiteral("右上角切换年份回看；点图例可以只看某几类素材")},
    {QStringLiteral("动态特效"), QStringLiteral("云雾、旋转和光效可以在设置 › 通用里关掉，画面静止，省电省内存")},
};

const QList<HelpView::Pair> remote{
    {QStringLiteral("上 / 下"), QStringLiteral("切换左侧菜单")},
    {QStringLiteral("左 / 右 + 确认"), QStringLiteral("在右侧的列表和按钮里选择，确认键打开或执行")},
    {QStringLiteral("返回"), QStringLiteral("退一级，退到头最小化")},
    {QStringLiteral("主页 / 菜单 / TV"), QStringLiteral("回会议日程 / 打开设置 / 全屏")},
    {QStringLiteral("语音键"), QStringLiteral("给当前界面说话，窗口没开时用小球")},
    {QStringLiteral("开关键"), QStringLiteral("打开 / 关闭澜序")},
};

// A key that names the composer's record button shows the button's symbol
// where the table has the marker, in the key's colour in either look.
void showRecordSymbol(ThemedLabel *label, const QString &text)
{
    // Captured by value because the lambda outlives this call. The colour and pixel ratio are read
    // anew on each run, since the text built from them does not follow the theme by itself.
    const auto apply = [label, text] {
        label->setText(Symbols::inlineText(text, recordMarker, QStringLiteral("waveform"),
                                           QFontMetricsF(label->font()).ascent(), Theme::text().color(label),
                                           label->devicePixelRatioF()));
    };
    // The format is set before the first text, so the markup is not left to the label's guess.
    label->setTextFormat(Qt::RichText);
    apply();
    // With the label as context, the connection ends when the label is destroyed and the captured
    // pointer is not used after that.
    QObject::connect(&Appearance::shared(), &Appearance::changed, label, apply);
}

// The page's column: at most 760 wide, centred in whatever width it gets.
class CentredColumn : public QWidget {
public:
    explicit CentredColumn(QWidget *content, QWidget *parent = nullptr) : QWidget(parent), m_content(content)
    {
        // Adopts the content, so whoever deletes this column deletes the content too. No layout is
        // installed; resizeEvent() places it by hand.
        content->setParent(this);
        // The scroll area asks the size policy, not hasHeightForWidth(),
        // whether the page grows with less width; without this it squeezes
        // the page into the viewport and nothing scrolls.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    // Measures at the width the content will really get, not at the full width. It relies on the
    // content's layout having a height for width, which the wrapping labels give it; otherwise
    // QWidget would answer -1.
    int heightForWidth(int width) const override { return m_content->heightForWidth(columnWidth(width)); }
    QSize sizeHint() const override { return QSize(HelpView::maxWidth, heightForWidth(HelpView::maxWidth)); }
    // No height is demanded here, as that comes from heightForWidth(). The 320 stops the page from
    // being squeezed narrower; a smaller viewport cuts it off, since the horizontal bar is
    // switched off.
    QSize minimumSizeHint() const override { return QSize(320, 0); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // With maxWidth at 760, a page 1000 wide puts the content at x = 120, while one 500 wide
        // gives it all 500 at x = 0. The height uses the same w as heightForWidth(), so the
        // content fills exactly what was asked for.
        const int w = columnWidth(width());
        m_content->setGeometry((width() - w) / 2, 0, w, m_content->heightForWidth(w));
    }

private:
    static int columnWidth(int width) { return std::min(width, HelpView::maxWidth); }
    QWidget *m_content;
};

} // namespace

// The order here is the order on the page, and each title also becomes the object name of its
// card. The lists are implicitly shared, so returning them copies no text.
QList<HelpView::Card> HelpView::cards()
{
    return {
        {QStringLiteral("怎么操作"), gestures},
        {QStringLiteral("可以这样说"), examples},
        {QStringLiteral("会议纪要"), notes},
        {QStringLiteral("灵感日记"), inspirations},
        {QStringLiteral("Duo 笔记"), duo},
        {QStringLiteral("我的宇宙"), universe},
        {QStringLiteral("小米蓝牙遥控器"), remote},
    };
}

QString HelpView::offlineText()
{
    // One paragraph to a line, joined by line feeds; the constructor turns these into HTML breaks,
    // so plain text belongs here and not markup.
    return QStringList{
        QStringLiteral("• 语音识别：用环境变量 VELLORA_ASR_COMMAND 指定本机的普通话识别程序（见 README），无网时也能识别。"),
        QStringLiteral("• 指令理解：无网时自动改用内置的中文规则解析，日期、时间、时长、提醒、日历都能识别。"),
        QStringLiteral("• 日历、提醒和纪要：完全在本机完成；日历是本机的 iCalendar 文件，可用 vdirsyncer 同步到 CalDAV 账户。"),
        QStringLiteral("• 不方便说话时，可以在气泡里直接打字。"),
    }
        .join(u'\n');
}

HelpView::HelpView(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Gives the page the viewport's width, without which CentredColumn would have no spare room to
    // centre in and the values would not wrap again on a resize.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThinScrollBar::apply(this);
    viewport()->setAutoFillBackground(false);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(36, 28, 36, 28);
    column->setSpacing(24);

    auto *header = new QHBoxLayout;
    header->setSpacing(16);
    // Widgets added here have no parent until addLayout() joins this row to the column, which then
    // moves them under content.
    header->addWidget(new MiniBall(44, BallMood::happy, std::nullopt, SettingsStore::shared()));
    header->addWidget(new PageHeader(QStringLiteral("使用帮助"), std::nullopt,
                                     QStringLiteral("单击小球说出安排，会议写入本机日历，开始前由小球提醒")),
                      1);
    column->addLayout(header);

    // The tables go in before the offline card, which is built apart because it is a single
    // wrapped paragraph and not rows of pairs.
    for (const Card &table : cards())
        column->addWidget(card(table.title, table.items));

    auto *offline = new CardFrame(12);
    // Named by its title, as card() does for the others, so this card can be found in the same
    // way.
    offline->setObjectName(QStringLiteral("离线使用"));
    auto *offlineColumn = new QVBoxLayout(offline);
    offlineColumn->setContentsMargins(18, 18, 18, 18);
    offlineColumn->setSpacing(10);
    offlineColumn->addWidget(new ThemedLabel(QStringLiteral("离线使用"), Theme::title(), Theme::text()));
    // Five pixels between the lines of one paragraph as well as between
    // paragraphs: the text is a list.
    auto *text = new ThemedLabel(QString(), Theme::body(), Theme::text2());
    text->setTextFormat(Qt::RichText);
    // Escaping comes before the line feeds are replaced; the other way round, the breaks
    // themselves would be escaped and show as text. The offline text is also the last argument, so
    // a percent sign in it is not taken for a placeholder. A body font 17 high gives a line height
    // of 22px.
    text->setText(QStringLiteral("<div style=\"line-height: %1px\">%2</div>")
                      .arg(QFontMetrics(Theme::body()).height() + 5)
                      .arg(offlineText().toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"))));
    text->setWordWrap(true);
    offlineColumn->addWidget(text);
    column->addWidget(offline);

    auto *page = new CentredColumn(content);
    // The scroll area takes ownership here and also turns the page's autoFillBackground on, which
    // is why it is switched off after this call and not before.
    setWidget(page);
    // The page draws on the card's background, in either look.
    page->setAutoFillBackground(false);
}

void HelpView::keyPressEvent(QKeyEvent *event)
{
    // The scroll area pages and steps but leaves the ends to its owner.
    if (event->key() == Qt::Key_Home || event->key() == Qt::Key_End) {
        QScrollBar *bar = verticalScrollBar();
        // Goes through the scroll bar's own actions, so the ends are whatever range the bar has at
        // that moment.
        bar->triggerAction(event->key() == Qt::Key_Home ? QAbstractSlider::SliderToMinimum
                                                         : QAbstractSlider::SliderToMaximum);
        event->accept();
        return;
    }
    // Other keys must still reach the base class, or paging and stepping by keyboard would stop
    // working.
    QScrollArea::keyPressEvent(event);
}

// Builds a title over a framed list with one row per pair. The holder comes back without a parent,
// so the caller has to put it in a layout or delete it.
QWidget *HelpView::card(const QString &title, const QList<Pair> &items)
{
    auto *holder = new QWidget;
    holder->setObjectName(title);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new ThemedLabel(title, Theme::title(), Theme::text()));

    auto *surface = new CardFrame(12);
    auto *rows = new QVBoxLayout(surface);
    // No margins or spacing at this level: each row brings its own padding, so the dividers can
    // run to the frame's right edge.
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(14, 10, 14, 10);
        line->setSpacing(0);
        // The key and value names repeat in each row, so a search by name has to start from one
        // row or accept several matches.
        auto *key = new ThemedLabel(items[i].first, Theme::bodyMedium(), Theme::text());
        key->setObjectName(QStringLiteral("key"));
        if (items[i].first.contains(recordMarker))
            showRecordSymbol(key, items[i].first);
        key->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The key keeps its one line; the value wraps in what is left.
        key->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        auto *value = new ThemedLabel(items[i].second, Theme::caption(), Theme::text3());
        value->setObjectName(QStringLiteral("value"));
        value->setWordWrap(true);
        // Right-aligned so that short values end on the row's right margin, opposite their keys.
        value->setAlignment(Qt::AlignRight | Qt::AlignTop);
        // Both texts start on the key's first baseline.
        const int drop = QFontMetrics(Theme::bodyMedium()).ascent() - QFontMetrics(Theme::caption()).ascent();
        // With ascents of 13 and 11, the smaller text moves down by 2. The lower bound keeps the
        // margin from going negative if the caption font ever has the larger ascent.
        value->setContentsMargins(0, std::max(0, drop), 0, 0);
        line->addWidget(key, 0, Qt::AlignTop);
        line->addSpacing(16);
        // Only a vertical alignment is given, so the value still fills all the width left by the
        // key and the gap, and wraps there.
        line->addWidget(value, 1, Qt::AlignTop);
        rows->addWidget(row);
        // Dividers go between rows and not after the last: seven pairs get six, a single pair
        // none.
        if (i + 1 < items.size()) {
            auto *divider = new QWidget;
            auto *indent = new QHBoxLayout(divider);
            // Lines the divider's left end up with the keys, which sit behind the same 14 pixels.
            indent->setContentsMargins(14, 0, 0, 0);
            indent->addWidget(new RowDivider);
            rows->addWidget(divider);
        }
    }
    column->addWidget(surface);
    return holder;
}

} // namespace vellora
