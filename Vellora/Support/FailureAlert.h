#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace vellora {

// One "操作失败" alert per page for a store's last error: a new message
// replaces the shown one, an empty message closes it, and however the alert
// goes away, `clear` empties the store's message with it.
void showFailureAlert(QWidget *page, QPointer<QMessageBox> &alert, const QString &message,
                      std::function<void()> clear);

} // namespace vellora
