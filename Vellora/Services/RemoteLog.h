#pragma once

#include <QString>

namespace vellora {

// A small file of what the remote did, for when its keys seem not to arrive.
namespace RemoteLog {

// $XDG_STATE_HOME/Vellora/remote.log.
QString path();
// Appends one time-stamped line; a file past 200000 bytes starts over.
// Failures are ignored: the log must never get in the way.
void write(const QString &line);

} // namespace RemoteLog
} // namespace vellora
