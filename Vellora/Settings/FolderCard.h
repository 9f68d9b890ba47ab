#pragma once

#include "Settings/SettingsCard.h"
#include "Support/PageMessageHost.h"

#include <QPointer>

#include <optional>

class QMessageBox;

namespace vellora {

class AppButton;
class FolderStore;
class StatusPill;
class ThemedLabel;

// A settings card for the folder a record store lives in: the folder, how
// many records it holds, and showing, changing or restoring it. Choosing
// another folder asks whether the records move along, unless there is
// nothing to move.
class FolderCard : public SettingsCard, public PageMessageHost {
    Q_OBJECT

public:
    // What tells the minutes card and the free-notes card apart.
    struct Texts {
        QString title;
        QString footnote;
        QString countUnit;     // " 条纪要"
        QString panelMessage;  // the folder panel's title
        QString recordsNoun;   // " 条纪要" in the question's title
        QString messageEnding; // after the new folder's name
        bool systemRed = false; // error colour: the plain red or the theme's
    };

    FolderCard(FolderStore &store, Texts texts, QWidget *parent = nullptr);

    // On the card's own error line.
    void showFailure(const QString &message) override;

    FolderStore &store() const { return m_store; }
    const std::optional<QString> &pendingDir() const { return m_pendingDir; }
    const std::optional<QString> &error() const { return m_error; }
    // The move-or-not question while one is open.
    QMessageBox *dialog() const;

    QString countLine() const;
    QString dialogTitle() const;
    QString dialogMessage() const;

    void choose();
    void ask(const QString &dir);
    void apply(bool move);
    void cancel();

    ThemedLabel *folderLabel() const { return m_folder; }
    ThemedLabel *errorLabel() const { return m_errorLabel; }
    StatusPill *defaultPill() const { return m_defaultPill; }
    AppButton *revealButton() const { return m_reveal; }
    AppButton *changeButton() const { return m_change; }
    AppButton *restoreButton() const { return m_restore; }

private:
    void refresh();

    FolderStore &m_store;
    Texts m_texts;
    std::optional<QString> m_pendingDir;
    std::optional<QString> m_error;
    QPointer<QMessageBox> m_dialog;
    ThemedLabel *m_folder;
    StatusPill *m_defaultPill;
    ThemedLabel *m_count;
    ThemedLabel *m_errorLabel;
    AppButton *m_reveal;
    AppButton *m_change;
    AppButton *m_restore;
};

// The minutes folder, which also holds the to-dos and the ideas.
class NotesFolderCard : public FolderCard {
    Q_OBJECT
public:
    explicit NotesFolderCard(FolderStore &store, QWidget *parent = nullptr);
};

// The folder of the free Markdown notes.
class DuoFolderCard : public FolderCard {
    Q_OBJECT
public:
    explicit DuoFolderCard(FolderStore &store, QWidget *parent = nullptr);
};

} // namespace vellora
