#pragma once

#include "records/Notes.h"

#include <QString>

namespace vellora {

// The plain-text excerpt of a minutes card. Parsing a whole body on every
// redraw of the list would be wasted work, so each record's excerpt is kept
// until its `updated` stamp changes.
namespace NoteExcerpt {

static constexpr int limit = 140;

QString text(const halvero::MeetingNote &note);

} // namespace NoteExcerpt
} // namespace vellora
