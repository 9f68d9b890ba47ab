#include "Platform/Keychain.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace vellora {

namespace {

// QtKeychain's jobs are asynchronous; the settings ask for the key on the
// main thread and need the answer there and then, so each job is waited for
// in a local event loop.
template<typename Job>
void runToEnd(Job &job)
{
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

class SecretServiceBackend final : public KeychainBackend {
public:
    std::optional<QString> read(const QString &service, const QString &account) override
    {
        QKeychain::ReadPasswordJob job(service);
        prepare(job, account);
        runToEnd(job);
        if (job.error() != QKeychain::NoError)
            return std::nullopt;
        return job.textData();
    }

    std::optional<QString> save(const QString &service, const QString &account, const QString &secret) override
    {
        QKeychain::WritePasswordJob job(service);
        prepare(job, account);
        job.setTextData(secret);
        runToEnd(job);
        if (job.error() != QKeychain::NoError)
            return job.errorString();
        return std::nullopt;
    }

    std::optional<QString> remove(const QString &service, const QString &account) override
    {
        QKeychain::DeletePasswordJob job(service);
        prepare(job, account);
        runToEnd(job);
        if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
            return job.errorString();
        return std::nullopt;
    }

private:
    static void prepare(QKeychain::Job &job, const QString &account)
    {
        job.setAutoDelete(false);
        job.setKey(account);
        // Without a keyring the key must not end up in a plain file.
        job.setInsecureFallback(false);
    }
};

std::shared_ptr<KeychainBackend> &currentBackend()
{
    static std::shared_ptr<KeychainBackend> backend = std::make_shared<SecretServiceBackend>();
    return backend;
}

} // namespace

namespace Keychain {

bool disabled = false;

KeychainBackend &backend() { return *currentBackend(); }

void setBackend(std::shared_ptr<KeychainBackend> backend)
{
    currentBackend() = backend ? std::move(backend) : std::make_shared<SecretServiceBackend>();
}

std::optional<QString> read(const QString &account)
{
    if (disabled)
        return std::nullopt;
    return backend().read(QString::fromUtf16(service), account);
}

std::optional<QString> save(const QString &secret, const QString &account)
{
    return backend().save(QString::fromUtf16(service), account, secret);
}

std::optional<QString> remove(const QString &account)
{
    return backend().remove(QString::fromUtf16(service), account);
}

} // namespace Keychain
} // namespace vellora
