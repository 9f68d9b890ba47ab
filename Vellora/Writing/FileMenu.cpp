/*
 * Builds a new menu for one attachment on each call, with entries that hold their own copies of
 * the URL and the callback.
 */
#include "Writing/FileMenu.h"

#include "Platform/Workspace.h"
#include "Support/PageMessageHost.h"

#include <QMenu>

namespace vellora {

QMenu *fileMenu(const QUrl &url, const std::function<void()> &onRemove, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // Closing deletes the menu, so callers must not use the pointer afterwards.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("打开"), menu, [url] { Workspace::shared().open(url); });
    menu->addAction(QStringLiteral("在文件管理器中显示"), menu, [menu, url] { PageMessageHost::reveal(menu, {url}); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("移到废纸篓"), menu, [onRemove] {
        if (onRemove)
            onRemove();
    });
    return menu;
}

} // namespace vellora
