#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace vellora {

// Where generic passwords live. The real one is the desktop's Secret Service
// through QtKeychain; tests install a fake.
class KeychainBackend {
public:
    virtual ~KeychainBackend() = default;
    // Nothing when the item is missing or cannot be read.
    virtual std::optional<QString> read(const QString &service, const QString &account) = 0;
    // An error text when the store refused; nothing on success.
    virtual std::optional<QString> save(const QString &service, const QString &account, const QString &secret) = 0;
    virtual std::optional<QString> remove(const QString &service, const QString &account) = 0;
};

// The generic-password items of this application, all under one service.
namespace Keychain {

inline constexpr char16_t service[] = u"com.quillfen.lorimel";
inline constexpr char16_t apiKeyAccount[] = u"llmAPIKey";

// Developer runs turn reads off so that they never wait on a keyring
// prompt; saving and deleting still go through.
extern bool disabled;

// Nothing while disabled, or when the item is missing or unreadable.
std::optional<QString> read(const QString &account);
// Replaces the item; an error text when the keyring refused.
std::optional<QString> save(const QString &secret, const QString &account);
std::optional<QString> remove(const QString &account);

// The Secret Service unless a test installed another backend.
KeychainBackend &backend();
void setBackend(std::shared_ptr<KeychainBackend> backend);

} // namespace Keychain
} // namespace vellora
