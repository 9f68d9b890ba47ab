/*
 * Shows the toolkit's file dialogs, or hands callers the replacement set through setShared(). Both
 * choosers build a dialog on the stack, fill in the common settings, then their own mode, and
 * block in exec() until the user answers.
 */
#include "Platform/FilePanels.h"

#include <QFileDialog>

namespace vellora {

namespace {

// Not owned: whoever installs it must reset it to nullptr before destroying it.
FilePanels *g_override = nullptr;

void configure(QFileDialog &dialog, const QString &title, const QString &acceptLabel,
    const QString &directory, const QStringList &nameFilters)
{
    dialog.setWindowTitle(title);
    // Window modality blocks only the parent's windows, so a dialog without a parent has to block
    // the whole application instead.
    dialog.setWindowModality(dialog.parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    if (!acceptLabel.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, acceptLabel);
    if (!directory.isEmpty())
        dialog.setDirectory(directory);
    if (!nameFilters.isEmpty())
        dialog.setNameFilters(nameFilters);
}

} // namespace

FilePanels &FilePanels::shared()
{
    static DialogFilePanels dialogs;
    return g_override ? *g_override : dialogs;
}

void FilePanels::setShared(FilePanels *panels)
{
    g_override = panels;
}

QList<QUrl> DialogFilePanels::chooseOpen(QWidget *parent, const OpenOptions &options)
{
    QFileDialog dialog(parent);
    configure(dialog, options.title, options.acceptLabel, options.directory, options.nameFilters);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (options.folders) {
        dialog.setFileMode(QFileDialog::Directory);
        // This option takes effect only in Directory mode, set just before. With folders set,
        // multiple is ignored.
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(options.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedUrls();
}

std::optional<QUrl> DialogFilePanels::chooseSave(QWidget *parent, const SaveOptions &options)
{
    QFileDialog dialog(parent);
    configure(dialog, options.title, options.acceptLabel, options.directory, options.nameFilters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!options.fileName.isEmpty())
        dialog.selectFile(options.fileName);
    // An accepted dialog without a selection counts as cancelled, which also keeps first() off an
    // empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return std::nullopt;
    return dialog.selectedUrls().first();
}

} // namespace vellora
