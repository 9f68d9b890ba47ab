/*
 * Draws the parse stages as a row of boxes and marks the one in use. The constructor builds one
 * node per stage and keeps it in a hash under the stage's integer value; refresh then walks the
 * same stages, sets each node's active flag and asks the detail callback for its status line.
 * Statuses are not watched, so the owner has to call refresh when one may have changed. Colours
 * are mostly fetched while painting.
 */
#include "Settings/ParsePipeline.h"

#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/ElidedLabel.h"
#include "Support/IconButton.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vellora {

namespace {

constexpr double nodeRadius = 12;
constexpr double tileRadius = 8;
constexpr int tileSide = 30;
constexpr double symbolPointSize = 14;
constexpr double chevronSize = 10;

class SymbolTile : public QWidget {
public:
    SymbolTile(QString symbol, QWidget *parent) : QWidget(parent), m_symbol(std::move(symbol))
    {
        setFixedSize(tileSide, tileSide);
    }
    // Changing this does not repaint the tile; setActive on the node calls update after setting
    // it.
    bool active = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        painter.fillPath(continuousRoundedRect(box, tileRadius),
                         active ? AccentStore::shared().color(0.12).color() : Theme::raised().color());
        const double side = symbolSide(symbolPointSize);
        // Half a side is taken off the tile's centre in both directions, which centres the symbol
        // whatever its size.
        Symbols::paint(painter, QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), m_symbol,
                       active ? AccentStore::shared().color(1).color() : Theme::text3().color());
    }

private:
    QString m_symbol;
};

class StageNode : public QWidget {
public:
    StageNode(ParseStage stage, QWidget *parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(10);
        tile = new SymbolTile(ParseStages::symbol(stage), this);
        row->addWidget(tile);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        title = new ThemedLabel(ParseStages::title(stage), Theme::bodyMedium(), Theme::text2());
        detail = new ElidedLabel(QString(), Theme::meta(), Theme::text3());
        texts->addWidget(title);
        texts->addWidget(detail);
        row->addLayout(texts, 1);
    }
    // Keeps the node's flag and the tile's in step, so change the state through here and not
    // through the fields.
    void setActive(bool on)
    {
        active = on;
        tile->active = on;
        title->setColour(on ? Theme::text() : Theme::text2());
        tile->update();
        update();
    }
    // Tile plus the 10 pixel margin on both sides: 30 + 20 = 50. The texts are left out, so narrow
    // windows shorten them instead of forcing the row wider.
    QSize minimumSizeHint() const override { return QSize(tileSide + 20, QWidget::minimumSizeHint().height()); }

    SymbolTile *tile;
    ThemedLabel *title;
    ElidedLabel *detail;
    bool active = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // An inactive box has no background or border of its own.
        if (!active)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        painter.fillPath(continuousRoundedRect(box, nodeRadius), Theme::surface().color());
        painter.setPen(QPen(Theme::cardBorder().color(), 1));
        // Moved in by half the pen's width so the 1 pixel line fills whole pixels: in a box 100
        // wide it runs from 0.5 to 99.5. The radius shrinks by the same half, from 12 to 11.5, to
        // stay parallel to the fill.
        painter.drawPath(continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), nodeRadius - 0.5));
    }
};

class Chevron : public QWidget {
public:
    // As tall as a symbol tile, with the arrow centred in that height when painted.
    explicit Chevron(QWidget *parent) : QWidget(parent) { setFixedSize(int(symbolSide(chevronSize)), tileSide); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = symbolSide(chevronSize);
        Symbols::paint(painter, QRectF(0, (height() - side) / 2, side, side), QStringLiteral("chevron.right"),
                       Theme::text3().color());
    }
};

} // namespace

ParsePipeline::ParsePipeline(ParseStage active, Detail detail, QWidget *parent)
    : QWidget(parent), m_active(active), m_detail(std::move(detail))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (ParseStage stage : ParseStages::allCases) {
        auto *node = new StageNode(stage, this);
        m_nodes.insert(int(stage), node);
        // The boxes share the width left beside the chevrons evenly.
        row->addWidget(node, 1);
        // Chevrons go between boxes, so the last stage gets none. This relies on rules being last
        // in allCases; a stage added after it would lack its arrow.
        if (stage != ParseStage::rules)
            row->addWidget(new Chevron(this));
    }
    // The boxes read their colours in paintEvent, so a repaint is enough to pick up a new
    // appearance.
    connect(&Appearance::shared(), &Appearance::changed, this, [this] {
        for (QWidget *node : std::as_const(m_nodes))
            node->update();
    });
    // Fills in the statuses and the highlight, which the nodes are built without.
    refresh(active);
}

void ParsePipeline::refresh(ParseStage active)
{
    m_active = active;
    for (ParseStage stage : ParseStages::allCases) {
        // Only StageNode objects go into the hash, and the constructor adds one for every stage in
        // allCases, so the lookup succeeds and the cast holds.
        auto *node = static_cast<StageNode *>(m_nodes.value(int(stage)));
        node->setActive(stage == active);
        // Without a callback the status line is left empty.
        node->detail->setText(m_detail ? m_detail(stage) : QString());
    }
}

// Gives the status as of the last refresh without asking the callback again. The stage must be one
// from allCases, as a missing node is not checked for.
QString ParsePipeline::detailText(ParseStage stage) const
{
    return static_cast<StageNode *>(m_nodes.value(int(stage)))->detail->text();
}

} // namespace vellora
