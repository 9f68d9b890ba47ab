#pragma once

#include "Duo/RudeveruFlow.h"
#include "Support/PageMessageHost.h"
#include "records/DuoNotes.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QMessageBox;
class QScrollArea;
class QShortcut;
class QStackedWidget;
class QVBoxLayout;

namespace vellora {

class AppButton;
class AIService;
class AudioRow;
class DuoList;
class DuoStore;
class DuoToast;
class EditorProxy;
class IconButton;
class ImageLightbox;
class MarkdownEditor;
class MarkdownView;
class SearchField;

// The "Duo 笔记" page: the list of free notes with its search on the left,
// the open note on the right as Markdown source or rendered preview, with a
// top bar (save, edit, export menu), a status line and a toast for results.
// It keeps no notes of its own: everything is drawn from the store.
class InspirationRecorder;
class RudeveruSheet;

class DuoView : public QWidget, public PageMessageHost {
    Q_OBJECT

public:
    static constexpr int listWidth = 268;
    static constexpr int maxTextWidth = 820;
    static constexpr int toastMs = 3500;

    // The article writer writes with the model from the sources given.
    DuoView(AIService &ai, RudeveruFlow::Sources sources, DuoStore &store, QWidget *parent = nullptr);
    ~DuoView() override;

    void showFailure(const QString &message) override;

    // View state.
    QString search() const { return m_search; }
    void setSearch(const QString &search);
    bool editing() const { return m_editing; }
    // animated: the switch fades in (the edit button, Ctrl+E and saving).
    void setEditing(bool editing, bool animated = false);
    bool composing() const { return m_composing; }
    void setComposing(bool composing);
    bool autoStart() const { return m_autoStart; }
    std::optional<QUrl> lightbox() const { return m_lightbox; }
    // animated: the viewer fades in or out (opened from and closed in the
    // preview); other changes are immediate.
    void setLightbox(const std::optional<QUrl> &url, bool animated = false);
    EditorProxy &proxy() const { return *m_proxy; }
    std::optional<QUuid> voiceRoute() const { return m_voiceRoute; }

    // Derived.
    QList<halvero::DuoNote> filtered() const;
    std::optional<halvero::DuoNote> current() const;
    bool isBlank() const;
    QList<QUrl> audioLinks() const;
    static QList<QUrl> audioLinks(const QString &text, const halvero::DuoNoteRepository &repo);

    // Actions of the page.
    void save();
    void show(bool ok, const QString &text);
    void pick(bool images);
    void exportMarkdown(const halvero::DuoNote &note);
    void exportPDF(const halvero::DuoNote &note);
    void revealNote(const halvero::DuoNote &note);
    void openWithOtherApp(const halvero::DuoNote &note);
    void confirmDelete(const halvero::DuoNote &note);

    // For tests and snapshots.
    DuoList *list() const { return m_list; }
    SearchField *searchField() const { return m_searchField; }
    QLabel *countLabel() const { return m_count; }
    MarkdownEditor *editor() const { return m_editor; }
    MarkdownView *preview() const { return m_preview; }
    QList<AudioRow *> audioRows() const;
    DuoToast *toast() const { return m_toast; }
    QMessageBox *deletionDialog() const { return m_deleteBox; }
    QWidget *emptyState() const { return m_empty; }
    QWidget *blankPlaceholder() const { return m_blank; }
    QLabel *statusHint() const { return m_hint; }
    QLabel *statusCount() const { return m_charCount; }
    QLabel *statusFile() const { return m_file; }
    AppButton *saveButton() const { return m_saveButton; }
    AppButton *editButton() const { return m_editButton; }
    QWidget *exportButton() const { return m_exportButton; }
    QAbstractButton *folderFooter() const { return m_footer; }
    // The entries of the export menu, in order ("" for a separator).
    static QStringList exportMenuTitles();

signals:
    void editingChanged();
    void composingChanged();
    void toastChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildListColumn();
    QWidget *buildArea();
    void rebuildTopBar();
    void refreshList();
    void refreshArea();
    void refreshStatus();
    void schedulePreview();
    void rebuildPreview();
    void placeOverlays();
    void opened();
    void rowMenu(const halvero::DuoNote &note, const QPoint &global);
    void updateShortcuts();
    // The id a note has after pending edits were written: a save may rename
    // the open note's file.
    QString flushedID(const halvero::DuoNote &note);
    QString notePath(const QString &id) const;

    AIService &m_ai;
    RudeveruFlow::Sources m_sources;
    DuoStore &m_store;

    QString m_search;
    EditorProxy *m_proxy;
    bool m_editing = false;
    std::optional<QUrl> m_lightbox;
    bool m_composing = false;
    // Made on the first use and kept for every later sheet.
    std::unique_ptr<InspirationRecorder> m_recorder;
    QPointer<RudeveruSheet> m_sheet;
    std::optional<QUuid> m_voiceRoute;
    bool m_autoStart = false;
    bool m_hadNote = false;
    bool m_previewPending = false;

    // List column.
    QLabel *m_count = nullptr;
    IconButton *m_newButton = nullptr;
    SearchField *m_searchField = nullptr;
    QScrollArea *m_listScroll = nullptr;
    DuoList *m_list = nullptr;
    QAbstractButton *m_footer = nullptr;

    // Editor area.
    QWidget *m_area = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_open = nullptr;
    QWidget *m_topBar = nullptr;
    AppButton *m_saveButton = nullptr;
    AppButton *m_editButton = nullptr;
    QWidget *m_exportButton = nullptr;
    QStackedWidget *m_body = nullptr;
    MarkdownEditor *m_editor = nullptr;
    QScrollArea *m_previewScroll = nullptr;
    QWidget *m_previewColumn = nullptr;
    QVBoxLayout *m_previewLayout = nullptr;
    MarkdownView *m_preview = nullptr;
    QWidget *m_blank = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_charCount = nullptr;
    QLabel *m_file = nullptr;
    DuoToast *m_toast = nullptr;
    QPointer<ImageLightbox> m_lightboxView;
    QMessageBox *m_deleteBox = nullptr;
    std::optional<halvero::DuoNote> m_confirmDelete;

    QShortcut *m_newShortcut = nullptr;
    QShortcut *m_saveShortcut = nullptr;
    QShortcut *m_editShortcut = nullptr;
};

} // namespace vellora
