/*
 * Holds the one model object the process uses and the texts for its states. It starts as the
 * unavailable model, which answers every request with a failure.
 */
#include "OnDeviceLLM.h"

#include "Platform/ModelError.h"

namespace vellora {

namespace {

std::shared_ptr<OnDeviceLLM> &sharedModel()
{
    static std::shared_ptr<OnDeviceLLM> model = std::make_shared<UnavailableOnDeviceLLM>();
    return model;
}

} // namespace

QString OnDeviceLLM::statusText(Availability availability)
{
    switch (availability) {
    case Availability::unsupportedSystem:
        return QStringLiteral("Linux 上没有端侧模型");
    case Availability::available:
        return QStringLiteral("可用");
    case Availability::deviceNotEligible:
        return QStringLiteral("此设备不支持 Apple 智能");
    case Availability::notEnabled:
        return QStringLiteral("未开启 Apple 智能");
    case Availability::modelNotReady:
        return QStringLiteral("模型下载中");
    case Availability::unavailable:
        break;
    }
    return QStringLiteral("不可用");
}

OnDeviceLLM &OnDeviceLLM::shared()
{
    return *sharedModel();
}

void OnDeviceLLM::setShared(std::shared_ptr<OnDeviceLLM> model)
{
    // Null brings the unavailable model back, so shared() still has an object to return. The
    // holder gives up its share of the old model here, so a reference got earlier from shared()
    // may no longer be valid.
    sharedModel() = model ? std::move(model) : std::make_shared<UnavailableOnDeviceLLM>();
}

void UnavailableOnDeviceLLM::complete(const QString &, const QString &, QObject *context, Completion<QString> done)
{
    // Queued although the answer is already known, so that done runs only after complete() has
    // returned.
    QMetaObject::invokeMethod(
        context,
        [done] { done(Outcome<QString>::failure(LLMError(QStringLiteral("端侧模型不可用")))); },
        Qt::QueuedConnection);
}

} // namespace vellora
