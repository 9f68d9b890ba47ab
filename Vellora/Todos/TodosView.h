#pragma once

#include "Todos/NoteTaskPicker.h"
#include "Todos/TodosList.h"

#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QMenu;
class QToolButton;
class QVariantAnimation;

namespace vellora {

class CountCapsule;
class FilterChip;
class Navigation;
class PageHeader;
class SearchField;
class TodoComposer;
class TodoRow;
class TodoStore;
class VoiceInput;

// The empty state of the to-do list.
class TodosEmpty : public QWidget {
    Q_OBJECT

public:
    explicit TodosEmpty(bool filtered, QWidget *parent = nullptr);
    void setFiltered(bool filtered);
    bool filtered() const { return m_filtered; }
    QString title() const;
    QString hint() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_filtered;
};

// The list of the page: section headers, rows and the button for older done
// to-dos, laid out by hand so that only the rows in and near the viewport
// are built. Rows are kept per to-do id while they exist.
class TodoListView : public QWidget {
    Q_OBJECT

public:
    static constexpr int sectionSpacing = 20;
    static constexpr int rowSpacing = 8;
    static constexpr int headerHeight = 18;
    static constexpr int buttonHeight = 22;
    static constexpr int estimatedRow = 70;
    // How far beyond the viewport rows are built, in pixels.
    static constexpr int margin = 600;

    using RowFactory = std::function<TodoRow *(const halvero::TodoItem &)>;

    TodoListView(RowFactory factory, QWidget *parent = nullptr);
    void setListing(const TodoListing &listing, const QStringList &recent);
    // The next listing, if it comes within this turn, animates: rows glide
    // to their new places, changed rows blend, new ones appear and gone
    // ones fade where they stood.
    void animateNextChange(int milliseconds);
    // The part of the list the viewport shows, in the list's coordinates.
    void setVisibleRect(const QRect &rect);
    const TodoListing &listing() const { return m_listing; }
    QHash<QString, TodoRow *> rows() const { return m_rows; }
    TodoRow *row(const QString &id) const { return m_rows.value(id); }
    QAbstractButton *olderButton() const { return m_older; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

signals:
    void olderRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Slot {
        enum Kind { header, row, older } kind;
        int section = 0;
        int index = 0;
        int y = 0;
        int height = 0;
    };
    void layoutSlots();
    void place();
    void slideFrom(const QHash<QString, int> &before, const QSet<QString> &listedBefore, int milliseconds);
    void shiftRows();
    int heightOf(const halvero::TodoItem &item) const;

    RowFactory m_factory;
    TodoListing m_listing;
    QStringList m_recent;
    QList<Slot> m_slots;
    int m_total = 0;
    QRect m_visible;
    QHash<QString, TodoRow *> m_rows;
    // Measured heights by id, for the width they were measured at.
    mutable QHash<QString, int> m_heights;
    int m_measuredWidth = -1;
    QAbstractButton *m_older;
    QSet<QString> m_listed;
    int m_animation = 0;
    // Where each placed row belongs, and how far from there a glide still
    // has it (offset times what is left of the glide).
    QHash<QString, int> m_home;
    QHash<QString, int> m_offsets;
    double m_slideLeft = 0;
    QPointer<QVariantAnimation> m_slide;
};

// The to-do tab of the manager window.
class TodosView : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxColumnWidth = 820;
    static constexpr double toastSeconds = 2.4;
    static constexpr int toastMilliseconds = 200;
    static constexpr int remoteToggleMilliseconds = 200;

    TodosView(Navigation &navigation, VoiceInput &voice, TodoStore &store, QWidget *parent = nullptr);
    ~TodosView() override;

    void setTab(TodoTab tab);
    void setStatus(TodoStatus status);
    void setSearch(const QString &search);
    void showAllDone();
    using QWidget::show;
    void show(const QString &toast);
    void pickNote();
    // The picker's choice: imports the record's open tasks and says how many.
    void importFrom(const QString &noteID);

    TodoTab tab() const { return m_tab; }
    TodoStatus status() const { return m_status; }
    bool allDone() const { return m_allDone; }
    std::optional<QString> toast() const { return m_toast; }
    int tabCount(TodoTab tab) const;
    PageHeader *header() const { return m_header; }
    TodoComposer *composer() const { return m_composer; }
    TodoListView *list() const { return m_list; }
    TodosEmpty *emptyState() const { return m_empty; }
    QToolButton *statusMenu() const { return m_statusButton; }
    NoteTaskPicker *picker() const { return m_picker; }
    QMessageBox *errorBox() const { return m_errorBox; }
    QLabel *toastLabel() const { return m_toastLabel; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QStringList recentAssignees() const { return m_recent; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void updateVisible();
    void showError();
    void applyCanvas();
    void placeToast();
    void moveToast(double target);
    void setToastProgress(double progress);

    Navigation &m_navigation;
    VoiceInput &m_voice;
    TodoStore &m_store;
    TodoTab m_tab = TodoTab::all;
    TodoStatus m_status = TodoStatus::all;
    QString m_search;
    bool m_allDone = false;
    std::optional<QString> m_toast;
    QStringList m_recent;

    QScrollArea *m_scroll;
    PageHeader *m_header;
    SearchField *m_searchField;
    TodoComposer *m_composer;
    QList<FilterChip *> m_chips;
    QToolButton *m_statusButton;
    TodosEmpty *m_empty;
    TodoListView *m_list;
    QLabel *m_toastLabel;
    double m_toastProgress = 0;
    QPointer<QVariantAnimation> m_toastMotion;
    QPointer<NoteTaskPicker> m_picker;
    QPointer<QMessageBox> m_errorBox;
};

} // namespace vellora
