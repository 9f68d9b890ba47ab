/*
 * Builds the widgets of the meeting sheet and keeps them in step with its state. buildForm()
 * stacks the heading, the one-sentence bar for new meetings, the fields and the footer, then
 * colours and fills them. Data runs in a circle: a user's edit calls a setter, the setter changes
 * a member and calls refresh(), and refresh() writes the members back into the widgets.
 * m_refreshing breaks the circle, because several widgets also signal when code sets them. The
 * chip, bar and plate classes paint themselves from the theme, while the standard fields get their
 * colours through palettes.
 */
#include "Meetings/MeetingEditor.h"

#include "Services/CalendarService.h"
#include "Support/AccentStore.h"
#include "Support/AppButton.h"
#include "Support/Appearance.h"
#include "Support/ChineseCalendar.h"
#include "Support/ContinuousCorners.h"
#include "Support/Fmt.h"
#include "Support/IconButton.h"
#include "Support/RemoteFocus.h"
#include "Support/RowDivider.h"
#include "Support/SettingRow.h"
#include "Support/Spinner.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"
#include "Support/ThinScrollBar.h"

#include "text/Text.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

// One of the fixed lengths under the end field.
class DurationChip : public QAbstractButton {
public:
    static constexpr double chipHeight = 26;
    static constexpr double paddingX = 10;
    static constexpr double radius = 7;

    DurationChip(int minutes, QWidget *parent) : QAbstractButton(parent), m_minutes(minutes)
    {
        // "1 小时 30 分钟" reads as one word on a chip.
        setText(Fmt::duration(minutes).remove(u' '));
        setCursor(Qt::PointingHandCursor);
        // A click on a chip leaves the keyboard focus in the field being edited.
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(int(chipHeight));
        // Also sets the width, so it has to come after setText().
        setSelected(false);
    }
    int minutes() const { return m_minutes; }
    bool selected() const { return m_selected; }
    void setSelected(bool selected)
    {
        m_selected = selected;
        // The chosen chip uses a heavier weight, so its width is measured again on each change.
        // Rounding up keeps the text from being cut: an advance of 40.3 plus 20 of padding gives
        // 61.
        setFixedWidth(int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()) + 2 * paddingX)));
        update();
    }

protected:
    // Hides QWidget::font(), which is not virtual: only calls made through DurationChip see the
    // weight that goes with the selection. That is why paintEvent() sets it on the painter itself.
    QFont font() const { return Theme::font(12, m_selected ? QFont::Medium : QFont::Normal); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A chosen chip swaps the scheme: the text colour becomes the fill and the canvas colour
        // the text.
        painter.fillPath(continuousRoundedRect(QRectF(rect()), radius),
                         (m_selected ? Theme::text() : Theme::raised()).color());
        painter.setFont(font());
        painter.setPen((m_selected ? Theme::canvas() : Theme::text2()).color());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    int m_minutes;
    bool m_selected = false;
};

// The one-sentence row on its raised plate.
class QuickBar : public QWidget {
public:
    static constexpr double barHeight = 38;
    static constexpr double radius = 9;
    static constexpr double sparkleSize = 12;

    explicit QuickBar(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(int(barHeight));
        field = new QLineEdit(this);
        field->setFrame(false);
        field->setFont(Theme::body());
        field->setPlaceholderText(u"一句话填写，如：周五下午 3 点产品评审，1 小时"_s);
        button = new AppButton(u"识别"_s, false, this);
        button->setControlSize(ControlSize::small);
        // Turns while a sentence is being read.
        spinner = new Spinner({.side = 16,
                               .inset = 2,
                               .lineWidth = 2,
                               .colour = Theme::text3(),
                               .frameMs = 40,
                               .stepDegrees = 24,
                               .startDegrees = 0},
                              this);
        // refresh() shows either the spinner or the button, never both, depending on whether a
        // sentence is being read.
        spinner->hide();
        auto *row = new QHBoxLayout(this);
        // Leaves room for the symbol that paintEvent() draws at x = 12, plus a gap of 8. The 12
        // here and the one in paintEvent() must change together.
        row->setContentsMargins(int(12 + symbolSide(sparkleSize) + 8), 0, 5, 0);
        row->setSpacing(8);
        row->addWidget(field, 1, Qt::AlignVCenter);
        row->addWidget(spinner, 0, Qt::AlignVCenter);
        row->addWidget(button, 0, Qt::AlignVCenter);
    }

