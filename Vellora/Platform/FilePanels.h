#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QWidget;

namespace vellora {

// The open and save panels. Pages ask through this layer so that tests can
// answer the panel without a dialog.
class FilePanels {
public:
    struct OpenOptions {
        QString title;       // the panel's message, shown as its title
        QString acceptLabel; // empty: the toolkit's own label
        bool folders = false;
        bool multiple = false;
        QStringList nameFilters; // "Markdown (*.md *.markdown *.txt)"; empty: every file
        QString directory;
    };
    struct SaveOptions {
        QString title;
        QString acceptLabel;
        QString directory;
        QString fileName;
        QStringList nameFilters;
    };

    virtual ~FilePanels() = default;

    // The dialogs, unless a test installed another.
    static FilePanels &shared();
    // Tests install a fake; nullptr restores the dialogs.
    static void setShared(FilePanels *panels);

    // Empty when cancelled.
    virtual QList<QUrl> chooseOpen(QWidget *parent, const OpenOptions &options) = 0;
    // Nothing when cancelled.
    virtual std::optional<QUrl> chooseSave(QWidget *parent, const SaveOptions &options) = 0;
};

// Window-modal file dialogs of the toolkit.
class DialogFilePanels final : public FilePanels {
public:
    QList<QUrl> chooseOpen(QWidget *parent, const OpenOptions &options) override;
    std::optional<QUrl> chooseSave(QWidget *parent, const SaveOptions &options) override;
};

} // namespace vellora
