#include "core/model/RemoteConfigStore.h"

#include "core/app/Log.h"
#include "core/model/Failure.h"

#include <exception>

void RemoteConfigStore::apply(const RemoteConfigEnvelope& envelope, const std::optional<QString>& gatewaySessionSecret) {
    if (m_version && *m_version == envelope.version) return;
    try {
        RemoteConfig config = envelope.decode(gatewaySessionSecret);
        m_users = std::move(config.users);
        m_setting = std::move(config.setting);
        m_version = envelope.version;
    } catch (const std::exception&) {
        // Into the log, where the gateway poller's swallowed failures are looked for, and on the
        // console.
        writeLog(QStringLiteral("apply remote config error: ") + failureText(std::current_exception()), true);
        throw;
    }
}
