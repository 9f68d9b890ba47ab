/*
 * Creates the shared signal hub on first use and never deletes it.
 */
#include "Support/AppNotifications.h"

namespace vellora {

AppNotifications &AppNotifications::shared()
{
    static AppNotifications *notifications = new AppNotifications;
    return *notifications;
}

} // namespace vellora
