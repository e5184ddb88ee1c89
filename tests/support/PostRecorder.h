/*
 * Subscribes to one name on construction and appends each delivered payload to a public list,
 * until destruction unsubscribes.
 */
#pragma once
// Records every post of a notification, with its payload.

#include "core/app/NotificationCenter.h"

#include <QList>
#include <QObject>
#include <QVariant>

namespace testsupport {
class PostRecorder : public QObject {
public:
    explicit PostRecorder(const QString& name) {
        NotificationCenter::instance().addObserver(name, this, QByteArray("recorder"), [this](QVariant payload) -> QCoro::Task<> {
            posts.append(payload);
            co_return;
        });
    }
    // The handler captures this, so it must go before posts is destroyed.
    ~PostRecorder() override { NotificationCenter::instance().removeObservers(this); }
    QList<QVariant> posts;
};
}  // namespace testsupport
