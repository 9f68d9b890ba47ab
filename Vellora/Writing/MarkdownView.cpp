/*
 * Shows Markdown as a stack of painted blocks and turns mouse, wheel and key input into
 * selections, clicks and sideways scrolling. A change of source, context, print mode or look goes
 * through rebuild, which replaces the stack and marks the layout stale; size queries, painting and
 * presses then call ensureLayout to bring it up to date as far down as they need. A press records
 * what was hit, a move may turn it into a drag, and the release acts on the record only if it did
 * not. The selection belongs to a text object of the stack, so rebuild drops it first.
 */
#include "Writing/MarkdownView.h"

#include "records/FileOps.h"
#include "Writing/MDText.h"
#include "Platform/Workspace.h"
#include "Support/AccentStore.h"
#include "Support/Appearance.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

using namespace halvero;

namespace vellora {

namespace {
constexpr double dragThreshold = 3;
constexpr int screenAhead = 1600;
} // namespace

MarkdownView::MarkdownView(const QString &source, const MDContext &ctx, QWidget *parent)
    : QWidget(parent), m_source(source), m_ctx(ctx)
{
    // Layouts consult heightForWidth only when the size policy carries this flag.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Without tracking, move events arrive only while a button is held, and the hover cursor would
    // not follow the pointer.
    setMouseTracking(true);
    // A click has to bring the focus here, or keyPressEvent would not see the copy shortcut after
    // a selection.
    setFocusPolicy(Qt::ClickFocus);
    // Inline styling bakes the accent and the look's colours in: both
    // changes rebuild the blocks.
    connect(&Appearance::shared(), &Appearance::changed, this, &MarkdownView::rebuild);
    connect(&AccentStore::shared(), &AccentStore::ballChanged, this, &MarkdownView::rebuild);
    rebuild();
}

MarkdownView::~MarkdownView() = default;

void MarkdownView::setSource(const QString &source)
{
    // Setting the same text again keeps the selection and the finished layout.
    if (source == m_source)
        return;
    m_source = source;
    rebuild();
}

void MarkdownView::setContext(const MDContext &ctx)
{
    m_ctx = ctx;
    rebuild();
}

void MarkdownView::setPrintMode(bool printMode)
{
    m_printMode = printMode;
    rebuild();
}

void MarkdownView::rebuild()
{
    // The selection and the press record hold plain pointers into the old stack; both must go
    // before the stack is replaced below, or they would dangle.
    clearSelection();
    m_press = {};
    m_blocks = std::make_unique<MDBlockStack>(Markdown::parse(m_source), m_ctx, m_printMode, MDBlockView::spacing);
    // The callback may be called after the widget has gone; the QPointer turns it into a no-op
    // then.
    QPointer<MarkdownView> self(this);
    m_blocks->setOnChange([self] {
        if (!self)
            return;
        self->m_blocks->invalidate();
        // No real width equals -1, so the next ensureLayout is certain to lay out again.
        self->m_laidOutWidth = -1;
        self->updateGeometry();
        self->update();
    });
    m_laidOutWidth = -1;
    updateGeometry();
    update();
}

double MarkdownView::ensureLayout(double width, double until) const
{
    // A screenful and a half beyond what is asked for is laid out for real;
    // blocks further down keep a guessed height until they are reached.
    until = std::max(until, double(screenAhead));
    // The layout is redone for a new width or a greater depth, otherwise the cached height is
    // returned. After a layout down to 3000 at one width, a plain height query (raised from 0 to
    // 1600) costs nothing.
    if (width != m_laidOutWidth || until > m_laidOutUntil) {
        if (width != m_laidOutWidth)
            m_laidOutUntil = -1;
        m_height = m_blocks->layoutUntil(width, until);
        m_laidOutWidth = width;
        m_laidOutUntil = until;
    }
    return m_height;
}

int MarkdownView::heightForWidth(int width) const
{
    return int(std::ceil(ensureLayout(width)));
}

QSize MarkdownView::sizeHint() const
{
    // Before the widget has been given a width, 480 stands in so that a height can be worked out.
    const int width = this->width() > 0 ? this->width() : 480;
    return QSize(width, heightForWidth(width));
}

QSize MarkdownView::minimumSizeHint() const
{
    // The height belongs to the current width: a widget 600 wide reports its height at 600, not
    // the taller one of a column 120 wide.
    return QSize(120, heightForWidth(std::max(width(), 120)));
}

void MarkdownView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const double height = ensureLayout(width(), event->rect().bottom() + screenAhead);
    // Laying out further down replaces guessed heights with real ones, so the total can change
    // during a paint and the parent has to be told.
    if (std::ceil(height) != this->height())
        QTimer::singleShot(0, this, &QWidget::updateGeometry); // not while painting
    // QRect's bottom is the last row inside the rectangle, hence the 1 added to get the edge below
    // it.
    m_blocks->paint(painter, QPointF(0, 0), event->rect().top(), event->rect().bottom() + 1);
}

void MarkdownView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (ensureLayout(width()) != m_height || std::ceil(m_height) != height())
        updateGeometry();
}

void MarkdownView::clearSelection()
{
    if (m_selectionText)
        m_selectionText->clearSelection();
    m_selectionText = nullptr;
}

QString MarkdownView::selectedText() const
{
    return m_selectionText ? m_selectionText->selectedText() : QString();
}

