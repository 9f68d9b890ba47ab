#include "Meetings/MonthPage.h"

#include "Meetings/DayCell.h"
#include "Support/Appearance.h"
#include "Support/CardSurface.h"
#include "Support/ContinuousCorners.h"
#include "Support/Fmt.h"
#include "Support/FreedMemory.h"
#include "Support/Theme.h"

#include <QCoreApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <latch>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

// The threads that draw a page's cells beside the GUI thread. They are kept
// while month pages come and go: each loads its own fonts and fills its own
// glyph caches the first time it draws, which costs more than drawing a
// page. Those fonts are also what a thread keeps (some 10 MB each: its
// mappings of the font files and FreeType's faces), so the threads go once
// no month page has been on screen for half a minute.
QThreadPool &cellPainters()
{
    static QThreadPool pool;
    static const bool once = [] {
        pool.setExpiryTimeout(-1);
        pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 5));
        return true;
    }();
    Q_UNUSED(once);
    return pool;
}

std::atomic<bool> helpersWarm{false};
bool helpersStarted = false;
int shownPages = 0;
int pagesLeft = 0;
constexpr int helpersKeptMs = 30'000;

void releaseHelpersLater()
{
    const int leaving = ++pagesLeft;
    QTimer::singleShot(helpersKeptMs, QCoreApplication::instance(), [leaving] {
        if (leaving == pagesLeft && shownPages == 0)
            MonthPage::releaseHelpers();
    });
}

// Has every helper thread load the cells' fonts once, in the background
// after the paint now running: a first page drawn by six cold threads would
// take several times as long as by one, and the threads loading fonts hold
// up the GUI thread's text meanwhile.
void warmHelpers()
{
    if (std::exchange(helpersStarted, true))
        return;
    QTimer::singleShot(0, [] {
        QThreadPool &pool = cellPainters();
        const int count = pool.maxThreadCount();
        // Each waits for the others, so that every thread gets one.
        auto together = std::make_shared<std::latch>(count);
        auto left = std::make_shared<std::atomic<int>>(count);
        for (int i = 0; i < count; ++i)
            pool.start([together, left] {
                together->arrive_and_wait();
                const CellFonts fonts = CellFonts::make();
                QImage sample(96, 32, QImage::Format_ARGB32_Premultiplied);
                sample.fill(Qt::transparent);
                QPainter painter(&sample);
                for (const QFont &font : {fonts.time, fonts.title, fonts.more, fonts.badge, fonts.todayBadge}) {
                    painter.setFont(font);
                    painter.drawText(QPointF(0, 24), u"0123456789:还有个会议月日"_s);
                }
                painter.end();
                if (left->fetch_sub(1) == 1)
                    helpersWarm = true;
            });
    });
}

} // namespace

void MonthPage::releaseHelpers()
{
    if (!helpersStarted)
        return;
    // Waits for a warm-up still running, then ends the idle threads.
    cellPainters().waitForDone();
    helpersWarm = false;
    helpersStarted = false;
    returnFreedMemory();
}

bool MonthPage::helpersReady()
{
    warmHelpers();
    return helpersWarm;
}

CellFonts CellFonts::make()
{
    return {Theme::monospacedDigits(10.5), Theme::font(11), Theme::font(10.5), Theme::monospacedDigits(12),
            Theme::monospacedDigits(12, QFont::DemiBold)};
}

MonthPage::MonthPage(halvero::MonthGrid grid, DayItems items, QString search, MonthActions actions, QWidget *parent)
    : QWidget(parent), m_grid(std::move(grid)), m_items(std::move(items)), m_search(std::move(search)),
      m_fonts(CellFonts::make()),
      m_wallClock(QTimeZone::systemTimeZoneId() == Fmt::cal().timeZoneId().toUtf8())
{
    const halvero::Calendar &cal = Fmt::cal();
    m_cells.reserve(halvero::MonthGrid::dayCount);
    for (int index = 0; index < halvero::MonthGrid::dayCount; ++index) {
        const QDateTime &day = m_grid.days.at(index);
        m_cells.append(new DayCell(day, m_grid.isInMonth(day, cal), filtered(day), index / 7, index % 7, this,
                                   actions, this));
    }
    // Drawn over the cells, so their backgrounds never cover it.
    m_border = new CardBorder(radius, this);
    // The card is all the page draws; taken as a picture on its own (the
    // month slide grabs it) the window's colour under it would be a whole
    // page of pixels written for the four corners, and the wrong colour
    // there when the view behind is not the window's.
    setAttribute(Qt::WA_NoSystemBackground);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

MonthPage::~MonthPage()
{
    countShown(false);
}

void MonthPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    countShown(true);
}

// A page goes off screen when it is left, and when the window closes with it
// as its last page.
void MonthPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    countShown(false);
}

void MonthPage::countShown(bool shown)
{
    if (std::exchange(m_shown, shown) == shown)
        return;
    if (shown)
        ++shownPages;
    else if (--shownPages == 0)
        releaseHelpersLater();
}

QList<MeetingItem> MonthPage::filtered(const QDateTime &day) const
{
    return filterMeetings(m_items.value(day.toMSecsSinceEpoch()), m_search);
}

QColor MonthPage::overCard(const QColor &colour) const
{
    const QColor card = Theme::card().color();
    if (card.alpha() != 255)
        return colour;
    const QPair<QRgb, QRgb> key(card.rgba(), colour.rgba());
    auto found = m_overCard.constFind(key);
    if (found == m_overCard.cend()) {
        // Blended by the same raster code as a fill over the card would be,
        // so the opaque colour matches it to the bit.
        QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
        pixel.fill(card);
        QPainter painter(&pixel);
        painter.fillRect(QRect(0, 0, 1, 1), colour);
        painter.end();
        found = m_overCard.insert(key, QColor::fromRgba(pixel.pixel(0, 0)));
    }
    return *found;
}

