#include "Support/PageMessageHost.h"

#include "Platform/IcsCalendarStore.h"
#include "Platform/Workspace.h"

#include <QDebug>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace vellora {

bool PageMessageHost::tell(QWidget *from, const QString &message)
{
    for (QWidget *widget = from; widget; widget = widget->parentWidget()) {
        if (auto *host = dynamic_cast<PageMessageHost *>(widget)) {
            host->showFailure(message);
            return true;
        }
    }
    return false;
}

namespace {

void say(QWidget *from, const QString &message)
{
    if (!PageMessageHost::tell(from, message))
        qWarning().noquote() << message;
}

} // namespace

void PageMessageHost::reveal(QWidget *from, const QList<QUrl> &files)
{
    if (Workspace::shared().reveal(files))
        return;
    // Without a file manager the desktop only writes a line to the terminal;
    // the place itself lets the user go there another way.
    const QString place = files.isEmpty() ? QString() : files.first().toLocalFile();
    say(from, u"没有找到文件管理器，无法显示。位置："_s + place);
}

void PageMessageHost::openCalendarApp(QWidget *from)
{
    if (Workspace::shared().openCalendarApp())
        return;
    say(from, u"没有找到日历应用，无法打开。日历文件在："_s + IcsCalendarStore::defaultRootPath());
}

} // namespace vellora
