/*
 * Puts a heading and the about card into a scroll area that fills the panel, with a close button
 * floating over it. The panel paints the canvas colour itself, and the scroll area is kept from
 * filling its own background so that this colour shows through.
 */
#include "Manager/SettingsPanel.h"

#include "Manager/AboutCard.h"
#include "Manager/AppServices.h"
#include "Support/IconButton.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vellora {

SettingsPanel::SettingsPanel(AppServices &services, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_close(new IconButton(QStringLiteral("xmark"), QStringLiteral("关闭（Esc）"), Theme::text2(), 30))
{
    Q_UNUSED(services);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(48, 28, 48, 80);
    column->setSpacing(28);
    column->addWidget(new ThemedLabel(QStringLiteral("设置"), Theme::font(20, QFont::DemiBold), Theme::text()));
    auto *about = new AboutCard;
    // The column's side margins take 48 + 48 = 96, so the card grows to at most 664.
    about->setMaximumWidth(760 - 96);
    column->addWidget(about);
    column->addStretch(1);
    scroll->setWidget(content);
    // Has to follow setWidget(), which turns the content's automatic background fill on.
    content->setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // The button belongs to no layout: resizeEvent() keeps it 14 from the top and right edges, and
    // raise() keeps it above the scroll area.
    m_close->setParent(this);
    m_close->raise();
    connect(m_close, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose)
            onClose();
    });
}

void SettingsPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::canvas().color());
}

void SettingsPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_close->move(width() - 14 - m_close->width(), 14);
    m_close->raise();
}

} // namespace vellora
