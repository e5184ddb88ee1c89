#pragma once
// The configuration repository's ties to the running application: changes go to the main
// service as sealed configuration updates, snapshots open with the main session's secret, and
// the logged-in account is the one of the remembered login.

#include "core/model/ConfigRepository.h"

class MainServiceConfigTransport : public ConfigTransport {
public:
    // "account", "device", "model", a page kind → the list update of that path; "setting" →
    // the title setting update. Fails with the call's ApiError.
    QCoro::Task<ConfigEnvelope> send(QString section, Json payload) override;
    // "/config/version" and "/config": fail with the call's ApiError.
    QCoro::Task<std::optional<QString>> currentVersion() override;
    QCoro::Task<ConfigEnvelope> fetchSnapshot() override;
};

// The login remembered by the local settings store (none while that store is not set up).
class StoredLoginMemory : public LoginMemory {
public:
    std::optional<QString> rememberedUsername() const override;
    bool proves(const Account& account) const override;
    QCoro::Task<void> remember(Account account) override;
};

// Opens a snapshot with the secret of the main service's session file.
ConfigData decodeWithMainSession(const ConfigEnvelope& envelope);
