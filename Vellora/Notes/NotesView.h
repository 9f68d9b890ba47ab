#pragma once

#include "Notes/MeetingPicker.h"
#include "Notes/NoteFilter.h"
#include "Platform/CalendarStore.h"
#include "Support/PageMessageHost.h"

#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vellora {

class CalendarService;
class DropHint;
class FilterChip;
class Navigation;
class NoteCard;
class NoteRows;
class NoteStore;
class NotesEmpty;
class PageHeader;
class SearchField;
class SectionLabel;

// The "会议纪要" tab: every minutes record by meeting date, narrowed by a
// search and a filter chip, with the four ways to start a record, a drop
// target for Markdown files and recordings, and a confirmation before a
// record goes to the Trash. It keeps no records of its own: it redraws from
// the store. Only the cards in and near the visible part exist (NoteRows);
// a record keeps its card while it exists, so a keystroke only hides, shows
// and moves cards.
class NotesView : public QWidget, public PageMessageHost {
    Q_OBJECT
public:
    static constexpr int maxColumnWidth = 820;

    NotesView(Navigation &navigation, CalendarService &calendar, NoteStore &store, QWidget *parent = nullptr);
    ~NotesView() override;

    void showFailure(const QString &message) override;

    QString search() const { return m_search; }
    void setSearch(const QString &search);
    NoteFilter filter() const { return m_filter; }
    void setFilter(NoteFilter filter);

    QList<halvero::MeetingNote> filtered() const;
    QList<NoteGroup> groups() const;

    void newBlank();
    void importFiles(bool markdown);
    // Imports the Markdown files and recordings among the dropped files;
    // anything else is ignored. Always accepts the drop.
    bool handleDrop(const QList<QUrl> &urls);
    void pickMeeting();
    void confirmDelete(const halvero::MeetingNote &note);

    // For tests and snapshots: the card of a record, when it has one; the
    // cards and captions placed in and near the visible part, in order.
    NoteCard *card(const QString &id) const;
    QList<NoteCard *> visibleCards() const;
    QStringList visibleSections() const;
    NoteRows *rows() const { return m_list; }
    QScrollArea *scrollArea() const { return m_scroll; }
    NotesEmpty *emptyState() const { return m_empty; }
    SearchField *searchField() const { return m_searchField; }
    QLabel *countLabel() const { return m_count; }
    PageHeader *header() const { return m_header; }
    MeetingPicker *picker() const { return m_picker; }
    QMessageBox *deletionDialog() const { return m_deleteBox; }
    QMessageBox *errorAlert() const { return m_errorBox; }
    bool dropping() const { return m_dropping; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void relayout();
    void applyCanvas();
    void showError();
    void setDropping(bool dropping);
    NoteCard *makeCard(const halvero::MeetingNote &note, QWidget *parent);

    Navigation &m_navigation;
    CalendarService &m_calendar;
    NoteStore &m_store;
    QString m_search;
    NoteFilter m_filter = NoteFilter::all;
    bool m_dropping = false;

    PageHeader *m_header;
    SearchField *m_searchField;
    QList<FilterChip *> m_chips;
    QLabel *m_count;
    NotesEmpty *m_empty;
    NoteRows *m_list;
    QScrollArea *m_scroll;
    DropHint *m_dropHint;
    QPointer<MeetingPicker> m_picker;
    QPointer<QMessageBox> m_deleteBox;
    QPointer<QMessageBox> m_errorBox;
};

} // namespace vellora
