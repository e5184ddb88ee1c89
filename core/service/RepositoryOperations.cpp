// The operations that apply what the main service answers to the configuration repository.

#include "core/app/AppGlobals.h"
#include "core/app/Log.h"
#include "core/model/Failure.h"
#include "core/model/ConfigLookups.h"
#include "core/model/ConfigRepository.h"
#include "core/service/ApiClient.h"
#include "core/service/BackendOperations.h"

#include <stdexcept>

namespace {
QCoro::Task<ConfigEnvelope> fetchConfigEnvelopeLogged() {
    std::exception_ptr failure;
    try {
        co_return co_await fetchConfigEnvelope();
    } catch (...) {
        failure = std::current_exception();
    }
    writeLog(QStringLiteral("Configuration reload failed: ") + failureText(failure));
    std::rethrow_exception(failure);
}
}  // namespace

QCoro::Task<void> reloadMainConfig() {
    const ConfigEnvelope envelope = co_await fetchConfigEnvelopeLogged();
    configRepository->applySnapshot(envelope);
    // A snapshot that cannot be used (a bad seal, a list that fails its checks) is logged by
    // the repository; the reload has not happened, and whoever waits for one tries again.
    if (configRepository->version() != envelope.version)
        throw std::runtime_error("Configuration version " + envelope.version.toStdString() + " could not be applied");
    writeLog(QStringLiteral("Configuration version ") + envelope.version + QStringLiteral(" applied"));
}

std::optional<QString> appliedMainConfigVersion() {
    if (!configRepository.isSet()) return std::nullopt;
    return configRepository->version();
}

// Through the list stores, so each list is checked before it goes out, changes of one list run
// one after another, a list held out of sync with the service is not sent, and of the models
// only the user's own go out.
QCoro::Task<void> saveDevices(QList<Device> devices) {
    configRepository->requirePermission(SettingPermission::device);
    co_await configRepository->devices.save(std::move(devices), configRepository->rightCheck(SettingPermission::device));
}

QCoro::Task<void> saveModels(QList<DeviceModel> models) {
    configRepository->requirePermission(SettingPermission::model);
    co_await configRepository->models.save(std::move(models), configRepository->rightCheck(SettingPermission::model));
}

QCoro::Task<void> uploadImage(QByteArray png, QString fileName) {
    const ApiResult result = co_await callMainService(std::make_unique<ImageUploadRequest>(png, fileName));
    configRepository->applySnapshot(ConfigEnvelope::fromJson(replyObject(result)));
}

std::pair<qint64, qint64> deviceReadTiming(qint64 deviceId) {
    qint64 timeout = 5;
    qint64 delay = 0;
    if (!configRepository.isSet()) return {timeout, delay};
    const std::optional<Device> device = findDeviceByDeviceId(*configRepository, deviceId);
    if (!device) return {timeout, delay};
    const std::optional<DeviceModel> model = findModelOfDevice(*configRepository, *device);
    if (device->timeout) timeout = *device->timeout;
    else if (model && model->timeout) timeout = *model->timeout;
    if (device->delayScanInterval) delay = *device->delayScanInterval;
    else if (model && model->delayScanInterval) delay = *model->delayScanInterval;
    return {timeout, delay};
}
