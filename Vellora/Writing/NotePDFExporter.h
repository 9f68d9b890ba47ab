#pragma once

#include "records/Notes.h"
#include "Writing/MDContext.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QTemporaryDir;

namespace vellora {

class MDBlockView;
class PDFPageView;

// Writes a minutes record, or a free Markdown note, as a paginated A4 PDF:
// the document is a list of pieces (header, meeting, recordings, one per
// Markdown block or list item, pictures the text does not show, files),
// measured at the print width, placed on pages that keep headings with what
// follows and cut over-tall pieces into page-high slices, and drawn as
// vectors with a footer line on each page. Web pictures are fetched first so
// that they print. The drawing runs off the main thread, and every failure
// of an export comes back as the text of its `done`.
class NotePDFExporter {
public:
    static constexpr double pageWidth = 595;
    static constexpr double pageHeight = 842;
    static constexpr double contentWidth = 491;
    static constexpr double contentLeft = 52;
    static constexpr double contentTop = 56;    // below the top edge of the page
    static constexpr double contentHeight = 722;
    static constexpr double footerBaseline = 26; // above the bottom edge
    static constexpr double lookAhead = 60;

    // The export could not be written; the text is what the user sees.
    class ExportError : public std::exception {
    public:
        enum class Kind { cannotCreate };
        explicit ExportError(Kind kind = Kind::cannotCreate) : m_kind(kind) {}
        Kind kind() const { return m_kind; }
        QString message() const;
        const char *what() const noexcept override;

    private:
        Kind m_kind;
        mutable QByteArray m_what;
    };

    // One block of the document: a Markdown block or a page view.
    struct Piece {
        std::shared_ptr<MDBlockView> block;
        std::shared_ptr<PDFPageView> view;
        double gap = 0;          // above it, unless it starts a page
        bool keepWithNext = false;

        // Lays the piece out at the width; its height rounded up to a point.
        double measure(double width) const;
        void paint(QPainter &painter, QPointF origin) const;
    };

    // Where a piece, or a slice of it, lands on a page.
    struct Placement {
        int piece = 0;
        double y = 0;        // from the top of the content area
        double from = 0;     // the drawn slice of the piece, from its top
        double to = 0;
        bool operator==(const Placement &) const = default;
    };
    using Page = QList<Placement>;

    using Resolve = std::function<std::optional<QUrl>(const QString &source)>;
    // Called once with nullopt on success or the user's text of the failure.
    using Done = std::function<void(std::optional<QString> error)>;

    // Prints the record as given (the caller flushes and reads it first);
    // `resolve` finds the record's own pictures. `owner` is what the resolver
    // reads from: once it is gone the export fails rather than print the
    // record without them. `done` runs on the main thread, and not at all
    // once context is gone.
    static void exportNote(const halvero::MeetingNote &note, Resolve resolve, const QObject *owner,
                           const QString &path, QObject *context, Done done);
    // Prints a Markdown text under a title; an empty text prints the title.
    static void exportMarkdown(const QString &markdown, const QString &title, Resolve resolve, const QString &path,
                               QObject *context, Done done);

    // Source as written → downloaded file, for every web picture of the text
    // that could be fetched (the limits of RemoteImageLoader hold), saved
    // into folder. Never fails; a source that cannot be had is left out.
    static void downloadRemoteImages(const QString &markdown, const QString &folder, QObject *context,
                                     std::function<void(QHash<QString, QUrl>)> done);
    // The file name of a downloaded picture: a fresh UUID with the URL's
    // extension when it is 1–5 ASCII letters or digits, else "img".
    static QString downloadName(const QUrl &url);

    static QList<Piece> buildPieces(const halvero::MeetingNote &note, const Resolve &resolve);
    static QList<Piece> markdownPieces(const QString &markdown, const MDContext &ctx, double firstGap);
    // The pictures of the record that its text does not show.
    static QList<halvero::NoteAttachment> unshownImages(const halvero::MeetingNote &note);

    // Draws the pieces into the file in the light look; throws ExportError.
    // An existing file is replaced only by a finished document.
    static void render(const QList<Piece> &pieces, const QString &title, const QString &path);
    static QList<Page> layout(const QList<double> &heights, const QList<double> &gaps, const QSet<int> &keepWithNext);
    static void drawFooter(QPainter &painter, const QString &title, int page, int pages);

    // Tests set it to make a write fail after the document was begun.
    static inline bool failWhileWriting = false;
    // Tests set it to change the document as Qt wrote it, before its text
    // maps are rewritten.
    static inline std::function<void(QByteArray &)> alterWritten;
    // The web pictures of one export are fetched together and waited for
    // this long at most, however many there are.
    static inline int downloadDeadlineMs = 10000;

private:
    // Builds the pieces on the calling (main) thread in the light look, then
    // draws and writes them on a worker thread; `done` on the main thread.
    static void renderInBackground(const std::function<QList<Piece>()> &build, const QString &title,
                                   const QString &path, std::shared_ptr<QTemporaryDir> folder, QObject *context,
                                   Done done);
    static void draw(const QList<Piece> &pieces, const QString &title, const QString &path);
};

} // namespace vellora
