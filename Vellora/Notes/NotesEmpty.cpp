/*
 * Fills a column with a ball, a title and a hint, whose mood and wording depend on one flag. The
 * flag changes only through setSearching(), which rebuilds the column so that all three widgets
 * agree with it.
 */
#include "Notes/NotesEmpty.h"

#include "Ball/BallView.h"
#include "Support/SettingsStore.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vellora {

NotesEmpty::NotesEmpty(bool searching, QWidget *parent) : QWidget(parent), m_searching(searching)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 56, 0, 56);
    column->setSpacing(10);
    column->setAlignment(Qt::AlignHCenter);
    rebuild();
}

QString NotesEmpty::title() const
{
    return m_searching ? u"没有找到相关纪要"_s : u"还没有会议纪要"_s;
}

QString NotesEmpty::message() const
{
    return m_searching ? u"换个关键词，或切回“全部”"_s : u"在会议日程里点“写纪要”，或把 .md 文件、录音拖到这里"_s;
}

void NotesEmpty::setSearching(bool searching)
{
    // Callers may repeat the same value on every refresh; the widgets are then kept.
    if (searching == m_searching)
        return;
    m_searching = searching;
    rebuild();
}

void NotesEmpty::rebuild()
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    // takeAt() hands over the layout item, and deleting that does not delete its widget, so both
    // go, the widget first because it is reached through the item. The constructor's first call
    // finds nothing to remove.
    while (QLayoutItem *item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto *ball = new MiniBall(44, m_searching ? BallMood::confused : BallMood::sleeping, std::nullopt,
                              SettingsStore::shared(), this);
    auto *title = new ThemedLabel(this->title(), Theme::title(), Theme::text(), this);
    auto *message = new ThemedLabel(this->message(), Theme::body(), Theme::text3(), this);
    for (ThemedLabel *label : {title, message}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter);
    }
    column->addWidget(ball, 0, Qt::AlignHCenter);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(message, 0, Qt::AlignHCenter);
}

} // namespace vellora
