/*
 * Runs changes to pages, devices, models and accounts through one round trip: a right is checked
 * on the held lists, the store catches up with the service, the check runs again, and the section
 * is sent. Both catchUp and sendAndApply end in applySnapshot, where the lists, the title and the
 * version are replaced together. The held state can change at each co_await, so checks are passed
 * on as closures that read the repository when called, not as results worked out beforehand.
 */
#include "core/model/ConfigRepository.h"

#include "core/app/JsonValue.h"
#include "core/app/Log.h"
#include "core/model/ConfigLookups.h"

QCoro::Task<void> TitleSettingStore::setTitle(QString title, ChangeCheck check) {
    // The turn stays in a local until the coroutine ends, so it spans the catching up, the check
    // and the sending.
    auto turn = co_await m_changes.next();
    co_await m_sender.catchUp();
    // A throw here ends the change with nothing sent. The default check is empty and is skipped.
    if (check) check();
    // Read only after catchUp, so the setting's other fields go out as the service last gave them;
    // with no setting held, a default one is the base.
    TitleSetting next = m_setting.value_or(TitleSetting{});
    next.title = title;
    co_await m_sender.sendAndApply(QStringLiteral("setting"), next.toJson());
}

SettingPermission permissionOf(FeatureType kind) {
    switch (kind) {
    case FeatureType::dashboard: return SettingPermission::dashboard;
    case FeatureType::diagram: return SettingPermission::diagram;
    case FeatureType::control: return SettingPermission::control;
    case FeatureType::report: return SettingPermission::report;
    case FeatureType::trend: return SettingPermission::trend;
    case FeatureType::alarm: return SettingPermission::alarm;
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    throw std::invalid_argument("unknown page kind");
}

// The stores are declared before m_transport, m_decode and m_login, so they receive *this while
// those are still unconstructed. A store's constructor may therefore keep the reference but must
// not call back through it.
ConfigRepository::ConfigRepository(std::shared_ptr<ConfigTransport> transport, SnapshotDecoder decoder,
                                   std::shared_ptr<LoginMemory> login)
    : devices(*this),
      dashboardPages(*this, FeatureType::dashboard),
      diagramPages(*this, FeatureType::diagram),
      controlPages(*this, FeatureType::control),
      trendPages(*this, FeatureType::trend),
      alarmPages(*this, FeatureType::alarm),
      reportPages(*this, FeatureType::report),
      models(*this),
      title(*this),
      accounts(*this),
      m_transport(std::move(transport)),
      m_decode(std::move(decoder)),
      m_login(std::move(login)) {}

PageNodeStore& ConfigRepository::pagesOf(FeatureType kind) {
    // Casting const away is allowed because this overload runs on a non-const object; it keeps the
    // choice of store in one switch.
    return const_cast<PageNodeStore&>(std::as_const(*this).pagesOf(kind));
}

const PageNodeStore& ConfigRepository::pagesOf(FeatureType kind) const {
    switch (kind) {
    case FeatureType::dashboard: return dashboardPages;
    case FeatureType::diagram: return diagramPages;
    case FeatureType::control: return controlPages;
    case FeatureType::report: return reportPages;
    case FeatureType::trend: return trendPages;
    case FeatureType::alarm: return alarmPages;
    }
    throw std::invalid_argument("unknown page kind");
}

namespace {
// Whether version comes before held: both are the service's counters (decimal integers) and it
// is the smaller. Versions of any other form are not ordered.
bool versionBefore(const QString& version, const std::optional<QString>& held) {
    // With nothing held, no snapshot counts as older, so the first one is let through.
    if (!held) return false;
    bool newOk = false;
    bool heldOk = false;
    // Compared as numbers, since as text "10" would sort before "9". With "10" held, "9" gives
    // true, while "10" and "11" give false; a version that does not parse also gives false and is
    // let through.
    const qulonglong newer = version.toULongLong(&newOk);
    const qulonglong current = held->toULongLong(&heldOk);
    return newOk && heldOk && newer < current;
}
}  // namespace

void ConfigRepository::applySnapshot(const ConfigEnvelope& envelope) {
    // The configuration only moves forward: an older snapshot (a reply replayed, or one that
    // took longer on its way than a newer one) would bring back deleted accounts and rights.
    if (versionBefore(envelope.version, m_version)) {
        // Only the last refused version is remembered: the same one arriving repeatedly is logged
        // once, but refusing 7, then 8, then 7 again logs three times. m_version has a value here,
        // because versionBefore is false without one.
        if (m_refusedVersion != envelope.version)
            writeLog(QStringLiteral("Configuration version ") + envelope.version +
                     QStringLiteral(" is older than the applied version ") + *m_version + QStringLiteral(": not applied"));
        m_refusedVersion = envelope.version;
        return;
    }
    try {
        ConfigData data = m_decode(envelope);
        m_images = data.resource;
        m_pageImageFiles = data.file;
        // An equal version ends here with the images and files refreshed but the lists, the
        // revision and the signal untouched.
        if (m_version == envelope.version) return;

        // Check every list before replacing any; a store whose list fails keeps its own.
        auto stagedDevices = devices.stage(data.devices.value_or(QList<Device>{}));
        auto stagedModels = models.stage(data.models.value_or(QList<DeviceModel>{}));
        // Each staged list travels with its store's address, so the commit loop cannot mix up page
        // kinds.
        std::vector<std::pair<PageNodeStore*, PageNodeStore::Staged>> stagedPages;
        for (const FeatureType kind : {FeatureType::dashboard, FeatureType::diagram, FeatureType::control,
                                       FeatureType::trend, FeatureType::alarm, FeatureType::report}) {
            PageNodeStore& store = pagesOf(kind);
            stagedPages.emplace_back(&store, store.stage(data.pages(kind).value_or(QList<PageNodePtr>{})));
        }
        auto stagedAccounts = accounts.stage(data.accounts.value_or(QList<Account>{}));

        devices.commit(std::move(stagedDevices));
        models.commit(std::move(stagedModels));
        for (auto& [store, staged] : stagedPages) store->commit(std::move(staged));
        accounts.commit(std::move(stagedAccounts));
        title.set(data.setting);
        // Taken after the commits: if something above throws, the old version stays, and the next
        // catchUp still sees a difference and fetches again.
        m_version = envelope.version;
        ++m_revision;
    } catch (...) {
        // The failure stops here, so sendAndApply and catchUp finish normally even when the
        // snapshot could not be applied; the log is where it shows.
        writeLog(QStringLiteral("set error: ") + failureText(std::current_exception()));
        return;
    }
    // Emitted after the version and revision are set, so a listener that reads them sees the new
    // values.
    Q_EMIT m_events->applied();
}

QCoro::Task<void> ConfigRepository::catchUp() {
    const std::optional<QString> current = co_await m_transport->currentVersion();
    // Any difference leads to a fetch, as does having no version yet. A lower version is fetched
    // too, but applySnapshot then refuses it.
    if (!current || current == m_version) co_return;
    const ConfigEnvelope envelope = co_await m_transport->fetchSnapshot();
    applySnapshot(envelope);
}

QCoro::Task<void> ConfigRepository::sendAndApply(QString section, Json payload) {
    // If sending fails, the error reaches the caller and the held configuration stays as it was.
    const ConfigEnvelope envelope = co_await m_transport->send(std::move(section), std::move(payload));
    applySnapshot(envelope);
}

std::optional<QString> ConfigRepository::appTitle() const {
    const auto& setting = title.setting();
    // The title inside a held setting is optional itself, so none can also mean a setting without
    // a title.
    return setting ? setting->title : std::nullopt;
}

std::optional<Account> ConfigRepository::currentAccount() const {
    const std::optional<QString> username = m_login ? m_login->rememberedUsername() : std::nullopt;
    if (!username) return std::nullopt;
    std::optional<Account> account = accounts.findByUsername(*username);
    // Worked out afresh at each call: once a snapshot brings a changed password, an old login no
    // longer proves itself and the rights asked through here go with it.
    if (!account || !m_login->proves(*account)) return std::nullopt;
    return account;
}

bool ConfigRepository::hasPermission(SettingPermission section, bool whenNoAccount,
                                     const std::optional<Account>& target) const {
    return permits(currentAccount(), section, whenNoAccount, target);
}

void ConfigRepository::requirePermission(SettingPermission section, const std::optional<Account>& target) const {
    if (!hasPermission(section, false, target)) throw DbErrorCode::notPrivileged;
}

ChangeCheck ConfigRepository::rightCheck(SettingPermission section) const {
    // The account is looked up when the closure runs, not when it is made. It captures this, so
    // the repository must outlive the change.
    return [this, section] { requirePermission(section); };
}

QCoro::Task<PageNodePtr> ConfigRepository::addNode(PageNodePtr node) {
    // Runs before the first co_await, so a refusal comes before the service is asked anything. The
    // node's type picks both the right and the store, so node must not be null.
    requirePermission(permissionOf(node->type));
    co_return co_await pagesOf(node->type).add(node, rightCheck(permissionOf(node->type)));
}

QCoro::Task<PageNodePtr> ConfigRepository::updateNode(PageNodePtr node) {
    requirePermission(permissionOf(node->type));
    co_return co_await pagesOf(node->type).update(node, std::nullopt, rightCheck(permissionOf(node->type)));
}

QCoro::Task<PageNodePtr> ConfigRepository::deleteNode(QString id, FeatureType kind) {
    // The id is looked for in this kind's store alone, so kind decides which right is needed.
    requirePermission(permissionOf(kind));
    co_return co_await pagesOf(kind).removeNode(id, rightCheck(permissionOf(kind)));
}

QCoro::Task<PageNodePtr> ConfigRepository::duplicateNode(QString id, FeatureType kind) {
    requirePermission(permissionOf(kind));
    co_return co_await pagesOf(kind).duplicateNode(id, rightCheck(permissionOf(kind)));
}

QCoro::Task<std::shared_ptr<TrendItemNode>> ConfigRepository::setTrendParamsEnabled(std::shared_ptr<TrendItemNode> node,
                                                                                     bool enabled) {
    requirePermission(SettingPermission::trend);
    std::shared_ptr<TrendItemNode> held;
    // The search goes through the whole list, so the last node with the id decides. If that is not
    // a trend item, for instance a folder, the cast leaves held null and the change ends in
    // notFound.
    for (const PageNodePtr& candidate : trendPages.list())
        if (candidate->id == node->id) held = std::dynamic_pointer_cast<TrendItemNode>(candidate);
    if (!held) {
        writeLog(QStringLiteral("update trend error: not found"));
        throw DbErrorCode::notFound;
    }
    QList<ParamItem> params = held->content.board.params;
    // Works on a copy of the list, and the copyWith chain builds a new node around it; the held
    // node is shared with readers and must not change before the service has answered.
    for (ParamItem& item : params) item = item.copyWith(enabled);
    const auto changed = held->copyWith(held->content.copyWith(held->content.board.copyWith(params)));
    co_await trendPages.update(changed, std::nullopt, rightCheck(SettingPermission::trend));
    co_return changed;
}

QCoro::Task<Device> ConfigRepository::addDevice(Device device) {
    requirePermission(SettingPermission::device);
    co_return co_await devices.add(std::move(device), rightCheck(SettingPermission::device));
}

QCoro::Task<Device> ConfigRepository::updateDevice(Device device, std::optional<Device> expected) {
    requirePermission(SettingPermission::device);
    co_return co_await devices.update(std::move(device), std::move(expected), rightCheck(SettingPermission::device));
}

QCoro::Task<std::optional<Device>> ConfigRepository::deleteDevice(QString id) {
    requirePermission(SettingPermission::device);
    co_return co_await devices.removeById(std::move(id), rightCheck(SettingPermission::device));
}

QCoro::Task<DeviceModel> ConfigRepository::addModel(DeviceModel model) {
    requirePermission(SettingPermission::model);
    co_return co_await models.add(std::move(model), rightCheck(SettingPermission::model));
}

QCoro::Task<DeviceModel> ConfigRepository::updateModel(DeviceModel model, std::optional<DeviceModel> expected) {
    requirePermission(SettingPermission::model);
    co_return co_await models.update(std::move(model), std::move(expected), rightCheck(SettingPermission::model));
}

QCoro::Task<std::optional<DeviceModel>> ConfigRepository::deleteModel(QString id) {
    requirePermission(SettingPermission::model);
    // Devices on the model would lose it, and with it their boards, alarms and reports.
    const auto check = [this, id] {
        requirePermission(SettingPermission::model);
        // Counted on the devices held at each call: one device on the model gives 1 > 0 and a
        // conflict. The second run also catches a device that another client put on the model in
        // the meantime.
        if (devicesUsingModel(*this, id) > 0) throw DbErrorCode::conflict;
    };
    check();
    co_return co_await models.removeById(id, check);
}

QCoro::Task<Account> ConfigRepository::addAccount(Account account) {
    // The account is passed as the target, so the right is judged for this account and not just
    // for the section.
    const auto check = [this, account] { requirePermission(SettingPermission::account, account); };
    check();
    co_return co_await accounts.add(account, check);
}

QCoro::Task<Account> ConfigRepository::updateAccount(Account account) {
    const auto check = [this, account] {
        const std::optional<Account> current = currentAccount();
        const std::optional<Account> stored = accounts.findById(account.id);
        // A held account is judged by its stored and its new record together; an id that is not
        // held falls back to the section's right with the new record as target.
        if (stored ? !permitsAccountUpdate(current, *stored, account)
                   : !permits(current, SettingPermission::account, false, account))
            throw DbErrorCode::notPrivileged;
    };
    check();
    // Must be read before the update: afterwards the remembered name or password may no longer
    // match the account, and currentAccount would give none just when the login has to be renewed.
    const std::optional<Account> current = currentAccount();
    const Account updated = co_await accounts.update(account, std::nullopt, check);
    // The login follows the account when its own user name or password changed.
    if (current && current->id == updated.id && m_login) co_await m_login->remember(updated);
    co_return updated;
}

QCoro::Task<std::optional<Account>> ConfigRepository::deleteAccount(QString id) {
    const auto check = [this, id] {
        const std::optional<Account> target = accounts.findById(id);
        // The order decides the error: an unknown id gives notFound even without the right, and
        // one's own account gives conflict even with it.
        if (!target) throw DbErrorCode::notFound;
        const std::optional<Account> current = currentAccount();
        if (current && current->id == id) throw DbErrorCode::conflict;
        // The target is the account as held, so its rank comes from the configuration and not from
        // the caller.
        requirePermission(SettingPermission::account, target);
    };
    check();
    co_return co_await accounts.removeById(id, check);
}
