/*
 * Answers from the audio devices and the recogniser at each call, unless a replacement is
 * installed.
 */
#include "Platform/Permissions.h"

#include "Platform/CommandRecognizer.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace vellora {

namespace {

// Not owned: whoever installs an object must reset this before destroying it, as
// ScopedFakePermissions does in its destructor.
Permissions *installed = nullptr;

} // namespace

Permissions &Permissions::shared()
{
    static SystemPermissions system;
    return installed ? *installed : system;
}

void Permissions::setShared(Permissions *permissions)
{
    installed = permissions;
}

bool SystemPermissions::microphone() const
{
    return !QMediaDevices::audioInputs().isEmpty();
}

bool SystemPermissions::speechRecognition() const
{
    return CommandRecognizer().isAvailable();
}

} // namespace vellora
