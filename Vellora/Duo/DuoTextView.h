#pragma once

#include "Writing/NoteTextView.h"

namespace vellora {

// The free notes' Markdown view: Return continues lists, task lists and
// quotes (and ends them on an empty item), Tab and Shift+Tab indent and
// outdent list items. Every change is one undo step.
class DuoTextView : public NoteTextView {
    Q_OBJECT

public:
    explicit DuoTextView(QWidget *parent = nullptr);

protected:
    void insertNewline() override;
    void insertTab() override;
    void insertBacktab() override;

private:
    // Indents (+1) or outdents (-1) the list item holding the selection's
    // start; false when that line is no list item.
    bool indentListLine(int by);
};

} // namespace vellora
