#include "Support/PageSheets.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace vellora::PageSheets {

namespace {

// Lives as a child of the page and holds what the page opened.
class Holder : public QObject {
public:
    static constexpr const char *name = "vellora.pageSheets";

    explicit Holder(QWidget *page) : QObject(page) { setObjectName(QString::fromLatin1(name)); }

    // The page is being destroyed: a sheet must neither reach it through a
    // signal nor stay behind with a callback into it.
    ~Holder() override
    {
        for (const QPointer<QWidget> &sheet : std::as_const(sheets)) {
            if (!sheet)
                continue;
            sheet->disconnect();
            sheet->hide();
            sheet->deleteLater();
        }
    }

    QList<QPointer<QWidget>> sheets;
};

Holder *holderOf(QWidget *page)
{
    return dynamic_cast<Holder *>(
        page->findChild<QObject *>(QString::fromLatin1(Holder::name), Qt::FindDirectChildrenOnly));
}

} // namespace

void tie(QWidget *sheet, QWidget *page)
{
    if (!sheet || !page)
        return;
    Holder *holder = holderOf(page);
    if (!holder)
        holder = new Holder(page);
    holder->sheets.removeIf([](const QPointer<QWidget> &kept) { return kept.isNull(); });
    holder->sheets.append(sheet);
}

void closeAll(QWidget *page)
{
    Holder *holder = page ? holderOf(page) : nullptr;
    if (!holder)
        return;
    const QList<QPointer<QWidget>> sheets = holder->sheets;
    for (const QPointer<QWidget> &sheet : sheets) {
        if (!sheet || !sheet->isVisible())
            continue;
        if (auto *dialog = qobject_cast<QDialog *>(sheet.data()))
            dialog->reject();
        else
            sheet->close();
    }
}

} // namespace vellora::PageSheets
