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

// QtKeychain's own texts are English ("Unknown error"); the settings page
// shows these after its Chinese sentence instead.
QString failureText(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError: return {};
    case QKeychain::EntryNotFound: return QStringLiteral("密钥环里没有这一项");
    case QKeychain::CouldNotDeleteEntry: return QStringLiteral("密钥环没能删除原有的这一项");
    case QKeychain::AccessDeniedByUser: return QStringLiteral("已拒绝访问密钥环");
    case QKeychain::AccessDenied: return QStringLiteral("没有访问密钥环的权限");
    case QKeychain::NoBackendAvailable:
        return QStringLiteral("没有可用的密钥环服务（需要 GNOME 密钥环、KWallet 等 Secret Service）");
    case QKeychain::NotImplemented: return QStringLiteral("这个系统不支持密钥环");
    case QKeychain::OtherError: break;
    }
    return QStringLiteral("密钥环出错，请确认它已解锁");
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
            return failureText(job.error());
        return std::nullopt;
    }

    std::optional<QString> remove(const QString &service, const QString &account) override
    {
        QKeychain::DeletePasswordJob job(service);
        prepare(job, account);
        runToEnd(job);
        if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
            return failureText(job.error());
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
