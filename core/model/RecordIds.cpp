#include "core/model/RecordIds.h"

#include <QRandomGenerator>

#include <array>

QString randomUuid() {
    std::array<quint8, 16> bytes{};
    auto* generator = QRandomGenerator::global();
    for (auto& b : bytes) b = static_cast<quint8>(generator->bounded(256));
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    static constexpr char kHex[] = "0123456789abcdef";
    QString text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        text += QChar(kHex[bytes[i] >> 4]);
        text += QChar(kHex[bytes[i] & 0x0F]);
        if (i == 3 || i == 5 || i == 7 || i == 9) text += u'-';
    }
    return text;
}

QString newUniqueId(const std::function<bool(const QString&)>& isTaken) {
    QString id = randomUuid();
    while (isTaken(id)) id = randomUuid();
    return id;
}
