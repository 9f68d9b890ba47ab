/*
 * Shows one idea as a card with two faces, a reading view and an editor, of which one is shown at
 * a time. The constructor builds both, and refresh() fills them with the idea's data and the
 * theme's colours; setItem() and a change of appearance end in the same refresh(). The card writes
 * nothing to the store: saving, choosing a category, reorganising and deleting go out through the
 * callbacks. startEditing() remembers the values it loads, and saved() compares the drafts with
 * them to tell touched fields from untouched ones. Hover and highlight are levels between 0 and 1
 * that glide() moves and paintEvent() turns into colour, shadow and border.
 */
#include "Inspirations/InspirationCard.h"

#include "aids/InspirationOrganizer.h"
#include "text/Text.h"
#include "Inspirations/InspirationStore.h"
#include "Inspirations/InspoStyle.h"
#include "Writing/AudioChip.h"
#include "Writing/AudioPlayer.h"
#include "Writing/MDInline.h"
#include "Support/AccentStore.h"
#include "Support/AppButton.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/Easing.h"
#include "Support/Fade.h"
#include "Support/Fmt.h"
#include "Support/PageMessageHost.h"
#include "Support/RemoteFocus.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

using namespace Qt::StringLiterals;
using halvero::Inspiration;
using halvero::InspirationCategory;

namespace vellora {

namespace {

// The tags on one line while the row has room for them, on more lines when
// it has not.
class TagsLabel : public ThemedLabel {
public:
    explicit TagsLabel(QWidget *parent) : ThemedLabel(QString(), Theme::font(11.5), Theme::text3(), parent)
    {
        // Tags are the user's own text, so one holding angle brackets shows as it was typed.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
    }

    // Asks for the whole text on one line, where a wrapping label would by itself suggest a
    // narrower block. placeTags() reads this width to decide where the tags go. The extra pixel
    // keeps rounding from forcing a wrap.
    QSize sizeHint() const override
    {
        const int line = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 1;
        return QSize(line, heightForWidth(line));
    }
    // No narrower than the widest tag, which never breaks.
    QSize minimumSizeHint() const override
    {
        const QFontMetricsF metrics(font());
        double widest = 0;
        // Splits at the two spaces with which tagsText() joins the tags, so a tag holding a single
        // space is still measured whole. The two separators have to stay the same.
        for (const QString &tag : text().split(u"  "_s, Qt::SkipEmptyParts))
            widest = std::max(widest, metrics.horizontalAdvance(tag));
        const int width = int(std::ceil(widest)) + 1;
        return QSize(width, heightForWidth(width));
    }
};

// The format is set before the text, so a title or raw words that look like markup are not taken
// for rich text.
QLabel *plainLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    return label;
}

// The palette keeps a copy of the colour, so refresh() calls this again for its labels after a
// change of appearance.
void paintLabel(QLabel *label, const DynamicColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color.color());
    palette.setColor(QPalette::Text, color.color());
    label->setPalette(palette);
}

