/*
 * Turns a note or a Markdown text into a paged PDF. An entry point first fetches web pictures into
 * a temporary folder, then builds a list of pieces and draws them on a worker thread; the outcome
 * comes back through the done callback as an error text or nothing. Drawing measures the pieces,
 * has layout spread them over pages as slices, paints each slice under a clip and puts the
 * finished bytes in place of the target in one step. The stages share the temporary folder, since
 * its pictures must last until drawing ends.
 */
#include "Writing/NotePDFExporter.h"

#include "markdown/Markdown.h"
#include "markdown/MarkdownText.h"
#include "Writing/MDBlockView.h"
#include "Writing/MDImageView.h"
#include "Writing/MDListView.h"
#include "Writing/PDFDocument.h"
#include "Writing/PDFPageViews.h"
#include "Platform/ImageDecoder.h"
#include "Platform/RemoteImageLoader.h"
#include "Support/Appearance.h"
#include "Support/Theme.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QFutureWatcher>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

using namespace Qt::StringLiterals;
using halvero::MDBlock;
using halvero::MeetingNote;
using halvero::NoteAttachment;

namespace vellora {

namespace {

// The title of a free note that has no text to print.
class PDFTitleText : public PDFPageView {
public:
    explicit PDFTitleText(QString title) : m_title(std::move(title)) {}

protected:
    // A null painter asks for the height alone; both calls measure the same way, so the space
    // reserved matches what is drawn.
    double draw(QPainter *painter, double width) const override
    {
        const QFont font = Theme::font(24, QFont::Bold);
        // The huge height leaves the width as the only limit on wrapping.
        const QRectF bounds(0, 0, width, 1e6);
        const QRectF used = QFontMetricsF(font).boundingRect(bounds, Qt::TextWordWrap, m_title);
        if (painter) {
            painter->setFont(font);
            painter->setPen(Theme::text().color());
            painter->drawText(QRectF(0, 0, width, used.height()), Qt::TextWordWrap, m_title);
        }
        // An empty title still takes up one line.
        return std::max(used.height(), QFontMetricsF(font).height());
    }

private:
    QString m_title;
};

// The piece takes ownership of the view passed in.
NotePDFExporter::Piece viewPiece(PDFPageView *view, double gap, bool keepWithNext = false)
{
    NotePDFExporter::Piece piece;
    piece.view.reset(view);
    piece.gap = gap;
    piece.keepWithNext = keepWithNext;
    return piece;
}

// The callbacks are set but do nothing, since a printed page has no clicks to answer.
MDContext printContext(NotePDFExporter::Resolve resolve)
{
    MDContext ctx;
    ctx.resolve = std::move(resolve);
    ctx.toggleTask = [](int) {};
    ctx.openImage = [](const QUrl &) {};
    return ctx;
}

// Fetches every web picture of a text at once and ends when each has come
// back or the one deadline of the whole run has passed, whichever is first;
// the run owns itself through the loader's callbacks.
struct DownloadRun {
    // Fetches still unanswered; the one that brings it to zero ends the run.
    int pending = 0;
    // Set once, by the last answer or the deadline; whatever comes later is ignored.
    bool finished = false;
    QString folder;
    QPointer<QObject> context;
    // From the picture's source as written in the Markdown to the local file that holds it. Failed
    // downloads have no entry.
    QHash<QString, QUrl> map;
    std::function<void(QHash<QString, QUrl>)> done;
};

void finishRun(const std::shared_ptr<DownloadRun> &run)
{
    // The first caller wins, so done is called at most once. If the context has gone, done is not
    // called at all.
    if (run->finished || !run->context)
        return;
    run->finished = true;
    // Always later, never inside the caller: a caller may still be setting up.
    QMetaObject::invokeMethod(
        run->context.data(),
        [run] {
            if (run->done)
                run->done(run->map);
        },
        Qt::QueuedConnection);
}

void keepDownload(DownloadRun &run, const QString &source, const QUrl &url, const std::optional<QByteArray> &bytes)
{
    // The header tells a picture from other bytes; decoding it here would
    // hold the window, and the page decodes it when it is drawn.
    if (!bytes || run.folder.isEmpty() || !ImageDecoder::sizeOfData(*bytes).isValid())
        return;
    const QString path = QDir(run.folder).filePath(NotePDFExporter::downloadName(url));
    QFile file(path);
    // A short write, such as on a full disk, counts as a failure: the partial file is removed and
    // the source stays out of the map, so its lookup falls back to the caller's resolver.
    if (file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size()) {
        file.close();
        run.map.insert(source, QUrl::fromLocalFile(path));
    } else {
        file.close();
        QFile::remove(path);
    }
}

// A private folder for the downloads of one export, gone with the last
// reference to it whatever way the export ends.
std::shared_ptr<QTemporaryDir> downloadFolder()
{
    auto dir = std::make_shared<QTemporaryDir>(QDir::temp().filePath(u"vellora-pdf-XXXXXX"_s));
    return dir;
}

// Any failure of a drawing, as the text the user sees.
std::optional<QString> renderCatching(const QList<NotePDFExporter::Piece> &pieces, const QString &title,
                                      const QString &path)
{
    // Nothing may leave this function as an exception: it runs on the worker, and its return value
    // is how the main thread learns the outcome. No value means success.
    try {
        NotePDFExporter::render(pieces, title, path);
        return std::nullopt;
    } catch (const NotePDFExporter::ExportError &e) {
        return e.message();
    } catch (...) {
        return NotePDFExporter::ExportError().message();
    }
}

} // namespace

QString NotePDFExporter::ExportError::message() const
{
    return u"无法创建 PDF 文件"_s;
}

const char *NotePDFExporter::ExportError::what() const noexcept
{
    // The bytes are kept in a member because the returned pointer must outlive this call; it holds
    // until the next call or the end of the exception object.
    m_what = message().toUtf8();
    return m_what.constData();
}

double NotePDFExporter::Piece::measure(double width) const
{
    // A piece carries either a block or a view; with neither it has no height and paints nothing.
    // The width is given here and not to paint, so a piece is measured before it is painted.
    if (block)
        return std::ceil(block->layout(width));
    if (view)
        return view->layoutAt(width);
    return 0;
}

void NotePDFExporter::Piece::paint(QPainter &painter, QPointF origin) const
{
    if (block)
        block->paint(painter, origin);
    else if (view)
        view->paintAt(painter, origin);
}

// --- entries

void NotePDFExporter::exportNote(const MeetingNote &note, Resolve resolve, const QObject *owner, const QString &path,
                                 QObject *context, Done done)
{
    auto folder = downloadFolder();
    // Both objects may be destroyed while the pictures are being fetched, so they are watched and
    // not held.
    QPointer<const QObject> guard(owner);
    QPointer<QObject> target(context);
    downloadRemoteImages(
        note.markdown, folder->isValid() ? folder->path() : QString(), context,
        [note, resolve = std::move(resolve), guard, target, path, folder, done = std::move(done)](
            QHash<QString, QUrl> map) mutable {
            // The owner has gone, or was null from the start: the export is reported as failed and
            // the downloads are removed at once.
            if (!guard) {
                folder->remove();
                return done(ExportError().message());
            }
            // A downloaded copy takes precedence over the caller's resolver, which is asked only
            // while the owner still exists.
            const Resolve combined = [map, resolve, guard](const QString &source) -> std::optional<QUrl> {
                if (const auto it = map.constFind(source); it != map.constEnd())
                    return *it;
                return guard && resolve ? resolve(source) : std::nullopt;
            };
            renderInBackground([note, combined] { return buildPieces(note, combined); }, note.meta.title, path,
                               folder, target, std::move(done));
        });
}

void NotePDFExporter::exportMarkdown(const QString &markdown, const QString &title, Resolve resolve,
                                     const QString &path, QObject *context, Done done)
{
    auto folder = downloadFolder();
    QPointer<QObject> target(context);
    downloadRemoteImages(
        markdown, folder->isValid() ? folder->path() : QString(), context,
        [markdown, title, resolve = std::move(resolve), path, folder, target,
         done = std::move(done)](QHash<QString, QUrl> map) mutable {
            const Resolve combined = [map, resolve](const QString &source) -> std::optional<QUrl> {
                if (const auto it = map.constFind(source); it != map.constEnd())
                    return *it;
                return resolve ? resolve(source) : std::nullopt;
            };
            const auto build = [markdown, title, combined] {
                QList<Piece> pieces = markdownPieces(markdown, printContext(combined), 0);
                // A text without any blocks would give a document with no pieces, so its title is
                // printed instead.
                if (pieces.isEmpty())
                    pieces << viewPiece(new PDFTitleText(title), 0);
                return pieces;
            };
            renderInBackground(build, title, path, folder, target, std::move(done));
        });
}

void NotePDFExporter::renderInBackground(const std::function<QList<Piece>()> &build, const QString &title,
                                         const QString &path, std::shared_ptr<QTemporaryDir> folder,
                                         QObject *context, Done done)
{
    // The pieces take their colours and texts as they are made, on the main
    // thread, in the light look whatever the desktop's; drawing them, the
    // long part, runs beside the window.
    auto pieces = std::make_shared<QList<Piece>>();
    try {
        const ScopedAppearance light(false, ScopedAppearance::Reach::thisThread);
        *pieces = build();
    } catch (...) {
        // A failed build is reported through done like a failed drawing, after the folder is
        // cleared.
        folder->remove();
        return done(ExportError().message());
    }
    // With the context gone there is nobody to report to, so the export ends here without calling
    // done.
    if (!context) {
        folder->remove();
        return;
    }
    // The watcher is a child of the context: if that is destroyed, done is no longer called, but
    // the worker runs on with its own references to the pieces and the folder.
    auto *watcher = new QFutureWatcher<std::optional<QString>>(context);
    // Connected before setFuture, so a drawing that ends very quickly cannot finish unnoticed.
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, pieces, done = std::move(done)] {
        // Deletion waits for the event loop, so the result can still be read below.
        watcher->deleteLater();
        // The drawing is over by now; clearing here releases the pieces on this thread and before
        // done runs.
        pieces->clear();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([pieces, title, path, folder] {
        const std::optional<QString> error = renderCatching(*pieces, title, path);
        folder->remove();
        return error;
    }));
}

