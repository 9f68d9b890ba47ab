#pragma once

#include "Platform/OnDeviceLLM.h"

#include <QList>
#include <QPair>

namespace vellora {

// An on-device model for tests: answers every question with the given reply
// or error and remembers what it was asked.
class FakeOnDeviceLLM final : public OnDeviceLLM {
public:
    Availability state = Availability::available;
    std::optional<QString> reply;         // answered when set
    std::exception_ptr error;             // else this error is reported
    QList<QPair<QString, QString>> asked; // (system, user) of every call

    Availability availability() const override { return state; }

    void complete(const QString &system, const QString &user, QObject *context, Completion<QString> done) override
    {
        asked.append({system, user});
        Outcome<QString> outcome = reply ? Outcome<QString>(*reply)
                                         : Outcome<QString>::failure(error ? error : std::make_exception_ptr(
                                                                                     ModelError(QStringLiteral("端侧模型出错"))));
        QMetaObject::invokeMethod(context, [done, outcome] { done(outcome); }, Qt::QueuedConnection);
    }
};

} // namespace vellora
