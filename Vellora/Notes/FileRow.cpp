/*
 * Draws one attachment as a card row and opens it through the workspace. Icon, name and size are
 * painted by hand, while the open button is a real child widget that resizeEvent() puts in place.
 * The size hint, the painting and the button's position are worked out separately from the same
 * constants, so a change to one of them has to suit all three.
 */
#include "Notes/FileRow.h"

#include "Writing/FileMenu.h"
#include "Platform/Workspace.h"
#include "Support/Appearance.h"
#include "Support/CardSurface.h"
#include "Support/Fmt.h"
#include "Support/IconButton.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMimeDatabase>
#include <QPainter>

namespace vellora {

namespace {
constexpr double paddingX = 12;
constexpr double paddingY = 8;
constexpr double iconSide = 26;
constexpr double spacing = 10;
constexpr double buttonSide = 28;
constexpr double radius = 10;
} // namespace

QIcon FileRow::iconFor(const QString &path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    // The specific name is tried before the generic one: for a PDF, application-pdf and then
    // x-office-document. A name the theme lacks is passed over.
    for (const QString &name : {type.iconName(), type.genericIconName()})
        if (!name.isEmpty() && QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    return Symbols::icon(QStringLiteral("doc"), Theme::text2().color());
}

FileRow::FileRow(const halvero::NoteAttachment &attachment, const QUrl &url, std::function<void()> onRemove,
                 QWidget *parent)
    : QWidget(parent), m_attachment(attachment), m_url(url), m_onRemove(std::move(onRemove)),
      m_icon(iconFor(url.toLocalFile()))
{
    m_open = new IconButton(QStringLiteral("arrow.up.forward.square"), QStringLiteral("打开"), Theme::text2(),
                            buttonSide, this);
    connect(m_open, &QAbstractButton::clicked, this, [this] { Workspace::shared().open(m_url); });
    // Painting reads the theme's colours afresh, so a repaint is enough.
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize FileRow::sizeHint() const
{
    const double column = QFontMetricsF(Theme::body()).height() + 2 + QFontMetricsF(Theme::meta()).height();
    return QSize(360, int(std::ceil(paddingY * 2 + std::max({column, iconSide, buttonSide}))));
}

void FileRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The button does not sit in a layout, so each resize has to move it; at width 360 it lands at
    // x 320.
    m_open->move(int(width() - paddingX - buttonSide), int((height() - buttonSide) / 2));
}

void FileRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect());
    Card::paintBackground(painter, card, radius, false);
    Card::paintBorder(painter, card, radius);
    m_icon.paint(&painter, QRect(int(paddingX), int((height() - iconSide) / 2), int(iconSide), int(iconSide)));

    const QFontMetricsF nameMetrics(Theme::body()), sizeMetrics(Theme::meta());
    const double column = nameMetrics.height() + 2 + sizeMetrics.height();
    const double top = (height() - column) / 2;
    const double left = paddingX + iconSide + spacing;
    // What icon and button leave over: at width 360 the text starts at 48 and gets 262. The clamp
    // keeps a very narrow row from producing a negative width.
    const double textWidth = std::max(0.0, width() - left - spacing - buttonSide - paddingX);
    painter.setFont(Theme::body());
    painter.setPen(Theme::text().color());
    // Cutting the middle keeps the file extension in view.
    painter.drawText(QRectF(left, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(m_attachment.originalName, Qt::ElideMiddle, textWidth));
    painter.setFont(Theme::meta());
    painter.setPen(Theme::text3().color());
    painter.drawText(QRectF(left, top + nameMetrics.height() + 2, textWidth, sizeMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, Fmt::bytes(m_attachment.bytes));
}

void FileRow::mouseDoubleClickEvent(QMouseEvent *)
{
    Workspace::shared().open(m_url);
}

void FileRow::contextMenuEvent(QContextMenuEvent *event)
{
    // popup() returns at once, so the menu has to outlive this handler.
    fileMenu(m_url, m_onRemove, this)->popup(event->globalPos());
}

} // namespace vellora
