/*
 * Paints a row of four labelled steps with connectors, cross-fading whenever the stage changes.
 * setStage() records the old and new stage and starts the fade; setTime() must then be called with
 * a running clock to advance it and to turn the spinner. Painting splits each stage into a cached
 * still picture and a spinner ring drawn over it, so an ordinary frame repaints just one badge.
 * The still and the spinner take their positions from the same row layout, cached per stage until
 * the width changes.
 */
#include "Duo/StageBar.h"

#include "Duo/Neon.h"
#include "Support/Appearance.h"
#include "Support/Easing.h"
#include "Support/Spinner.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

// Names and icons are matched by index, and the painting loops count to 4 with 3 connectors, so
// another step means changing those numbers as well as both lists.
const QStringList StageBar::names{u"分析口述"_s, u"检索记录"_s, u"汇总信息"_s, u"撰写文章"_s};
const QStringList StageBar::icons{u"waveform"_s, u"magnifyingglass"_s, u"point.3.connected.trianglepath.dotted"_s,
                                  u"pencil.and.outline"_s};

namespace {

constexpr double badge = 22;
constexpr double gap = 6;
constexpr double connectorPadding = 8;

} // namespace

StageBar::StageBar(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StageBar::setStage(int stage)
{
    if (stage == m_stage)
        return;
    // A change during a fade drops the stage that was fading out: going 0 to 1 and then quickly to
    // 2 fades from 1 to 2.
    m_previous = m_stage;
    m_stage = stage;
    m_change.start(isVisible());
    update();
}

void StageBar::setTime(double t)
{
    m_t = t;
    // The frame that ends the cross-fade still repaints the whole bar.
    if (m_change.frame(t)) {
        update();
        return;
    }
    // Only the spinner turns; the labels stay put between stage changes.
    if (m_stage >= 0 && m_stage < names.size())
        update(badgeRect(m_stage).toAlignedRect());
}

double StageBar::changeProgress() const
{
    return m_change.progress();
}

StageBar::Step StageBar::step(int index, int stage)
{
    // For stage 2, steps 0 and 1 are done, 2 is current and 3 is ahead. A stage of -1 puts every
    // step ahead and 4 makes every step done; neither has a spinner.
    return index < stage ? Step::done : index == stage ? Step::current : Step::ahead;
}

QSize StageBar::sizeHint() const
{
    return QSize(520, int(badge));
}

void StageBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double p = changeProgress();
    // At p = 0.25 the old stage is drawn at 0.75 and the new one at 0.25, each with its own
    // spinner. At p = 1 the opacity is never touched and one stage is drawn.
    if (p < 1) {
        painter.setOpacity(1 - p);
        paintStages(painter, m_previous);
        painter.setOpacity(p);
    }
    if (p > 0)
        paintStages(painter, m_stage);
}

const StageBar::RowLayout &StageBar::rowLayout(int stage) const
{
    // The result refers into m_rows, so don't hold it across a call for another stage or after a
    // resize, which may move or clear the entries.
    if (m_rowsWidth != width()) {
        m_rows.clear();
        m_rowsWidth = width();
    }
    auto found = m_rows.constFind(stage);
    if (found != m_rows.constEnd())
        return *found;
    RowLayout row;
    double fixed = 0;
    for (int i = 0; i < 4; ++i) {
        const bool current = step(i, stage) == Step::current;
        const QFont font = Theme::font(11.5, current ? QFont::DemiBold : QFont::Normal);
        row.labelWidths.append(QFontMetricsF(font).horizontalAdvance(names[i]));
        fixed += badge + gap + row.labelWidths[i];
    }
    // Badges, gaps and paddings take 4 * 28 + 3 * 22 = 178. With labels 200 wide in a 520-wide
    // bar, each connector gets (520 - 378) / 3, about 47.3. In a bar too narrow for the fixed
    // parts the connectors shrink to 0 and the row runs past the right edge.
    fixed += 3 * (gap + 2 * connectorPadding);
    row.connector = std::max(0.0, (width() - fixed) / 3);
    return *m_rows.insert(stage, row);
}

