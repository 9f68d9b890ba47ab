#pragma once

#include "Notes/NoteStore.h"
#include "records/Todos.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vellora {

// A small fixed library of minutes, to-dos and ideas for the snapshots,
// self-tests, the sample PDF and the universe benchmark. Every date is
// relative to the moment of seeding (Fmt::now()), so it always looks current.
namespace DemoNotes {

// Empties the folder, writes the library into it through the record
// repositories and returns a store opened on it: what cannot be written is
// missing. Give it a private folder (a QTemporaryDir), never a fixed name in
// a shared one. An empty or relative path (an invalid QTemporaryDir's) is
// refused with nullptr, before anything is removed.
std::unique_ptr<NoteStore> seed(const QString &folder, NoteStore::Environment environment = {});

// Three to-do drafts relative to their first use.
const QList<halvero::TodoDraft> &drafts();

// Half a second of a 440 Hz tone as "评审会录音.wav" in the folder, in
// 32-bit float WAVE; its path, or nullopt when it cannot be written.
std::optional<QString> tone(const QString &folder);

// The whiteboard picture (720 × 360) as PNG, or nullopt.
std::optional<QByteArray> whiteboard();

// The seeding steps after the minutes: todos.json and the idea file.
using At = std::function<QDateTime(int days, int hour)>;
void seedTodos(const QString &root, const halvero::NoteRepository &repo, const At &at);
void seedInspirations(const QString &root);

} // namespace DemoNotes
} // namespace vellora
