/*
 * Builds the row of formatting buttons above the Markdown editor, with an AI button if a handler
 * for it is given. The toolbar edits nothing itself: the constructor binds each button to an
 * EditorProxy command or to a callback from the owner, and gives three of these actions a keyboard
 * shortcut as well. The AI button's busy state comes from outside, through the constructor and
 * setAIBusy, and decides its label, width, spinner and whether it can be clicked.
 */
#include "Writing/EditorToolbar.h"

#include "Writing/EditorProxy.h"
#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/IconButton.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QTextCursor>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

constexpr double buttonSide = 28;
constexpr double cornerRadius = 7;
constexpr double dividerHeight = 16;
constexpr int dividerMargin = 6;
constexpr int minimumGap = 8;

constexpr double aiHeight = 26;
constexpr double aiPadding = 10;
constexpr double aiGap = 5;
constexpr double aiSymbol = 11;
constexpr double aiFill = 0.12;
// Under the pointer the fill's opacity rises from 0.12 to 0.12 * 1.6 = 0.192.
constexpr double aiHoverFactor = 1.6;

class Divider : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent)
    {
        // The margins are part of the widget, which is 1 + 2 * 6 = 13 wide with the line drawn at
        // x = 6.
        setFixedSize(1 + 2 * dividerMargin, int(dividerHeight));
        connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRectF(dividerMargin, 0, 1, dividerHeight), Theme::cardBorder().color());
    }
};

} // namespace

ToolbarText::ToolbarText(const QString &text, const QString &help, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    // The help text is also the key by which EditorToolbar::button finds this button.
    setToolTip(help);
    setAccessibleName(help);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

QSize ToolbarText::sizeHint() const { return QSize(int(buttonSide), int(buttonSide)); }

void ToolbarText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hover)
        painter.fillPath(continuousRoundedRect(QRectF(rect()), cornerRadius), Theme::raised().color());
    painter.setFont(Theme::font(12, QFont::DemiBold));
    painter.setPen(Theme::text2().color());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void ToolbarText::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ToolbarText::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

AIButton::AIButton(QWidget *parent) : QAbstractButton(parent), m_spinner(new QTimer(this))
{
    setToolTip(u"不改原意，把正文整理成规范的 Markdown。整理后可以 Ctrl+Z 撤销"_s);
    setAccessibleName(u"AI 整理"_s);
    setCursor(Qt::PointingHandCursor);
    m_spinner->setInterval(80);
    connect(m_spinner, &QTimer::timeout, this, [this] {
        // At 80 ms a step, the twelve spokes make a full turn in 960 ms.
        m_spin = (m_spin + 1) % 12;
        update();
    });
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    // The fill and the tint are read from the accent while painting, so a repaint suffices.
    connect(&AccentStore::shared(), &AccentStore::ballChanged, this, qOverload<>(&QWidget::update));
    // Only the height is fixed here. The width depends on the label, and setBusy sets it.
    setFixedHeight(int(aiHeight));
}

QString AIButton::label() const { return m_busy ? u"整理中…"_s : u"AI 整理"_s; }

// m_busy has to be set first, because label and through it sizeHint read it. Disabling the button
// keeps a second click from starting another run while one is under way.
void AIButton::setBusy(bool busy)
{
    m_busy = busy;
    setEnabled(!busy);
    if (busy)
        m_spinner->start();
    else
        m_spinner->stop();
    updateGeometry();
    // The two labels differ in length, so the fixed width is worked out again at each change.
    setFixedWidth(sizeHint().width());
    update();
}

QSize AIButton::sizeHint() const
{
    const QFontMetricsF metrics(Theme::font(12, QFont::Medium));
    const double width = aiPadding * 2 + symbolSide(aiSymbol) + aiGap + metrics.horizontalAdvance(label());
    // Rounded up, so the fraction lost in converting to whole pixels does not cut into the label.
    return QSize(int(std::ceil(width)), int(aiHeight));
}

void AIButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(rect());
    // A busy button shows no hover, as it does not answer clicks.
    const double fill = aiFill * (m_hover && !m_busy ? aiHoverFactor : 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AccentStore::shared().color(fill).color());
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);

    const QColor tint = AccentStore::shared().color(1).color();
    const double side = symbolSide(aiSymbol);
    const QRectF symbol(aiPadding, (capsule.height() - side) / 2, side, side);
    if (m_busy) {
        // A small spinner: twelve spokes, the newest darkest.
        painter.save();
        // With the origin in the symbol's centre, each rotate below turns the next spoke about
        // that point.
        painter.translate(symbol.center());
        for (int i = 0; i < 12; ++i) {
            QColor spoke = tint;
            // The opacity runs from 0.15 to 1 around the circle. With m_spin at 3, spoke 2 gets 11
            // / 11 and is the strongest, while spoke 3 gets 0 and is the faintest. The + 12 keeps
            // the remainder from going negative.
            spoke.setAlphaF(float(0.15 + 0.85 * ((i + 12 - m_spin) % 12) / 11.0));
            painter.setPen(QPen(spoke, 1.4, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, -side * 0.25), QPointF(0, -side * 0.48));
            // Twelve turns of 30 degrees fill the circle.
            painter.rotate(30);
        }
        // The label is drawn in widget coordinates, so the shifted and rotated origin must be
        // undone first.
        painter.restore();
    } else {
        Symbols::paint(painter, symbol, u"sparkles"_s, tint);
    }
    painter.setPen(tint);
    painter.setFont(Theme::font(12, QFont::Medium));
    // The rectangle reaches past the right edge on purpose of alignment only: the text is
    // left-aligned, and sizeHint has made the button wide enough for it.
    painter.drawText(QRectF(symbol.right() + aiGap, 0, capsule.width(), capsule.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, label());
}

void AIButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AIButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// onImage and onFile may be empty, in which case their buttons stay visible and do nothing. An
// empty onAI leaves the AI button out altogether.
EditorToolbar::EditorToolbar(EditorProxy *proxy, std::function<void()> onImage, std::function<void()> onFile,
                             bool aiBusy, std::function<void()> onAI, QWidget *parent)
    : QWidget(parent), m_proxy(proxy)
{
    setFixedHeight(rowHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);

    // Wraps a proxy command as a click handler. The proxy is tested when the handler runs, not
    // when it is built, and the command is captured by value because this constructor's locals are
    // gone by then.
    const auto act = [this](auto &&command) {
        return [this, command] {
            if (m_proxy)
                command(*m_proxy);
        };
    };
    // These helpers add to the row as they are called, so the order of the calls below is the
    // order on screen. They capture by reference and serve only during construction.
    const auto text = [&](const QString &label, const QString &help, std::function<void()> action) {
        auto *button = new ToolbarText(label, help, this);
        connect(button, &QAbstractButton::clicked, this, action);
        row->addWidget(button);
    };
    const auto tool = [&](const QString &symbol, const QString &help, std::function<void()> action) {
        auto *button = new IconButton(symbol, help, Theme::text2(), buttonSide, this);
        connect(button, &QAbstractButton::clicked, this, action);
        row->addWidget(button);
        return button;
    };
    const auto divider = [&] { row->addWidget(new Divider(this)); };
    const auto shortcut = [this](const QString &keys, std::function<void()> action) {
        auto *s = new QShortcut(QKeySequence(keys), this);
        // The focus is normally in the editor, not in the toolbar. The window context lets the
        // keys work there too, which a context tied to the toolbar would not.
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, action);
    };

    text(u"H1"_s, u"一级标题"_s, act([](EditorProxy &p) { p.linePrefix(u"# "_s, false); }));
    text(u"H2"_s, u"二级标题"_s, act([](EditorProxy &p) { p.linePrefix(u"## "_s, false); }));
    text(u"H3"_s, u"三级标题"_s, act([](EditorProxy &p) { p.linePrefix(u"### "_s, false); }));
    divider();
    // Kept in variables because a button and a shortcut share each of them.
    const auto bold = act([](EditorProxy &p) { p.wrap(u"**"_s, std::nullopt, u"粗体"_s); });
    const auto italic = act([](EditorProxy &p) { p.wrap(u"*"_s, std::nullopt, u"斜体"_s); });
    tool(u"bold"_s, u"粗体 Ctrl+B"_s, bold);
    tool(u"italic"_s, u"斜体 Ctrl+I"_s, italic);
    tool(u"strikethrough"_s, u"删除线"_s, act([](EditorProxy &p) { p.wrap(u"~~"_s, std::nullopt, u"删除线"_s); }));
    tool(u"chevron.left.forwardslash.chevron.right"_s, u"行内代码"_s,
         act([](EditorProxy &p) { p.wrap(u"`"_s, std::nullopt, u"代码"_s); }));
    divider();
    tool(u"list.bullet"_s, u"无序列表"_s, act([](EditorProxy &p) { p.linePrefix(u"- "_s, false); }));
    // The prefix is unused for ordered lists, since linePrefix writes the numbers itself.
    tool(u"list.number"_s, u"有序列表"_s, act([](EditorProxy &p) { p.linePrefix(QString(), true); }));
    tool(u"checklist"_s, u"待办"_s, act([](EditorProxy &p) { p.linePrefix(u"- [ ] "_s, false); }));
    tool(u"text.quote"_s, u"引用"_s, act([](EditorProxy &p) { p.linePrefix(u"> "_s, false); }));
    divider();
    tool(u"curlybraces"_s, u"代码块"_s, [this] { codeBlockAction(); });
    const auto link = act([](EditorProxy &p) { p.insertLink(); });
    tool(u"link"_s, u"链接 Ctrl+K"_s, link);
    // The feed in front leaves an empty line above the rule when it follows text. In Markdown,
    // "---" directly below a line of text would turn that line into a heading.
    tool(u"minus"_s, u"分割线"_s, act([](EditorProxy &p) { p.insertBlock(u"\n---\n"_s); }));
    divider();
    tool(u"photo"_s, u"插入图片"_s, [onImage] {
        // Calling an empty std::function throws, hence the test.
        if (onImage)
            onImage();
    });
    tool(u"paperclip"_s, u"添加录音或文件"_s, [onFile] {
        if (onFile)
            onFile();
    });
    row->addSpacing(minimumGap);
    // Takes up the spare width, which pushes the AI button to the right end; the spacing before it
    // remains as the smallest gap.
    row->addStretch(1);
    if (onAI) {
        auto *ai = new AIButton(this);
        connect(ai, &QAbstractButton::clicked, this, onAI);
        row->addWidget(ai);
        m_aiButton = ai;
        // Needed even when aiBusy is false, as this call gives the button its first width.
        ai->setBusy(aiBusy);
    }

    shortcut(u"Ctrl+B"_s, bold);
    shortcut(u"Ctrl+I"_s, italic);
    shortcut(u"Ctrl+K"_s, link);
}

void EditorToolbar::setAIBusy(bool busy)
{
    // The cast of a null pointer is null, so the call has no effect without an AI button.
    if (auto *ai = qobject_cast<AIButton *>(m_aiButton))
        ai->setBusy(busy);
}

// Compares the whole tooltip, including a shortcut named in it: the bold button answers to "粗体
// Ctrl+B", not to "粗体". A changed help text therefore needs the same change in every caller; no
// match gives null.
QAbstractButton *EditorToolbar::button(const QString &help) const
{
    for (QAbstractButton *b : findChildren<QAbstractButton *>())
        if (b->toolTip() == help)
            return b;
    return nullptr;
}

QString EditorToolbar::codeBlock(const QString &selected) { return u"```\n"_s + selected + u"\n```"_s; }

void EditorToolbar::codeBlockAction()
{
    // This handler reads the view itself before calling the proxy, so it needs its own test for a
    // missing one.
    if (!m_proxy || !m_proxy->textView)
        return;
    QString selected = m_proxy->textView->textCursor().selectedText();
    // QTextCursor returns paragraph breaks as U+2029. They have to become line feeds, or the code
    // would end up on one Markdown line.
    selected.replace(QChar::ParagraphSeparator, u'\n');
    // The opening fence and its line feed are 4 characters, so the caret lands at the start of the
    // code, or on the empty line between the fences if nothing was selected.
    m_proxy->insertBlock(codeBlock(selected), 4);
}

} // namespace vellora
