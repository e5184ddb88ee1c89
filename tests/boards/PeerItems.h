#pragma once
// The parameter items the board tests against the peer plot: "Item <id>" on a device's param.

#include "core/model/BoardRecords.h"

#include <optional>

namespace boardtests {

inline ParamItem peerItem(const char* id, qint64 deviceId, const char* param) {
    ParamItem p;
    p.id = QString::fromLatin1(id);
    p.name = QStringLiteral("Item ") + p.id;
    p.param = QString::fromLatin1(param);
    p.deviceId = deviceId;
    p.enabled = true;
    return p;
}

// Whether a chart board's next refresh waits about periodMs: within a tenth of it either way.
inline bool waitsAbout(std::optional<int> waitMs, int periodMs) {
    return waitMs && *waitMs >= periodMs - periodMs / 10 && *waitMs <= periodMs + periodMs / 10;
}

}  // namespace boardtests
