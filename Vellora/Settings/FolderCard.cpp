/*
 * Shows the folder a store keeps its records in and takes the user through changing it. The change
 * button and the restore button both end in ask, which remembers the wanted folder and either
 * opens the move-or-not question or, with no records, goes straight to apply. Apply hands the
 * change to the store, then takes the store's error over as the card's own. The pending folder is
 * the shared state: it is set for as long as a change is undecided, and apply and the dialog's
 * closing handler do nothing without it.
 */
#include "Settings/FolderCard.h"

#include "Settings/FolderStore.h"
#include "Support/StatusPill.h"
#include "Platform/FilePanels.h"
#include "Support/AppButton.h"
#include "Support/FolderPath.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

constexpr double pathSize = 12;

// The folder's path on one line, shortened in the middle when it is too
// long; the whole path stays selectable and in the tooltip.
class PathLabel : public ThemedLabel {
public:
    PathLabel() : ThemedLabel(QString(), monospaced(), Theme::text())
    {
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The layout ignores the width hint, so a long path can be squeezed and elided instead of
        // widening the card.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setPath(const QString &shown, const QString &full)
    {
        m_shown = shown;
        setToolTip(full);
        elide();
    }
    QString shown() const { return m_shown; }
    QSize sizeHint() const override
    {
        // Measured from the unshortened path, since the text the label holds may already be
        // elided.
        return QSize(fontMetrics().horizontalAdvance(m_shown) + 2, ThemedLabel::sizeHint().height());
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ThemedLabel::resizeEvent(event);
        elide();
    }

private:
    // Static because the constructor calls it for the base class's argument, before the object
    // itself exists.
    static QFont monospaced()
    {
        QFont font = Theme::font(pathSize);
        font.setFamilies({u"monospace"_s});
        font.setStyleHint(QFont::Monospace);
        return font;
    }
    void elide() { setText(fontMetrics().elidedText(m_shown, Qt::ElideMiddle, std::max(0, width()))); }
    QString m_shown;
};

AppButton *smallButton(const QString &text)
{
    auto *button = new AppButton(text, false);
    button->setControlSize(ControlSize::small);
    return button;
}

DynamicColor systemRed()
{
    return {QColor(0xFF, 0x3B, 0x30), QColor(0xFF, 0x45, 0x3A)};
}

} // namespace

// The base class takes the title and footnote by copy before texts is moved into m_texts. The
// error label must read its colour choice from m_texts, which is declared ahead of the labels and
// so is filled first.
FolderCard::FolderCard(FolderStore &store, Texts texts, QWidget *parent)
    : SettingsCard(texts.title, texts.footnote, parent)
    , m_store(store)
    , m_texts(std::move(texts))
    , m_folder(new PathLabel)
    , m_defaultPill(new StatusPill(u"默认"_s, true))
    , m_count(new ThemedLabel(QString(), Theme::meta(), Theme::text3()))
    , m_errorLabel(new ThemedLabel(QString(), Theme::meta(), m_texts.systemRed ? systemRed() : Theme::negative()))
    , m_reveal(smallButton(u"在文件管理器中显示"_s))
    , m_change(smallButton(u"更改…"_s))
    , m_restore(smallButton(u"恢复默认"_s))
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);

    auto *folderLine = new QHBoxLayout;
    folderLine->setSpacing(6);
    folderLine->addWidget(m_folder, 1);
    folderLine->addWidget(m_defaultPill);
    column->addLayout(folderLine);
    column->addWidget(m_count);
    m_errorLabel->setWordWrap(true);
    column->addWidget(m_errorLabel);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_reveal);
    buttons->addWidget(m_change);
    buttons->addWidget(m_restore);
    buttons->addStretch(1);
    // The widgets were made without a parent; joining this row to the body's layout gives them
    // one.
    column->addLayout(buttons);
    addContent(body);

    // The root is read at the click, so the button follows a later change of folder.
    connect(m_reveal, &QAbstractButton::clicked, this,
            [this] { PageMessageHost::reveal(this, {QUrl::fromLocalFile(m_store.root())}); });
    connect(m_change, &QAbstractButton::clicked, this, &FolderCard::choose);
    // Restoring asks the same question as choosing a folder by hand.
    connect(m_restore, &QAbstractButton::clicked, this, [this] { ask(m_store.defaultRoot()); });
    connect(&m_store, &FolderStore::changed, this, &FolderCard::refresh);
    refresh();
}

QMessageBox *FolderCard::dialog() const
{
    return m_dialog;
}

// With 3 records and the unit " 条纪要" this gives "3 条纪要"; the space comes from the unit.
QString FolderCard::countLine() const
{
    return QString::number(m_store.count()) + m_texts.countUnit;
}

QString FolderCard::dialogTitle() const
{
    return u"把现有的 "_s + QString::number(m_store.count()) + m_texts.recordsNoun + u"搬到新目录？"_s;
}

// Needs the pending folder, so ask sets it before building the dialog; with none pending the text
// is empty.
QString FolderCard::dialogMessage() const
{
    if (!m_pendingDir)
        return {};
    return u"新目录："_s + FolderPath::display(*m_pendingDir) + m_texts.messageEnding;
}

void FolderCard::showFailure(const QString &message)
{
    m_error = message;
    refresh();
}

