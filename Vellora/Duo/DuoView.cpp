/*
 * Builds and runs a notes page: a list column with search and a folder line, beside an area
 * showing an empty state, a Markdown editor or a rendered preview. The store holds the notes, the
 * selection and the text; its signals lead to refreshList and refreshArea, which bring the widgets
 * in line, while typing and clicks go back to the store or change m_editing. refreshArea picks the
 * page, rebuilds the top bar when the mode has changed, feeds the editor and schedules the
 * preview. Exporting, revealing and opening a note start with flushedID, since a flush can change
 * the selected id.
 */
#include "Duo/DuoView.h"

#include "aids/ArticleComposer.h"
#include "Duo/DuoList.h"
#include "Duo/DuoMotion.h"
#include "Duo/DuoRow.h"
#include "Duo/DuoStore.h"
#include "Duo/DuoTextView.h"
#include "Duo/DuoToast.h"
#include "Duo/RudeveruButton.h"
#include "Duo/RudeveruSheet.h"
#include "markdown/LiveMarkdown.h"
#include "Platform/FilePanels.h"
#include "Platform/Workspace.h"
#include "records/FileError.h"
#include "Services/InspirationRecorder.h"
#include "Services/VoiceRouter.h"
#include "Support/AccentStore.h"
#include "Support/AppButton.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/ExportFolder.h"
#include "Support/FolderPath.h"
#include "Support/IconButton.h"
#include "Support/PageMessageHost.h"
#include "Support/PageSheets.h"
#include "Support/RemoteFocus.h"
#include "Support/RowDivider.h"
#include "Support/SearchField.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"
#include "text/RegexCache.h"
#include "text/Text.h"
#include "Writing/AudioRow.h"
#include "Writing/BlankPrompt.h"
#include "Writing/EditorProxy.h"
#include "Writing/EditorToolbar.h"
#include "Writing/ImageLightbox.h"
#include "Writing/MarkdownEditor.h"
#include "Writing/MarkdownView.h"
#include "Writing/NotePDFExporter.h"
#include "Support/ElidedLabel.h"
#include "Support/ThinScrollBar.h"
#include "Support/WarningIcon.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

const QString editHint = u"编辑 Markdown 原文 · 停手后自动存稿 · Ctrl+S 保存并预览 · 可粘贴截图或拖入图片"_s;
const QString previewHint = u"预览 · Ctrl+E 编辑 · 点方框勾选待办 · 点图片放大"_s;
// Group 1 is the link target without the optional angle brackets: [a](<my take.m4a>) gives "my
// take.m4a". The target can't contain ")" or ">", so a name such as "take (1).m4a" is not matched.
const QString audioPattern = uR"re(\]\(<?([^)>]+\.(?:m4a|mp3|wav|aac|caf))>?\))re"_s;

// A column of one colour, following the look.
class Fill : public QWidget {
public:
    Fill(DynamicColor colour, QWidget *parent = nullptr) : QWidget(parent), m_colour(colour)
    {
        connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_colour.color());
    }

private:
    // Kept as a DynamicColor and turned into a plain colour in paintEvent, so a repaint on
    // Appearance::changed is enough to follow a new look.
    DynamicColor m_colour;
};


