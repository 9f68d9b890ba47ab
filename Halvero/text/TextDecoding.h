#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace halvero {

// Text files written by other tools: each decoder accepts only bytes that are
// wholly valid in its encoding, so a wrong guess is noticed, not garbled.
namespace TextDecoding {

std::optional<QString> utf8(const QByteArray &bytes);
// GB18030-2000, the Chinese national character set, through ICU.
std::optional<QString> gb18030(const QByteArray &bytes);

} // namespace TextDecoding
} // namespace halvero
