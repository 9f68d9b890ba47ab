/*
 * Draws a card-like button straight onto the widget and leaves click handling to QAbstractButton.
 * Colours and fonts are asked for again in each paint, so the constructor only has to request a
 * repaint when the appearance or the ball colour changes. The tile size and the text metrics feed
 * both the size hint and the painting, so the two must change together.
 */
#include "Duo/RudeveruButton.h"

#include "aids/ArticleComposer.h"
#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/IconButton.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

constexpr double paddingX = 10;
constexpr double paddingY = 8;
constexpr double tile = 30;
constexpr double spacing = 10;

const QString pitch = u"说一段话，生成一篇文章"_s;

} // namespace

RudeveruButton::RudeveruButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setToolTip(u"语音生成文章：结合你的会议纪要、灵感日记和笔记"_s);
    setAccessibleName(halvero::ArticleComposer::name);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // qOverload<>() picks update() without arguments; QWidget::update has several overloads, so
    // its bare address would be ambiguous.
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    connect(&AccentStore::shared(), &AccentStore::ballChanged, this, qOverload<>(&QWidget::update));
}

QSize RudeveruButton::sizeHint() const
{
    const double text = QFontMetricsF(Theme::font(13, QFont::DemiBold)).height() + 1
        + QFontMetricsF(Theme::meta()).height();
    // The taller of tile and text sets the height, rounded up so no fraction is cut off: a text
    // height of 34.5 gives 16 + 34.5 = 50.5, hence 51, while any text under 30 gives 46.
    return QSize(232, int(std::ceil(2 * paddingY + std::max(tile, text))));
}

void RudeveruButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const DynamicColor accent = AccentStore::shared().color(1);
    painter.fillPath(continuousRoundedRect(box, 12), AccentStore::shared().color(0.12).color());
    painter.setPen(QPen(AccentStore::shared().color(0.2).color(), 1));
    // The pen is centred on its path, so the half-point inset keeps the whole line inside the
    // widget; the radius shrinks by the same half point to follow the card's corners.
    painter.drawPath(continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 11.5));
    // Set after the card and its border are drawn, so a press dims only the contents.
    if (isDown())
        painter.setOpacity(0.75);

    const QRectF square(paddingX, (box.height() - tile) / 2, tile, tile);
    painter.fillPath(continuousRoundedRect(square, 8), Theme::surface().color());
    const double wand = symbolSide(14);
    Symbols::paint(painter, QRectF(square.center().x() - wand / 2, square.center().y() - wand / 2, wand, wand),
                   u"wand.and.stars"_s, accent.color());

    const double mic = symbolSide(11);
    const double right = box.width() - paddingX;
    Symbols::paint(painter, QRectF(right - mic, (box.height() - mic) / 2, mic, mic), u"mic.fill"_s, accent.color());

    const QFont nameFont = Theme::font(13, QFont::DemiBold);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF metaMetrics(Theme::meta());
    const double left = square.right() + spacing;
    // At a width of 232 the text starts at 50 and ends 10 before the microphone, whose right edge
    // is at 222. The clamp keeps a very narrow button from passing a negative width on.
    const double width = std::max(0.0, right - mic - spacing - left);
    const double top = (box.height() - nameMetrics.height() - 1 - metaMetrics.height()) / 2;
    painter.setFont(nameFont);
    painter.setPen(Theme::text().color());
    painter.drawText(QRectF(left, top, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     halvero::ArticleComposer::name);
    painter.setFont(Theme::meta());
    painter.setPen(Theme::text3().color());
    painter.drawText(QRectF(left, top + nameMetrics.height() + 1, width, metaMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, metaMetrics.elidedText(pitch, Qt::ElideRight, width));
}

} // namespace vellora