// The folder line under the list: reveals the free-notes folder.
class FolderFooter : public QAbstractButton {
public:
    explicit FolderFooter(QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(34);
        setToolTip(u"笔记存放位置，可在设置 › 通用里更改"_s);
        connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = symbolSide(11);
        const double left = 18;
        Symbols::paint(painter, QRectF(left, (height() - side) / 2, side, side), u"folder"_s, Theme::text3().color());
        const QFontMetricsF metrics(Theme::meta());
        const double x = left + side + 6;
        // Text runs from x to 18 short of the right edge. The floor of zero keeps the elision
        // width from going negative when the button is narrower than its icon and margins.
        const double width = std::max(0.0, this->width() - 18 - x);
        painter.setFont(Theme::meta());
        painter.setPen(Theme::text3().color());
        // A long path loses its middle, so both its start and the last folder name stay readable.
        painter.drawText(QRectF(x, 0, width, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(text(), Qt::ElideMiddle, width));
    }
};

// The "导出" menu button of the top bar.
class ExportButton : public QAbstractButton {
public:
    explicit ExportButton(QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setText(u"导出"_s);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(28);
        const double side = symbolSide(12);
        // The same numbers as in paintEvent: 12 of padding, the symbol, a gap of 5, the text, 12
        // of padding. Change them in both places, or the text gets cut off or sits off centre;
        // rounding up keeps the last fraction of a pixel.
        setFixedWidth(
            int(std::ceil(12 + side + 5 + QFontMetricsF(Theme::bodyMedium()).horizontalAdvance(text()) + 12)));
        connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        painter.fillPath(continuousRoundedRect(box, 8), Theme::surface().color());
        painter.setPen(QPen(Theme::cardBorder().color(), 1));
        // A 1-wide pen is centred on its path. Moving the path in by 0.5 puts the whole stroke
        // inside the widget, and the radius shrinks by the same amount, from 8 to 7.5, to stay
        // parallel to the fill.
        painter.drawPath(continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 7.5));
        const double side = symbolSide(12);
        Symbols::paint(painter, QRectF(12, (height() - side) / 2, side, side), u"square.and.arrow.up"_s,
                       Theme::text().color());
        painter.setFont(Theme::bodyMedium());
        painter.setPen(Theme::text().color());
        painter.drawText(QRectF(12 + side + 5, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// A symbol drawn at a fixed size in a colour, for rows of text.
class SymbolView : public QWidget {
public:
    SymbolView(const QString &name, double size, std::function<QColor()> colour, QWidget *parent = nullptr)
        : QWidget(parent), m_name(name), m_colour(std::move(colour))
    {
        const int side = int(std::ceil(symbolSide(size)));
        setFixedSize(side, side);
        connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(painter, QRectF(rect()), m_name, m_colour());
    }

private:
    QString m_name;
    // A function rather than a fixed colour: it is asked again at each paint, so the symbol picks
    // up whatever colour applies at that moment.
    std::function<QColor()> m_colour;
};

// Centres a child at most maxWidth wide (plus its padding) in the space.
QWidget *centred(QWidget *child, int maxWidth)
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    // The limit covers the child's own margins too, so the caller adds them to the text width it
    // wants.
    child->setMaximumWidth(maxWidth);
    child->setSizePolicy(QSizePolicy::Expanding, child->sizePolicy().verticalPolicy());
    // With stretch 1000 against 1 and 1, the child takes practically all the width until it
    // reaches its maximum; what is left over then goes equally to both sides and centres it.
    row->addWidget(child, 1000);
    row->addStretch(1);
    return holder;
}

} // namespace

// ---- Building

DuoView::DuoView(AIService &ai, RudeveruFlow::Sources sources, DuoStore &store, QWidget *parent)
    : QWidget(parent), m_ai(ai), m_sources(std::move(sources)), m_store(store), m_proxy(new EditorProxy(this))
{
    setAccessibleName(u"Duo 笔记"_s);
    // The columns come first, since the handlers and the refreshes further down use the widgets
    // they create.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildListColumn());
    row->addWidget(new RowDivider(Qt::Vertical));
    row->addWidget(buildArea(), 1);

    m_newShortcut = new QShortcut(QKeySequence(u"Ctrl+N"_s), this, [this] { m_store.create(); });
    // Limits the key to this page and its children, so that it doesn't fire while the focus is
    // elsewhere in the window. The save and edit keys follow the same rule, and updateShortcuts
    // also turns those two on and off with the mode.
    m_newShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    m_saveShortcut = new QShortcut(QKeySequence(u"Ctrl+S"_s), this, [this] { save(); });
    m_saveShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    m_editShortcut = new QShortcut(QKeySequence(u"Ctrl+E"_s), this, [this] { setEditing(true, true); });
    m_editShortcut->setContext(Qt::WidgetWithChildrenShortcut);

    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    connect(&m_store, &DuoStore::notesChanged, this, [this] {
        refreshList();
        refreshArea();
    });
    connect(&m_store, &DuoStore::selectedChanged, this, [this] {
        refreshList();
        refreshArea();
    });
    connect(&m_store, &DuoStore::revisionChanged, this, &DuoView::refreshArea);
    connect(&m_store, &DuoStore::charCountChanged, this, &DuoView::refreshStatus);
    connect(&m_store, &DuoStore::repoChanged, this, [this] {
        // The store can move to another folder, so the footer's path is read again here. Its click
        // handler asks for the root at the time of the click and needs no update.
        m_footer->setText(FolderPath::display(m_store.repo().root()));
        m_footer->update();
    });
    connect(&m_store, &DuoStore::openedChanged, this, &DuoView::opened);
    // Unlike the button and the key, this switches without a fade. If the page is already in
    // editing mode, setEditing returns at once.
    connect(&m_store, &DuoStore::editRequestChanged, this, [this] { setEditing(true); });

    // Outside edits are picked up when the user comes back; pending edits
    // are written when the user leaves, so no other program sees a stale
    // file.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // A hidden page leaves the disk alone here: hideEvent has already flushed it, and
        // showEvent reloads when it comes back.
        if (!isVisible())
            return;
        if (state == Qt::ApplicationActive)
            m_store.refreshFromDisk();
        else if (state == Qt::ApplicationInactive)
            m_store.flush();
    });

    // An edit request made before this page existed sent its signal to nobody, so it is read from
    // the store. The flag is set directly, and the refreshArea below shows the result without
    // editingChanged being emitted.
    if (m_store.editRequest() >= 1)
        m_editing = true;
    refreshList();
    refreshArea();
}

// The voice route has to be dropped here as well as in hideEvent: when a visible page is
// destroyed, the hiding done by ~QWidget no longer reaches this class's hideEvent.
DuoView::~DuoView()
{
    // The sheet uses the page's recorder: it goes first.
    delete m_sheet.data();
    VoiceRouter::shared().unregister(m_voiceRoute);
}

// Stacks the header, search row, writer button, scrolling list and folder footer in a column of
// fixed width. It fills m_count, m_searchField, m_list and m_footer, which refreshList, setSearch
// and the store's handlers use without null checks.
QWidget *DuoView::buildListColumn()
{
    // Partly transparent: the canvas colour from DuoView::paintEvent shows through it.
    auto *column = new Fill(Theme::sidebar().withAlpha(0.45));
    column->setFixedWidth(listWidth);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(18, 26, 18, 12);
    header->setSpacing(8);
    header->addWidget(new ThemedLabel(u"Duo 笔记"_s, Theme::font(20, QFont::DemiBold), Theme::text()), 0,
                      Qt::AlignBottom);
    m_count = new ThemedLabel(QString(), Theme::monospacedDigits(11, QFont::Medium), Theme::text3());
    header->addWidget(m_count, 0, Qt::AlignBottom);
    header->addStretch(1);
    m_newButton = new IconButton(u"square.and.pencil"_s, u"新建笔记 Ctrl+N"_s, Theme::text(), 30);
    connect(m_newButton, &QAbstractButton::clicked, this, [this] { m_store.create(); });
    remoteFocus(m_newButton, u"duo.new"_s, 7, [this] { m_store.create(); });
    header->addWidget(m_newButton, 0, Qt::AlignVCenter);
    stack->addLayout(header);

    m_searchField = new SearchField(u"搜索笔记"_s, 232);
    connect(m_searchField, &SearchField::textChanged, this, &DuoView::setSearch);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(18, 0, 18, 10);
    searchRow->addWidget(m_searchField);
    stack->addLayout(searchRow);

    auto *writer = new RudeveruButton;
    connect(writer, &QAbstractButton::clicked, this, [this] { setComposing(true); });
    remoteFocus(writer, u"duo.rudeveru"_s, 12, [this] { setComposing(true); });
    auto *writerRow = new QHBoxLayout;
    writerRow->setContentsMargins(18, 0, 18, 12);
    writerRow->addWidget(writer);
    stack->addLayout(writerRow);

    m_listScroll = new QScrollArea;
    m_listScroll->setFrameShape(QFrame::NoFrame);
    m_listScroll->setWidgetResizable(true);
    m_listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThinScrollBar::apply(m_listScroll);
    // Together with the style sheet below, this stops the scroll area from painting a background
    // of its own, so the column's tint shows behind the rows.
    m_listScroll->viewport()->setAutoFillBackground(false);
    m_listScroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    auto *inset = new QWidget;
    inset->setAutoFillBackground(false);
    auto *insetLayout = new QVBoxLayout(inset);
    insetLayout->setContentsMargins(10, 0, 10, 12);
    insetLayout->setSpacing(0);
    // A click goes to the store and not straight to the view: the selection comes back through the
    // store's signals, so rows, editor and preview follow from one source.
    m_list = new DuoList(
        m_listScroll, [this](const halvero::DuoNote &note) { m_store.select(note.id); },
        [this](const halvero::DuoNote &note, const QPoint &global) { rowMenu(note, global); });
    insetLayout->addWidget(m_list);
    insetLayout->addStretch(1);
    m_listScroll->setWidget(inset);
    // The scroll area fills its page with the light window colour otherwise.
    inset->setAutoFillBackground(false);
    connect(m_listScroll->verticalScrollBar(), &QScrollBar::rangeChanged, m_list, [this] { m_list->update(); });
    stack->addWidget(m_listScroll, 1);

    stack->addWidget(new RowDivider);
    auto *footer = new FolderFooter;
    footer->setText(FolderPath::display(m_store.repo().root()));
    connect(footer, &QAbstractButton::clicked, this,
            [this] { PageMessageHost::reveal(this, {QUrl::fromLocalFile(m_store.repo().root())}); });
    m_footer = footer;
    stack->addWidget(footer);
    return column;
}

