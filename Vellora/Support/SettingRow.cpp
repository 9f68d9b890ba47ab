/*
 * Builds a horizontal row from a text column and an optional control; the layout reparents them to
 * the row.
 */
#include "Support/SettingRow.h"

#include "Support/Theme.h"
#include "Support/ThemedLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vellora {

SettingRow::SettingRow(const QString &title, std::optional<QString> detail, QWidget *control, QWidget *parent)
    : QWidget(parent), m_title(new ThemedLabel(title, Theme::font(titleSize), Theme::text())), m_control(control)
{
    setMinimumHeight(minimumHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    row->setSpacing(spacing);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->addWidget(m_title);
    if (detail) {
        m_detail = new ThemedLabel(*detail, Theme::caption(), Theme::text3());
        // A long explanation takes more lines rather than being cut.
        m_detail->setWordWrap(true);
        texts->addWidget(m_detail);
    }
    // The stretch gives the texts all spare width, which pushes the control to the right end.
    row->addLayout(texts, 1);
    // Comes on top of the layout's own spacing.
    row->addSpacing(minimumGap);
    if (control)
        row->addWidget(control, 0, Qt::AlignVCenter);
}

} // namespace vellora
