/*
 * Lays out the frame shared by the settings cards: a heading with an optional symbol, a column for
 * the caller's rows and, if asked for, a footnote. Callers build a card, may name a symbol through
 * setIcon, and append rows with addContent, which go between heading and footnote whenever they
 * are added. The symbol's name is stored in the icon widget itself, which setIcon and icon reach
 * through a cast.
 */
#include "Settings/SettingsCard.h"

#include "Support/AccentStore.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vellora {

namespace {

// The card's symbol, tinted at paint time so it follows the accent colour
// and the appearance without being told.
class CardIcon : public QWidget {
public:
    explicit CardIcon(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(SettingsCard::iconSide, SettingsCard::iconSide);
        // Hidden until setIcon gives it a name. The layout skips a hidden widget along with its
        // spacing, so a card without a symbol has its title at the left edge.
        hide();
    }
    QString symbol;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(p, QRectF(rect()), symbol, AccentStore::shared().color(1).color());
    }
};

} // namespace

SettingsCard::SettingsCard(const QString &title, std::optional<QString> footnote, QWidget *parent)
    : QWidget(parent), m_icon(new CardIcon(this)),
      m_title(new ThemedLabel(title, Theme::font(titleSize, QFont::DemiBold), Theme::text(), this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    auto *heading = new QHBoxLayout;
    // The gap below the title adds to the column's own spacing: 8 + 6 = 14 px down to the first
    // row.
    heading->setContentsMargins(0, 0, 0, titleGap);
    heading->setSpacing(iconGap);
    heading->addWidget(m_icon, 0, Qt::AlignVCenter);
    heading->addWidget(m_title, 1);
    column->addLayout(heading);

    // Rows get a column of their own without spacing, so the 6 px of the outer column separate
    // only heading, rows and footnote.
    auto *content = new QWidget(this);
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    column->addWidget(content);

    // No footnote leaves m_footnote null, and footnoteLabel() then returns null. An empty string
    // still creates the label.
    if (footnote) {
        m_footnote = new ThemedLabel(*footnote, Theme::caption(), Theme::text3(), this);
        m_footnote->setWordWrap(true);
        m_footnote->setContentsMargins(0, footnoteGap, 0, 0);
        column->addWidget(m_footnote);
    }
    // With Maximum the height hint is the upper limit, so spare room in the page does not stretch
    // the card.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void SettingsCard::setIcon(const QString &symbol)
{
    // The member is a plain QWidget pointer because CardIcon exists only in this file; the
    // constructor puts nothing else there, which the cast relies on.
    auto *icon = static_cast<CardIcon *>(m_icon);
    icon->symbol = symbol;
    icon->setVisible(!symbol.isEmpty());
    icon->update();
}

QString SettingsCard::icon() const
{
    return static_cast<CardIcon *>(m_icon)->symbol;
}

void SettingsCard::addContent(QWidget *widget)
{
    m_content->addWidget(widget);
}

} // namespace vellora
