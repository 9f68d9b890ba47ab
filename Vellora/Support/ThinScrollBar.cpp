/*
 * Restyles both bars of a scroll area with one fixed style sheet, set on the bars themselves so
 * that the area and its content keep their own styling.
 */
#include "Support/ThinScrollBar.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace vellora::ThinScrollBar {

namespace {

// A grey that reads on the light and the dark ground alike.
const char *const look = "QScrollBar:vertical { width: 8px; background: transparent; margin: 2px 1px 2px 1px; }"
                         "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 115); border-radius: 3px;"
                         " min-height: 24px; }"
                         "QScrollBar:horizontal { height: 8px; background: transparent; margin: 1px 2px 1px 2px; }"
                         "QScrollBar::handle:horizontal { background: rgba(128, 128, 128, 115); border-radius: 3px;"
                         " min-width: 24px; }"
                         "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
                         "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }";

} // namespace

void apply(QAbstractScrollArea *area)
{
    // Only the vertical policy is set here. The horizontal one stays as the caller left it, so a
    // view that turned its horizontal bar off keeps it off.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->verticalScrollBar()->setStyleSheet(QString::fromLatin1(look));
    area->horizontalScrollBar()->setStyleSheet(QString::fromLatin1(look));
}

} // namespace vellora::ThinScrollBar