// Puts two pages in one stack: the empty state and the open note, the latter with top bar, body
// and status line. refreshArea chooses between them.
QWidget *DuoView::buildArea()
{
    m_area = new QWidget;
    auto *stack = new QStackedWidget(m_area);
    auto *areaLayout = new QVBoxLayout(m_area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->addWidget(stack);

    // The empty state.
    m_empty = new QWidget;
    {
        auto *outer = new QVBoxLayout(m_empty);
        outer->addStretch(1);
        auto *icon = new SymbolView(u"square.and.pencil"_s, 30, [] { return AccentStore::shared().color(1).color(); });
        outer->addWidget(icon, 0, Qt::AlignHCenter);
        outer->addSpacing(12);
        outer->addWidget(new ThemedLabel(u"写点什么"_s, Theme::title(), Theme::text()), 0, Qt::AlignHCenter);
        outer->addSpacing(12);
        auto *caption = new ThemedLabel(
            u"用 Markdown 写，保存后显示排好版的预览。每篇笔记就是一个 .md 文件，存在本机"_s, Theme::caption(),
            Theme::text3());
        caption->setAlignment(Qt::AlignCenter);
        outer->addWidget(caption, 0, Qt::AlignHCenter);
        outer->addSpacing(12);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(10);
        buttons->addStretch(1);
        auto *create = new AppButton(u"新建笔记"_s, true);
        create->setSymbol(u"plus"_s);
        connect(create, &QAbstractButton::clicked, this, [this] { m_store.create(); });
        auto *writer = new AppButton(halvero::ArticleComposer::name, false);
        writer->setSymbol(u"wand.and.stars"_s);
        connect(writer, &QAbstractButton::clicked, this, [this] { setComposing(true); });
        buttons->addWidget(create);
        buttons->addWidget(writer);
        buttons->addStretch(1);
        outer->addLayout(buttons);
        outer->addStretch(1);
    }
    stack->addWidget(m_empty);

    // The open note.
    m_open = new QWidget;
    auto *column = new QVBoxLayout(m_open);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topBar = new QWidget;
    m_topBar->setFixedHeight(52);
    // An empty layout to start with, because rebuildTopBar takes the bar's existing layout apart
    // without checking for null. The real contents arrive with the first refreshArea that finds a
    // note.
    new QHBoxLayout(m_topBar);
    column->addWidget(m_topBar);
    column->addWidget(new RowDivider);

    m_body = new QStackedWidget;
    // Files and images dropped or pasted are handed to the store, and the callbacks return what it
    // answers. The proxy is shared with the toolbar and with pick, which find the text view
    // through it.
    m_editor = new MarkdownEditor(
        m_proxy, [this](const QList<QUrl> &urls) { return m_store.addFiles(urls); },
        [this](const QImage &image) { return m_store.addImage(image); }, false, nullptr, new DuoTextView);
    m_editor->textView()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->textView()->setAccessibleName(u"笔记正文（Markdown）"_s);
    // Typing goes to the store, and refreshArea later passes the store's text back with its id and
    // revision, so the store stays the one holder of the text.
    connect(m_editor, &MarkdownEditor::textChanged, this, [this](const QString &text) { m_store.edit(text); });
    // The editor takes the keyboard as soon as it shows.
    QTimer::singleShot(0, m_editor->textView(), [view = m_editor->textView()] {
        if (view->window() && view->isVisible())
            view->setFocus(Qt::OtherFocusReason);
    });
    auto *editorHolder = new QWidget;
    auto *editorRow = new QHBoxLayout(editorHolder);
    // The 56 margins are outside the editor here, so its maximum is maxTextWidth alone; the
    // preview has them inside its column and adds 112 (56 + 56) to get the same text width.
    editorRow->setContentsMargins(56, 0, 56, 0);
    editorRow->setSpacing(0);
    editorRow->addStretch(1);
    m_editor->setMaximumWidth(maxTextWidth);
    m_editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    editorRow->addWidget(m_editor, 1000);
    editorRow->addStretch(1);
    // The editor must be added first: refreshArea selects the pages by number, 0 for the editor
    // and 1 for the preview.
    m_body->addWidget(editorHolder);

    m_previewScroll = new QScrollArea;
    m_previewScroll->setFrameShape(QFrame::NoFrame);
    m_previewScroll->setWidgetResizable(true);
    m_previewScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThinScrollBar::apply(m_previewScroll);
    m_previewScroll->viewport()->setAutoFillBackground(false);
    m_previewScroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    m_previewColumn = new QWidget;
    m_previewLayout = new QVBoxLayout(m_previewColumn);
    m_previewLayout->setContentsMargins(56, 28, 56, 28);
    m_previewLayout->setSpacing(0);
    auto *previewHolder = new QWidget;
    auto *previewOuter = new QVBoxLayout(previewHolder);
    previewOuter->setContentsMargins(0, 0, 0, 0);
    previewOuter->addWidget(centred(m_previewColumn, maxTextWidth + 112));
    // Takes up the spare height, so a short note stays at the top of the preview.
    previewOuter->addStretch(1);
    m_previewScroll->setWidget(previewHolder);
    // This has to come after setWidget, which turns automatic filling on for the widget it is
    // given.
    previewHolder->setAutoFillBackground(false);
    m_body->addWidget(m_previewScroll);
    column->addWidget(m_body, 1);

    auto *status = new QWidget;
    status->setFixedHeight(30);
    auto *statusColumn = new QVBoxLayout(status);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(0);
    statusColumn->addWidget(new RowDivider);
    auto *statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(20, 0, 20, 0);
    statusRow->setSpacing(12);
    // Narrower than its text at the window's default size: it ends with an
    // ellipsis, whole on hover.
    m_hint = new ElidedLabel(QString(), Theme::meta(), Theme::text3());
    m_charCount = new ThemedLabel(QString(), Theme::monospacedDigits(Theme::meta().pixelSize()), Theme::text3());
    m_file = new ThemedLabel(QString(), Theme::meta(), Theme::text3());
    // The same 220 is the elision width in refreshStatus; keep them equal, or the name is clipped
    // without an ellipsis or shortened too early.
    m_file->setMaximumWidth(220);
    m_file->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusRow->addWidget(m_hint, 1);
    statusRow->addWidget(m_charCount);
    statusRow->addWidget(m_file);
    statusColumn->addLayout(statusRow, 1);
    column->addWidget(status);
    stack->addWidget(m_open);

    // The toast is a child of the area but in no layout, so placeOverlays has to position it and
    // raise it above the stack.
    m_toast = new DuoToast(m_area);
    m_toast->hide();
    return m_area;
}

// Swaps the whole contents of the bar for those of the current mode. Called from refreshArea when
// the button belonging to the mode is missing, so the bar survives refreshes that don't change the
// mode.
void DuoView::rebuildTopBar()
{
    QLayout *old = m_topBar->layout();
    while (QLayoutItem *item = old->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // The rebuild can run inside a click on one of these very buttons, for example save,
            // then setEditing, then refreshArea. Deleting the button at once would pull it away
            // under its own signal; hiding it keeps it from showing next to its successor
            // meanwhile.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Deleted right away, unlike the widgets: a widget holds one layout at a time, and the new one
    // is installed below.
    delete old;
    // These two pointers also record which bar is standing: refreshArea reads a non-null
    // m_saveButton as the editing bar and a non-null m_editButton as the preview bar. Both are
    // cleared, and then exactly one is set.
    m_saveButton = nullptr;
    m_editButton = nullptr;

    auto *row = new QHBoxLayout(m_topBar);
    row->setContentsMargins(20, 12, 20, 0);
    row->setSpacing(8);
    if (m_editing) {
        auto *toolbar = new EditorToolbar(
            m_proxy, [this] { pick(true); }, [this] { pick(false); });
        row->addWidget(toolbar, 1);
        m_saveButton = new AppButton(u"保存"_s, true);
        m_saveButton->setSymbol(u"checkmark"_s);
        m_saveButton->setToolTip(u"保存并预览 Ctrl+S"_s);
        connect(m_saveButton, &QAbstractButton::clicked, this, &DuoView::save);
        remoteFocus(m_saveButton, u"duo.save"_s, 8, [this] { save(); });
        row->addWidget(m_saveButton);
    } else {
        auto *eye = new SymbolView(u"eye"_s, 11, [] { return Theme::text3().color(); });
        row->addWidget(eye);
        row->addSpacing(-2);
        row->addWidget(new ThemedLabel(u"预览"_s, Theme::caption(), Theme::text3()));
        row->addStretch(1);
        m_editButton = new AppButton(u"编辑"_s, true);
        m_editButton->setSymbol(u"pencil"_s);
        m_editButton->setToolTip(u"编辑 Markdown 原文 Ctrl+E"_s);
        connect(m_editButton, &QAbstractButton::clicked, this, [this] { setEditing(true, true); });
        remoteFocus(m_editButton, u"duo.edit"_s, 8, [this] { setEditing(true, true); });
        row->addWidget(m_editButton);
    }
    auto *exportButton = new ExportButton;
    m_exportButton = exportButton;
    connect(exportButton, &QAbstractButton::clicked, this, [this, exportButton] {
        const std::optional<halvero::DuoNote> note = current();
        if (!note)
            return;
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // Each entry captures its own copy of the note, because popup returns at once and the
        // store's list may have been replaced by the time something is chosen.
        const halvero::DuoNote n = *note;
        menu->addAction(u"导出 Markdown…"_s, this, [this, n] { exportMarkdown(n); });
        menu->addAction(u"导出 PDF…"_s, this, [this, n] { exportPDF(n); });
        menu->addSeparator();
        menu->addAction(u"在文件管理器中显示"_s, this, [this, n] { revealNote(n); });
        menu->addAction(u"用其他应用打开"_s, this, [this, n] { openWithOtherApp(n); });
        menu->addAction(u"创建副本"_s, this, [this, n] { m_store.duplicate(n.id); });
        menu->addSeparator();
        menu->addAction(u"删除…"_s, this, [this, n] { confirmDelete(n); });
        menu->popup(exportButton->mapToGlobal(QPoint(0, exportButton->height() + 4)));
    });
    row->addWidget(exportButton);
}

// Lists the titles of the menu built in rebuildTopBar, in order, with an empty string for each
// separator. The two are not linked in code, so a change to the menu has to be repeated here.
QStringList DuoView::exportMenuTitles()
{
    return {u"导出 Markdown…"_s, u"导出 PDF…"_s, QString(), u"在文件管理器中显示"_s,
            u"用其他应用打开"_s, u"创建副本"_s,  QString(), u"删除…"_s};
}

// ---- View state

void DuoView::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    // Stored before the field is touched: if setText emits textChanged, the nested call finds the
    // same text and returns, which ends the loop between field and page.
    m_search = search;
    if (m_searchField->text() != search)
        m_searchField->setText(search);
    refreshList();
}

// Switches between editor and preview, and does nothing when the mode is already right. m_editing
// has to change before refreshArea, which reads it to choose the bar, the body page and the hint;
// editingChanged comes last, when the widgets match.
void DuoView::setEditing(bool editing, bool animated)
{
    if (editing == m_editing)
        return;
    m_editing = editing;
    refreshArea();
    if (animated)
        DuoMotion::fadeIn(m_body, DuoMotion::switchMs);
    // With no note open the empty page covers the editor, and a hidden text view shouldn't be
    // given the keyboard.
    if (editing && m_editor->isVisible())
        m_editor->textView()->setFocus(Qt::OtherFocusReason);
    emit editingChanged();
}

// Turning it on opens the writing sheet; turning it off just resets the state. The normal way back
// is the sheet's finished signal, which calls this with false, so this function doesn't close the
// sheet itself.
void DuoView::setComposing(bool composing)
{
    if (composing == m_composing)
        return;
    m_composing = composing;
    emit composingChanged();
    if (!m_composing) {
        m_autoStart = false;
        return;
    }
    // Made on first use and then kept for later sheets. The sheet holds it by reference, which is
    // why the destructor deletes the sheet before the members go.
    if (!m_recorder)
        m_recorder = std::make_unique<InspirationRecorder>(RudeveruSheet::recordingLimit);
    // A child of the manager window itself, where the window looks for the
    // sheet in front (the remote's back key closes it there).
    auto *sheet = new RudeveruSheet(m_ai, m_sources, m_store, *m_recorder, std::nullopt, m_autoStart, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    // The dictation and its recordings live in the sheet: the window keeps
    // it, with this page, when another page is asked for meanwhile.
    PageSheets::tie(sheet, this, PageSheets::Holds::input);
    connect(sheet, &QDialog::finished, this, [this] { setComposing(false); });
    // Returns immediately with the sheet still open, so its end is handled by the finished
    // connection above.
    sheet->open();
}

// Shows the picture at url, or closes the viewer on nullopt. An existing viewer is retired first
// in both cases, so changing pictures means a new viewer while the old one leaves.
void DuoView::setLightbox(const std::optional<QUrl> &url, bool animated)
{
    m_lightbox = url;
    if (m_lightboxView) {
        // The viewer on its way out takes no more clicks; the state above
        // has already moved on.
        // Held as a plain widget: when the page goes during the fade, the
        // fade ends while the viewer is being torn down, no longer a viewer.
        QPointer<QWidget> leaving = m_lightboxView.data();
        m_lightboxView = nullptr;
        leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
        const auto drop = [leaving] {
            if (leaving) {
                leaving->hide();
                leaving->deleteLater();
            }
        };
        if (animated)
            DuoMotion::fadeOut(leaving, DuoMotion::lightboxMs, drop);
        else
            drop();
    }
    if (url) {
        m_lightboxView = new ImageLightbox(
            *url, [this] { setLightbox(std::nullopt, true); }, m_area);
        m_lightboxView->show();
        m_lightboxView->raise();
        if (animated)
            DuoMotion::fadeIn(m_lightboxView, DuoMotion::lightboxMs);
    }
}

// ---- Derived values

QList<halvero::DuoNote> DuoView::filtered() const
{
    // White space other than line breaks is trimmed.
    qsizetype begin = 0;
    // Both ends move inwards over blanks: for "  Plan " (7 characters) begin stops at 2 and end at
    // 6, so the query is "Plan". A search of blanks alone becomes empty and returns all notes.
    qsizetype end = m_search.size();
    const auto blank = [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r'; };
    while (begin < end && blank(m_search.at(begin)))
        ++begin;
    while (end > begin && blank(m_search.at(end - 1)))
        --end;
    const QString query = m_search.mid(begin, end - begin);
    if (query.isEmpty())
        return m_store.notes();
    QList<halvero::DuoNote> out;
    // Looks at the title and the excerpt, ignoring case; words found only further down in a note's
    // text don't match. The store's order is kept.
    for (const halvero::DuoNote &note : m_store.notes())
        if (note.title.contains(query, Qt::CaseInsensitive) || note.excerpt.contains(query, Qt::CaseInsensitive))
            out.append(note);
    return out;
}

// Looks the selected id up in the store's list and returns a copy. The result is empty when
// nothing is selected and also when the selected id isn't in the list, so callers must check it.
std::optional<halvero::DuoNote> DuoView::current() const
{
    const std::optional<QString> &selected = m_store.selected();
    if (!selected)
        return std::nullopt;
    for (const halvero::DuoNote &note : m_store.notes())
        if (note.id == *selected)
            return note;
    return std::nullopt;
}

// Decides by length alone whether a note has anything beyond its title: the trimmed text may be up
// to two characters longer than the title. With the title "Plan", "# Plan" is 6 against 4 + 2 and
// counts as blank, while "# Plan\nx" is 8 and doesn't. Without a note the limit is 2.
bool DuoView::isBlank() const
{
    const QString trimmed = m_store.text().trimmed();
    const std::optional<halvero::DuoNote> note = current();
    const int titleLength = note ? halvero::Text::graphemeCount(note->title) : 0;
    return halvero::Text::graphemeCount(trimmed) <= titleLength + 2;
}

// Returns the recordings linked in the text, in the order of the links. A file linked twice is
// listed twice.
QList<QUrl> DuoView::audioLinks(const QString &text, const halvero::DuoNoteRepository &repo)
{
    // Case matters on purpose: only lower-case extensions are recordings
    // the writer made.
    QList<QUrl> out;
    if (!halvero::LiveMarkdown::regex(audioPattern))
        return out;
    for (const halvero::RegexMatch &match : halvero::Regex::allMatches(audioPattern, text)) {
        const std::optional<QString> target = match.text(1);
        if (!target)
            continue;
        const QUrl url = repo.resolve(*target);
        // Keeps only links that lead to an existing local file, so a web address or a recording
        // that has been removed gets no player.
        if (!url.isValid() || !url.isLocalFile() || !QFileInfo::exists(url.toLocalFile()))
            continue;
        out.append(url);
    }
    return out;
}

QList<QUrl> DuoView::audioLinks() const
{
    return audioLinks(m_store.text(), m_store.repo());
}

// Finds the players through their parent: rebuildPreview creates each row as a direct child of the
// preview column, and rows nested deeper would be missed.
QList<AudioRow *> DuoView::audioRows() const
{
    return m_previewColumn->findChildren<AudioRow *>(Qt::FindDirectChildrenOnly);
}

// ---- Refreshing from the store

void DuoView::refreshList()
{
    // The number counts all notes in the store, whatever the search has filtered out of the list
    // below it.
    m_count->setText(QString::number(m_store.notes().size()));
    const QList<halvero::DuoNote> notes = filtered();
    // The message for an empty list depends on the search: without one there are no notes yet,
    // with one nothing matched, and the search is quoted as typed.
    const QString empty = m_search.isEmpty() ? u"还没有笔记"_s : u"没有找到“"_s + m_search + u"”"_s;
    m_list->setNotes(notes, m_store.selected(), empty);
}

// Runs when the store opens a note. The old note's lightbox closes without a fade, and the mode
// follows the content: a blank note opens in the editor, one with text in the preview.
void DuoView::opened()
{
    setLightbox(std::nullopt);
    const bool blank = isBlank();
    if (blank != m_editing) {
        m_editing = blank;
        emit editingChanged();
    }
    refreshArea();
    if (m_editing && m_editor->isVisible())
        m_editor->textView()->setFocus(Qt::OtherFocusReason);
}

// Brings the whole right side in line with the store and m_editing. It can be called at any time
// and repeatedly, since it derives everything from the present state.
void DuoView::refreshArea()
{
    // Adding m_empty to the stack made the stack its parent, so the stack can be reached from
    // there without a member of its own. Wrapping m_empty in another widget would break this cast.
    auto *stack = static_cast<QStackedWidget *>(m_empty->parentWidget());
    const std::optional<halvero::DuoNote> note = current();
    if (!note) {
        m_hadNote = false;
        stack->setCurrentWidget(m_empty);
        placeOverlays();
        return;
    }
    // Runs once each time the area goes from no note to a note. A blank note or an edit request
    // starts it in the editor; later refreshes leave the mode alone, so typing or saving doesn't
    // switch it back.
    if (!m_hadNote) {
        m_hadNote = true;
        if (isBlank() || m_store.editRequest() >= 1)
            m_editing = true;
    }
    stack->setCurrentWidget(m_open);

    const bool barIsEditing = m_saveButton != nullptr;
    const bool barIsPreview = m_editButton != nullptr;
    if ((m_editing && !barIsEditing) || (!m_editing && !barIsPreview))
        rebuildTopBar();
    updateShortcuts();

    // Done in preview mode too, so the hidden editor already holds the right note and text when
    // the user switches to it.
    m_editor->update(m_store.text(), m_store.selected(), m_store.revision());
    if (m_editing) {
        m_body->setCurrentIndex(0);
    } else {
        m_body->setCurrentIndex(1);
        schedulePreview();
    }
    refreshStatus();
    placeOverlays();
}

// Gives Ctrl+S to the editor and Ctrl+E to the preview, and neither when no note is open. Ctrl+N
// is not touched and works on the empty page as well.
void DuoView::updateShortcuts()
{
    const bool open = current().has_value();
    m_saveShortcut->setEnabled(open && m_editing);
    m_editShortcut->setEnabled(open && !m_editing);
}

// Also runs by itself on charCountChanged, so the count can follow the text without a full
// refreshArea. Without a note it leaves the old texts, which are out of sight behind the empty
// page.
void DuoView::refreshStatus()
{
    const std::optional<halvero::DuoNote> note = current();
    if (!note)
        return;
    m_hint->setText(m_editing ? editHint : previewHint);
    m_charCount->setText(QString::number(m_store.charCount()) + u" 字"_s);
    // The id is shortened in the middle, which keeps the file extension visible; the tooltip
    // carries it whole.
    m_file->setText(QFontMetricsF(m_file->font()).elidedText(note->id, Qt::ElideMiddle, 220));
    m_file->setToolTip(note->id);
}

// Collapses several refreshes in one turn of the event loop into a single rebuild. The flag is
// cleared before rebuilding, so a change made during the rebuild can schedule another.
void DuoView::schedulePreview()
{
    // A task click comes from inside the renderer; it is replaced once that
    // click has returned.
    if (m_previewPending)
        return;
    m_previewPending = true;
    QTimer::singleShot(0, this, [this] {
        m_previewPending = false;
        // Checked again because the mode or the selection may have changed between the request and
        // this call.
        if (!m_editing && current())
            rebuildPreview();
    });
}

// Throws the old preview away and builds either the prompt for an empty note or the audio players
// followed by the rendered text. Go through schedulePreview, so that no widget is replaced in the
// middle of its own click.
void DuoView::rebuildPreview()
{
    while (QLayoutItem *item = m_previewLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_preview = nullptr;
    m_blank = nullptr;

    // Stricter than isBlank: a note with just a heading is still rendered, and the prompt appears
    // only when nothing but white space is left.
    if (m_store.text().trimmed().isEmpty()) {
        auto *blank = new BlankPrompt(u"空白笔记，点这里开始写"_s);
        connect(blank, &QAbstractButton::clicked, this, [this] { setEditing(true); });
        m_blank = blank;
        m_previewLayout->addWidget(blank);
        return;
    }
    const QList<QUrl> links = audioLinks();
    for (qsizetype i = 0; i < links.size(); ++i) {
        // A single recording has no number; with two or more they are numbered from 1, in the
        // order of their links.
        const QString title = links.size() == 1 ? u"原声录音"_s : u"原声录音 "_s + QString::number(i + 1);
        m_previewLayout->addWidget(new AudioRow(links[i], title, m_previewColumn));
        // 8 between players and 18 after the last one, to set them off from the text: with three
        // links the gaps are 8, 8 and 18.
        m_previewLayout->addSpacing(i + 1 < links.size() ? 8 : 18);
    }
    MDContext ctx;
    const DuoNoteRepository &repo = m_store.repo();
    // Holds the store's repository by reference, so the view must not use it beyond the
    // repository's life. An invalid address is turned into nullopt, the renderer's sign for a
    // target that can't be resolved.
    ctx.resolve = [&repo](const QString &source) -> std::optional<QUrl> {
        const QUrl url = repo.resolve(source);
        return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
    };
    ctx.toggleTask = [this](int line) { m_store.toggleTask(line); };
    ctx.openImage = [this](const QUrl &file) { setLightbox(file, true); };
    ctx.folder = repo.root();
    m_preview = new MarkdownView(m_store.text(), ctx, m_previewColumn);
    m_previewLayout->addWidget(m_preview);
}

// Positions the toast and restores the stacking order, which layouts don't do for these floating
// children. The lightbox is raised last and so covers the toast.
void DuoView::placeOverlays()
{
    if (m_toast->isVisible()) {
        m_toast->setResting(m_area->width() / 2, 60 - 10);
        m_toast->raise();
    }
    if (m_lightboxView)
        m_lightboxView->raise();
}

// Paints the ground for the whole page: the list column is partly transparent and the scroll areas
// have no background, so they rely on this colour.
void DuoView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::canvas().color());
}

void DuoView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

// ---- Page hooks

void DuoView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Reads the notes again at each showing, including a return from the taskbar, since files may
    // have changed while the page was hidden.
    m_store.reload();
    // A window restored from the taskbar shows the page again without it
    // having gone: its target keeps its place, under the writer's if the
    // writer is open.
    if (m_voiceRoute)
        return;
    QPointer<DuoView> self(this);
    m_voiceRoute = VoiceRouter::shared().push({
        [self] {
            // The guarded pointer covers a call that arrives after the page has gone. While the
            // sheet is open the request is ignored, so a second sheet can't be stacked on the
            // first.
            if (!self || self->m_composing)
                return;
            // Must be set before setComposing, which passes it to the new sheet. It is cleared
            // when composing ends, so a sheet opened later by a button doesn't inherit it.
            self->m_autoStart = true;
            self->setComposing(true);
        },
        [] {},
        [] { return false; },
    });
}

// Writes pending edits on every hide, minimising included, but gives up the voice route only when
// the page is really left.
void DuoView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_store.flush();
    // Minimised, the window hides the page only for a while.
    if (event->spontaneous())
        return;
    VoiceRouter::shared().unregister(m_voiceRoute);
    // Emptied so that the next showEvent registers a new route; it returns early as long as a
    // value is present.
    m_voiceRoute.reset();
}

