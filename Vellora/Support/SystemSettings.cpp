/*
 * Neither function opens anything: both answer false, whatever the anchor.
 */
#include "Support/SystemSettings.h"

namespace vellora::SystemSettings {

bool open(const QString &anchor)
{
    Q_UNUSED(anchor);
    return false;
}

bool dictation()
{
    return false;
}

} // namespace vellora::SystemSettings
