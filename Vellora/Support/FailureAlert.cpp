/*
 * Keeps one message box per page, built when a message arrives and reused through the caller's
 * guarded pointer while it lives. Closing deletes the box, which empties that pointer, so the next
 * message builds a new one.
 */
#include "Support/FailureAlert.h"

#include "Support/PageSheets.h"
#include "Support/WarningIcon.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace vellora {

void showFailureAlert(QWidget *page, QPointer<QMessageBox> &alert, const QString &message,
                      std::function<void()> clear)
{
    if (message.isEmpty()) {
        if (alert)
            alert->close();
        return;
    }
    if (!alert) {
        auto *box = new QMessageBox(QMessageBox::Warning, u"操作失败"_s, u"操作失败"_s, QMessageBox::NoButton,
                                    page->window());
        setWarningIcon(box);
        box->setTextFormat(Qt::PlainText);
        box->addButton(u"好"_s, QMessageBox::AcceptRole);
        box->setWindowModality(Qt::WindowModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QDialog::finished, page, std::move(clear));
        PageSheets::tie(box, page);
        alert = box;
    }
    // Set outside the creation branch, so an alert already on screen takes the new text in place.
    alert->setInformativeText(message);
    if (!alert->isVisible())
        alert->open();
}

} // namespace vellora