// ---- Actions

void DuoView::show(bool ok, const QString &text)
{
    // The toast is shared with the PDF export, so its busy state is ended before a result is shown
    // in it.
    m_toast->setBusy(false);
    m_toast->setMessage(ok, text);
    m_toast->present();
    placeOverlays();
    emit toastChanged();
    QTimer::singleShot(toastMs, this, [this, text] {
        // A newer toast with another text goes by its own timer.
        if (m_toast->isVisible() && !m_toast->isLeaving() && m_toast->text() == text) {
            m_toast->dismiss();
            emit toastChanged();
        }
    });
}

// Writes the text and moves to the preview only if that worked. On an error the page stays in the
// editor with the text in place, and the message appears as a toast.
void DuoView::save()
{
    m_store.flush();
    if (const std::optional<QString> error = m_store.lastError()) {
        show(false, *error);
        // Cleared once shown; otherwise the next save would report this old error even if it
        // succeeded.
        m_store.setLastError(std::nullopt);
        return;
    }
    setEditing(false, true);
    show(true, u"已保存"_s);
}

// Lets the user choose files, has the store add them and inserts the Markdown it returns.
// Cancelling, or a store that returns nothing, leaves the text as it was.
void DuoView::pick(bool images)
{
    FilePanels::OpenOptions options;
    options.multiple = true;
    options.title = images ? u"插入图片"_s : u"插入附件"_s;
    if (images)
        options.nameFilters = {u"图片 (*.png *.jpg *.jpeg *.gif *.heic *.webp *.tiff *.bmp)"_s};
    const QList<QUrl> urls = FilePanels::shared().chooseOpen(window(), options);
    if (urls.isEmpty())
        return;
    const std::optional<QString> markdown = m_store.addFiles(urls);
    if (!markdown || !m_proxy->textView)
        return;
    NoteTextView *view = m_proxy->textView;
    // Read after the file dialog has closed, so the snippet goes to the present cursor position.
    // Any selected text is the range given to insertSnippet; with no selection both ends are
    // equal.
    const QTextCursor cursor = view->textCursor();
    view->insertSnippet(*markdown, cursor.selectionStart(), cursor.selectionEnd());
}