void NotePDFExporter::downloadRemoteImages(const QString &markdown, const QString &folder, QObject *context,
                                           std::function<void(QHash<QString, QUrl>)> done)
{
    auto run = std::make_shared<DownloadRun>();
    run->folder = folder;
    run->context = context;
    run->done = std::move(done);
    QStringList sources = halvero::Markdown::imageSources(markdown);
    // A picture used several times is fetched once; all its uses look up the same key.
    sources.removeDuplicates();
    QList<std::pair<QString, QUrl>> fetches;
    for (const QString &source : sources) {
        // Strict parsing rejects malformed addresses, and those are left to the resolver like any
        // local path.
        const QUrl url(source, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == u"http" || scheme == u"https"))
            fetches.append({source, url});
    }
    if (fetches.isEmpty() || !context)
        return finishRun(run);
    // The full count is set before the first fetch, so an early answer cannot bring it to zero
    // while others have yet to start.
    run->pending = int(fetches.size());
    // The deadline ends the run with whatever has arrived by then, so one slow server cannot hold
    // up the export for good.
    QTimer::singleShot(downloadDeadlineMs, context, [run] { finishRun(run); });
    for (const auto &[source, url] : fetches) {
        RemoteImageLoader::shared().fetch(url, context, [run, source, url](std::optional<QByteArray> bytes) {
            // An answer after the deadline must not touch the map, which has been handed on, or
            // write into the folder, which may have been removed.
            if (run->finished)
                return;
            keepDownload(*run, source, url, bytes);
            if (--run->pending == 0)
                finishRun(run);
        });
    }
}

