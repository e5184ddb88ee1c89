#pragma once
// The client's one in-memory copy of the installation's configuration: devices, device models,
// login accounts, the page tree of each page kind, the application title and the service's
// image index. Screens read it here and every configuration change goes through here. It
// changes only by applying a snapshot (ConfigEnvelope) that the main service handed out: the
// configuration reload's, or the one the service answers a change with.
//
// Applying a snapshot is all or nothing: it is decoded and every list read before anything is
// replaced, and the version is taken last. A list that fails its check is held as the service
// sent it, its fault logged; changes to that store go out only when they end the fault (see
// ListStore).

#include "core/model/AccountAccess.h"
#include "core/model/AlarmConfigIndex.h"
#include "core/model/PageNodeStore.h"
#include "core/model/RecordStores.h"
#include "core/model/ResourceImage.h"
#include "core/model/SnapshotRecords.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// Carries a change to the main service: a section of the configuration ("account", "device",
// "model", "setting" or a page kind's name) with its payload; answers with the snapshot the
// service returns. The running application sends the sealed configuration update requests;
// tests put a fake service here.
class ConfigTransport {
public:
    virtual ~ConfigTransport() = default;
    virtual QCoro::Task<ConfigEnvelope> send(QString section, Json payload) = 0;
    // The version of the configuration the service holds now. None when this transport cannot
    // tell: a change is then built on the list held. Fails with the call's error.
    virtual QCoro::Task<std::optional<QString>> currentVersion() { co_return std::nullopt; }
    // The service's current snapshot. Fails with the call's error.
    virtual QCoro::Task<ConfigEnvelope> fetchSnapshot() {
        throw std::logic_error("this configuration transport cannot fetch a snapshot");
        co_return ConfigEnvelope{};
    }
};

// Tells the views that read the repository that a snapshot of a new version was applied.
class ConfigRepositoryEvents : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void applied();
};

// Who is logged in: the user name of the remembered login, whether the login proves itself for
// an account, and how an account that changed its own name or password is remembered again.
class LoginMemory {
public:
    virtual ~LoginMemory() = default;
    virtual std::optional<QString> rememberedUsername() const = 0;
    // Whether the remembered login was written for this account with its password as the
    // configuration gives it now (a forged entry, or a password changed since, is not).
    virtual bool proves(const Account& account) const = 0;
    virtual QCoro::Task<void> remember(Account account) = 0;
};

// The application title, set by an administrator.
class TitleSettingStore {
public:
    explicit TitleSettingStore(ConfigChangeSender& sender) : m_sender(sender) {}

    const std::optional<TitleSetting>& setting() const { return m_setting; }
    // Sends the title setting with the new title; the service's snapshot is applied. The check
    // runs on the configuration caught up for the change.
    QCoro::Task<void> setTitle(QString title, ChangeCheck check = {});
    // Used only by ConfigRepository::applySnapshot.
    void set(std::optional<TitleSetting> setting) { m_setting = std::move(setting); }

private:
    ConfigChangeSender& m_sender;
    std::optional<TitleSetting> m_setting;
    ChangeQueue m_changes;
};

class ConfigRepository final : public ConfigChangeSender {
public:
    using SnapshotDecoder = std::function<ConfigData(const ConfigEnvelope&)>;

    // Sends to the main service, opens snapshots with the main session's secret and reads the
    // login from the local settings store.
    ConfigRepository();
    ConfigRepository(std::shared_ptr<ConfigTransport> transport, SnapshotDecoder decoder,
                     std::shared_ptr<LoginMemory> login);
    ConfigRepository(const ConfigRepository&) = delete;
    ConfigRepository& operator=(const ConfigRepository&) = delete;

    DeviceStore devices;
    PageNodeStore dashboardPages;
    PageNodeStore diagramPages;
    PageNodeStore controlPages;
    PageNodeStore trendPages;
    PageNodeStore alarmPages;
    PageNodeStore reportPages;
    ModelStore models;
    TitleSettingStore title;
    AccountStore accounts;

    PageNodeStore& pagesOf(FeatureType kind);
    const PageNodeStore& pagesOf(FeatureType kind) const;

    // Version of the last applied snapshot; none until the first one.
    const std::optional<QString>& version() const { return m_version; }
    // The icon and image trees of the last snapshot (refreshed by every snapshot, whatever its
    // version); none before the first one.
    const std::optional<ResourceIndex>& images() const { return m_images; }
    // The page-image file tree of the last snapshot; none before the first one.
    const std::optional<FileTree>& pageImageFiles() const { return m_pageImageFiles; }
    // The resource image of that name in the group at width × height (see ResourceImage.h).
    std::optional<ResourceImage> resourceImage(const std::optional<QString>& name, ImageDataType group, int width,
                                               int height) const {
        return findResourceImage(m_images, name, group, width, height);
    }

