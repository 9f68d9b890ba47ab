#include "Settings/SettingsCard.h"

#include "Support/Theme.h"
#include "Support/ThemedLabel.h"

#include <QVBoxLayout>

namespace vellora {

SettingsCard::SettingsCard(const QString &title, std::optional<QString> footnote, QWidget *parent)
    : QWidget(parent), m_title(new ThemedLabel(title, Theme::font(titleSize, QFont::DemiBold), Theme::text(), this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    m_title->setContentsMargins(0, 0, 0, titleGap);
    column->addWidget(m_title);

    auto *content = new QWidget(this);
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    column->addWidget(content);

    if (footnote) {
        m_footnote = new ThemedLabel(*footnote, Theme::caption(), Theme::text3(), this);
        m_footnote->setWordWrap(true);
        m_footnote->setContentsMargins(0, footnoteGap, 0, 0);
        column->addWidget(m_footnote);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void SettingsCard::addContent(QWidget *widget)
{
    m_content->addWidget(widget);
}

} // namespace vellora
