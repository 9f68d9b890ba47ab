/*
 * Lays out a bubble listing meetings as a fixed stack: a header with title and count, a grid of
 * rows, an optional line for those left out, and the action chips. Everything is built in the
 * constructor from the given data, of which the view keeps no copy, so a changed agenda needs a
 * new view.
 */
#include "Bubble/AgendaView.h"

#include "Bubble/BubbleText.h"
#include "Bubble/ChipRow.h"
#include "Bubble/CreatedView.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace vellora {

QFont monospaced(double size)
{
    QFont font = Theme::font(size);
    font.setStyleHint(QFont::Monospace);
    // This replaces the families set by Theme::font() but keeps its size. The second family
    // supplies Chinese characters, such as the one in countText(), that the first lacks.
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono CJK SC")});
    return font;
}

QString AgendaView::countText(const AgendaBubble &info)
{
    // Five listed meetings and three left out give "8 个".
    return QString::number(info.items.size() + info.more) + QStringLiteral(" 个");
}

std::optional<QString> AgendaView::moreText(int more)
{
    if (more < 1)
        return std::nullopt;
    return QStringLiteral("还有 ") + QString::number(more) + QStringLiteral(" 个");
}

AgendaView::AgendaView(const AgendaBubble &info, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    // The title has the stretch, so it takes the width that the fixed-size count leaves.
    header->addWidget(new BubbleText(info.title, Theme::bodyMedium(), Theme::text(), 1, this), 1, Qt::AlignBottom);
    auto *count = new BubbleText(countText(info), monospaced(11), Theme::text3(), 1, this);
    count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    header->addWidget(count, 0, Qt::AlignBottom);
    column->addLayout(header);

    if (!info.items.isEmpty()) {
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(8);
        const QFont timeFont = monospaced(12);
        for (int row = 0; row < info.items.size(); ++row) {
            const AgendaItem &item = info.items[row];
            auto *time = new BubbleText(item.time, timeFont, Theme::text2(), 1, this);
            time->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            // Rounded up, because a width cut to whole pixels could be a fraction too narrow for
            // the text.
            time->setFixedWidth(int(std::ceil(QFontMetricsF(timeFont).horizontalAdvance(item.time))));
            grid->addWidget(time, row, 0, Qt::AlignVCenter);
            grid->addWidget(new ColorDot(item.color, 6, this), row, 1, Qt::AlignVCenter);
            grid->addWidget(new BubbleText(item.title, Theme::body(), Theme::text(), 1, this), row, 2, Qt::AlignVCenter);
        }
        // Spare width goes to the titles, so the times and dots stay together at the left.
        grid->setColumnStretch(2, 1);
        column->addLayout(grid);
    }
    if (const auto more = moreText(info.more))
        column->addWidget(new BubbleText(*more, Theme::caption(), Theme::text3(), 1, this));
    column->addWidget(new ChipRow(info.actions, this));
}

} // namespace vellora
