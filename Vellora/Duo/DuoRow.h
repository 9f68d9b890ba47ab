#pragma once

#include "records/DuoNotes.h"

#include <QAbstractButton>
#include <QDateTime>

namespace vellora {

// One note of the free-notes list: title (with the writer's wand for a
// generated article), excerpt and age, on a rounded highlight when it is the
// open note or under the pointer.
class DuoRow : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double horizontalInset = 12;
    static constexpr double verticalInset = 10;
    static constexpr double spacing = 4;

    DuoRow(const halvero::DuoNote &note, bool selected, QWidget *parent = nullptr);

    const halvero::DuoNote &note() const { return m_note; }
    void setNote(const halvero::DuoNote &note);
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    bool hover() const { return m_hover; }

    // The excerpt as shown ("空白笔记" for none).
    QString excerptText() const;
    // The height of a row of this width for the note: the excerpt takes one
    // or two lines.
    static int heightFor(const halvero::DuoNote &note, int width);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRectF wandRect() const;

    halvero::DuoNote m_note;
    bool m_selected;
    bool m_hover = false;
};

} // namespace vellora
