#pragma once

#include "records/DuoNotes.h"

#include <QHash>
#include <QList>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace vellora {

class DuoRow;

// The rows of the free-notes list inside its scroll area. Only the rows in
// view (and a screen's height around it) exist as widgets, so a folder of a
// thousand notes opens as fast as one of ten; heights are measured once per
// excerpt and width.
class DuoList : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 2;

    using Action = std::function<void(const halvero::DuoNote &)>;
    using Menu = std::function<void(const halvero::DuoNote &, const QPoint &global)>;

    DuoList(QScrollArea *area, Action onClick, Menu onMenu, QWidget *parent = nullptr);

    // The notes to show, the open one, and the line shown when there are none.
    void setNotes(const QList<halvero::DuoNote> &notes, const std::optional<QString> &selected,
                  const QString &emptyText);
    const QList<halvero::DuoNote> &notes() const { return m_notes; }
    QString emptyText() const { return m_notes.isEmpty() ? m_emptyText : QString(); }

    // The row widget of a note when it exists (in or near view).
    DuoRow *row(const QString &id) const { return m_rows.value(id); }
    QList<DuoRow *> rows() const;
    // Brings the note's row into view.
    void reveal(const QString &id);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void measure();
    void realize();
    int rowHeight(const halvero::DuoNote &note) const;

    QScrollArea *m_area;
    Action m_onClick;
    Menu m_onMenu;
    QList<halvero::DuoNote> m_notes;
    std::optional<QString> m_selected;
    QString m_emptyText;
    QList<int> m_tops; // of each row, then the end
    int m_measuredWidth = -1;
    mutable QHash<QString, int> m_heights; // excerpt -> height at m_measuredWidth
    QHash<QString, DuoRow *> m_rows;
};

} // namespace vellora