    // Public so that the editor can connect and update them directly. The bar is their parent and
    // deletes them.
    QLineEdit *field;
    AppButton *button;
    Spinner *spinner;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), radius), Theme::raised().color());
        const double side = symbolSide(sparkleSize);
        Symbols::paint(painter, QRectF(12, (height() - side) / 2, side, side), u"sparkles"_s,
                       AccentStore::shared().color(1).color());
    }
};

namespace {

// A raised plate behind the notes editor.
class NotesPlate : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 8), Theme::raised().color());
    }
};

// Makes a dot 8 units wide for a menu entry, drawn at double density: 16 pixels at a ratio of 2
// give 8 logical units, which the ellipse fills exactly.
QIcon colourDot(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.setDevicePixelRatio(2);
    // A new pixmap starts with undefined content, so it has to be cleared before the dot is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, 8, 8));
    return QIcon(pixmap);
}

// The transparent base lets the plate or canvas behind the field show through. The palette stores
// plain colours, so this must run again whenever the appearance changes.
void setTextColours(QWidget *field)
{
    QPalette p = field->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, Theme::text().color());
    p.setColor(QPalette::PlaceholderText, Theme::text3().color());
    field->setPalette(p);
}

void setControlColours(QWidget *control)
{
    QPalette p = control->palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        p.setColor(role, Theme::surface().color());
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, Theme::text().color());
    p.setColor(QPalette::Highlight, Theme::selection().color());
    p.setColor(QPalette::HighlightedText, Theme::text().color());
    // A menu with nothing to choose shows its placeholder, which the
    // platform palette would draw dark on a dark control.
    p.setColor(QPalette::PlaceholderText, Theme::text3().color());
    control->setPalette(p);
}

QDateTimeEdit *dateField(QWidget *parent)
{
    auto *field = new QDateTimeEdit(parent);
    // Must come before calendarWidget(), which returns null while the calendar popup is off.
    field->setCalendarPopup(true);
    useChineseCalendar(field->calendarWidget());
    field->setDisplayFormat(u"yyyy/MM/dd  HH:mm"_s);
    field->setFont(Theme::body());
    // The text would start at the frame, where the menus beside it keep an
    // inset; the inset widens the field, so that the text keeps its room.
    constexpr int inset = 5;
    // The line edit inside the field is reached as a child, since QDateTimeEdit does not expose it
    // publicly. The width is read after the format and the font are set, because the size hint
    // depends on both.
    if (auto *text = field->findChild<QLineEdit *>()) {
        text->setTextMargins(inset, 0, 0, 0);
        field->setMinimumWidth(field->sizeHint().width() + inset);
    }
    return field;
}

} // namespace

QLineEdit *MeetingEditor::quickField() const
{
    // Null for an edit, which has no one-sentence bar.
    return m_quickBar ? m_quickBar->field : nullptr;
}

AppButton *MeetingEditor::quickButton() const
{
    return m_quickBar ? m_quickBar->button : nullptr;
}

QAbstractButton *MeetingEditor::durationChip(int minutes) const
{
    // Null for a length without a chip, such as 20.
    return m_chips.value(minutes);
}

std::optional<int> MeetingEditor::selectedDuration() const
{
    // The order of the hash does not matter: refresh() selects by equal minutes and the lengths
    // differ, so at most one chip is selected.
    for (DurationChip *chip : m_chips)
        if (chip->selected())
            return chip->minutes();
    return std::nullopt;
}

