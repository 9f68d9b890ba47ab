#pragma once

#include <QUrl>

#include <functional>

class QMenu;
class QWidget;

namespace vellora {

// The context menu of an attachment: open, show in the file manager, and
// move to the Trash (at once, without asking: what removal means is the
// host's choice).
QMenu *fileMenu(const QUrl &url, const std::function<void()> &onRemove, QWidget *parent);

} // namespace vellora
