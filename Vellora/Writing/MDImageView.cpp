/*
 * Shows one picture with an optional caption, or a placeholder in its stead. The constructor sorts
 * the source into a state, and callbacks from the cache or the loader later turn loading into a
 * picture or a failure and report the change. layout turns the state into the picture's rectangle
 * and the caption's top, which paint and hit then rely on, so it has to run before the first paint
 * and again after a change of state. In print mode no callback is registered: layout reads the
 * file's header and paint decodes the pixels.
 */
#include "Writing/MDImageView.h"

#include "Writing/ImageCache.h"
#include "Platform/ImageDecoder.h"
#include "Platform/RemoteImageLoader.h"
#include "Support/CardSurface.h"
#include "Support/ContinuousCorners.h"
#include "Support/IconButton.h"
#include "Support/Spinner.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QPainter>

#include <cmath>

namespace vellora {

namespace {
constexpr double radius = 8;
constexpr double placeholderPadding = 12;
constexpr double placeholderRadius = 8;
constexpr double spinnerSide = 16;

// The placeholder's text beside its symbol, in a box of the width.
double placeholderTextWidth(double boxWidth)
{
    // Takes off what paintPlaceholder puts around the text: padding on both sides, the symbol and
    // the 6 between symbol and text. The two must change together. A box too narrow for all that
    // still gives the text a width of 1.
    return std::max(boxWidth - placeholderPadding * 2 - symbolSide(Theme::caption().pixelSize()) - 6, 1.0);
}
} // namespace

// The state starts as missing, so whatever no branch below picks up (no resolver, an unresolved
// source, an invalid URL, a file the cache reports as missing, refused or not a file) ends as the
// placeholder without further code.
MDImageView::MDImageView(const QString &alt, const QString &src, const MDContext &ctx, bool printMode)
    : MDBlockView(ctx, printMode), m_alt(alt), m_src(src), m_guard(std::make_unique<QObject>())
{
    const std::optional<QUrl> url = ctx.resolve ? ctx.resolve(src) : std::nullopt;
    if (url && url->isLocalFile()) {
        m_file = *url;
        const ImageCache::Lookup found = ImageCache::find(*url);
        m_notAFile = found.state == ImageCache::Lookup::State::notAFile;
        m_tooLarge = found.state == ImageCache::Lookup::State::tooLarge;
        if (printMode) {
            // Nothing is read here, on the window's thread: the header when
            // the export lays the page out, the pixels when it draws it.
            if (found.state != ImageCache::Lookup::State::missing && !m_notAFile && !m_tooLarge)
                m_state = State::local;
        } else if (found.state == ImageCache::Lookup::State::ready) {
            m_image = found.image;
        } else if (found.state == ImageCache::Lookup::State::undecoded) {
            // Set before the request, so that an answer delivered during the call itself would not
            // be overwritten with loading.
            m_state = State::loading;
            ImageCache::request(*url, m_guard.get(), [this](QImage image) {
                m_image = std::move(image);
                m_state = m_image.isNull() ? State::missing : State::local;
                // The callback hands over only an image, so a null one is looked up again to learn
                // whether size was the reason; missingText words the placeholder by it.
                m_tooLarge = m_image.isNull() && ImageCache::find(m_file).state == ImageCache::Lookup::State::tooLarge;
                // The height goes from the spinner's box to that of the picture or placeholder, so
                // the owner has to lay out again.
                changed();
            });
        }
        // A ready entry counts as local only with pixels in it. In print mode m_image is still
        // null here and the state chosen above stands.
        if (!m_image.isNull())
            m_state = State::local;
    } else if (url && url->isValid() && !url->isEmpty()) {
        // In print mode this state is final, since no load is started: the page gets the still
        // ring in the spinner's box.
        m_state = State::loading;
        // A printed page is drawn once, off the main thread: a picture the
        // export could not fetch beforehand would arrive too late.
        if (!printMode) {
            RemoteImageLoader::shared().load(*url, m_guard.get(), [this](QImage image) {
                m_image = std::move(image);
                m_state = m_image.isNull() ? State::missing : State::remote;
                if (m_state == State::missing)
                    m_missing.reset();
                changed();
            });
        }
    }
    if (!alt.isEmpty())
        m_caption = std::make_unique<MDText>(alt, MDText::Style{Theme::caption(), Theme::text3().color()});
}

MDImageView::~MDImageView() = default;

QString MDImageView::missingText() const
{
    // The flags are tested before the general case because they say more than that the picture is
    // absent. The source is appended as it was written, not as it was resolved.
    if (m_notAFile)
        return QStringLiteral("图片链接指向的不是文件：") + m_src;
    if (m_tooLarge)
        return QStringLiteral("图片太大，无法显示：") + m_src;
    return QStringLiteral("图片不存在：") + m_src;
}

MDText::Style MDImageView::placeholderStyle() const
{
    return MDText::Style{Theme::caption(), Theme::text3().color()};
}

QImage MDImageView::printedImage(const QPainter &painter, const QRectF &box) const
{
    // The device's own resolution (a PDF's is 72 dpi) would print photos and
    // screenshots soft; a printer's gets their detail onto paper.
    const double scale = printResolution / std::max(painter.device()->logicalDpiX(), 1);
    // The device transform brings in the painter's scaling, so the pixel count follows the size on
    // the page. At 72 dpi the scale is 300 / 72, about 4.17: a box 100 device units wide asks for
    // 417 pixels, rounded up.
    const QRectF onDevice = painter.deviceTransform().mapRect(box);
    return ImageDecoder::decodeFile(m_file.toLocalFile(), QSize(int(std::ceil(onDevice.width() * scale)),
                                                                int(std::ceil(onDevice.height() * scale))));
}

double MDImageView::layout(double width)
{
    m_width = width;
    double y = 0;
    if (m_printMode && m_state == State::local && m_image.isNull()) {
        // The header is read once and kept; laying out again at another width reuses the size.
        if (!m_printSize)
            m_printSize = ImageDecoder::sizeOfFile(m_file.toLocalFile());
        // Turning the state to missing here, ahead of the branches below, sends this same pass to
        // the placeholder. It also guarantees that m_printSize is valid wherever it is used as the
        // picture's size.
        if (!m_printSize->isValid()) {
            m_state = State::missing;
            m_tooLarge = ImageDecoder::exceedsLimit(m_file.toLocalFile());
        }
    }
    if (m_state == State::local || m_state == State::remote) {
        const QSizeF own = m_image.isNull() ? QSizeF(*m_printSize) : m_image.deviceIndependentSize();
        // A local picture is never drawn larger than it is; a web one takes the width.
        const double boxWidth = m_state == State::local ? std::min(width, own.width()) : width;
        // The picture keeps its proportions inside boxWidth by maxHeight. At a width of 800, a
        // local 300 × 200 picture stays as it is, a web one of 400 × 100 grows to 800 × 200, and
        // one of 1600 × 1200 is held by the height at 640 × 480, which a web picture centres with
        // x = 80 and a local one keeps at the left.
        const QSizeF fitted = own.scaled(QSizeF(boxWidth, maxHeight), Qt::KeepAspectRatio);
        const double x = m_state == State::remote ? (width - fitted.width()) / 2 : 0;
        m_picture = QRectF(QPointF(x, 0), fitted);
        y = fitted.height();
    } else if (m_state == State::loading) {
        m_picture = QRectF(0, 0, width, spinnerBox);
        y = spinnerBox;
    } else {
        // Built on first need, since most of the wording depends on flags that may be set only
        // after construction.
        if (!m_missing)
            m_missing = std::make_unique<MDText>(missingText(), placeholderStyle());
        const double iconSide = symbolSide(Theme::caption().pixelSize());
        const double textHeight = m_missing->layout(placeholderTextWidth(width));
        // The taller of text and symbol decides, with padding above and below: text 40 high beside
        // a smaller symbol gives 64.
        m_picture = QRectF(0, 0, width, std::max(textHeight, iconSide) + placeholderPadding * 2);
        y = m_picture.height();
    }
    if (m_caption) {
        y += gap;
        m_captionTop = y;
        y += m_caption->layout(width);
    }
    return m_height = y;
}

void MDImageView::paint(QPainter &painter, QPointF origin) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF picture = m_picture.translated(origin);
    switch (m_state) {
    case State::local:
    case State::remote: {
        // Only a printed picture has no pixels at this point. They are decoded for this one call
        // and dropped after it.
        const QImage image = m_image.isNull() ? printedImage(painter, picture) : m_image;
        if (image.isNull()) {
            // The header read well but the pixels did not: the placeholder
            // takes the place laid out for the picture.
            MDText text(missingText(), placeholderStyle());
            // layout had accepted the header and so built no m_missing; this text is made and
            // measured here, at the width left inside the picture's box.
            text.layout(placeholderTextWidth(picture.width()));
            paintPlaceholder(painter, picture, text);
            break;
        }
        const QPainterPath shape = continuousRoundedRect(picture, radius);
        // The inner save confines the rounded clip to the image, so the border below is not cut by
        // it. Intersecting keeps a clip the caller has already set.
        painter.save();
        painter.setClipPath(shape, Qt::IntersectClip);
        painter.drawImage(picture, image);
        painter.restore();
        if (m_state == State::local) {
            painter.setPen(QPen(Theme::cardBorder().color(), 1));
            // Moved in by half the pen's width, so the whole line lies within the picture's
            // rectangle.
            painter.drawPath(continuousRoundedRect(picture.adjusted(0.5, 0.5, -0.5, -0.5), radius));
        }
        break;
    }
    case State::loading: {
        // The page's picture is drawn only when something changes: the ring
        // holds still where a spinner widget would start turning.
        const QRectF spinner(picture.center() - QPointF(spinnerSide / 2, spinnerSide / 2),
                             QSizeF(spinnerSide, spinnerSide));
        Spinner::paintRing(painter, spinner, 0, 2, Theme::text3().color(), Spinner::Style{}.startDegrees);
        break;
    }
    case State::missing:
        // m_missing comes from layout alone, so a view that has just turned missing must be laid
        // out before it is painted.
        paintPlaceholder(painter, picture, *m_missing);
        break;
    }
    painter.restore();
    if (m_caption)
        m_caption->paint(painter, origin + QPointF(0, m_captionTop));
}

// The text starts at the top padding and the symbol is hung from its first baseline, with 85% of
// its side above that line, so it stays beside the first line when a long source wraps.
void MDImageView::paintPlaceholder(QPainter &painter, const QRectF &box, const MDText &text) const
{
    Card::paintBackground(painter, box, placeholderRadius, false);
    Card::paintBorder(painter, box, placeholderRadius);
    const double iconSide = symbolSide(Theme::caption().pixelSize());
    const QPointF textOrigin(box.left() + placeholderPadding + iconSide + 6, box.top() + placeholderPadding);
    Symbols::paint(painter,
                   QRectF(box.left() + placeholderPadding, textOrigin.y() + text.firstBaseline() - iconSide * 0.85,
                          iconSide, iconSide),
                   QStringLiteral("photo.badge.exclamationmark"), Theme::text3().color());
    text.paint(painter, textOrigin);
}

// Only a local picture on screen reacts, because openImage takes a file URL. The caption, the
// spinner and the placeholder report nothing.
MDHit MDImageView::hit(QPointF point)
{
    MDHit hit;
    if (m_state == State::local && m_picture.contains(point) && !m_printMode) {
        hit.kind = MDHit::Kind::image;
        hit.image = m_file;
    }
    return hit;
}

} // namespace vellora
