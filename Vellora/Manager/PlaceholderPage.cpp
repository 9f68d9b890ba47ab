/*
 * Builds a static column of a ball and two labels, which fills itself in the constructor and needs
 * no further calls.
 */
#include "Manager/PlaceholderPage.h"

#include "Ball/BallView.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"

#include <QVBoxLayout>

namespace vellora {

PlaceholderPage::PlaceholderPage(ManagerTab tab, SettingsStore &settings, QWidget *parent)
    : QWidget(parent), m_tab(tab)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(10);
    // This stretch and the one after the last label share the spare height equally, which keeps
    // the group centred vertically.
    column->addStretch(1);
    column->addWidget(new MiniBall(48, BallMood::sleeping, std::nullopt, settings), 0, Qt::AlignHCenter);
    column->addWidget(new ThemedLabel(title(tab), Theme::title(), Theme::text()), 0, Qt::AlignHCenter);
    column->addWidget(new ThemedLabel(QStringLiteral("这一页还在制作中"), Theme::caption(), Theme::text3()), 0,
                      Qt::AlignHCenter);
    column->addStretch(1);
}

} // namespace vellora
