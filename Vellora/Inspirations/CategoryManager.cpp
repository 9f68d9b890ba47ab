/*
 * Builds the sheet for editing idea categories: a scrolling row per category, and below them a
 * field for a new one. Typing in a row, clicking its delete button or adding a name calls the
 * store, and the store's categoriesChanged and itemsChanged signals bring the result back through
 * rebuild() or refresh(). A row keeps the category's id and looks the category up again whenever
 * it refreshes, paints or loses focus. Return in a text field is caught by event filters, because
 * further up it would close the sheet.
 */
#include "Inspirations/CategoryManager.h"

#include "Inspirations/InspirationStore.h"
#include "Inspirations/InspoStyle.h"
#include "Support/RowDivider.h"
#include "Support/AccentStore.h"
#include "Support/AppButton.h"
#include "Support/Appearance.h"
#include "Support/IconButton.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"
#include "Support/ThinScrollBar.h"
#include "text/Text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

// With a sheet 440 wide, this margin on both sides leaves 384 for the rows.
constexpr int inset = 28;
constexpr int spacing = 10;
constexpr int dotSize = 10;
constexpr int addRowHeight = 44;

// A borderless field on the sheet, in the look's text colours.
void plainField(QLineEdit *field)
{
    field->setFrame(false);
    field->setFont(Theme::font(14));
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setStyleSheet(u"QLineEdit { background: transparent; }"_s);
    QPalette palette = field->palette();
    // The palette stores plain colours, fixed at this call, so the sheet calls this function again
    // when the appearance changes.
    palette.setColor(QPalette::Text, Theme::text().color());
    palette.setColor(QPalette::PlaceholderText, Theme::text3().color());
    field->setPalette(palette);
}