QString NotePDFExporter::downloadName(const QUrl &url)
{
    // Only a short, plain extension is taken over from the address: "photo.JPG" gives "JPG", while
    // "photo.jpeg2000" with its eight characters, ".png" with nothing before the dot, and a name
    // without a dot all give "img".
    static const QRegularExpression plain(u"^[A-Za-z0-9]{1,5}$"_s);
    const QString file = url.fileName();
    const int dot = file.lastIndexOf(u'.');
    QString extension = dot > 0 ? file.mid(dot + 1) : QString();
    if (!plain.match(extension).hasMatch())
        extension = u"img"_s;
    // The UUID keeps pictures of the same name from different addresses from overwriting one
    // another.
    return u"vellora-pdf-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces) + u'.' + extension;
}

// --- pieces

QList<NoteAttachment> NotePDFExporter::unshownImages(const MeetingNote &note)
{
    QSet<QString> shown;
    for (const QString &source : halvero::Markdown::imageSources(note.markdown)) {
        shown.insert(source);
        // Sources may be percent-encoded where attachment paths are not: "my%20photo.png" has to
        // match "my photo.png", so both spellings count as shown.
        shown.insert(QUrl::fromPercentEncoding(source.toUtf8()));
    }
    QList<NoteAttachment> out;
    for (const NoteAttachment &image : note.images())
        if (!shown.contains(image.path()))
            out << image;
    return out;
}