// The id is a file name relative to the store's root: "Plan.md" under /notes gives /notes/Plan.md.
// Nothing is checked here, so the file may not exist.
QString DuoView::notePath(const QString &id) const
{
    return m_store.repo().root() + u'/' + id;
}

// Flushes pending edits and returns the id the note has afterwards. If "a.md" is selected and the
// flush makes the selection "b.md", the result is "b.md", although the caller's copy still says
// "a.md". A note that isn't open keeps its id.
QString DuoView::flushedID(const halvero::DuoNote &note)
{
    // Has to be worked out before the flush: afterwards the selection may carry the new id and
    // would no longer equal note.id.
    const bool open = m_store.selected() == note.id;
    m_store.flush();
    return open && m_store.selected() ? *m_store.selected() : note.id;
}

// Saves the open note as a separate Markdown file and reports how many pictures went with it. The
// text is the store's current text and not read by id, so note must be the open one.
void DuoView::exportMarkdown(const halvero::DuoNote &note)
{
    const QString id = flushedID(note);
    FilePanels::SaveOptions options;
    options.title = u"导出 Markdown"_s;
    // Drops just the last extension, so "v1.2.md" is suggested as "v1.2.md" again and not as
    // "v1.md".
    options.fileName = QFileInfo(id).completeBaseName() + u".md"_s;
    options.nameFilters = {u"Markdown (*.md)"_s};
    options.directory = ExportFolder::start(m_store.preferences());
    const std::optional<QUrl> url = FilePanels::shared().chooseSave(window(), options);
    if (!url || !url->isLocalFile())
        return;
    const QString destination = url->toLocalFile();
    const DuoNoteRepository &repo = m_store.repo();
    int pictures = 0;
    // exportNote reports failure by throwing. Both handlers return, so the success message, the
    // remembered folder and the reveal below are reached only after a complete export.
    try {
        pictures = DuoNoteRepository::exportNote(
            m_store.text(), [&repo](const QString &target) -> std::optional<QUrl> { return repo.resolve(target); },
            destination);
    } catch (const halvero::FileError &error) {
        show(false, u"导出失败："_s + error.message());
        return;
    } catch (const std::exception &error) {
        show(false, u"导出失败："_s + QString::fromUtf8(error.what()));
        return;
    }
    QString message = u"已导出 "_s + QFileInfo(destination).fileName();
    if (pictures >= 1)
        message += u"，"_s + QString::number(pictures) + u" 张图片放在旁边的 .assets 文件夹"_s;
    show(true, message);
    ExportFolder::remember(m_store.preferences(), destination);
    PageMessageHost::reveal(this, {QUrl::fromLocalFile(destination)});
}

