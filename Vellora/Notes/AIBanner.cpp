/*
 * Lays out the banner once from its message, as a row of sign, text and close button. Afterwards
 * only the stored success flag is used, to tint the painted background, so showing another message
 * takes a new banner.
 */
#include "Notes/AIBanner.h"

#include "Support/ContinuousCorners.h"
#include "Support/IconButton.h"
#include "Support/Spinner.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace vellora {

AIBanner::AIBanner(const Message &message, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_ok(message.ok)
{
    setObjectName(u"aiBanner"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    // While busy, the success flag has no say in the sign, but it still picks the background tint.
    if (message.busy) {
        auto *spinner = new Spinner({.side = int(symbolSide(12)), .inset = 1.5, .colour = Theme::text2()});
        row->addWidget(spinner, 0, Qt::AlignVCenter);
    } else {
        auto *icon = new QLabel;
        const DynamicColor tint = m_ok ? Theme::positive() : Theme::negative();
        icon->setPixmap(Symbols::pixmap(m_ok ? u"checkmark.circle"_s : u"exclamationmark.triangle"_s,
                                        symbolSide(12), tint.color(), devicePixelRatioF()));
        icon->setObjectName(m_ok ? u"checkmark.circle"_s : u"exclamationmark.triangle"_s);
        row->addWidget(icon, 0, Qt::AlignVCenter);
    }
    auto *text = new ThemedLabel(message.text, Theme::caption(), Theme::text2());
    // Keeps characters such as < in the message from being read as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setObjectName(u"aiBannerText"_s);
    row->addWidget(text, 1);
    auto *close = new IconButton(u"xmark"_s, u"关闭提示"_s, Theme::text3(), 20);
    close->setAccessibleName(u"关闭提示"_s);
    // The banner does not hide or delete itself; onClose does whatever follows, and it must hold a
    // callable.
    QObject::connect(close, &QAbstractButton::clicked, this, [onClose] { onClose(); });
    row->addWidget(close, 0, Qt::AlignVCenter);
}

void AIBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = (m_ok ? Theme::positive() : Theme::negative()).color();
    // A faint wash of 8% opacity, which leaves the text readable in both tints.
    fill.setAlphaF(0.08);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 8), fill);
}

} // namespace vellora
