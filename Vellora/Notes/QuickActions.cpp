/*
 * Lays out four equal tiles, each a button painted by hand that runs one callback supplied by the
 * owner. A mouse click, a key press or the remote-focus entry all pass through QAbstractButton's
 * clicked signal, so the callback is called from a single place. sizeHint() and paintEvent() use
 * the same fonts, gaps and constants, and a change to one needs the same change in the other. The
 * tiles store no colours: a change of look or accent just repaints them.
 */
#include "Notes/QuickActions.h"

#include "Bubble/PressStyle.h"
#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/CardSurface.h"
#include "Support/IconButton.h"
#include "Support/RemoteFocus.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace vellora {

QuickActionTile::QuickActionTile(const QString &icon, const QString &title, const QString &subtitle,
                                 std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_title(title), m_subtitle(subtitle), m_press(new PressStyle(this))
{
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // sizeHint() depends on the title and subtitle, which the initializer list has already set.
    // The height is fixed from here on; only the width follows the layout.
    setFixedHeight(sizeHint().height());
    // An empty std::function would throw when called, so a tile without an action ignores the
    // click.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    connect(&AccentStore::shared(), &AccentStore::ballChanged, this, qOverload<>(&QWidget::update));
}

QSize QuickActionTile::sizeHint() const
{
    // Adds up the rows in painting order: padding, circle, gap of 8, title, gap of 2, subtitle,
    // padding. With line heights of 16 and 14 that is 32 + 34 + 8 + 16 + 2 + 14 = 106.
    const double title = QFontMetricsF(Theme::font(13, QFont::Medium)).height();
    const double subtitle = QFontMetricsF(Theme::font(11)).height();
    const double width = std::max(QFontMetricsF(Theme::font(13, QFont::Medium)).horizontalAdvance(m_title),
                                  QFontMetricsF(Theme::font(11)).horizontalAdvance(m_subtitle));
    return QSize(int(width + 24), int(std::ceil(2 * verticalPadding + iconCircle + 8 + title + 2 + subtitle)));
}

void QuickActionTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres a one-pixel outline on whole pixels and keeps it inside the
    // widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Called before anything is drawn, so that whatever it changes on the painter applies to the
    // card, the symbol and the text alike.
    m_press->apply(painter, bounds);
    Card::paintBackground(painter, bounds, 12, m_hover);
    Card::paintBorder(painter, bounds, 12);

    const DynamicColor accent = AccentStore::shared().color(1);
    // Centred across the tile: at a width of 200 the centre is 100 and the circle runs from 83 to
    // 117.
    const QRectF circle(bounds.center().x() - iconCircle / 2, bounds.top() + verticalPadding, iconCircle, iconCircle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AccentStore::shared().color(0.12).color());
    painter.drawEllipse(circle);
    const double side = symbolSide(15);
    Symbols::paint(painter, QRectF(circle.center().x() - side / 2, circle.center().y() - side / 2, side, side), m_icon,
                   accent.color());

    const QFont titleFont = Theme::font(13, QFont::Medium);
    const QFont subtitleFont = Theme::font(11);
    const double titleHeight = QFontMetricsF(titleFont).height();
    // Six pixels stay free on each side, and text wider than that is cut with an ellipsis.
    QRectF line(bounds.left() + 6, circle.bottom() + 8, bounds.width() - 12, titleHeight);
    painter.setFont(titleFont);
    painter.setPen(Theme::text().color());
    painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(titleFont).elidedText(m_title, Qt::ElideRight, line.width()));
    // Moves the same rectangle below the title, keeping its left edge and width, before it takes
    // the subtitle's height.
    line.moveTop(line.bottom() + 2);
    line.setHeight(QFontMetricsF(subtitleFont).height());
    painter.setFont(subtitleFont);
    painter.setPen(Theme::text3().color());
    painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(subtitleFont).elidedText(m_subtitle, Qt::ElideRight, line.width()));
}

void QuickActionTile::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void QuickActionTile::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

QuickActions::QuickActions(std::function<void()> onBlank, std::function<void()> onMeeting,
                           std::function<void()> onMarkdown, std::function<void()> onAudio, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    struct Spec {
        QString icon, title, subtitle;
        std::function<void()> action;
        QString focus;
    };
    // Each callback is paired with its tile by hand; the order here is the order on screen and in
    // tiles().
    const Spec specs[] = {
        {u"square.and.pencil"_s, u"新建纪要"_s, u"空白 Markdown"_s, std::move(onBlank), u"notes.blank"_s},
        {u"calendar.badge.plus"_s, u"为会议写纪要"_s, u"关联日程"_s, std::move(onMeeting), u"notes.meeting"_s},
        {u"doc.badge.arrow.up"_s, u"导入 Markdown"_s, u"图片一并带上"_s, std::move(onMarkdown), u"notes.markdown"_s},
        {u"waveform.badge.plus"_s, u"导入录音"_s, u"保存原始文件"_s, std::move(onAudio), u"notes.audio"_s},
    };
    for (const Spec &spec : specs) {
        auto *tile = new QuickActionTile(spec.icon, spec.title, spec.subtitle, spec.action, this);
        // Goes through click() and not the callback, so a disabled tile stays inactive here too.
        remoteFocus(tile, spec.focus, 12, [tile] { tile->click(); });
        // Equal stretch gives equal widths whatever the texts: in a row of 820 the three gaps take
        // 30 and each tile gets about 197.
        row->addWidget(tile, 1);
        m_tiles.append(tile);
    }
}

} // namespace vellora
