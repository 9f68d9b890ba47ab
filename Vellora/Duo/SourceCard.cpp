/*
 * Draws a small card with a shadow, an icon and two lines of text, a record's title above its
 * kind. One static routine, paint(), serves both uses: the widget calls it from its paint event
 * with the record it holds, and picture() calls it inside a sprite that other views can keep. Card
 * height, text position and sprite size come from the same paddings and font functions, so they
 * change together.
 */
#include "Duo/SourceCard.h"

#include "Duo/Neon.h"
#include "Support/ContinuousCorners.h"
#include "Support/IconButton.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

constexpr double paddingX = 10;
constexpr double paddingY = 7;
constexpr double iconGap = 7;

QFont titleFont()
{
    return Theme::font(11.5, QFont::DemiBold);
}

QFont kindFont()
{
    return Theme::font(9.5);
}

} // namespace

SourceCard::SourceCard(const halvero::ArticleComposer::Pick &pick, QWidget *parent)
    : QWidget(parent)
    , m_pick(pick)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString SourceCard::symbol(const QString &kind)
{
    // Kinds are matched by their exact text; anything else, an empty kind included, gets the
    // pencil.
    if (kind == u"会议纪要"_s)
        return u"doc.text"_s;
    if (kind == u"灵感日记"_s)
        return u"sparkles"_s;
    return u"square.and.pencil"_s;
}

double SourceCard::cardHeight()
{
    // The 1 is the gap between the two lines; paint() uses it again to centre the text, so change
    // both together.
    return 2 * paddingY + QFontMetricsF(titleFont()).height() + 1 + QFontMetricsF(kindFont()).height();
}

void SourceCard::paint(QPainter &painter, const QPointF &centre, const halvero::ArticleComposer::Pick &pick)
{
    const double h = cardHeight();
    const QRectF box(centre.x() - cardWidth / 2, centre.y() - h / 2, cardWidth, h);
    const QPainterPath shape = continuousRoundedRect(box, 10);
    Neon::paintShadow(painter, shape, QColor(0, 0, 0, int(255 * 0.06)), 8, QPointF(0, 2));
    painter.fillPath(shape, Theme::surface().color());
    // The outline is inset by half its 1-pixel pen and its radius cut from 10 to 9.5, so the
    // stroke stays inside the filled shape.
    painter.setPen(QPen(Neon::accent(0.3), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 9.5));

    const double icon = symbolSide(11);
    Symbols::paint(painter, QRectF(box.left() + paddingX, centre.y() - icon / 2, icon, icon),
                   symbol(pick.source.kind), Neon::cyanMix());
    const double left = box.left() + paddingX + icon + iconGap;
    // This leaves 170 - 10 - 7 - 10 = 143 less the icon's side; a longer title or kind ends in an
    // ellipsis.
    const double width = box.right() - paddingX - left;
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF kindMetrics(kindFont());
    const double top = centre.y() - (titleMetrics.height() + 1 + kindMetrics.height()) / 2;
    painter.setFont(titleFont());
    painter.setPen(Theme::text().color());
    painter.drawText(QRectF(left, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(pick.source.title, Qt::ElideRight, width));
    painter.setFont(kindFont());
    painter.setPen(Theme::text3().color());
    painter.drawText(QRectF(left, top + titleMetrics.height() + 1, width, kindMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, kindMetrics.elidedText(pick.source.kind, Qt::ElideRight, width));
}

QSizeF SourceCard::pictureSize()
{
    return QSizeF(cardWidth + 2 * spriteMargin, cardHeight() + 2 * spriteMargin);
}

QImage SourceCard::picture(const halvero::ArticleComposer::Pick &pick, double ratio)
{
    const QSizeF size = pictureSize();
    // Title and kind go in through one arg() call: with chained calls, a marker such as %9 inside
    // a title would be replaced by the kind. The \x1f keeps the two texts from running together.
    const QString key = u"source-card:%1:%2:%3:%4:%5:%6:%7\x1f%8\x1f%9"_s.arg(Theme::surface().color().rgba(), 0, 16)
                            .arg(Theme::text().color().rgba(), 0, 16)
                            .arg(Theme::text3().color().rgba(), 0, 16)
                            .arg(Neon::accent().rgba(), 0, 16)
                            .arg(Neon::cyanMix().rgba(), 0, 16)
                            .arg(titleFont().key())
                            .arg(kindFont().key())
                            .arg(pick.source.title, pick.source.kind);
    return Neon::sprite(key, size, ratio, [&](QPainter &p) {
        paint(p, QPointF(size.width() / 2, size.height() / 2), pick);
    });
}

QSize SourceCard::sizeHint() const
{
    return QSize(int(cardWidth) + 24, int(std::ceil(cardHeight())) + 24);
}

void SourceCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(rect()).center(), m_pick);
}

} // namespace vellora