QList<NotePDFExporter::Piece> NotePDFExporter::buildPieces(const MeetingNote &note, const Resolve &resolve)
{
    const MDContext ctx = printContext(resolve);
    QList<Piece> pieces;
    // The order of appending is the order on paper. Each section title is marked to stay with the
    // piece after it, so it is not left alone at the foot of a page.
    pieces << viewPiece(new PDFHeader(note), 0);
    if (note.meta.meeting)
        pieces << viewPiece(new PDFMeetingCard(*note.meta.meeting), 18);
    const QList<NoteAttachment> audio = note.audio();
    if (!audio.isEmpty()) {
        pieces << viewPiece(new PDFSectionTitle(u"录音"_s, int(audio.size())), 22, true);
        for (const NoteAttachment &a : audio)
            pieces << viewPiece(new PDFAttachmentRow(a), 6);
    }
    const QString body = halvero::Markdown::dropTitle(note.markdown, note.meta.title).body;
    pieces << markdownPieces(body, ctx, 22);
    // Pictures the text already shows are left out here, so they are not printed twice.
    const QList<NoteAttachment> images = unshownImages(note);
    if (!images.isEmpty()) {
        pieces << viewPiece(new PDFSectionTitle(u"图片"_s, int(images.size())), 26, true);
        for (const NoteAttachment &image : images) {
            Piece piece;
            piece.block = std::make_shared<MDImageView>(image.originalName, image.path(), ctx, true);
            piece.gap = 10;
            pieces << piece;
        }
    }
    const QList<NoteAttachment> files = note.files();
    if (!files.isEmpty()) {
        pieces << viewPiece(new PDFSectionTitle(u"附件"_s, int(files.size())), 26, true);
        for (const NoteAttachment &f : files)
            pieces << viewPiece(new PDFAttachmentRow(f), 6);
    }
    return pieces;
}