QRectF StageBar::badgeRect(int stage) const
{
    const auto &[labelWidths, connector] = rowLayout(stage);
    double x = 0;
    // These advances must match those in paintStill(), or the spinner would leave its badge.
    for (int i = 0; i < stage; ++i)
        x += badge + gap + labelWidths[i] + gap + 2 * connectorPadding + connector;
    return QRectF(x, height() / 2.0 - badge / 2, badge, badge);
}

void StageBar::paintStages(QPainter &painter, int stage)
{
    // The colours are read on every frame, the pictures made only when one
    // of them, the size or the pixel ratio changes.
    const QList<QRgb> look{Theme::raised().color().rgba(), Theme::text().color().rgba(),
                           Theme::text3().color().rgba(),  Theme::cardBorder().color().rgba(),
                           Neon::accent().rgba(),          Neon::cyanMix().rgba(),
                           Neon::violetMix().rgba()};
    const double ratio = Neon::ratioOf(painter);
    if (look != m_stillsLook) {
        m_stills.clear();
        m_stillsLook = look;
    }
    QImage &still = m_stills[stage];
    // The size is compared in device pixels, rounded up: 520 by 22 at a ratio of 1.25 is 650 by
    // 28. It has to agree with the size of the sprite, or each frame would ask for the picture
    // again.
    if (still.isNull() || still.devicePixelRatio() != ratio
        || still.size() != QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)))) {
        const QString key = u"stage-bar:%1:%2:%3:%4:%5:%6:%7:%8:%9"_s.arg(stage)
                                .arg(look[0], 0, 16)
                                .arg(look[1], 0, 16)
                                .arg(look[2], 0, 16)
                                .arg(look[3], 0, 16)
                                .arg(look[4], 0, 16)
                                .arg(look[5], 0, 16)
                                .arg(look[6], 0, 16)
                                .arg(Theme::font(11.5).key());
        still = Neon::sprite(key, QSizeF(size()), ratio, [&](QPainter &p) { paintStill(p, stage); });
    }
    painter.drawImage(QPointF(0, 0), still);
    if (stage < 0 || stage >= names.size())
        return;
    // The spinner turns once a second with the sheet's clock, inside the
    // current step's badge.
    Spinner::paintRing(painter, badgeRect(stage), 6, 1.6, Neon::cyanMix(), std::fmod(360.0 * m_t, 360.0));
}

void StageBar::paintStill(QPainter &painter, int stage)
{
    const double mid = height() / 2.0;
    const auto &[labelWidths, connector] = rowLayout(stage);
    double x = 0;
    for (int i = 0; i < 4; ++i) {
        const Step state = step(i, stage);
        const QRectF circle(x, mid - badge / 2, badge, badge);
        QPainterPath disc;
        disc.addEllipse(circle);
        if (state == Step::current)
            Neon::paintShadow(painter, disc, Neon::accent(0.45), 5);
        if (state == Step::done) {
            painter.fillPath(disc, Neon::accent());
            const double side = 10;
            Neon::paintSymbol(painter, QRectF(circle.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                              u"checkmark"_s, QColor(Qt::white));
        } else if (state == Step::current) {
            painter.fillPath(disc, Theme::raised().color());
        } else {
            QColor fill = Theme::raised().color();
            fill.setAlphaF(fill.alphaF() * 0.6);
            painter.fillPath(disc, fill);
            const double side = 10;
            // Icons appear just on steps ahead, so the first one shows only for a stage below 0.
            Neon::paintSymbol(painter, QRectF(circle.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                              icons[i], Theme::text3().color());
        }
        x += badge + gap;
        painter.setFont(Theme::font(11.5, state == Step::current ? QFont::DemiBold : QFont::Normal));
        painter.setPen(state == Step::ahead ? Theme::text3().color() : Theme::text().color());
        painter.drawText(QRectF(x, 0, labelWidths[i] + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, names[i]);
        x += labelWidths[i];
        if (i < 3) {
            x += gap + connectorPadding;
            const QRectF bar(x, mid - 0.75, connector, 1.5);
            // A connector takes the state of the step on its left: at stage 2 the first two have
            // the gradient and the third is plain.
            if (state == Step::done)
                painter.fillRect(bar, Neon::gradient(bar));
            else
                painter.fillRect(bar, Theme::cardBorder().color());
            x += connector + connectorPadding;
        }
    }
}

} // namespace vellora