// Matches both the main Return key and Enter on the keypad. The type is tested first because the
// cast below is valid for key events only.
bool isReturn(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

CategoryRow::CategoryRow(InspirationStore &store, const QString &id, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_id(id)
    , m_name(new QLineEdit(this))
{
    setFixedHeight(height);
    auto *row = new QHBoxLayout(this);
    // The left margin of 20 is the room in which paintEvent() draws the dot: 10 for the dot and 10
    // for the gap after it.
    row->setContentsMargins(dotSize + spacing, 0, 0, 0);
    row->setSpacing(spacing);
    plainField(m_name);
    m_name->installEventFilter(this);
    row->addWidget(m_name, 1);
    auto *trash = new IconButton(u"trash"_s, u"删除分类（里面的灵感变成未分类）"_s, Theme::text3(), 28, this);
    // The count is painted between the field and the button.
    row->addSpacing(40);
    row->addWidget(trash);
    // textEdited fires for the user's typing but not for setText(), so the names that refresh()
    // puts in are not written back to the store.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) { m_store.renameCategory(m_id, text); });
    // Deleting rebuilds the sheet; the row must not be inside its own click then.
    connect(trash, &QAbstractButton::clicked, this,
            [this] { QMetaObject::invokeMethod(this, [this] { m_store.deleteCategory(m_id); }, Qt::QueuedConnection); });
    refresh();
}

QString CategoryRow::countText() const
{
    return m_count;
}

void CategoryRow::refresh()
{
    // With the category gone, the row keeps its last name and count until rebuild() removes it.
    const auto category = m_store.category(m_id);
    if (!category)
        return;
    // What is being typed stays; a refused keystroke must not jump the text.
    if (!m_name->hasFocus() && m_name->text() != category->name)
        m_name->setText(category->name);
    // Walks all ideas for each row, so refreshing the sheet costs rows times ideas.
    const auto count = std::count_if(m_store.items().cbegin(), m_store.items().cend(),
                                     [&](const Inspiration &idea) { return idea.categoryID == m_id; });
    m_count = QString::number(count) + u" 个"_s;
    // The count is painted text and not a widget, so a new value shows only after a repaint.
    update();
}

bool CategoryRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_name) {
        // Whatever was typed gives way to the stored name, also when the store took a different
        // one. The event is not consumed, so the field still does its own focus handling.
        if (event->type() == QEvent::FocusOut) {
            if (const auto category = m_store.category(m_id))
                m_name->setText(category->name);
        } else if (isReturn(event)) {
            // Losing the focus runs the FocusOut branch above. Consuming the key keeps it from
            // travelling on to the dialog, whose keyPressEvent() would accept and close the sheet.
            m_name->clearFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CategoryRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto category = m_store.category(m_id);
    painter.setPen(Qt::NoPen);
    painter.setBrush(category ? InspoStyle::categoryColor(*category) : InspoStyle::noneColor());
    // Centred in the row: (40 - 10) / 2 puts the dot 15 below the top.
    painter.drawEllipse(QRectF(0, (height - dotSize) / 2.0, dotSize, dotSize));
    painter.setFont(Theme::meta());
    painter.setPen(Theme::text3().color());
    // The width of 40 is the space the constructor adds after the field; the two numbers must
    // change together, or the count runs under the button.
    const QRect countRect(m_name->geometry().right() + spacing, 0, 40, height);
    painter.drawText(countRect, Qt::AlignVCenter | Qt::AlignRight, m_count);
}

CategoryManager::CategoryManager(InspirationStore &store, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_rowColumn(nullptr)
    , m_scroll(new QScrollArea(this))
    , m_newName(new QLineEdit(this))
    , m_add(new AppButton(u"添加"_s, false, this))
    , m_done(new AppButton(u"完成"_s, true, this))
{
    // Blocks the parent window while the sheet is open, not the whole application.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(u"灵感分类"_s);
    setFixedSize(sheetWidth, sheetHeight);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(0);
    column->addWidget(new ThemedLabel(u"灵感分类"_s, Theme::font(19, QFont::DemiBold), Theme::text(), this));
    column->addSpacing(4);
    auto *explanation = new ThemedLabel(u"原话里说出分类名（比如“记到工作灵感里”），会自动归到那个分类"_s,
                                        Theme::caption(), Theme::text3(), this);
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    column->addSpacing(14);

    // More categories than the sheet is high scroll, so the add row and
    // "完成" stay in reach.
    auto *rowsHost = new QWidget;
    rowsHost->setAutoFillBackground(false);
    m_rowColumn = new QVBoxLayout(rowsHost);
    m_rowColumn->setContentsMargins(0, 0, 0, 0);
    m_rowColumn->setSpacing(0);
    // The scroll area takes ownership of rowsHost, which is why it was made without a parent. Its
    // layout has to be in place before this call for the rows to show.
    m_scroll->setWidget(rowsHost);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // setWidget() turns on the background fill of the widget it is given, so the last selector
    // clears it again and lets the canvas from paintEvent() show behind the rows.
    m_scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    ThinScrollBar::apply(m_scroll);
    // The rows take the sheet's free height, up to their own height, and
    // scroll only beyond it; the stretch below takes what they leave.
    m_scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(m_scroll, 1);

    auto *addRow = new QWidget(this);
    addRow->setFixedHeight(addRowHeight);
    auto *addLayout = new QHBoxLayout(addRow);
    addLayout->setContentsMargins(0, 0, 0, 0);
    addLayout->setSpacing(spacing);
    auto *plus = new QLabel(addRow);
    plus->setPixmap(Symbols::pixmap(u"plus.circle.fill"_s, 16, AccentStore::shared().color(1).color(),
                                    devicePixelRatioF()));
    addLayout->addWidget(plus);
    plainField(m_newName);
    m_newName->setPlaceholderText(u"新分类，比如：产品点子"_s);
    m_newName->installEventFilter(this);
    addLayout->addWidget(m_newName, 1);
    m_add->setControlSize(ControlSize::small);
    addLayout->addWidget(m_add);
    column->addWidget(addRow);

    column->addStretch(0);
    column->addSpacing(16);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_done);
    column->addLayout(bottom);

    // textChanged, unlike textEdited, also fires for the clear() in add(), so the button is
    // disabled again once a name has been added.
    connect(m_newName, &QLineEdit::textChanged, this, &CategoryManager::updateAddButton);
    connect(m_add, &QAbstractButton::clicked, this, &CategoryManager::add);
    connect(m_done, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(&store, &InspirationStore::categoriesChanged, this, &CategoryManager::rebuild);
    connect(&store, &InspirationStore::itemsChanged, this, [this] {
        for (CategoryRow *row : m_rows)
            row->refresh();
    });
    // Painted colours are read afresh in each paintEvent(), but the fields' palettes hold copies
    // and have to be set again.
    connect(&Appearance::shared(), &Appearance::changed, this, [this] {
        plainField(m_newName);
        for (CategoryRow *row : m_rows)
            plainField(row->nameField());
        update();
    });
    // Needs m_rowColumn and the scroll area's widget, so it can run only after the layout above is
    // built.
    rebuild();
    updateAddButton();
}

void CategoryManager::rebuild()
{
    // The comparison takes order into account: the same categories in another order also build new
    // rows.
    QStringList ids;
    for (const InspirationCategory &category : m_store.categories())
        ids.append(category.id);
    QStringList shown;
    for (CategoryRow *row : m_rows)
        shown.append(row->id());
    // The same categories: refresh in place, so a field being typed in keeps
    // its focus and cursor.
    if (ids == shown) {
        for (CategoryRow *row : m_rows)
            row->refresh();
        return;
    }
    // takeAt() hands back only the layout's item, so the widget is deleted apart from it.
    // deleteLater() lets a row finish a handler of its own that may have led here, and m_rows is
    // cleared below so that no later refresh reaches a row waiting for deletion.
    while (QLayoutItem *item = m_rowColumn->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_rows.clear();
    for (const QString &id : ids) {
        // Made without a parent; addWidget() gives it to rowsHost.
        auto *row = new CategoryRow(m_store, id);
        m_rowColumn->addWidget(row);
        m_rowColumn->addWidget(new RowDivider);
        m_rows.append(row);
    }
    // Each category takes 40 for its row and 1 for the divider: 5 categories make 205, none makes
    // 0 and the scroll area closes up.
    const int rowsHeight = int(ids.size()) * (CategoryRow::height + 1);
    m_scroll->setMaximumHeight(rowsHeight);
    // Keeps the rows at full height when the view is shorter, so they scroll instead of being
    // squeezed.
    m_scroll->widget()->setMinimumHeight(rowsHeight);
}

void CategoryManager::updateAddButton()
{
    // A name of nothing but whitespace counts as empty.
    m_add->setEnabled(!halvero::Text::trimmingWhitespace(m_newName->text()).isEmpty());
}

void CategoryManager::add()
{
    // Return in the field gets here even while the button is disabled, so refusing a blank name is
    // left to the store. The text has to be read before the field is cleared.
    m_store.addCategory(m_newName->text());
    m_newName->clear();
}

void CategoryManager::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::canvas().color());
}

void CategoryManager::keyPressEvent(QKeyEvent *event)
{
    // Return that no field has consumed works like "完成". Other keys keep QDialog's behaviour, so
    // Escape closes the sheet too, and changes already in the store stay.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CategoryManager::eventFilter(QObject *watched, QEvent *event)
{
    // Consumed, so the sheet stays open and the next name can be typed straight away.
    if (watched == m_newName && isReturn(event)) {
        add();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vellora
