#include "core/model/RemoteConfigStore.h"

#include <QDebug>

#include <exception>

void RemoteConfigStore::apply(const RemoteConfigEnvelope& envelope, const std::optional<QString>& gatewaySessionSecret) {
    if (m_version && *m_version == envelope.version) return;
    try {
        RemoteConfig config = envelope.decode(gatewaySessionSecret);
        m_users = std::move(config.users);
        m_setting = std::move(config.setting);
        m_version = envelope.version;
    } catch (const std::exception& e) {
        qWarning().noquote() << "apply remote config error:" << e.what();
        throw;
    }
}
