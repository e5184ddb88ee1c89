#pragma once
// The client's copy of the gateway's remote configuration: version, remote-access setting and
// remote users, all none until the first envelope is applied. One store lives for the whole
// process; the gateway operations and the gateway refresh apply the envelopes they receive.

#include "core/model/RemoteRecords.h"

#include <optional>

class RemoteConfigStore {
public:
    const std::optional<QString>& version() const { return m_version; }
    const std::optional<RemoteAccessSetting>& setting() const { return m_setting; }
    const std::optional<QList<RemoteUser>>& users() const { return m_users; }

    // Nothing happens when the envelope's version is the held one. Otherwise the envelope is
    // decoded with the gateway session secret and replaces setting, users and version; a decode
    // failure is logged (and echoed on the console), changes nothing and is thrown on to the caller.
    void apply(const RemoteConfigEnvelope& envelope, const std::optional<QString>& gatewaySessionSecret);

private:
    std::optional<QString> m_version;
    std::optional<RemoteAccessSetting> m_setting;
    std::optional<QList<RemoteUser>> m_users;
};
