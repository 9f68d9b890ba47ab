/*
 * Builds the error a voice session ends with and its Chinese text. Named factories pick the kind,
 * the constructor renders message() once as UTF-8, and what() returns those stored bytes.
 */
#include "Services/VoiceError.h"

namespace vellora {

using namespace Qt::StringLiterals;

VoiceError::VoiceError(Kind kind, QString payload) : m_kind(kind), m_payload(std::move(payload))
{
    // what() hands out a bare pointer, so the bytes must live as long as the error does.
    m_what = message().toUtf8();
}

VoiceError VoiceError::notAuthorized(const QString &permission)
{
    return VoiceError(Kind::NotAuthorized, permission);
}

VoiceError VoiceError::unavailable(const QString &message)
{
    return VoiceError(Kind::Unavailable, message);
}

VoiceError VoiceError::failed(const QString &message)
{
    return VoiceError(Kind::Failed, message);
}

VoiceError VoiceError::nothingHeard()
{
    return VoiceError(Kind::NothingHeard, QString());
}

QString VoiceError::message() const
{
    switch (m_kind) {
    case Kind::NotAuthorized:
        return u"需要"_s + m_payload + u"权限，请在“系统设置 › 隐私与安全性”中允许“澜序”"_s;
    case Kind::Unavailable:
    case Kind::Failed:
        return m_payload;
    case Kind::NothingHeard:
        break;
    }
    return u"没听清，再说一次"_s;
}

const char *VoiceError::what() const noexcept
{
    return m_what.constData();
}

} // namespace vellora