QLabel *MeetingEditor::errorLabel() const
{
    return m_errorLabel;
}

QLabel *MeetingEditor::endDetail() const
{
    return m_endDetail;
}

void MeetingEditor::buildForm()
{
    setWindowTitle(isNew() ? u"新建会议"_s : u"编辑会议"_s);
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, isNew() ? newHeight : editHeight);

    // Starts without a parent; the scroll area takes ownership in setWidget() below.
    m_content = new QWidget;
    auto *stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(28, 26, 28, 12);
    stack->setSpacing(0);
    m_heading = new ThemedLabel(isNew() ? u"新建会议"_s : u"编辑会议"_s, Theme::font(19, QFont::DemiBold),
                                Theme::text(), m_content);
    stack->addWidget(m_heading);
    stack->addSpacing(18);

    if (isNew()) {
        m_quickBar = new QuickBar(m_content);
        stack->addWidget(m_quickBar);
        auto *note = new ThemedLabel(QString(), Theme::caption(), Theme::text3(), m_content);
        // refresh() finds this label by its object name, so the two strings must stay the same.
        note->setObjectName(u"parseNote"_s);
        note->setWordWrap(true);
        note->setContentsMargins(2, 6, 0, 0);
        note->hide();
        stack->addWidget(note);
        stack->addSpacing(20);
        // textChanged also fires when refresh() sets the text, hence the guard.
        connect(m_quickBar->field, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (!m_refreshing)
                setQuick(text);
        });
        connect(m_quickBar->field, &QLineEdit::returnPressed, this, &MeetingEditor::quickFill);
        connect(m_quickBar->button, &QAbstractButton::clicked, this, &MeetingEditor::quickFill);
    }

    m_titleField = new QLineEdit(m_content);
    m_titleField->setFrame(false);
    m_titleField->setFont(Theme::font(17, QFont::Medium));
    m_titleField->setPlaceholderText(u"会议标题"_s);
    // textEdited fires only for the user's typing, so this needs no guard against refresh().
    connect(m_titleField, &QLineEdit::textEdited, this, &MeetingEditor::setTitle);
    stack->addWidget(m_titleField);
    stack->addSpacing(10);
    stack->addWidget(new RowDivider(m_content));
    stack->addWidget(buildFields(m_content));

    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThinScrollBar::apply(m_scroll);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    // setWidget() also turns on the content's background fill, so the call that turns it off must
    // follow it.
    m_scroll->setWidget(m_content);
    // The sheet paints its own canvas behind the form.
    m_content->setAutoFillBackground(false);
    m_outer->addWidget(m_scroll, 1);
    m_outer->addWidget(buildFooter());

    // The signal covers later changes only, so the colours are also applied once by hand.
    connect(&Appearance::shared(), &Appearance::changed, this, &MeetingEditor::applyColours);
    applyColours();
    // Comes last because it writes to the menus, fields, chips and footer, all of which must exist
    // by now.
    refresh();
}

