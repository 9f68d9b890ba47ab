#pragma once

#include "Support/SettingsStore.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

class QComboBox;
class QLineEdit;
class QWidget;

namespace vellora {

class SmallSwitch;

// The controls of the settings cards, each bound straight to one setting:
// it shows the stored value, follows it when it changes elsewhere, and
// writes every change back at once.
namespace SettingsControls {

using Entries = QList<std::pair<QString, QVariant>>;

// A switch bound to a Bool setting.
SmallSwitch *toggle(SettingsStore &settings, bool (SettingsStore::*get)() const, void (SettingsStore::*set)(bool),
                    void (SettingsStore::*changed)());

// An unlabelled menu at its natural size. read gives the stored value,
// write stores a chosen entry's value; changed announces a new stored value.
QComboBox *menu(const Entries &entries, std::function<QVariant()> read, std::function<void(const QVariant &)> write,
                SettingsStore &settings, void (SettingsStore::*changed)());

// Puts a fresh card where the old one stood; the old one goes once the
// event that asked for the change (perhaps a click inside it) is over.
void replace(QWidget *old, QWidget *fresh);

// Draws a text field or a menu in the card's look, in both appearances.
void styleField(QWidget *field);

} // namespace SettingsControls
} // namespace vellora
