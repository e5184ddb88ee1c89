#pragma once
// The configuration snapshot of the main service: an envelope {version, data} whose data is
// the whole configuration (ConfigData) as JSON text, encrypted with the main-service session
// secret. A snapshot is used whole or not at all: any bad part fails the decode.

#include "core/model/DeviceRecords.h"
#include "core/model/PageNodes.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

struct FileEntry {
    QString rootRelativePath;
    QString hash;

    static FileEntry fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const FileEntry&) const = default;
};

// A folder of files on the main service's side.
struct FileTree {
    QString dir;
    QList<FileTree> sub;
    QList<FileEntry> list;

    static FileTree fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const FileTree&) const = default;
};

// Image group → folder tree, in the order the snapshot gave them.
using ImageTreeMap = QList<std::pair<ImageDataType, FileTree>>;

// Where the main service keeps the configuration's images ("icon" and "image" trees per group).
struct ResourceIndex {
    ImageTreeMap icon;
    ImageTreeMap image;

    static ResourceIndex fromJson(const Json& j);
    Json toJson() const;
    const FileTree* iconTree(ImageDataType group) const;
    const FileTree* imageTree(ImageDataType group) const;
    bool operator==(const ResourceIndex&) const = default;
};

// The application title chosen by an administrator.
struct TitleSetting {
    std::optional<QString> title;

    static TitleSetting fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const TitleSetting&) const = default;
};

// The decoded configuration. A list that the snapshot does not carry is none.
struct ConfigData {
    std::optional<QList<DeviceModel>> models;  // "model", read with DeviceModel::fromJsonChecked
    std::optional<QList<Device>> devices;      // "device"
    std::optional<QList<Account>> accounts;    // "account"
    std::optional<QList<PageNodePtr>> dashboard;
    std::optional<QList<PageNodePtr>> diagram;
    std::optional<QList<PageNodePtr>> control;
    std::optional<QList<PageNodePtr>> trend;
    std::optional<QList<PageNodePtr>> alarm;
    std::optional<QList<PageNodePtr>> report;
    std::optional<TitleSetting> setting;
    ResourceIndex resource;
    FileTree file;

    static ConfigData fromJson(const Json& j);
    Json toJson() const;
    // The JSON with the accounts' passwords left out, for text forms.
    Json textJson() const;
    // The page list of a page kind.
    const std::optional<QList<PageNodePtr>>& pages(FeatureType kind) const;
};

// The snapshot as it travels: the configuration version and the encrypted ConfigData text.
struct ConfigEnvelope {
    QString version;
    QString data;

    static ConfigEnvelope fromJson(const Json& j);
    Json toJson() const;
    // Decrypts data with the main-service session secret (none: no session loaded, which
    // fails) and reads the configuration. Throws std::exception kinds: std::runtime_error
    // without a secret, CryptoError when data does not decrypt, JsonReadError when the text is
    // not a JSON object or any record in it does not read.
    ConfigData decode(const std::optional<QString>& sessionSecret) const;
    bool operator==(const ConfigEnvelope&) const = default;
};

// Decrypts an envelope's data with a session secret and parses it as a JSON object; shared by
// the configuration snapshot and the gateway's remote configuration.
Json decryptEnvelopeData(const QString& data, const std::optional<QString>& sessionSecret, const char* serviceName);
