#pragma once

#include "Platform/Keychain.h"

#include <QHash>

namespace vellora {

// An in-memory keychain for tests: counts reads and can be told to refuse.
class FakeKeychain final : public KeychainBackend {
public:
    QHash<QString, QString> items; // "service/account" → secret
    int reads = 0;
    std::optional<QString> failure; // returned by save and remove when set

    static QString slot(const QString &service, const QString &account) { return service + u'/' + account; }

    std::optional<QString> read(const QString &service, const QString &account) override
    {
        ++reads;
        const auto it = items.constFind(slot(service, account));
        if (it == items.constEnd())
            return std::nullopt;
        return *it;
    }

    std::optional<QString> save(const QString &service, const QString &account, const QString &secret) override
    {
        if (failure)
            return failure;
        items.insert(slot(service, account), secret);
        return std::nullopt;
    }

    std::optional<QString> remove(const QString &service, const QString &account) override
    {
        if (failure)
            return failure;
        items.remove(slot(service, account));
        return std::nullopt;
    }
};

} // namespace vellora