// Like exportMarkdown, this takes the store's text and needs the open note. It returns before the
// file is finished: the last callback reports the outcome, replacing the busy toast in both cases.
void DuoView::exportPDF(const halvero::DuoNote &note)
{
    const QString id = flushedID(note);
    FilePanels::SaveOptions options;
    options.title = u"导出 PDF"_s;
    options.fileName = QFileInfo(id).completeBaseName() + u".pdf"_s;
    options.nameFilters = {u"PDF (*.pdf)"_s};
    options.directory = ExportFolder::start(m_store.preferences());
    const std::optional<QUrl> url = FilePanels::shared().chooseSave(window(), options);
    if (!url || !url->isLocalFile())
        return;
    const QString destination = url->toLocalFile();
    // The export goes on after this returns; its own copy of the repository
    // keeps resolving pictures in this folder even if the folder changes.
    const DuoNoteRepository repo = m_store.repo();
    // The page stays usable while the document is drawn; the toast turns
    // until the result replaces it.
    m_toast->setMessage(true, u"正在导出 PDF…"_s);
    m_toast->setBusy(true);
    m_toast->present();
    placeOverlays();
    emit toastChanged();
    NotePDFExporter::exportMarkdown(
        m_store.text(), note.title,
        [repo](const QString &source) -> std::optional<QUrl> {
            const QUrl url = repo.resolve(source);
            return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
        },
        destination, this,
        [this, destination](std::optional<QString> error) {
            if (error) {
                show(false, u"导出失败："_s + *error);
                return;
            }
            show(true, u"已导出 "_s + QFileInfo(destination).fileName());
            ExportFolder::remember(m_store.preferences(), destination);
            PageMessageHost::reveal(this, {QUrl::fromLocalFile(destination)});
        });
}

