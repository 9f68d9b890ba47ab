/*
 * Builds the centred column and the store-backed title field that the note bodies share.
 */
#include "Notes/NoteBodyParts.h"

#include "Notes/NoteStore.h"
#include "Notes/TitleField.h"

#include <QHBoxLayout>
#include <QPointer>

using halvero::MeetingNote;

namespace vellora {

QWidget *NoteBodyParts::centred(QWidget *column, int left, int top, int right, int bottom, QWidget *parent)
{
    auto *outer = new QWidget(parent);
    auto *row = new QHBoxLayout(outer);
    row->setContentsMargins(left, top, right, bottom);
    row->setSpacing(0);
    // Margins come off first: 1000 wide with 20 on each side leaves 960, so the column gets 780
    // and each stretch 90.
    column->setMaximumWidth(maxColumnWidth);
    row->addStretch(0);
    row->addWidget(column, 1);
    row->addStretch(0);
    return outer;
}

TitleField *NoteBodyParts::titleField(NoteStore &store, const QString &id, const QString &title)
{
    // The field may outlive the store; typing then changes nothing.
    QPointer<NoteStore> guarded(&store);
    return new TitleField(title, [guarded, id](const QString &text) {
        if (guarded)
            guarded->update(id, true, [&](MeetingNote &n) { n.retitle(text); });
    });
}

} // namespace vellora