QWidget *MeetingEditor::buildFields(QWidget *parent)
{
    auto *fields = new QWidget(parent);
    auto *column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_calendarMenu = new QComboBox;
    m_calendarMenu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_calendarMenu->setPlaceholderText(u"没有可写的日历"_s);
    // activated fires only when the user picks an entry, so the index set by refresh() does not
    // come back here. Each entry carries its calendar's ID as data.
    connect(m_calendarMenu, &QComboBox::activated, this,
            [this](int index) { setCalendarID(m_calendarMenu->itemData(index).toString()); });
    column->addWidget(new SettingRow(u"日历"_s, std::nullopt, m_calendarMenu, fields));
    column->addWidget(new RowDivider(fields));

    m_startField = dateField(nullptr);
    // dateTimeChanged fires for changes made in code too, so without the guard refresh() would
    // feed its own values back into setStart().
    connect(m_startField, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &value) {
        if (!m_refreshing)
            setStart(value);
    });
    column->addWidget(new SettingRow(u"开始"_s, std::nullopt, m_startField, fields));
    column->addWidget(new RowDivider(fields));

    m_endField = dateField(nullptr);
    connect(m_endField, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &value) {
        if (!m_refreshing)
            setEnd(value);
    });
    auto *endRow = new SettingRow(u"结束"_s, QString(), m_endField, fields);
    // Kept so that refresh() can write the current length next to the end field.
    m_endDetail = endRow->detailLabel();
    column->addWidget(endRow);

    auto *chips = new QWidget(fields);
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 12);
    chipRow->setSpacing(6);
    for (const int minutes : durationChoices()) {
        auto *chip = new DurationChip(minutes, chips);
        connect(chip, &QAbstractButton::clicked, this, [this, minutes] { chooseDuration(minutes); });
        chipRow->addWidget(chip);
        // The hash only looks chips up by length; their parent widget owns them.
        m_chips.insert(minutes, chip);
    }
    chipRow->addStretch(1);
    column->addWidget(chips);
    column->addWidget(new RowDivider(fields));

    m_alarmMenu = new QComboBox;
    m_alarmMenu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(m_alarmMenu, &QComboBox::activated, this,
            [this](int index) { chooseAlarm(m_alarmMenu->itemData(index).toInt()); });
    column->addWidget(new SettingRow(u"提醒"_s, std::nullopt, m_alarmMenu, fields));
    column->addWidget(new RowDivider(fields));

    m_locationField = new QLineEdit;
    m_locationField->setFrame(false);
    m_locationField->setFont(Theme::body());
    m_locationField->setAlignment(Qt::AlignRight);
    m_locationField->setPlaceholderText(u"会议室 / 会议链接"_s);
    m_locationField->setMaximumWidth(280);
    m_locationField->setMinimumWidth(200);
    connect(m_locationField, &QLineEdit::textEdited, this, &MeetingEditor::setLocation);
    column->addWidget(new SettingRow(u"地点"_s, std::nullopt, m_locationField, fields));
    column->addWidget(new RowDivider(fields));

    auto *notesBlock = new QWidget(fields);
    auto *notesColumn = new QVBoxLayout(notesBlock);
    notesColumn->setContentsMargins(0, 14, 0, 14);
    notesColumn->setSpacing(8);
    notesColumn->addWidget(new ThemedLabel(u"备注"_s, Theme::font(14), Theme::text(), notesBlock));
    auto *plate = new NotesPlate(notesBlock);
    plate->setFixedHeight(76);
    auto *plateLayout = new QVBoxLayout(plate);
    plateLayout->setContentsMargins(8, 8, 8, 8);
    m_notesField = new QPlainTextEdit(plate);
    m_notesField->setFrameShape(QFrame::NoFrame);
    m_notesField->setFont(Theme::body());
    // Tab moves on to the next control instead of putting a tab character into the notes.
    m_notesField->setTabChangesFocus(true);
    m_notesField->viewport()->setAutoFillBackground(false);
    // QPlainTextEdit has no signal for user edits alone, so the guard has to tell typing from
    // refresh().
    connect(m_notesField, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_refreshing)
            setNotes(m_notesField->toPlainText());
    });
    plateLayout->addWidget(m_notesField);
    notesColumn->addWidget(plate);
    column->addWidget(notesBlock);

    fillCalendarMenu();
    // Refilling clears the menu and with it the current entry, so refresh() must follow to select
    // the calendar again.
    connect(&m_calendar, &CalendarService::calendarsChanged, this, [this] {
        fillCalendarMenu();
        refresh();
    });
    return fields;
}

