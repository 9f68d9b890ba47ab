/*
 * Keeps at most one window per record in a table from id to window. open() looks the record up,
 * raises the window already in the table, or builds a NoteWindowRoot, places it and enters it. The
 * root listens to the store's notesChanged and either refreshes its title or closes itself. Either
 * way of closing arrives as a Close event at the controller's event filter, which flushes the
 * store and drops the table entry.
 */
#include "Notes/NoteWindowController.h"

#include "Ball/DockIconAnimator.h"
#include "Notes/NoteDetailView.h"
#include "Notes/NoteStore.h"
#include "Support/Appearance.h"
#include "Support/Theme.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vellora {

NoteWindowRoot::NoteWindowRoot(NoteStore &store, QString id, const NotePageMaker &makePage, QWidget *parent)
    : QWidget(parent), m_store(store), m_id(std::move(id))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = makePage(m_id, this);
    layout->addWidget(m_page);
    connect(&m_store, &NoteStore::notesChanged, this, &NoteWindowRoot::follow);
    connect(&Appearance::shared(), &Appearance::changed, this, [this] { update(); });
    follow();
}

void NoteWindowRoot::follow()
{
    // Later, never while the store is still telling its observers.
    QPointer<NoteWindowRoot> self(this);
    // With this as context, the call is dropped if the window is destroyed first. The record is
    // read by id when the timer fires, so the title comes from the store's state at that moment.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        const auto note = self->m_store.note(self->m_id);
        if (!note) {
            self->window()->close();
            return;
        }
        self->window()->setWindowTitle(note->meta.title.isEmpty() ? u"会议纪要"_s : note->meta.title);
    });
}

void NoteWindowRoot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::canvas().color());
}

NoteWindowController::NoteWindowController(NoteStore *store, NotePageMaker makePage, QObject *parent)
    : QObject(parent), m_store(store), m_makePage(std::move(makePage))
{
}

NoteWindowController::~NoteWindowController()
{
    // The windows have no parent, so nothing else deletes them with the controller. A window
    // already gone reads as null here, and deleting null does nothing.
    for (const QPointer<QWidget> &window : std::as_const(m_windows))
        delete window.data();
}

void NoteWindowController::open(const QString &id)
{
    NoteStore *store = m_store;
    if (!store)
        return;
    const auto note = store->note(id);
    if (!note)
        return;
    // Null both for an id that was never opened and for a window already destroyed.
    if (QWidget *existing = m_windows.value(id)) {
        existing->show();
        existing->raise();
        existing->activateWindow();
        return;
    }
    auto *window = new NoteWindowRoot(*store, id, m_makePage);
    // Without this, close() would only hide the window and leave it in memory.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(note->meta.title.isEmpty() ? u"会议纪要"_s : note->meta.title);
    window->resize(width, height);
    window->setMinimumSize(560, 480);
    window->installEventFilter(this);

    // Beside a note window already showing, else in the middle of the screen.
    QWidget *beside = nullptr;
    // QHash has no fixed order, so with several visible windows any of them may be the one to
    // cascade from.
    for (const QPointer<QWidget> &other : std::as_const(m_windows))
        if (other && other->isVisible()) {
            beside = other;
            break;
        }
    if (beside) {
        // Uses the frame with its title bar, which is also what move() positions: a frame at (100,
        // 80) puts the new one at (128, 108).
        window->move(beside->frameGeometry().topLeft() + QPoint(cascade, cascade));
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        window->move(available.center() - QPoint(width / 2, height / 2));
    }
    m_windows.insert(id, window);
    DockIconAnimator::shared().addTitledWindow(window);
    window->show();
    DockIconAnimator::shared().update();
    window->raise();
    window->activateWindow();
}

bool NoteWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Runs before the window handles the event; passing it on lets the close go ahead.
    if (event->type() == QEvent::Close)
        if (auto *window = qobject_cast<QWidget *>(watched); window && window->isWindow())
            windowWillClose(window);
    return QObject::eventFilter(watched, event);
}

void NoteWindowController::windowWillClose(QWidget *window)
{
    if (NoteStore *store = m_store)
        store->flush();
    // Also sweeps out entries whose window has died. erase() returns the next entry, so the loop
    // steps forward only when it keeps one.
    for (auto it = m_windows.begin(); it != m_windows.end();)
        it = (it.value() == window || !it.value()) ? m_windows.erase(it) : std::next(it);
    DockIconAnimator::shared().update(window);
}

} // namespace vellora
