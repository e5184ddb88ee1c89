#include "core/model/RecordIds.h"

#include <QUuid>

QString randomUuid() {
    // Version 4, drawn from the system's cryptographic generator.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QString newUniqueId(const std::function<bool(const QString&)>& isTaken) {
    QString id = randomUuid();
    while (isTaken(id)) id = randomUuid();
    return id;
}