QWidget *MeetingEditor::buildFooter()
{
    auto *footer = new QWidget(this);
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new RowDivider(footer));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(28, 14, 28, 14);
    row->setSpacing(10);
    m_errorLabel = new ThemedLabel(QString(), Theme::caption(), Theme::negative(), footer);
    m_errorLabel->setWordWrap(true);
    // Holds a long message to two lines: a line spacing of 14.5 gives a limit of 29.
    m_errorLabel->setMaximumHeight(int(std::ceil(QFontMetricsF(Theme::caption()).lineSpacing() * 2)));
    m_errorLabel->hide();
    row->addWidget(m_errorLabel, 1);
    // While the error label is hidden, this spacer takes the free width and keeps the buttons on
    // the right. Once the label shows, its stretch of 1 wins over the 0 here.
    row->addStretch(0);
    m_cancelButton = new AppButton(u"取消"_s, false, footer);
    connect(m_cancelButton, &QAbstractButton::clicked, this, &QDialog::reject);
    remoteFocus(m_cancelButton, u"editor.cancel"_s, 8, [this] { reject(); });
    row->addWidget(m_cancelButton);
    m_saveButton = new AppButton(isNew() ? u"添加"_s : u"保存"_s, true, footer);
    connect(m_saveButton, &QAbstractButton::clicked, this, [this] { save(); });
    // save() itself refuses while the form cannot be saved.
    remoteFocus(m_saveButton, u"editor.save"_s, 8, [this] { save(); });
    row->addWidget(m_saveButton);
    column->addLayout(row);
    return footer;
}

// Rebuilds the entries without choosing one; refresh() sets the current index afterwards.
void MeetingEditor::fillCalendarMenu()
{
    // The old value is restored instead of false, because refresh() calls this in the middle of
    // its own run. Clearing the flag there would let the signals from its remaining steps through
    // to the setters.
    const bool was = m_refreshing;
    m_refreshing = true;
    m_calendarMenu->clear();
    for (const CalendarInfo &info : m_calendar.calendars())
        m_calendarMenu->addItem(colourDot(info.color), info.title, info.id);
    // An event in a calendar the user cannot write to still names it; the
    // menu shows it so the form does not claim another calendar.
    if (!m_calendarID.isEmpty() && m_calendarMenu->findData(m_calendarID) < 0) {
        // The store may not know the ID either; the entry then shows the bare ID with a blue dot.
        const StoreCalendarRef calendar = m_calendar.store().calendar(m_calendarID);
        m_calendarMenu->addItem(colourDot(calendar && calendar->color.isValid() ? calendar->color : systemBlue()),
                                calendar ? calendar->title : m_calendarID, m_calendarID);
    }
    m_refreshing = was;
}

// Rebuilds the menu only when its values differ from alarmChoices(). That happens, for instance,
// when a fixed choice replaces an unusual reminder: the extra entry is no longer listed and the
// menu shrinks by one.
void MeetingEditor::fillAlarmMenu()
{
    const QList<AlarmOption> choices = alarmChoices();
    // With the counts compared first, the loop cannot run past the end of either list.
    bool same = m_alarmMenu->count() == choices.size();
    for (int i = 0; same && i < choices.size(); ++i)
        same = m_alarmMenu->itemData(i).toInt() == choices.at(i).minutes;
    if (!same) {
        m_alarmMenu->clear();
        for (const AlarmOption &option : choices)
            m_alarmMenu->addItem(option.label, option.minutes);
    }
    // Always finds an entry, since alarmChoices() includes the current value.
    m_alarmMenu->setCurrentIndex(m_alarmMenu->findData(m_alarm));
}

