/*
 * Builds input controls tied to SettingsStore and holds two helpers for the cards' widgets. The
 * controls are bound in both directions: user input goes to the store through a setter, and the
 * store's change signal brings the value back with the control's signals blocked, so an update
 * does not turn into another write. Settings are named by member pointers or functions, which
 * keeps the builders independent of any one setting.
 */
#include "Settings/SettingsControls.h"

#include "Support/Appearance.h"
#include "Support/SmallSwitch.h"
#include "Support/Theme.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace vellora::SettingsControls {

SmallSwitch *toggle(SettingsStore &settings, bool (SettingsStore::*get)() const, void (SettingsStore::*set)(bool),
                    void (SettingsStore::*changed)())
{
    auto *control = new SmallSwitch((settings.*get)());
    // The store is the context object, so the connection ends with either the switch or the store.
    QObject::connect(control, &QAbstractButton::toggled, &settings, [&settings, set](bool on) { (settings.*set)(on); });
    QObject::connect(&settings, changed, control, [control, &settings, get] {
        // setChecked emits toggled when the value differs, which would write the value just read
        // back into the store.
        const QSignalBlocker quiet(control);
        control->setChecked((settings.*get)());
    });
    return control;
}

// read and write are copied into the connections and called for as long as the box lives, so
// whatever they capture has to live as long.
QComboBox *menu(const Entries &entries, std::function<QVariant()> read, std::function<void(const QVariant &)> write,
                SettingsStore &settings, void (SettingsStore::*changed)())
{
    auto *box = new QComboBox;
    for (const auto &[label, value] : entries)
        box->addItem(label, value);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    styleField(box);
    const auto show = [box, read] {
        const QSignalBlocker quiet(box);
        // A stored value that matches no entry gives index -1, which leaves the box without a
        // selection instead of showing a wrong entry.
        box->setCurrentIndex(box->findData(read()));
    };
    show();
    // activated comes only from the user's choice, not from setCurrentIndex. It also comes when
    // the current entry is picked again, so write can receive an unchanged value.
    QObject::connect(box, &QComboBox::activated, box, [box, write](int index) {
        if (index >= 0)
            write(box->itemData(index));
    });
    QObject::connect(&settings, changed, box, show);
    return box;
}

void replace(QWidget *old, QWidget *fresh)
{
    QWidget *holder = old ? old->parentWidget() : nullptr;
    auto *layout = holder ? qobject_cast<QBoxLayout *>(holder->layout()) : nullptr;
    // Only a box layout can take a widget at a given position. Without one, fresh just gets the
    // holder as its parent, or none when old is null.
    if (!layout) {
        fresh->setParent(holder);
        return;
    }
    // The old widget stays in the layout, hidden, until the event loop deletes it. With old at
    // index 1, fresh goes in at 1 and old moves to 2. An index of -1 appends at the end.
    const int index = layout->indexOf(old);
    old->hide();
    old->deleteLater();
    layout->insertWidget(index, fresh);
    // A widget added to a shown layout shows only on a later turn; until
    // then the page is measured without it, the scroll area cuts the page
    // that much shorter, and the next layout request (any label that changes
    // its text) makes the page jump back.
    if (holder->isVisible() && !(fresh->isHidden() && fresh->testAttribute(Qt::WA_WState_ExplicitShowHide)))
        fresh->show();
}

// The style sheet holds fixed colour values, so it is built again on each appearance change. The
// field is the connection's context, which ends the updates when it is destroyed.
void styleField(QWidget *field)
{
    const auto apply = [field] {
        // HexArgb keeps the alpha in the string, as in #80000000 for half-transparent black; the
        // default format would drop it.
        const QString text = Theme::text().color().name(QColor::HexArgb);
        const QString surface = Theme::surface().color().name(QColor::HexArgb);
        const QString border = Theme::cardBorder().color().name(QColor::HexArgb);
        const QString selection = Theme::selection().color().name(QColor::HexArgb);
        const QString placeholder = Theme::text3().color().name(QColor::HexArgb);
        field->setStyleSheet(
            u"QLineEdit, QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
            " padding: 4px 8px; selection-background-color: %4; }"
            " QComboBox { padding-right: 22px; }"
            " QComboBox::drop-down { border: 0; width: 18px; }"
            " QComboBox QAbstractItemView { background: %1; color: %2; selection-background-color: %4;"
            " selection-color: %2; border: 1px solid %3; }"_s.arg(surface, text, border, selection));
        // The sheet has no rule for the placeholder, so its colour goes through the palette.
        QPalette palette = field->palette();
        palette.setColor(QPalette::PlaceholderText, QColor(placeholder));
        field->setPalette(palette);
    };
    apply();
    QObject::connect(&Appearance::shared(), &Appearance::changed, field, apply);
}

} // namespace vellora::SettingsControls