QList<NotePDFExporter::Piece> NotePDFExporter::markdownPieces(const QString &markdown, const MDContext &ctx,
                                                              double firstGap)
{
    QList<Piece> pieces;
    double gap = firstGap;
    for (const MDBlock &block : halvero::Markdown::parse(markdown)) {
        if (const auto *list = std::get_if<MDBlock::List>(&block.value)) {
            // Each list item becomes its own piece, so a page can break between items. The view
            // gets the whole list and a range of one: for i = 2 the range {2, 3} covers the third
            // item.
            for (int i = 0; i < list->items.size(); ++i) {
                Piece piece;
                piece.block = std::make_shared<MDListView>(list->items, ctx, MDListView::Range{i, i + 1}, true);
                // The first item takes the gap due between blocks and the others the tighter row
                // spacing.
                piece.gap = i == 0 ? gap : MDListView::rowSpacing;
                pieces << piece;
            }
        } else {
            Piece piece;
            piece.block = MDBlockView::make(block, ctx, true);
            piece.gap = gap;
            // A heading should not end a page while its text starts the next.
            piece.keepWithNext = std::holds_alternative<MDBlock::Heading>(block.value);
            pieces << piece;
        }
        // The caller's gap applies only ahead of the first block.
        gap = MDBlockView::spacing;
    }
    return pieces;
}

// --- pages

QList<NotePDFExporter::Page> NotePDFExporter::layout(const QList<double> &heights, const QList<double> &gaps,
                                                      const QSet<int> &keepWithNext)
{
    const double H = contentHeight;
    QList<Page> pages(1);
    double y = 0;
    const int n = int(heights.size());
    for (int i = 0; i < n; ++i) {
        const double h = heights[i];
        const double g = gaps.value(i);
        // On an empty page a piece is placed whatever its height; moving it on would only leave a
        // blank page behind.
        if (!pages.last().isEmpty()) {
            double need = h;
            // A piece that stays with the next also needs room for the following gap and the start
            // of that piece. The start is capped at lookAhead, so a tall neighbour does not force
            // a break by its full height.
            if (keepWithNext.contains(i)) {
                const bool last = i == n - 1;
                need += gaps.value(last ? i : i + 1) + (last ? 0 : std::min(heights[i + 1], lookAhead));
            }
            // The need is capped at a page, so a piece taller than that starts on a fresh page
            // unless no height, gap included, has been used yet.
            if (y + g + std::min(need, H) > H) {
                pages.append(Page());
                y = 0;
            }
        }
        // A gap separates pieces on the same page, so it is dropped at the top of one.
        const double top = pages.last().isEmpty() ? 0 : y + g;
        const double room = H - top;
        if (h <= room) {
            pages.last() << Placement{i, top, 0, h};
            y = top + h;
            continue;
        }
        // The piece is cut into slices whose ranges follow on from one another. If H were 700, a
        // piece of 1500 at the top would give 0 to 700, 700 to 1400 and 1400 to 1500 on three
        // pages.
        pages.last() << Placement{i, top, 0, room};
        double done = room;
        double part = room;
        while (done < h) {
            pages.append(Page());
            part = std::min(H, h - done);
            pages.last() << Placement{i, 0, done, done + part};
            done += part;
        }
        // The next piece goes on below the last slice, at 100 in that example.
        y = part;
    }
    QList<Page> out;
    // With no pieces the initial page stays empty and is dropped, so the result can be an empty
    // list.
    for (const Page &page : pages)
        if (!page.isEmpty())
            out << page;
    return out;
}

void NotePDFExporter::drawFooter(QPainter &painter, const QString &title, int page, int pages)
{
    painter.save();
    // 8.5 is no whole pixel size; at 72 dpi a point is a unit of the page.
    QFont font = Theme::font(9);
    font.setPointSizeF(8.5);
    painter.setFont(font);
    painter.setPen(QColor(138, 138, 148));
    const QFontMetricsF metrics(font);
    // The footer sits on a line 26 pt above the bottom edge.
    const double bottom = pageHeight - footerBaseline;
    const QRectF titleRect(contentLeft, bottom - 12, 411, 12);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                     metrics.elidedText(title, Qt::ElideRight, titleRect.width()));
    const QString number = QStringLiteral("%1 / %2").arg(page).arg(pages);
    // The number is measured so that it can end at the right margin, which is as wide as the left
    // one.
    const double w = metrics.horizontalAdvance(number);
    painter.drawText(QRectF(pageWidth - contentLeft - w, bottom - 12, w + 1, 12),
                     Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, number);
    painter.restore();
}