void MeetingEditor::setScrolls(bool scrolls)
{
    if (scrolls == m_scrolls)
        return;
    m_scrolls = scrolls;
    if (scrolls) {
        // The layout has to let go of the content before the scroll area takes it over.
        m_outer->removeWidget(m_content);
        m_scroll->setWidget(m_content);
        m_content->setAutoFillBackground(false);
        m_scroll->show();
    } else {
        // takeWidget() hands the content back instead of leaving it owned by the scroll area,
        // which stays in the layout, hidden, for a later switch back.
        m_scroll->takeWidget();
        m_scroll->hide();
        m_content->setParent(this);
        m_outer->insertWidget(0, m_content, 1, Qt::AlignTop);
        // setParent() hides a widget, so it must be shown again. Index 0 keeps the content above
        // the footer.
        m_content->show();
    }
}

// Puts the state into the widgets. Signals the widgets send meanwhile are
// echoes of this and are dropped.
void MeetingEditor::refresh()
{
    // Does nothing before the title field exists, and ignores calls made while a refresh is
    // already running.
    if (!m_titleField || m_refreshing)
        return;
    m_refreshing = true;
    // Written only when different, because setText() moves the cursor to the end and would disturb
    // someone typing in the middle. The other text fields are compared for the same reason.
    if (m_titleField->text() != m_title)
        m_titleField->setText(m_title);
    if (m_quickBar) {
        if (m_quickBar->field->text() != m_quick)
            m_quickBar->field->setText(m_quick);
        m_quickBar->button->setEnabled(!halvero::Text::trimmingWhitespace(m_quick).isEmpty());
        m_quickBar->button->setVisible(!m_parsing);
        m_quickBar->spinner->setVisible(m_parsing);
        if (auto *note = findChild<ThemedLabel *>(u"parseNote"_s)) {
            note->setText(m_parseNote.value_or(QString()));
            note->setVisible(m_parseNote.has_value());
        }
    }
    // The state may name a calendar the menu does not list yet; refilling adds an entry for it.
    // With no calendar at all the index becomes -1 and the placeholder shows.
    if (m_calendarMenu->findData(m_calendarID) < 0)
        fillCalendarMenu();
    m_calendarMenu->setCurrentIndex(m_calendarMenu->findData(m_calendarID));
    m_startField->setDateTime(m_start.toLocalTime());
    // The minimum must change before the end is set, or the field would clamp the new end to the
    // old minimum. Moving 14:00 to 15:00 back to 9:00 to 10:00 would otherwise show an end of
    // 14:00.
    m_endField->setMinimumDateTime(m_start.toLocalTime());
    m_endField->setDateTime(m_end.toLocalTime());
    m_endDetail->setText(u"共 "_s + Fmt::duration(minutes()));
    // A length without a chip, say 50 minutes, leaves them all unselected.
    for (DurationChip *chip : std::as_const(m_chips))
        chip->setSelected(chip->minutes() == minutes());
    fillAlarmMenu();
    if (m_locationField->text() != m_location)
        m_locationField->setText(m_location);
    // setPlainText() resets the cursor and the undo history, so it must not run for the user's own
    // typing.
    if (m_notesField->toPlainText() != m_notes)
        m_notesField->setPlainText(m_notes);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    m_saveButton->setEnabled(canSave());
    m_refreshing = false;
}

void MeetingEditor::applyColours()
{
    // Palettes keep the colours they were given, so every field is set anew here. The widgets that
    // paint themselves read the theme each time they draw.
    for (QWidget *field : {static_cast<QWidget *>(m_titleField), static_cast<QWidget *>(m_locationField),
                           static_cast<QWidget *>(m_notesField)})
        setTextColours(field);
    if (m_quickBar)
        setTextColours(m_quickBar->field);
    for (QWidget *control : {static_cast<QWidget *>(m_calendarMenu), static_cast<QWidget *>(m_alarmMenu),
                             static_cast<QWidget *>(m_startField), static_cast<QWidget *>(m_endField)})
        setControlColours(control);
    update();
}

void MeetingEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The scroll area, its viewport and the content do not fill their backgrounds, so this colour
    // shows through behind the whole form.
    painter.fillRect(rect(), Theme::canvas().color());
}

} // namespace vellora
