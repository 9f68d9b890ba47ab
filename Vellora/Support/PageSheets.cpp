#include "Support/PageSheets.h"

#include "Platform/OwnedWindowState.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace vellora::PageSheets {

namespace {

struct Sheet {
    QPointer<QWidget> widget;
    Holds holds = Holds::nothing;
    bool aside = false;
};

// Lives as a child of the page and holds what the page opened.
class Holder : public QObject {
public:
    static constexpr const char *name = "vellora.pageSheets";

    explicit Holder(QWidget *page) : QObject(page) { setObjectName(QString::fromLatin1(name)); }

    // The page is being destroyed: a sheet must neither reach it through a
    // signal nor stay behind with a callback into it.
    ~Holder() override
    {
        for (const Sheet &sheet : std::as_const(sheets)) {
            if (!sheet.widget)
                continue;
            sheet.widget->disconnect();
            sheet.widget->hide();
            sheet.widget->deleteLater();
        }
    }

    QList<Sheet> sheets;
};

Holder *holderOf(QWidget *page)
{
    return page ? dynamic_cast<Holder *>(
                      page->findChild<QObject *>(QString::fromLatin1(Holder::name), Qt::FindDirectChildrenOnly))
                : nullptr;
}

void cancel(QWidget *sheet)
{
    if (auto *dialog = qobject_cast<QDialog *>(sheet))
        dialog->reject();
    else
        sheet->close();
}

} // namespace

void tie(QWidget *sheet, QWidget *page, Holds holds)
{
    if (!sheet || !page)
        return;
    Holder *holder = holderOf(page);
    if (!holder)
        holder = new Holder(page);
    holder->sheets.removeIf([sheet](const Sheet &kept) { return kept.widget.isNull() || kept.widget == sheet; });
    holder->sheets.append({sheet, holds, false});
}

void closeAll(QWidget *page)
{
    Holder *holder = holderOf(page);
    if (!holder)
        return;
    const QList<Sheet> sheets = holder->sheets;
    for (const Sheet &sheet : sheets) {
        if (sheet.widget && sheet.widget->isVisible())
            cancel(sheet.widget);
    }
}

bool holdsInput(QWidget *page)
{
    const Holder *holder = holderOf(page);
    if (!holder)
        return false;
    return std::any_of(holder->sheets.cbegin(), holder->sheets.cend(), [](const Sheet &sheet) {
        return sheet.widget && sheet.holds == Holds::input && (sheet.aside || sheet.widget->isVisible());
    });
}

void setAside(QWidget *page)
{
    Holder *holder = holderOf(page);
    if (!holder)
        return;
    // Copied: cancelling a sheet may tie or drop others.
    const QList<Sheet> sheets = holder->sheets;
    for (const Sheet &sheet : sheets) {
        if (!sheet.widget || !sheet.widget->isVisible())
            continue;
        if (sheet.holds != Holds::input) {
            cancel(sheet.widget);
            continue;
        }
        for (Sheet &kept : holder->sheets) {
            if (kept.widget == sheet.widget)
                kept.aside = true;
        }
        sheet.widget->hide();
    }
}

void bringBack(QWidget *page)
{
    Holder *holder = holderOf(page);
    if (!holder)
        return;
    QList<QPointer<QWidget>> back;
    for (Sheet &sheet : holder->sheets) {
        if (sheet.aside && sheet.widget)
            back.append(sheet.widget);
        sheet.aside = false;
    }
    for (const QPointer<QWidget> &sheet : std::as_const(back)) {
        if (!sheet)
            continue;
        // Minimised with the window before it was set aside, it must not
        // come back minimised, and take the window down with it.
        OwnedWindowState::followOwner(sheet);
        if (auto *dialog = qobject_cast<QDialog *>(sheet.data()))
            dialog->open();
        else
            sheet->show();
    }
}

} // namespace vellora::PageSheets