QPainterPath MonthPage::shapeFor(const QWidget *cell) const
{
    return continuousRoundedRect(QRectF(rect()), radius).translated(-QPointF(cell->pos()));
}

std::pair<QDateTime, QDateTime> MonthPage::today() const
{
    const QDateTime now = Fmt::now();
    if (m_today.first.isNull() || now < m_today.first || now >= m_today.second) {
        const halvero::Calendar &cal = Fmt::cal();
        const QDateTime start = cal.startOfDay(now);
        m_today = {start, cal.startOfDay(cal.addingDays(1, start))};
    }
    return m_today;
}

void MonthPage::resizeEvent(QResizeEvent *)
{
    const double w = width() / 7.0;
    const double h = height() / 6.0;
    for (int index = 0; index < m_cells.size(); ++index) {
        const int r = index / 7;
        const int c = index % 7;
        const int left = qRound(c * w);
        const int top = qRound(r * h);
        m_cells.at(index)->setGeometry(left, top, qRound((c + 1) * w) - left, qRound((r + 1) * h) - top);
    }
    m_border->setGeometry(rect());
    m_border->raise();
}

void MonthPage::paintEvent(QPaintEvent *event)
{
    for (DayCell *cell : m_cells)
        cell->paintedOn(nullptr);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (paintAtOnce(painter, event))
        return;
    // Cells that write their tint's blend with the card over every pixel
    // would only cover the card drawn here.
    const double scale = painter.deviceTransform().m11();
    QRegion hidden;
    for (const DayCell *cell : m_cells)
        if (cell->hidesCard(scale))
            hidden += cell->geometry();
    if (!hidden.isEmpty())
        painter.setClipRegion(QRegion(rect()) - hidden);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), radius), Theme::card().color());
}

bool MonthPage::paintAtOnce(QPainter &painter, const QPaintEvent *event)
{
    // Only a whole page drawn by the raster engine into an image on whole
    // device pixels: there each cell covers whole rows of pixels of its
    // own, so the bands never share one, and every operation lands on the
    // same pixels with the same ground as when the cell draws itself.
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.opacity() != 1
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || !(QRegion(rect()) - event->region()).isEmpty()
        || (painter.hasClipping() && !(QRegion(rect()) - painter.clipRegion()).isEmpty()))
        return false;
    QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto *image = static_cast<QImage *>(device);
    // A shared image would be copied on write, away from the painter's pixels.
    if (image->isNull() || !image->isDetached()
        || (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32))
        return false;
    const QTransform transform = painter.deviceTransform();
    const double scale = transform.m11();
    const auto whole = [](double value) { return value == std::round(value); };
    if (transform.type() > QTransform::TxScale || transform.m22() != scale || scale < 1 || !whole(scale)
        || !whole(transform.dx()) || !whole(transform.dy()))
        return false;
    const QRect pixels = transform.mapRect(rect());
    if (!image->rect().contains(pixels))
        return false;
    const QRegion system = engine->systemClip();
    if (!system.isEmpty() && !(QRegion(pixels) - system).isEmpty())
        return false;
    if (!helpersReady())
        return false;

    QList<DayCell::Look> looks;
    looks.reserve(m_cells.size());
    const QColor card = Theme::card().color();
    for (const DayCell *cell : m_cells) {
        looks.append(cell->look(scale));
        // Each cell lays its part of the card first, but for those whose
        // tint covers it.
        if (!cell->hidesCard(scale))
            looks.last().card = card;
    }
    const CellColours colours = CellColours::current();
    const QPainter::RenderHints hints = painter.renderHints();
    const Qt::LayoutDirection direction = layoutDirection();
    uchar *const bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    const QImage::Format format = image->format();
    const int width = image->width();
    constexpr int rows = halvero::MonthGrid::dayCount / 7;
    // Rows go to whichever thread asks next: a pool thread woken late on a
    // busy machine takes fewer of them instead of holding the page up.
    std::atomic<int> next{0};
    const auto paintRows = [&](const CellCanvas &shared) {
        for (int row = next.fetch_add(1); row < rows; row = next.fetch_add(1)) {
            const DayCell::Look &first = looks.at(row * 7);
            const int top = int(transform.dy() + scale * first.origin.y());
            const int bottom = int(transform.dy() + scale * (first.origin.y() + first.size.height()));
            // The row's own header over its pixels of the image: one image
            // takes one painter at a time.
            QImage part(bits + qsizetype(top) * stride, width, bottom - top, stride, format);
            QPainter into(&part);
            into.setRenderHints(hints);
            into.setLayoutDirection(direction);
            into.setTransform(QTransform(scale, 0, 0, scale, transform.dx(), transform.dy() - top));
            for (int index = row * 7; index < row * 7 + 7; ++index) {
                const DayCell::Look &look = looks.at(index);
                into.save();
                into.translate(look.origin);
                m_cells.at(index)->paint(into, look, shared, colours);
                into.restore();
            }
        }
    };
    QThreadPool &pool = cellPainters();
    QSemaphore done;
    int helpers = 0;
    while (helpers < std::min(rows - 1, pool.maxThreadCount()) && pool.tryStart([&] {
               // Fonts and laid-out text belong to the thread that uses them.
               const CellFonts fonts = CellFonts::make();
               ShapedLines lines;
               RoundedSprites shapes;
               paintRows(CellCanvas{fonts, lines, shapes});
               done.release();
           }))
        ++helpers;
    paintRows(CellCanvas{m_fonts, m_lines, m_shapes});
    done.acquire(helpers);
    for (DayCell *cell : m_cells)
        cell->paintedOn(device);
    return true;
}

} // namespace vellora
