#pragma once

#include <QString>

class QWidget;

namespace vellora {

class NoteStore;
class TitleField;

// What the minutes page's reading and editing bodies share: the width of
// their column and the title field, which is the same control in both modes.
struct NoteBodyParts {
    static constexpr int maxColumnWidth = 780;

    // A column of at most maxColumnWidth, centred in the space it is given.
    static QWidget *centred(QWidget *column, int left, int top, int right, int bottom, QWidget *parent = nullptr);
    // The record's title field; what is typed goes to the store at the pace of typing.
    static TitleField *titleField(NoteStore &store, const QString &id, const QString &title);
};

} // namespace vellora
