#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace vellora {

class NoteDetailView;
class NoteStore;

// Makes the minutes page of a record, for reading, inside a note window.
using NotePageMaker = std::function<NoteDetailView *(const QString &id, QWidget *parent)>;

// The content of a note window: the minutes page of its record, opened for
// reading, without a back button. The window's title follows the record's
// title; once the record is gone the window closes itself.
class NoteWindowRoot : public QWidget {
    Q_OBJECT

public:
    NoteWindowRoot(NoteStore &store, QString id, const NotePageMaker &makePage, QWidget *parent = nullptr);

    const QString &id() const { return m_id; }
    NoteDetailView *page() const { return m_page; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    NoteStore &m_store;
    QString m_id;
    NoteDetailView *m_page = nullptr;
};

// Opens minutes records in windows of their own beside the manager window,
// at most one per record, and lets go of each when it closes.
class NoteWindowController : public QObject {
    Q_OBJECT

public:
    static constexpr int width = 820;
    static constexpr int height = 760;
    static constexpr int cascade = 28;

    // Without a minutes store no window opens.
    NoteWindowController(NoteStore *store, NotePageMaker makePage, QObject *parent = nullptr);
    ~NoteWindowController() override;

    // Shows the record's window, making it first when needed; nothing for a
    // record the store does not have.
    void open(const QString &id);
    QWidget *window(const QString &id) const { return m_windows.value(id); }
    int count() const { return int(m_windows.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowWillClose(QWidget *window);

    NoteStore *m_store;
    NotePageMaker m_makePage;
    QHash<QString, QPointer<QWidget>> m_windows;
};

} // namespace vellora