    // Applies a snapshot; never fails (failures are logged: "set error: " + text, or
    // "set <type> error: " + text for a list that failed its check). A snapshot older than the
    // one applied (the service's versions are counters) is not applied at all, logged once.
    void applySnapshot(const ConfigEnvelope& envelope);
    // Sends a section of the configuration and applies the answer.
    QCoro::Task<void> sendAndApply(QString section, Json payload) override;
    // Before a change builds its list: asks the service for its version and, when it differs
    // from the one held, fetches and applies its snapshot, so a change never sends a list that
    // lacks what another client (or an earlier change whose answer was lost) stored.
    QCoro::Task<void> catchUp() override;

    // Counts the snapshots of a new version applied; views compare it to know they are stale.
    quint64 revision() const { return m_revision; }
    // Emits applied() after each snapshot of a new version.
    ConfigRepositoryEvents* events() const { return m_events.get(); }

    // The title of the held title setting, or none.
    std::optional<QString> appTitle() const;

    // Page trees. Each change first needs the current account's permission of the page kind
    // (DbErrorCode::notPrivileged before anything else happens), and needs it again in the
    // configuration fetched for the change, before its list is built.
    QList<PageNodePtr> nodesOf(FeatureType kind) const { return pagesOf(kind).list(); }
    QCoro::Task<PageNodePtr> addNode(PageNodePtr node);
    QCoro::Task<PageNodePtr> updateNode(PageNodePtr node);
    QCoro::Task<PageNodePtr> deleteNode(QString id, FeatureType kind);
    QCoro::Task<PageNodePtr> duplicateNode(QString id, FeatureType kind);
    // Stores the trend page held now under the node's id with every parameter's enabled flag
    // set (the caller's copy may be stale: only its id is used). Needs the trend section;
    // DbErrorCode::notFound when no trend page has that id.
    QCoro::Task<std::shared_ptr<TrendItemNode>> setTrendParamsEnabled(std::shared_ptr<TrendItemNode> node,
                                                                      bool enabled);

    // Devices and models, for the settings screens: the device (model) section is needed. An
    // update given the stored record its editor started from fails with conflict when the held
    // record is another one now.
    QCoro::Task<Device> addDevice(Device device);
    QCoro::Task<Device> updateDevice(Device device, std::optional<Device> expected = std::nullopt);
    QCoro::Task<std::optional<Device>> deleteDevice(QString id);
    QCoro::Task<DeviceModel> addModel(DeviceModel model);
    QCoro::Task<DeviceModel> updateModel(DeviceModel model, std::optional<DeviceModel> expected = std::nullopt);
    QCoro::Task<std::optional<DeviceModel>> deleteModel(QString id);

    // Login accounts: the account section is needed, and another account must be outranked.
    // An update is judged by the account as stored (and as it would become), never only by
    // the record handed in, and no account can raise its own role or rights. Each is judged
    // again on the configuration fetched for the change.
    QCoro::Task<Account> addAccount(Account account);
    QCoro::Task<Account> updateAccount(Account account);
    QCoro::Task<std::optional<Account>> deleteAccount(QString id);

    // Lookups over the held lists (see ConfigLookups.h for the rest).
    // The usable devices that have at least one parameter, in store order.
    QList<Device> devicesWithParams() const;
    // The rules of every alarm page, in node order and then rule order.
    QList<RangeAlarmConfig> rangeAlarmConfigs() const;
    QList<UsageAlarmConfig> usageAlarmConfigs() const;
    // The alarm rules by id, built again once the alarm page list has changed.
    const AlarmConfigIndex& alarmConfigIndex() const;

    // The account of the remembered login (exact user name) when the login proves itself for
    // that account as held now; none otherwise.
    std::optional<Account> currentAccount() const;
    bool hasPermission(SettingPermission section, bool whenNoAccount = false,
                       const std::optional<Account>& target = std::nullopt) const;
    // Throws DbErrorCode::notPrivileged unless the current account holds the section.
    void requirePermission(SettingPermission section, const std::optional<Account>& target = std::nullopt) const;
    // The section's right as a store change's check: asked again on the configuration the store
    // caught up with for the change, so a right removed on another workstation meanwhile refuses
    // it with nothing sent.
    ChangeCheck rightCheck(SettingPermission section) const;

private:
    std::shared_ptr<ConfigTransport> m_transport;
    SnapshotDecoder m_decode;
    std::shared_ptr<LoginMemory> m_login;
    std::optional<QString> m_version;
    std::optional<QString> m_refusedVersion;  // the last older version refused (logged once)
    std::optional<ResourceIndex> m_images;
    std::optional<FileTree> m_pageImageFiles;
    quint64 m_revision = 0;
    std::unique_ptr<ConfigRepositoryEvents> m_events = std::make_unique<ConfigRepositoryEvents>();
    mutable AlarmConfigIndex m_alarmIndex;
    mutable std::optional<quint64> m_alarmIndexGeneration;
};

// The setting permission of a page kind (the one of the same name).
SettingPermission permissionOf(FeatureType kind);
