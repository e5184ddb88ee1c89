#pragma once
// The list stores of devices, device models and login accounts.

#include "core/model/ConfigValidation.h"
#include "core/model/DeviceRecords.h"
#include "core/model/ListStore.h"

// The stores' members are instantiated once each, in RecordStores.cpp, ModelStore.cpp and
// AccountStore.cpp.
extern template class ListStore<Device>;
extern template class ListStore<DeviceModel>;
extern template class ListStore<Account>;

class DeviceStore : public ListStore<Device> {
public:
    explicit DeviceStore(ConfigChangeSender& sender) : ListStore(sender, QStringLiteral("Device")) {}
    std::optional<DbErrorCode> validate(const QList<Device>& list) const override { return validateDevices(list); }

protected:
    QString section() const override { return QStringLiteral("device"); }
};

class ModelStore : public ListStore<DeviceModel> {
public:
    explicit ModelStore(ConfigChangeSender& sender) : ListStore(sender, QStringLiteral("DeviceModel")) {}
    std::optional<DbErrorCode> validate(const QList<DeviceModel>& list) const override {
        return validateIdsUnique(list);
    }
    // A copy of the list with the user models (isDefault false) before the default models.
    QList<DeviceModel> sortedModels() const;

protected:
    QString section() const override { return QStringLiteral("model"); }
    // Only user models are sent; the service keeps its default models itself.
    Json payloadOf(const QList<DeviceModel>& list) const override;
};

class AccountStore : public ListStore<Account> {
public:
    explicit AccountStore(ConfigChangeSender& sender) : ListStore(sender, QStringLiteral("Account")) {}
    std::optional<DbErrorCode> validate(const QList<Account>& list) const override { return validateAccounts(list); }

    // The first account with the user name (exact comparison), or none.
    std::optional<Account> findByUsername(const QString& username) const;
    std::optional<Account> findById(const QString& id) const;

protected:
    QString section() const override { return QStringLiteral("account"); }
};