// Read-only text with inline Markdown styling, built from plain text and
// format ranges so that nothing in it is ever read as markup.
class StyledText : public QTextEdit {
public:
    explicit StyledText(QWidget *parent) : QTextEdit(parent)
    {
        setReadOnly(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Turns off the text field's own menu; the card's eventFilter() opens the idea's menu in
        // its place.
        setContextMenuPolicy(Qt::NoContextMenu);
        viewport()->setAutoFillBackground(false);
        setAttribute(Qt::WA_TranslucentBackground);
        setStyleSheet(u"QTextEdit { background: transparent; }"_s);
        // Without the usual margin, the text lines up with the title above it.
        document()->setDocumentMargin(0);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        viewport()->setCursor(Qt::IBeamCursor);
    }
    // Replaces the whole document: first the text in one base format, then the inline styles over
    // it, then the line distance.
    void setStyled(const QString &source, double size, const QColor &color, double lineSpacing)
    {
        const MDStyledText styled = MDInline::render(source, size);
        document()->clear();
        QTextCursor cursor(document());
        QTextCharFormat base;
        base.setFont(Theme::font(size));
        base.setForeground(color);
        QTextBlockFormat block;
        block.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
        cursor.setBlockFormat(block);
        cursor.insertText(styled.text, base);
        // The ranges count from the start of styled.text. They fit the document because it was
        // emptied first and the text begins at position 0. Merging keeps the base font and colour
        // wherever a range does not set its own.
        for (const QTextLayout::FormatRange &range : styled.formats) {
            QTextCursor part(document());
            part.setPosition(range.start);
            part.setPosition(range.start + range.length, QTextCursor::KeepAnchor);
            part.mergeCharFormat(range.format);
        }
        // Line breaks in the text make several blocks; this gives each of them the same line
        // distance.
        cursor.select(QTextCursor::Document);
        cursor.mergeBlockFormat(block);
    // The height depends on the text, so the layout has to ask for it again.
    updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    // Lays the document out at the given width to measure it, so the call changes the document's
    // text width although the method is const.
    int heightForWidth(int width) const override
    {
        QTextDocument *doc = document();
        doc->setTextWidth(width);
        return int(std::ceil(doc->size().height()));
    }
    // A widget without a width yet is measured as if it were 300 wide.
    QSize sizeHint() const override { return QSize(300, heightForWidth(width() > 0 ? width() : 300)); }
    QSize minimumSizeHint() const override { return QSize(50, 0); }
};

// A multi-line field that grows with its text instead of scrolling.
class GrowingEditor : public QPlainTextEdit {
public:
    GrowingEditor(int minHeight, QWidget *parent) : QPlainTextEdit(parent), m_minHeight(minHeight)
    {
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFont(Theme::font(13.5));
        document()->setDocumentMargin(6);
        // Refits on each edit, so the field grows while the user types and shrinks when lines are
        // deleted.
        connect(document(), &QTextDocument::contentsChanged, this, [this] { fit(); });
        fit();
    }
    void fit()
    {
        const QFontMetricsF metrics(font());
        // The layout of a QPlainTextEdit gives its document height in lines, not pixels, and
        // wrapped lines count too. With a line spacing of 18, five lines need 5 * (18 + 4) + 12 =
        // 122 pixels, while two need 56 and are raised to a minimum of 90. The 12 is the document
        // margin of 6 above and below.
        const double lines = std::max<double>(1, document()->documentLayout()->documentSize().height());
        const int h = std::max(m_minHeight, int(std::ceil(lines * (metrics.lineSpacing() + 4) + 12)));
        setFixedHeight(h);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QPlainTextEdit::resizeEvent(event);
        // A new width wraps the text differently and changes the number of lines. Setting a height
        // that is already in force causes no further resize, so this comes to rest.
        fit();
    }

private:
    int m_minHeight;
};

// The editors arrive without a parent and are taken over by the box, which holds the caption above
// the field.
QWidget *labelledEditor(const QString &label, QPlainTextEdit *editor, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    QLabel *caption = plainLabel(label, Theme::font(11), box);
    paintLabel(caption, Theme::text3());
    stack->addWidget(caption);
    editor->setParent(box);
    stack->addWidget(editor);
    return box;
}

QString fieldStyle(const char *type)
{
    return QString::fromLatin1(type) + u" { background: %1; color: %2; border: none; border-radius: 8px; padding: 0 10px; }"_s;
}

// The raw words under the card, on a soft mint ground.
class QuoteBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 10), InspoStyle::mintSoft().withAlpha(0.6).color());
        Symbols::paint(painter, QRectF(10, 9, 10, 10), u"quote.opening"_s, Theme::text3().color());
    }
};

// The category chip: a capsule in the category's colour.
class CategoryChip : public QToolButton {
public:
    using QToolButton::QToolButton;
    // Both colours are set by refresh(), which then asks for the repaint: fill for the capsule,
    // ink for the name on it.
    QColor fill;
    QColor ink;
    QSize sizeHint() const override
    {
        // Adds 8 on each side of the name: a text 40 wide makes a chip 56 wide.
        const double w = QFontMetricsF(Theme::font(11, QFont::Medium)).horizontalAdvance(text());
        return QSize(int(std::ceil(w + 16)), 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor capsule = fill;
        // Replaces the alpha that came with the colour, so the ground stays equally faint for each
        // category while the ink keeps its strength.
        capsule.setAlphaF(0.16f);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), height() / 2.0), capsule);
        painter.setFont(Theme::font(11, QFont::Medium));
        painter.setPen(ink);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

QToolButton *textButton(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    button->setFont(Theme::font(11.5));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(u"QToolButton { border: none; padding: 0 2px; color: %1; }"_s.arg(Theme::text3().color().name()));
    return button;
}