void FolderCard::refresh()
{
    // The header knows this label only by its base type; the cast holds because the constructor
    // makes it a PathLabel.
    static_cast<PathLabel *>(m_folder)->setPath(FolderPath::display(m_store.root()), m_store.root());
    const bool isDefault = m_store.isDefaultRoot();
    m_defaultPill->setVisible(isDefault);
    m_restore->setVisible(!isDefault);
    m_count->setText(countLine());
    // This is the card's own error, not the store's lastError, which apply empties once it has
    // read it.
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
}

void FolderCard::choose()
{
    FilePanels::OpenOptions options;
    options.title = m_texts.panelMessage;
    options.acceptLabel = u"使用此文件夹"_s;
    options.folders = true;
    // Opens the panel on the parent, so the current folder is seen among its neighbours:
    // /data/Notes opens /data. cleanPath drops a trailing slash, which would otherwise make
    // /data/Notes/ open itself.
    options.directory = QFileInfo(QDir::cleanPath(m_store.root())).absolutePath();
    const QList<QUrl> chosen = FilePanels::shared().chooseOpen(window(), options);
    // Leaving here changes nothing: an earlier error and any pending folder stay as they are.
    if (chosen.isEmpty() || !chosen.first().isLocalFile())
        return;
    ask(chosen.first().toLocalFile());
}

void FolderCard::ask(const QString &dir)
{
    m_error.reset();
    const int count = m_store.count();
    // Set before anything below, as both apply and dialogMessage read it.
    m_pendingDir = dir;
    refresh();
    if (count == 0) {
        // Nothing to ask about; but the to-dos and ideas beside the records
        // would be left behind by a plain switch, so they come along.
        apply(m_store.hasCompanions());
        return;
    }
    // A question still open is replaced by the new one; the QPointer is null when there is none,
    // and deleting null does nothing.
    delete m_dialog;
    m_dialog = new QMessageBox(QMessageBox::Question, dialogTitle(), dialogTitle(), QMessageBox::NoButton, this);
    m_dialog->setInformativeText(dialogMessage());
    QPushButton *move = m_dialog->addButton(u"搬过去"_s, QMessageBox::AcceptRole);
    QPushButton *keep = m_dialog->addButton(u"不搬，只改用新目录"_s, QMessageBox::AcceptRole);
    QPushButton *cancelButton = m_dialog->addButton(u"取消"_s, QMessageBox::RejectRole);
    m_dialog->setDefaultButton(move);
    m_dialog->setEscapeButton(cancelButton);
    m_dialog->setWindowModality(Qt::WindowModal);
    // The move and keep buttons share the accept role, so the handler tells them apart by pointer.
    connect(m_dialog, &QMessageBox::buttonClicked, this, [this, move, keep](QAbstractButton *clicked) {
        if (clicked == move)
            apply(true);
        else if (clicked == keep)
            apply(false);
        else
            cancel();
    });
    // Any other way of closing it is a cancel too.
    connect(m_dialog, &QDialog::finished, this, [this] {
        // Once a button has been handled, apply or cancel has already emptied the pending folder
        // and there is nothing left to do.
        if (m_pendingDir)
            cancel();
    });
    // Returns at once; the answer arrives later through the two handlers above.
    m_dialog->open();
}

// Also the clean-up step of apply, so it must not touch the store or the error.
void FolderCard::cancel()
{
    // Cleared before the dialog is hidden, so that a finished signal finds no pending folder and
    // does not call back in here.
    m_pendingDir.reset();
    if (m_dialog) {
        m_dialog->hide();
        // This can run inside one of the dialog's own signals, so the deletion waits for the event
        // loop.
        m_dialog->deleteLater();
        m_dialog = nullptr;
    }
}

void FolderCard::apply(bool move)
{
    if (!m_pendingDir)
        return;
    // Copied first, because cancel empties m_pendingDir.
    const QString folder = *m_pendingDir;
    cancel();
    // Emptied so that an old message is not taken for the outcome of this change.
    m_store.setLastError(QString());
    m_store.changeRoot(folder, move);
    const QString message = m_store.lastError();
    // An empty message counts as success and hides the error line.
    m_error = message.isEmpty() ? std::nullopt : std::optional<QString>(message);
    // The message is shown here only, not again by the store's other views.
    m_store.setLastError(QString());
    refresh();
}

// The braces fill Texts in the order its fields are declared, so a field added in the middle
// shifts the ones after it. The last value picks the plain red for errors.
NotesFolderCard::NotesFolderCard(FolderStore &store, QWidget *parent)
    : FolderCard(store,
                 {u"纪要存储"_s,
                  u"每条纪要一个文件夹，正文是 note.md，图片和录音原样放在 assets 里。只存本机，不上传。"_s,
                  u" 条纪要"_s, u"选择会议纪要的存储位置"_s, u" 条纪要"_s,
                  u"。不搬的话，旧纪要留在原处，不会删除。"_s, true},
                 parent)
{
}

// The closing false gives the error line the theme's negative colour.
DuoFolderCard::DuoFolderCard(FolderStore &store, QWidget *parent)
    : FolderCard(store,
                 {u"Duo 笔记存储"_s,
                  u"每篇笔记是一个 .md 文件，文件名就是标题；图片放在同目录的 assets 里。可以直接用 Typora、Obsidian 打开这个文件夹。"_s,
                  u" 篇笔记"_s, u"选择 Duo 笔记的存储位置（已有 .md 文件的文件夹也可以）"_s, u" 篇笔记"_s,
                  u"。不搬的话，旧笔记留在原处，不会删除；新目录里已有的 .md 文件会直接显示。"_s, false},
                 parent)
{
}

} // namespace vellora
