#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace halvero {

// The text of a named character reference ("amp" → "&"), nullopt for a name
// HTML does not know. Names are case-sensitive.
std::optional<QString> htmlEntity(QStringView name);

} // namespace halvero
