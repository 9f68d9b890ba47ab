#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace vellora {

// Why a voice session gave no text.
class VoiceError : public std::exception {
public:
    enum class Kind { NotAuthorized, Unavailable, Failed, NothingHeard };

    // permission: "语音识别" or "麦克风".
    static VoiceError notAuthorized(const QString &permission);
    static VoiceError unavailable(const QString &message);
    static VoiceError failed(const QString &message);
    static VoiceError nothingHeard();

    Kind kind() const { return m_kind; }
    // The permission's name or the message given with the error.
    const QString &payload() const { return m_payload; }
    // The text the user sees.
    QString message() const;
    const char *what() const noexcept override;

    bool operator==(const VoiceError &other) const
    {
        return m_kind == other.m_kind && m_payload == other.m_payload;
    }

private:
    VoiceError(Kind kind, QString payload);

    Kind m_kind;
    QString m_payload;
    QByteArray m_what;
};

} // namespace vellora
