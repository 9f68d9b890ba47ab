#pragma once

#include <QList>
#include <QString>
#include <QTextLayout>

namespace vellora {

// One block's text with its inline styling, ready for a QTextLayout whose
// font is the caller's. Links carry their target as the anchor of the format.
struct MDStyledText {
    QString text;
    QList<QTextLayout::FormatRange> formats;
};

namespace MDInline {

// The size of inline code next to text of the given size.
constexpr double codeScale = 0.9;

// Emphasis, strong, strike-through, code and links of one run of Markdown;
// colours as the current appearance and accent resolve them.
MDStyledText render(const QString &text, double size);

} // namespace MDInline
} // namespace vellora
