#pragma once

#include <QString>

#include <optional>

namespace vellora {

// Starting the application when the user logs in: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/vellora.desktop. The desktop starts every entry
// there unless it says Hidden=true.
namespace LoginItem {

QString path();
// Whether the entry exists and is not hidden.
bool isEnabled();
// Writes the entry for the program; the error text when it could not.
std::optional<QString> enable(const QString &program);
// Removes the entry; the error text when it could not.
std::optional<QString> disable();

// One argument of an Exec line, quoted as the desktop-entry rules ask and
// escaped once more as a string value of the file.
QString execArgument(const QString &argument);

} // namespace LoginItem
} // namespace vellora
