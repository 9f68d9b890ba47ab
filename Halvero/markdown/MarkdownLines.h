#pragma once

#include "markdown/Markdown.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>

namespace halvero {

// The tests that decide what one Markdown line is. Each takes a line without
// its line end. A test for a literal character compares a whole user-perceived
// character: a space carrying a combining mark is no space.
namespace MDLine {

struct ListMarker {
    int indent = 0;       // leading columns: a space 1, a tab 4
    bool ordered = false;
    int number = 0;       // 0 for bullets
    QString text;         // after the marker and the spaces and tabs behind it
    int prefixLength = 0; // characters before text
    bool operator==(const ListMarker &) const = default;
};

struct Fence {
    QString marker; // "```" or "~~~"
    QString lang;
    bool operator==(const Fence &) const = default;
};

struct ImageRef {
    QString alt;
    QString src;
    bool operator==(const ImageRef &) const = default;
};

// True when the text holds the ASCII characters of `prefix` at `from`, each
// as a whole character (nothing combines with the last one).
bool startsWith(QStringView text, QStringView prefix, qsizetype from = 0);

bool isBlank(QStringView line);
int indent(QStringView line);
std::optional<Fence> fence(QStringView line);
std::optional<std::pair<int, QString>> heading(QStringView line);
bool isRule(QStringView line);
QString unquote(QStringView line);
std::optional<ListMarker> listMarker(QStringView line);
QStringList cells(QStringView line);
std::optional<QList<MDAlign>> tableAlign(QStringView line);
std::optional<ImageRef> imageOnly(QStringView line);

} // namespace MDLine
} // namespace halvero