void MarkdownView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Blocks down to the pointer need their real heights before the hit test, or it could land on
    // the wrong one.
    ensureLayout(width(), event->position().y());
    m_pressPos = event->position();
    m_dragged = false;
    m_press = m_blocks->hit(m_pressPos);
    clearSelection();
    // A press on a link also starts a selection, so link text can be dragged over; whether it was
    // a click is settled on release.
    if (m_press.text && (m_press.kind == MDHit::Kind::text || m_press.kind == MDHit::Kind::link)) {
        m_selectionText = m_press.text;
        m_selectionOrigin = m_press.textOrigin;
        m_selectionAnchor = m_selectionText->positionAt(m_pressPos - m_selectionOrigin);
        m_selectionText->setSelection(m_selectionAnchor, m_selectionAnchor);
    }
    update();
}

void MarkdownView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    if (event->buttons() & Qt::LeftButton) {
        // The flag stays set until the next press: moving 2 across and 1 down reaches the
        // threshold of 3, and coming back to the start does not make it a click again.
        if ((pos - m_pressPos).manhattanLength() >= dragThreshold)
            m_dragged = true;
        if (m_selectionText && m_dragged) {
            // The origin kept from the press maps the pointer into the same text even when it has
            // moved over another block, which keeps a selection within one block.
            m_selectionText->setSelection(m_selectionAnchor, m_selectionText->positionAt(pos - m_selectionOrigin));
            update();
        }
        return;
    }
    const MDHit hover = m_blocks->hit(pos);
    switch (hover.kind) {
    case MDHit::Kind::link:
    case MDHit::Kind::task:
    case MDHit::Kind::image:
        setCursor(Qt::PointingHandCursor);
        break;
    case MDHit::Kind::text:
        setCursor(Qt::IBeamCursor);
        break;
    case MDHit::Kind::none:
        unsetCursor();
        break;
    }
    if (hover.kind == MDHit::Kind::image)
        setToolTip(QStringLiteral("点击放大"));
    else if (!toolTip().isEmpty())
        setToolTip(QString());
}

void MarkdownView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    if (m_dragged)
        return;
    // The record is copied and cleared before anything is called, because a callback may change
    // the source and so rebuild the view. What happens depends on where the button went down, not
    // where it came up.
    const MDHit press = m_press;
    m_press = {};
    switch (press.kind) {
    case MDHit::Kind::link:
        clearSelection();
        openLink(press.link, m_ctx);
        break;
    case MDHit::Kind::task:
        if (m_ctx.toggleTask)
            m_ctx.toggleTask(press.line);
        break;
    case MDHit::Kind::image:
        if (m_ctx.openImage)
            m_ctx.openImage(press.image);
        break;
    default:
        break;
    }
    update();
}

void MarkdownView::wheelEvent(QWheelEvent *event)
{
    QPoint delta = event->angleDelta();
    double dx = delta.x();
    // Shift turns a plain vertical wheel into a sideways one; a wheel that already reports a
    // horizontal delta is used as it is.
    if (dx == 0 && (event->modifiers() & Qt::ShiftModifier))
        dx = delta.y();
    // One wheel notch is 120 units and moves 40 pixels. The sign is flipped, so a notch of -120
    // gives an offset of +40.
    if (dx != 0 && m_blocks->scrollSideways(event->position(), -dx / 120.0 * 40)) {
        update();
        event->accept();
        return;
    }
    // An ignored event goes on to the parent, which lets the surrounding page scroll.
    event->ignore();
}

void MarkdownView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy) && m_selectionText && m_selectionText->hasSelection()) {
        QApplication::clipboard()->setText(m_selectionText->selectedText());
        return;
    }
    QWidget::keyPressEvent(event);
}

void MarkdownView::leaveEvent(QEvent *event)
{
    unsetCursor();
    QWidget::leaveEvent(event);
}

MarkdownView::LinkAction MarkdownView::openLink(const QString &href, const MDContext &ctx)
{
    const QUrl url(href);
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto") {
        Workspace::shared().open(url);
        return LinkAction::opened;
    }
    // The target stays empty for any other scheme, and for a link without one when there is no
    // resolver; both end as ignored.
    std::optional<QUrl> target;
    if (scheme == u"file")
        target = url;
    else if (scheme.isEmpty() && ctx.resolve)
        target = ctx.resolve(href);
    if (!target || !target->isValid())
        return LinkAction::ignored;
    // The resolver may answer with a web address, so the scheme is tested again on its result.
    const QString targetScheme = target->scheme().toLower();
    if (targetScheme == u"http" || targetScheme == u"https") {
        Workspace::shared().open(*target);
        return LinkAction::opened;
    }
    if (!target->isLocalFile())
        return LinkAction::ignored;
    // The canonical path has symbolic links and ".." steps resolved, so the folder test below
    // compares real places and not spellings. It is empty when the file does not exist.
    const QString path = QFileInfo(target->toLocalFile()).canonicalFilePath();
    if (path.isEmpty())
        return LinkAction::ignored; // nothing there to open or show
    // With no folder, or one that does not exist, this is empty and the file is only revealed.
    const QString folder = ctx.folder.isEmpty() ? QString() : QFileInfo(ctx.folder).canonicalFilePath();
    if (!folder.isEmpty() && FileOps::isInside(path, folder)) {
        Workspace::shared().open(QUrl::fromLocalFile(path));
        return LinkAction::opened;
    }
    Workspace::shared().reveal({QUrl::fromLocalFile(path)});
    return LinkAction::revealed;
}

} // namespace vellora