// Takes in the wide and no-break spaces of Unicode as well. The tab is named apart because Unicode
// files it under control characters, not spaces.
bool isTrimmable(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

// Cuts at each separator, trims the pieces and drops empty and repeated ones. "#产品, 产品 想法" gives
// 产品 and 想法: the leading # ends an empty piece, and the second 产品 is already in the list.
QStringList InspirationCard::cleanTags(const QString &text)
{
    // The code points are the full-width comma, the ideographic comma and the full-width number
    // sign, which Chinese input methods produce.
    static const QSet<QChar> separators{u' ', u',', QChar(0xFF0C), QChar(0x3001), u'#', QChar(0xFF03), u'\n'};
    QStringList tags;
    QString piece;
    const auto finish = [&] {
        qsizetype start = 0;
        qsizetype end = piece.size();
        while (start < end && isTrimmable(piece[start]))
            ++start;
        while (end > start && isTrimmable(piece[end - 1]))
            --end;
        const QString tag = piece.mid(start, end - start);
        // The first of several equal tags keeps its place. The comparison respects case, so "AI"
        // and "ai" both stay.
        if (!tag.isEmpty() && !tags.contains(tag))
            tags.append(tag);
        piece.clear();
    };
    for (const QChar c : text) {
        if (separators.contains(c))
            finish();
        else
            piece.append(c);
    }
    // The last piece has no separator behind it and would be lost without this call.
    finish();
    return tags;
}

QString InspirationCard::copyText(const Inspiration &item)
{
    return item.title + u'\n' + item.content;
}

// The recording's path has to be in place before the build methods run, since they decide by it
// whether to make the audio chips. A card created highlighted starts at level 1, without gliding
// there.
InspirationCard::InspirationCard(Inspiration item, std::optional<InspirationCategory> category,
                                 QList<InspirationCategory> categories, std::optional<QString> audioPath,
                                 bool highlighted, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_category(std::move(category)),
      m_categories(std::move(categories)), m_audioPath(std::move(audioPath)), m_highlighted(highlighted),
      m_callbacks(std::move(callbacks)), m_highlightLevel(highlighted ? 1 : 0)
{
    setAttribute(Qt::WA_Hover);
    auto *outer = new QVBoxLayout(this);
    // The left margin of 31 is a gap of 14, the colour bar of 3 and another gap of 14.
    // paintEvent() draws the bar at these same positions.
    outer->setContentsMargins(14 + 3 + 14, 14, 18, 14);
    outer->setSpacing(0);
    buildReading();
    buildEditor();
    outer->addWidget(m_reading);
    outer->addWidget(m_editor);
    m_editor->hide();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    refresh();
    // Palettes, style sheets and styled text hold copies of the theme's colours, so a new
    // appearance runs the whole refresh again.
    connect(&Appearance::shared(), &Appearance::changed, this, &InspirationCard::refresh);
}

InspirationCard::~InspirationCard() = default;

void InspirationCard::buildReading()
{
    m_reading = new QWidget(this);
    auto *stack = new QVBoxLayout(m_reading);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    m_title = plainLabel(QString(), Theme::font(15, QFont::DemiBold), m_reading);
    m_title->setWordWrap(true);
    m_title->setTextInteractionFlags(Qt::NoTextInteraction);
    m_time = plainLabel(QString(), Theme::monospacedDigits(11.5), m_reading);
    titleRow->addWidget(m_title, 1, Qt::AlignTop);
    titleRow->addSpacing(8);
    titleRow->addWidget(m_time, 0, Qt::AlignTop);
    stack->addLayout(titleRow);

    m_content = new StyledText(m_reading);
    m_content->installEventFilter(this);
    // Mouse events of a scrolling text widget arrive at its viewport, so watching the widget alone
    // would miss double clicks on the text.
    m_content->viewport()->installEventFilter(this);
    stack->addWidget(m_content);

    m_quote = new QuoteBox(m_reading);
    auto *quoteRow = new QHBoxLayout(m_quote);
    // The 28 on the left clears the quotation mark that QuoteBox paints: it starts at 10, is 10
    // wide and has a gap of 8 after it.
    quoteRow->setContentsMargins(10 + 10 + 8, 8, 10, 8);
    m_quoteText = plainLabel(QString(), Theme::caption(), m_quote);
    m_quoteText->setWordWrap(true);
    m_quoteText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    quoteRow->addWidget(m_quoteText, 1);
    m_quote->hide();
    stack->addWidget(m_quote);

    m_footer = new QWidget(m_reading);
    auto *lines = new QVBoxLayout(m_footer);
    lines->setContentsMargins(0, 2, 0, 0);
    lines->setSpacing(6);
    auto *footer = new QHBoxLayout;
    footer->setSpacing(10);
    lines->addLayout(footer);
    // Stays empty while the tags fit beside the category; placeTags() moves them between this line
    // and the footer row.
    m_tagsLine = new QHBoxLayout;
    lines->addLayout(m_tagsLine);
    auto *chip = new CategoryChip(m_footer);
    m_chip = chip;
    m_chip->setPopupMode(QToolButton::InstantPopup);
    m_chip->setToolTip(u"更换分类"_s);
    m_chip->setCursor(Qt::PointingHandCursor);
    // The menu is built anew at each press, so it shows the categories and the choice of that
    // moment, and it deletes itself on closing.
    connect(m_chip, &QToolButton::pressed, this, [this] {
        QMenu *menu = categoryMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_chip->mapToGlobal(QPoint(0, m_chip->height())));
    });
    footer->addWidget(m_chip);
    // Read whole: beside the category while they fit there on one line,
    // else on a line of their own below, broken only between tags.
    m_tags = new TagsLabel(m_footer);
    footer->addWidget(m_tags);
    if (m_audioPath) {
        m_audioChip = new AudioChip(QUrl::fromLocalFile(*m_audioPath), m_item.audioDuration, m_footer,
                                    &AudioPlayer::shared());
        footer->addWidget(m_audioChip);
    }
    footer->addSpacing(4);
    footer->addStretch(1);

    m_actions = new QWidget(m_footer);
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(6);
    QToolButton *edit = textButton(u"编辑"_s, m_actions);
    edit->setToolTip(u"修改标题、内容、标签或原话（也可以双击卡片）"_s);
    connect(edit, &QToolButton::clicked, this, &InspirationCard::startEditing);
    actions->addWidget(edit);
    m_rawButton = textButton(u"原话"_s, m_actions);
    connect(m_rawButton, &QToolButton::clicked, this, [this] { setShowRaw(!m_showRaw); });
    actions->addWidget(m_rawButton);
    auto *more = new QToolButton(m_actions);
    more->setAutoRaise(true);
    more->setFixedSize(22, 22);
    more->setIcon(Symbols::icon(u"ellipsis"_s, Theme::text3().color()));
    more->setCursor(Qt::PointingHandCursor);
    more->setStyleSheet(u"QToolButton { border: none; }"_s);
    connect(more, &QToolButton::pressed, this, [this, more] {
        QMenu *menu = menuItems(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(more->mapToGlobal(QPoint(0, more->height())));
    });
    actions->addWidget(more);
    // Hidden at rest, the actions keep their place: showing them on hover
    // never takes the tags' room.
    QSizePolicy kept = m_actions->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    m_actions->setSizePolicy(kept);
    footer->addWidget(m_actions);
    m_footerRow = footer;
    // placeTags() runs from the filter whenever the footer is resized.
    m_footer->installEventFilter(this);
    stack->addWidget(m_footer);
}

void InspirationCard::buildEditor()
{
    m_editor = new QWidget(this);
    auto *stack = new QVBoxLayout(m_editor);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *pencil = new QLabel(m_editor);
    pencil->setPixmap(Symbols::pixmap(u"pencil"_s, 11, InspoStyle::mint().color(), devicePixelRatioF()));
    header->addWidget(pencil);
    QLabel *caption = plainLabel(u"编辑灵感"_s, Theme::font(12, QFont::DemiBold), m_editor);
    paintLabel(caption, InspoStyle::mint());
    header->addWidget(caption);
    header->addStretch(1);
    m_editTime = plainLabel(QString(), Theme::monospacedDigits(11.5), m_editor);
    header->addWidget(m_editTime);
    stack->addLayout(header);

    m_draftTitle = new QLineEdit(m_editor);
    m_draftTitle->setPlaceholderText(u"标题"_s);
    m_draftTitle->setFont(Theme::font(15, QFont::DemiBold));
    m_draftTitle->setFixedHeight(32);
    stack->addWidget(m_draftTitle);

    // The numbers given to the two editors are their least heights in pixels: 90 for the content
    // and 56 for the raw words.
    m_draftContent = new GrowingEditor(90, nullptr);
    stack->addWidget(labelledEditor(u"内容"_s, m_draftContent, m_editor));
    // The button is created further down, so nothing may put text into this field before
    // buildEditor() has finished.
    connect(m_draftContent, &QPlainTextEdit::textChanged, this, [this] { m_saveButton->setEnabled(canSave()); });

    auto *tagsRow = new QHBoxLayout;
    tagsRow->setSpacing(8);
    auto *number = new QLabel(m_editor);
    number->setPixmap(Symbols::pixmap(u"number"_s, 11, Theme::text3().color(), devicePixelRatioF()));
    tagsRow->addWidget(number);
    m_draftTags = new QLineEdit(m_editor);
    m_draftTags->setPlaceholderText(u"标签，用空格或逗号分开"_s);
    m_draftTags->setFont(Theme::font(12.5));
    m_draftTags->setFixedHeight(30);
    tagsRow->addWidget(m_draftTags, 1);
    stack->addLayout(tagsRow);

    m_draftRaw = new GrowingEditor(56, nullptr);
    stack->addWidget(labelledEditor(u"原话（语音识别的结果）"_s, m_draftRaw, m_editor));

    m_editBar = new QWidget(m_editor);
    auto *bar = new QHBoxLayout(m_editBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(8);
    if (m_audioPath) {
        m_editAudioChip = new AudioChip(QUrl::fromLocalFile(*m_audioPath), m_item.audioDuration, m_editBar,
                                        &AudioPlayer::shared());
        bar->addWidget(m_editAudioChip);
    }
    QLabel *hint = plainLabel(u"可以对照原声改正识别错的字"_s, Theme::font(11), m_editBar);
    paintLabel(hint, Theme::text3());
    bar->addWidget(hint);
    bar->addStretch(1);
    auto *cancel = new AppButton(u"取消"_s, false, m_editBar);
    cancel->setControlSize(ControlSize::small);
    connect(cancel, &QAbstractButton::clicked, this, &InspirationCard::cancelEditing);
    bar->addWidget(cancel);
    m_saveButton = new AppButton(u"保存"_s, true, m_editBar);
    m_saveButton->setControlSize(ControlSize::small);
    connect(m_saveButton, &QAbstractButton::clicked, this, &InspirationCard::save);
    bar->addWidget(m_saveButton);
    stack->addWidget(m_editBar);

    // The fields have the focus while editing, so the card has to see their keys first to catch
    // Escape and Ctrl+Return before a field uses them.
    for (QWidget *field : {static_cast<QWidget *>(m_draftTitle), static_cast<QWidget *>(m_draftContent),
                           static_cast<QWidget *>(m_draftTags), static_cast<QWidget *>(m_draftRaw)})
        field->installEventFilter(this);
}

// Can be called while the editor is open: the drafts keep their text, because refresh() gives
// those fields new styles only.
void InspirationCard::setItem(Inspiration item, std::optional<InspirationCategory> category,
                              QList<InspirationCategory> categories, std::optional<QString> audioPath)
{
    // Compared before m_audioPath is overwritten below.
    const bool audioChanged = audioPath != m_audioPath;
    m_item = std::move(item);
    m_category = std::move(category);
    m_categories = std::move(categories);
    m_audioPath = std::move(audioPath);
    if (audioChanged) {
        // A recording that comes or goes rebuilds the rows that show it.
        delete m_audioChip;
        // placeTags() and later calls test these pointers, so they must not keep pointing at
        // deleted chips.
        m_audioChip = nullptr;
        delete m_editAudioChip;
        m_editAudioChip = nullptr;
        if (m_audioPath) {
            m_audioChip = new AudioChip(QUrl::fromLocalFile(*m_audioPath), m_item.audioDuration, m_footer,
                                        &AudioPlayer::shared());
            static_cast<QHBoxLayout *>(m_footer->layout())->insertWidget(2, m_audioChip);
            m_editAudioChip = new AudioChip(QUrl::fromLocalFile(*m_audioPath), m_item.audioDuration, m_editBar,
                                            &AudioPlayer::shared());
            // Index 0 puts the chip before the hint, as buildEditor() does.
            static_cast<QHBoxLayout *>(m_editBar->layout())->insertWidget(0, m_editAudioChip);
        }
    } else {
        // With the recording unchanged the chips are kept and only told the duration. Both are
        // null when there is no recording.
        if (m_audioChip)
            m_audioChip->setDuration(m_item.audioDuration);
        if (m_editAudioChip)
            m_editAudioChip->setDuration(m_item.audioDuration);
    }
    refresh();
}

void InspirationCard::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    glide(m_highlightLevel, m_highlightMotion, highlighted ? 1 : 0, 300);
}

// Moves one level of the card's look to its target on the shared curve,
// repainting as it goes; at once when nothing should move.
void InspirationCard::glide(double &level, QPointer<QVariantAnimation> &motion, double target, int milliseconds)
{
    // Stopping also disposes of the old animation, which was started with DeleteWhenStopped. The
    // new one begins at the current level, so a pointer leaving when the hover has reached 0.4
    // glides from 0.4 to 0 without a jump.
    if (motion)
        motion->stop();
    if (!animates(this)) {
        level = target;
        update();
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(milliseconds);
    animation->setEasingCurve(bubbleEasing());
    animation->setStartValue(level);
    animation->setEndValue(target);
    // The lambda keeps this address after the method has returned, so the level has to be a member
    // of the card. The animation is the card's child and goes with it.
    double *slot = &level;
    connect(animation, &QVariantAnimation::valueChanged, this, [this, slot](const QVariant &value) {
        *slot = value.toDouble();
        update();
    });
    motion = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

int InspirationCard::heightForWidth(int width) const
{
    // The editor has no text that wraps, so the layout gives no answer for it.
    const int h = QWidget::heightForWidth(width);
    return h >= 0 ? h : layout()->totalSizeHint().height();
}

// Adds up the widths the footer row would need with the tags in it. For tags of 200, a chip of 60
// and actions of 90, with a spacing of 10 and no recording, that is 200 + 70 + 104 = 374, which
// fits a footer 400 wide. Tags of 240 make 414 and go to the line below.
void InspirationCard::placeTags()
{
    const auto widthOf = [](const QWidget *widget) {
        return std::max(widget->sizeHint().width(), widget->minimumWidth());
    };
    int wanted = widthOf(m_tags);
    for (QWidget *item : {static_cast<QWidget *>(m_chip), static_cast<QWidget *>(m_audioChip), m_actions})
        if (item && !item->isHidden() && item != m_actions)
            wanted += widthOf(item) + m_footerRow->spacing();
    // Counted even while the actions are hidden, since they keep their room. The 4 is the extra
    // space that buildReading() puts before the stretch.
    wanted += widthOf(m_actions) + m_footerRow->spacing() + 4;
    const bool beside = wanted <= m_footer->contentsRect().width();
    // Moving the tags changes the footer's height and so brings another resize; stopping when they
    // are already in the right place ends that circle.
    if (beside == (m_footerRow->indexOf(m_tags) >= 0))
        return;
    if (beside) {
        m_tagsLine->removeWidget(m_tags);
        // Index 1 is right behind the category chip.
        m_footerRow->insertWidget(1, m_tags);
    } else {
        m_footerRow->removeWidget(m_tags);
        m_tagsLine->addWidget(m_tags);
    }
}

QString InspirationCard::tagsText() const
{
    QStringList shown;
    // Word joiners between the characters of a tag: a line may break
    // between Han characters, never inside a tag.
    for (const QString &tag : m_item.tags)
        shown.append(halvero::Text::graphemes(u'#' + tag).join(QChar(0x2060)));
    // Two ordinary spaces are where a line may break between tags, and they are what TagsLabel
    // splits at.
    return shown.join(u"  "_s);
}

QString InspirationCard::categoryLabel() const
{
    return m_category ? m_category->name : u"未分类"_s;
}

// Writes idea, category and colours into the existing widgets. It creates none and keeps the mode
// and the drafts, so it can be repeated at any time.
void InspirationCard::refresh()
{
    m_title->setText(m_item.title);
    paintLabel(m_title, Theme::text());
    const QString time = Fmt::hm(m_item.created);
    m_time->setText(time);
    paintLabel(m_time, Theme::text3());
    m_editTime->setText(time);
    paintLabel(m_editTime, Theme::text3());
    // The cast holds because buildReading() makes m_content a StyledText; likewise m_chip below is
    // a CategoryChip.
    static_cast<StyledText *>(m_content)->setStyled(m_item.content, 13.5, Theme::text2().color(), 5);
    m_quoteText->setText(m_item.raw);
    paintLabel(m_quoteText, Theme::text3());
    auto *chip = static_cast<CategoryChip *>(m_chip);
    chip->setText(categoryLabel());
    chip->fill = barColor();
    chip->ink = InspoStyle::ink(m_category).color();
    chip->updateGeometry();
    chip->update();
    // isVisibleTo() tells whether the tags would show if the footer did, so the answer also holds
    // while the editor covers the reading view or the card is not on screen yet.
    const bool hadTags = m_tags->isVisibleTo(m_footer);
    m_tags->setVisible(!m_item.tags.isEmpty());
    m_tags->setText(tagsText());
    m_tags->setColour(Theme::text3());
    // Tags that were not there get their place beside the category at once,
    // not at the next layout pass.
    if (!hadTags && m_tags->isVisibleTo(m_footer))
        m_footer->layout()->activate();
    // Style sheets take colours as text, so the strings are made again at each refresh to follow
    // the theme.
    const QString fields = u"background: %1; color: %2; border: none; border-radius: 8px;"_s.arg(
        Theme::raised().color().name(), Theme::text().color().name());
    m_draftTitle->setStyleSheet(u"QLineEdit { "_s + fields + u" padding: 0 10px; }"_s);
    m_draftTags->setStyleSheet(u"QLineEdit { "_s + fields + u" padding: 0 10px; }"_s);
    m_draftContent->setStyleSheet(u"QPlainTextEdit { "_s + fields + u" }"_s);
    m_draftRaw->setStyleSheet(u"QPlainTextEdit { "_s + fields + u" }"_s);
    updateActions();
    update();
}

void InspirationCard::updateActions()
{
    m_rawButton->setText(m_showRaw ? u"收起原话"_s : u"原话"_s);
    // While the raw words are open the actions stay without hover, which keeps the button that
    // folds them away in view.
    fadeVisible(m_actions, m_hover || m_showRaw, 150);
}

void InspirationCard::setShowRaw(bool show)
{
    m_showRaw = show;
    fadeVisible(m_quote, show, 200);
    updateActions();
}

void InspirationCard::setHover(bool hover)
{
    if (hover == m_hover)
        return;
    m_hover = hover;
    updateActions();
    glide(m_hoverLevel, m_hoverMotion, hover ? 1 : 0, 150);
}

// Loads the drafts from the current idea and remembers what was loaded. Cancelling can therefore
// leave the fields as they are, since the next start overwrites them.
void InspirationCard::startEditing()
{
    m_loaded = {m_item.title, m_item.content, m_item.tags, m_item.raw};
    // Kept as the joined string, because saved() compares it with the text of the field and not
    // with a list.
    m_loadedTags = m_item.tags.join(u' ');
    m_draftTitle->setText(m_loaded.title);
    m_draftContent->setPlainText(m_loaded.content);
    m_draftTags->setText(m_loadedTags);
    m_draftRaw->setPlainText(m_loaded.raw);
    // The picture of the old face has to be taken before the faces are swapped. It is left empty
    // when nothing should move.
    const QPixmap before = animates(this) ? grab() : QPixmap();
    m_editing = true;
    m_reading->hide();
    m_editor->show();
    m_saveButton->setEnabled(canSave());
    m_draftContent->setFocus();
    // The two faces differ in height, so the cached sizes are dropped and the surrounding layout
    // is told to ask again.
    layout()->invalidate();
    updateGeometry();
    dissolveFrom(this, before, 200);
}

void InspirationCard::cancelEditing()
{
    if (!m_editing)
        return;
    const QPixmap before = animates(this) ? grab() : QPixmap();
    m_editing = false;
    m_editor->hide();
    m_reading->show();
    layout()->invalidate();
    updateGeometry();
    dissolveFrom(this, before, 200);
}

// Only the content is required: an empty title gets a fallback in saved(), and tags and raw words
// may be empty.
bool InspirationCard::canSave() const
{
    return !m_draftContent->toPlainText().trimmed().isEmpty();
}

InspirationCard::Saved InspirationCard::saved() const
{
    // A field still holding what it was loaded with passes the idea's value
    // of now: a re-organisation that finished meanwhile is not undone by
    // fields the user never touched, and stored tags with spaces stay whole.
    Saved out;
    const QString title = m_draftTitle->text();
    const QString content = m_draftContent->toPlainText();
    const QString tags = m_draftTags->text();
    const QString raw = m_draftRaw->toPlainText();
    // If "A" was loaded and the idea has since become "B", a field still showing "A" returns "B",
    // while an edited field returns its own trimmed text. Content is settled before the title,
    // whose fallback is made from it.
    out.content = content == m_loaded.content ? m_item.content : content.trimmed();
    out.title = title == m_loaded.title ? m_item.title : title.trimmed();
    if (out.title.trimmed().isEmpty())
        out.title = halvero::InspirationOrganizer::fallbackTitle(out.content.trimmed());
    // A stored tag "machine learning" stays one tag while the field is untouched. Once anything is
    // added, the whole field is split again and it becomes "machine" and "learning".
    out.tags = tags == m_loadedTags ? m_item.tags : cleanTags(tags);
    out.raw = raw == m_loaded.raw ? m_item.raw : raw.trimmed();
    return out;
}

void InspirationCard::save()
{
    // Ctrl+Return comes here without passing the button, so its enabled state has to be checked
    // again.
    if (!m_editing || !canSave())
        return;
    const Saved values = saved();
    const QPixmap before = animates(this) ? grab() : QPixmap();
    m_editing = false;
    m_editor->hide();
    m_reading->show();
    layout()->invalidate();
    updateGeometry();
    dissolveFrom(this, before, 200);
    // Called last, after the card is back in reading mode. The values are local copies, so the
    // handler may hand the card a new idea or remove it.
    if (m_callbacks.onSave)
        m_callbacks.onSave(values.title, values.content, values.tags, values.raw);
}

void InspirationCard::copyContent() const
{
    auto *data = new QMimeData;
    data->setText(copyText(m_item));
    // The clipboard takes ownership of the data.
    QGuiApplication::clipboard()->setMimeData(data);
}

void InspirationCard::revealRecording()
{
    if (m_audioPath)
        PageMessageHost::reveal(this, {QUrl::fromLocalFile(*m_audioPath)});
}

// Builds a new menu for the "more" button and for right clicks; the callers set it to delete
// itself on closing. The pointer guards the actions against a card that is gone by the time one is
// chosen.
QMenu *InspirationCard::menuItems(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QPointer<InspirationCard> self(this);
    menu->addAction(u"编辑…"_s, this, [self] {
        if (self)
            self->startEditing();
    });
    menu->addAction(u"拷贝内容"_s, this, [self] {
        if (self)
            self->copyContent();
    });
    menu->addAction(u"用 AI 重新整理"_s, this, [self] {
        if (self && self->m_callbacks.onReorganize)
            self->m_callbacks.onReorganize();
    });
    // The entry appears only for an idea with a recording.
    if (m_audioPath)
        menu->addAction(u"在文件管理器中显示录音"_s, this, [self] {
            if (self)
                self->revealRecording();
        });
    menu->addSeparator();
    menu->addAction(u"删除"_s, this, [self] {
        if (self && self->m_callbacks.onDelete)
            self->m_callbacks.onDelete();
    });
    return menu;
}

QMenu *InspirationCard::categoryMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QPointer<InspirationCard> self(this);
    for (const InspirationCategory &category : std::as_const(m_categories)) {
        // The current category gets a check mark in the text colour, the others a dot in their own
        // colour.
        const bool chosen = m_item.categoryID == category.id;
        QAction *action = menu->addAction(
            Symbols::icon(chosen ? u"checkmark"_s : u"circle.fill"_s,
                          chosen ? Theme::text().color() : InspoStyle::categoryColor(category)),
            category.name);
        action->setCheckable(false);
        action->setData(chosen);
        // Copied, because setItem() may replace m_categories while the menu is open.
        const QString id = category.id;
        connect(action, &QAction::triggered, this, [self, id] {
            if (self && self->m_callbacks.onCategory)
                self->m_callbacks.onCategory(id);
        });
    }
    menu->addSeparator();
    // No value stands for taking the idea out of its category.
    menu->addAction(u"未分类"_s, this, [self] {
        if (self && self->m_callbacks.onCategory)
            self->m_callbacks.onCategory(std::nullopt);
    });
    return menu;
}

QColor InspirationCard::barColor() const
{
    return m_category ? InspoStyle::categoryColor(*m_category) : InspoStyle::noneColor();
}

// The highlight level scales the alpha: an opaque colour at level 0.5 is half transparent. An idea
// without a category takes the accent colour, not the grey of barColor().
QColor InspirationCard::borderColor() const
{
    QColor color = m_category ? InspoStyle::categoryColor(*m_category) : AccentStore::shared().color(1).color();
    color.setAlphaF(float(color.alphaF() * m_highlightLevel));
    return color;
}

void InspirationCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The lowest 2 pixels of the widget are left to the shadow.
    const QRectF bounds = QRectF(rect()).adjusted(0, 0, 0, -2);
    const QPainterPath shape = continuousRoundedRect(bounds, radius);
    // A soft drop shadow: a few widening, fading rings under the card.
    const double h = m_hoverLevel;
    // From rest to full hover the opacity goes from 0.04 to 0.07 and the offset from 2 to 4, so
    // the card seems to rise.
    const double opacity = 0.04 + 0.03 * h;
    const double offset = 2 + 2 * h;
    // Drawn from the widest ring to the narrowest. At rest each adds about 0.013, and where all
    // three overlap they come to about 0.04, so the shadow is darkest next to the card.
    for (int k = 3; k >= 1; --k)
        painter.fillPath(continuousRoundedRect(bounds.adjusted(-k, -k + offset, k, k + offset - 2), radius + k),
                         QColor::fromRgbF(0, 0, 0, float(opacity / 3)));
    const QColor rest = InspoStyle::card().color();
    const QColor hovered = InspoStyle::cardHover().color();
    // Blends each channel in a straight line, alpha included: h = 0 gives the resting colour and h
    // = 1 the hovered one.
    const auto mix = [h](float a, float b) { return a + (b - a) * float(h); };
    painter.fillPath(shape, QColor::fromRgbF(mix(rest.redF(), hovered.redF()), mix(rest.greenF(), hovered.greenF()),
                                             mix(rest.blueF(), hovered.blueF()), mix(rest.alphaF(), hovered.alphaF())));
    // The path is moved in by half the pen's width of 1.5, so the stroke stays within the card's
    // edge.
    if (m_highlightLevel > 0)
        painter.strokePath(continuousRoundedRect(bounds.adjusted(0.75, 0.75, -0.75, -0.75), radius - 0.75),
                           QPen(borderColor(), 1.5));
    // The bar keeps 18 clear at the top and bottom: a widget 100 high has bounds of 98 and a bar
    // of 62. The limit of 0 covers a card too low to hold it.
    const QRectF bar(14, 14 + 4, 3, std::max(0.0, bounds.height() - 2 * (14 + 4)));
    painter.fillPath(continuousRoundedRect(bar, 1.5), barColor());
}

void InspirationCard::enterEvent(QEnterEvent *event)
{
    setHover(true);
    QWidget::enterEvent(event);
}

void InspirationCard::leaveEvent(QEvent *event)
{
    setHover(false);
    QWidget::leaveEvent(event);
}

void InspirationCard::mouseDoubleClickEvent(QMouseEvent *event)
{
    // While editing, a double click on the card's margin does nothing, so it does not load the
    // drafts again over what was typed.
    if (!m_editing)
        startEditing();
    event->accept();
}

void InspirationCard::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = menuItems(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

// Serves the footer, the content text with its viewport and the four draft fields. Events it does
// not consume go on to the watched widget.
bool InspirationCard::eventFilter(QObject *watched, QEvent *event)
{
    // Not consumed: the footer still handles its own resize after the tags have been placed.
    if (watched == m_footer && event->type() == QEvent::Resize)
        placeTags();
    if (event->type() == QEvent::KeyPress && m_editing) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            cancelEditing();
            return true;
        }
        // Return without Ctrl goes on to the field, where it starts a new line in the two
        // multi-line editors.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && key->modifiers().testFlag(Qt::ControlModifier)) {
            save();
            return true;
        }
    }
    // Consumed, or the text widget would select the word under the pointer instead.
    if (event->type() == QEvent::MouseButtonDblClick && !m_editing
        && (watched == m_content || watched == m_content->viewport())) {
        startEditing();
        return true;
    }
    // Selectable text takes the right click before the card can, so the card's menu is opened from
    // here as well.
    if (event->type() == QEvent::ContextMenu && (watched == m_content || watched == m_content->viewport())) {
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        QMenu *menu = menuItems(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(menuEvent->globalPos());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vellora