void NotePDFExporter::render(const QList<Piece> &pieces, const QString &title, const QString &path)
{
    // The look is set per thread, so the scope opened while the pieces were built does not reach
    // the worker and has to be opened again here.
    const ScopedAppearance light(false, ScopedAppearance::Reach::thisThread);
    draw(pieces, title, path);
}

void NotePDFExporter::draw(const QList<Piece> &pieces, const QString &title, const QString &path)
{
    QList<double> heights;
    QList<double> gaps;
    QSet<int> keep;
    for (int i = 0; i < pieces.size(); ++i) {
        // Heights, gaps and the keep set share the index of the piece, which is also what a
        // Placement refers to.
        heights << pieces[i].measure(contentWidth);
        gaps << pieces[i].gap;
        if (pieces[i].keepWithNext)
            keep.insert(i);
    }
    // All pages are laid out before the first is drawn, because each footer states the total.
    const QList<Page> pages = layout(heights, gaps, keep);

    // The document goes to a temporary file beside the target and replaces
    // it only when finished: a failed export never leaves half a PDF over
    // one the user had.
    QSaveFile file(path);
    // Unbuffered writing lets a failed write show up in the result of write itself.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw ExportError();
    // The PDF is made in memory first, because its text maps are rewritten in the finished bytes
    // before anything goes to the file.
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    // Declared outside the block because the maps are needed after the document, which collects
    // them while drawing, has been destroyed.
    PDFDocument::TextMaps texts;
    {
        PDFDocument document(&buffer, title, u"澜序"_s);
        QPainter painter;
        if (!painter.begin(&document)) {
            file.cancelWriting();
            throw ExportError();
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const int count = int(pages.size());
        for (int p = 0; p < count; ++p) {
            if (p > 0)
                document.newPage();
            // Each placement is drawn under a clip of its slice; the views
            // draw only what reaches into the clip, so a block taller than a
            // page costs each page its own slice, not the whole block.
            for (const Placement &placement : pages[p]) {
                const double s = placement.to - placement.from;
                painter.save();
                painter.setClipRect(QRectF(contentLeft, contentTop + placement.y, contentWidth, s));
                // The origin is moved up by the part already printed: a slice from 700 to 1400 at
                // the top of a page is painted with its origin 700 above the content area, and the
                // clip lets just that part through.
                pieces[placement.piece].paint(painter,
                                              QPointF(contentLeft, contentTop + placement.y - placement.from));
                painter.restore();
            }
            drawFooter(painter, title, p + 1, count);
        }
        painter.end();
        texts = document.textMaps();
    }
    // When set, this gets the bytes before the text maps are rewritten, so its changes are subject
    // to the check that follows.
    if (alterWritten)
        alterWritten(pdf);
    // Without its text maps the document's text reads back wrong (radicals
    // for ideographs, ligatures, lost digits): that is no export.
    if (!PDFDocument::rewriteTextMaps(pdf, texts)) {
        file.cancelWriting();
        throw ExportError();
    }
    // A set failWhileWriting takes the same path as a short write: the temporary file is discarded
    // and the target stays as it was.
    if (file.write(pdf) != pdf.size() || failWhileWriting) {
        file.cancelWriting();
        throw ExportError();
    }
    // Only commit replaces the target, and it can still fail, so its result decides whether the
    // export succeeded.
    if (!file.commit())
        throw ExportError();
}

} // namespace vellora
