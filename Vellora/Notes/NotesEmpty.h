#pragma once

#include <QWidget>

namespace vellora {

// What the minutes list shows when nothing is listed: a still ball, a title
// and a hint, which tell an empty folder from a search that found nothing.
class NotesEmpty : public QWidget {
    Q_OBJECT
public:
    explicit NotesEmpty(bool searching, QWidget *parent = nullptr);
    void setSearching(bool searching);
    bool searching() const { return m_searching; }
    QString title() const;
    QString message() const;

private:
    void rebuild();
    bool m_searching;
};

} // namespace vellora
