#pragma once

namespace vellora {

// What the assistant needs of the machine besides the calendar. Linux asks
// the user nothing: the microphone is there when an input device exists, and
// speech recognition when a recogniser program is configured. Asking again
// only looks again.
class Permissions {
public:
    virtual ~Permissions() = default;

    // The machine's, unless a test installed another.
    static Permissions &shared();
    // Tests install a fake; nullptr restores the machine's.
    static void setShared(Permissions *permissions);

    virtual bool microphone() const = 0;
    virtual bool speechRecognition() const = 0;
};

class SystemPermissions final : public Permissions {
public:
    bool microphone() const override;
    bool speechRecognition() const override;
};

// Answers what the test sets.
class FakePermissions final : public Permissions {
public:
    bool hasMicrophone = true;
    bool hasRecognizer = true;
    bool microphone() const override { return hasMicrophone; }
    bool speechRecognition() const override { return hasRecognizer; }
};

class ScopedFakePermissions {
public:
    ScopedFakePermissions() { Permissions::setShared(&fake); }
    ~ScopedFakePermissions() { Permissions::setShared(nullptr); }
    ScopedFakePermissions(const ScopedFakePermissions &) = delete;
    ScopedFakePermissions &operator=(const ScopedFakePermissions &) = delete;
    FakePermissions *operator->() { return &fake; }
    FakePermissions fake;
};

} // namespace vellora
