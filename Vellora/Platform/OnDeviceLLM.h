#pragma once

#include "Platform/Outcome.h"

#include <QObject>
#include <QString>

#include <memory>

namespace vellora {

// The operating system's own language model. Linux offers none, so the real
// layer always reports itself unavailable; the on-device branches of the
// callers are exercised with a fake.
class OnDeviceLLM {
public:
    enum class Availability {
        available,
        unsupportedSystem,
        deviceNotEligible,
        notEnabled,
        modelNotReady,
        unavailable,
    };

    virtual ~OnDeviceLLM() = default;

    virtual Availability availability() const = 0;
    bool isAvailable() const { return availability() == Availability::available; }
    // One line for the model settings card.
    QString statusText() const { return statusText(availability()); }
    static QString statusText(Availability availability);

    // Asks the model once with a fresh session; done is called once, later,
    // on context's thread, and never once context is gone.
    virtual void complete(const QString &system, const QString &user, QObject *context,
                          Completion<QString> done) = 0;

    // The process's model: the unavailable one unless a test installed another.
    static OnDeviceLLM &shared();
    static void setShared(std::shared_ptr<OnDeviceLLM> model);
};

// What Linux has: no on-device model at all.
class UnavailableOnDeviceLLM final : public OnDeviceLLM {
public:
    Availability availability() const override { return Availability::unsupportedSystem; }
    void complete(const QString &system, const QString &user, QObject *context, Completion<QString> done) override;
};

} // namespace vellora
