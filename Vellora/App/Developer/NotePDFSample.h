#pragma once

#include <QString>

namespace vellora {

// The sample export of the developer switch: the demo library's review
// minutes printed to a file.
namespace NotePDFSample {

inline const QString sampleTitle = QStringLiteral("产品评审会纪要");

// Prints "pdf -> " and the absolute path, or "失败：" and the reason, and
// returns 0; returns 1 without a word when the sample record is missing.
// The demo library lives in a private folder that is gone afterwards.
int run(const QString &path);

} // namespace NotePDFSample
} // namespace vellora