void DuoView::showFailure(const QString &message)
{
    show(false, message);
}

// The flush inside flushedID comes first, so the path leads to the file under its present name and
// with the latest text.
void DuoView::revealNote(const halvero::DuoNote &note)
{
    PageMessageHost::reveal(this, {QUrl::fromLocalFile(notePath(flushedID(note)))});
}

// The same order as in revealNote: the other program should open the saved text, not the state
// before the last edits.
void DuoView::openWithOtherApp(const halvero::DuoNote &note)
{
    Workspace::shared().open(QUrl::fromLocalFile(notePath(flushedID(note))));
}

void DuoView::confirmDelete(const halvero::DuoNote &note)
{
    if (m_deleteBox)
        m_deleteBox->close();
    m_confirmDelete = note;
    auto *box = new QMessageBox(QMessageBox::Warning, QString(), u"删除“"_s + note.title + u"”？"_s,
                                QMessageBox::NoButton, window());
    setWarningIcon(box);
    // The title is the user's own text. Left to detect the format, the box could take a title like
    // "<b>Plan</b>" for markup and not show it as written.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(u".md 文件会移到废纸篓，可以从文件管理器恢复。"_s);
    QPushButton *trash = box->addButton(u"移到废纸篓"_s, QMessageBox::DestructiveRole);
    box->addButton(u"取消"_s, QMessageBox::RejectRole);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, trash](QAbstractButton *button) {
        if (button == trash && m_confirmDelete)
            m_store.deleteNote(m_confirmDelete->id);
        m_confirmDelete.reset();
    });
    connect(box, &QObject::destroyed, this, [this, box] {
        if (m_deleteBox == box)
            m_deleteBox = nullptr;
        m_confirmDelete.reset();
    });
    PageSheets::tie(box, this);
    m_deleteBox = box;
    box->open();
}

// The context menu of a list row, which may belong to a note that isn't open. The exports are not
// offered here: they take the store's current text and would write the open note under this one's
// name.
void DuoView::rowMenu(const halvero::DuoNote &note, const QPoint &global)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The note is captured by value, since the menu outlives this call and the list it came from
    // may be rebuilt while it is open.
    menu->addAction(u"在文件管理器中显示"_s, this, [this, note] { revealNote(note); });
    menu->addAction(u"创建副本"_s, this, [this, note] { m_store.duplicate(note.id); });
    menu->addSeparator();
    menu->addAction(u"删除…"_s, this, [this, note] { confirmDelete(note); });
    menu->popup(global);
}

} // namespace vellora
