/*
 * Converts the main service's configuration snapshot between JSON and typed records, and decrypts
 * the envelopes that carry such data. ConfigEnvelope::decode passes its data through
 * decryptEnvelopeData, which checks the secret, decrypts, parses and insists on an object, and
 * then ConfigData::fromJson builds the lists, page trees and file trees. The decryption step is
 * shared with the gateway's envelope, so a change to it affects both. Error messages for decrypted
 * text are kept free of its content.
 */
#include "core/model/SnapshotRecords.h"

#include "core/app/Json.h"
#include "core/app/Crypto.h"
#include "core/model/JsonReadValue.h"

#include <stdexcept>

namespace {
// The JSON keys are the group names. Each key is wrapped as a JSON text so that enumFromJson can
// check it like any other enum value, and entries are appended in the order in which the map is
// walked.
ImageTreeMap readImageTreeMap(const Json& j, std::string_view key) {
    const Json& map = readObject(j, key);
    ImageTreeMap out;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const ImageDataType group = enumFromJson<ImageDataType>(Json(it.key()));
        // Tested before FileTree::fromJson makes its own check, so that the error can be given the
        // key of the group concerned.
        if (!it.value().is_object()) jsonread::wrongType(it.key(), "object", it.value());
        out.append({group, FileTree::fromJson(it.value())});
    }
    return out;
}

// Should a group occur twice in the list, the later tree replaces the earlier one under the same
// key, whereas treeOf returns the first.
Json imageTreeMapJson(const ImageTreeMap& map) {
    Json j = Json::object();
    for (const auto& [group, tree] : map) j[enumName(group).toStdString()] = tree.toJson();
    return j;
}

// The result points into the map that was passed in: it is valid only while that map lives and is
// not changed. Null means that the group has no entry.
const FileTree* treeOf(const ImageTreeMap& map, ImageDataType group) {
    for (const auto& [g, tree] : map)
        if (g == group) return &tree;
    return nullptr;
}

std::optional<QList<PageNodePtr>> readPages(const Json& j, std::string_view key) {
    return readOptionalList<PageNodePtr>(j, key, &PageNode::fromJson);
}

// Keeps none apart from an empty list of pages: none is written as null, and readPages reads it
// through the optional list reader.
Json pagesJson(const std::optional<QList<PageNodePtr>>& pages) {
    return pages ? pageNodesToJson(*pages) : Json(nullptr);
}
}  // namespace

FileEntry FileEntry::fromJson(const Json& j) {
    requireObject(j, "FileEntry");
    // Path and hash are both texts matched by position, so their order must follow the member
    // declarations.
    return FileEntry{readString(j, "rootRelativePath"), readString(j, "hash")};
}

Json FileEntry::toJson() const {
    Json j = Json::object();
    j["rootRelativePath"] = rootRelativePath;
    j["hash"] = hash;
    return j;
}

// Calls itself for each subfolder through readList; the recursion ends at folders whose "sub" is
// empty. One malformed entry at any depth fails the whole tree.
FileTree FileTree::fromJson(const Json& j) {
    requireObject(j, "FileTree");
    FileTree t;
    t.dir = readString(j, "dir");
    t.sub = readList<FileTree>(j, "sub", &FileTree::fromJson);
    t.list = readList<FileEntry>(j, "list", &FileEntry::fromJson);
    return t;
}

Json FileTree::toJson() const {
    Json j = Json::object();
    j["dir"] = dir;
    j["sub"] = listJson(sub, [](const FileTree& t) { return t.toJson(); });
    j["list"] = listJson(list, [](const FileEntry& e) { return e.toJson(); });
    return j;
}

ResourceIndex ResourceIndex::fromJson(const Json& j) {
    requireObject(j, "ResourceIndex");
    // Both maps have the same type, so swapping the two calls would compile and exchange icons and
    // images.
    return ResourceIndex{readImageTreeMap(j, "icon"), readImageTreeMap(j, "image")};
}

Json ResourceIndex::toJson() const {
    Json j = Json::object();
    j["icon"] = imageTreeMapJson(icon);
    j["image"] = imageTreeMapJson(image);
    return j;
}

const FileTree* ResourceIndex::iconTree(ImageDataType group) const { return treeOf(icon, group); }
const FileTree* ResourceIndex::imageTree(ImageDataType group) const { return treeOf(image, group); }

TitleSetting TitleSetting::fromJson(const Json& j) {
    requireObject(j, "TitleSetting");
    return TitleSetting{readOptionalString(j, "title")};
}

Json TitleSetting::toJson() const {
    Json j = Json::object();
    j["title"] = optionalJson(title);
    return j;
}

// The lists and the title setting may be none, but "resource" and "file" are read as required
// objects. Everything is gathered in a local value, so a failure halfway leaves the caller without
// a partial snapshot.
ConfigData ConfigData::fromJson(const Json& j) {
    requireObject(j, "ConfigData");
    ConfigData c;
    c.models = readOptionalList<DeviceModel>(j, "model", &DeviceModel::fromJsonChecked);
    c.devices = readOptionalList<Device>(j, "device", &Device::fromJson);
    c.accounts = readOptionalList<Account>(j, "account", &Account::fromJson);
    c.dashboard = readPages(j, "dashboard");
    c.diagram = readPages(j, "diagram");
    c.control = readPages(j, "control");
    c.trend = readPages(j, "trend");
    c.alarm = readPages(j, "alarm");
    c.report = readPages(j, "report");
    if (const Json* setting = readOptionalObject(j, "setting")) c.setting = TitleSetting::fromJson(*setting);
    c.resource = ResourceIndex::fromJson(readObject(j, "resource"));
    c.file = FileTree::fromJson(readObject(j, "file"));
    return c;
}

Json ConfigData::toJson() const {
    Json j = Json::object();
    j["model"] = optionalListJson(models, [](const DeviceModel& m) { return m.toJson(); });
    j["device"] = optionalListJson(devices, [](const Device& d) { return d.toJson(); });
    j["account"] = optionalListJson(accounts, [](const Account& a) { return a.toJson(); });
    j["dashboard"] = pagesJson(dashboard);
    j["diagram"] = pagesJson(diagram);
    j["control"] = pagesJson(control);
    j["trend"] = pagesJson(trend);
    j["alarm"] = pagesJson(alarm);
    j["report"] = pagesJson(report);
    j["setting"] = setting ? setting->toJson() : Json(nullptr);
    j["resource"] = resource.toJson();
    j["file"] = file.toJson();
    return j;
}

// The account list written by toJson is replaced as a whole by the accounts' own text forms, which
// keeps passwords out of logs. A further member with secrets would need the same treatment here.
Json ConfigData::textJson() const {
    Json j = toJson();
    j["account"] = optionalListJson(accounts, [](const Account& a) { return a.textJson(); });
    return j;
}

// Returns a reference to the member itself, so nothing is copied and the result must not outlive
// this ConfigData. None and an empty list are passed on as they are.
const std::optional<QList<PageNodePtr>>& ConfigData::pages(FeatureType kind) const {
    switch (kind) {
    case FeatureType::dashboard: return dashboard;
    case FeatureType::diagram: return diagram;
    case FeatureType::control: return control;
    case FeatureType::report: return report;
    case FeatureType::trend: return trend;
    case FeatureType::alarm: return alarm;
    }
    // Reached only by a value outside the six cases above; without it the function could end with
    // no reference to return.
    return dashboard;
}

ConfigEnvelope ConfigEnvelope::fromJson(const Json& j) {
    requireObject(j, "ConfigEnvelope");
    return ConfigEnvelope{readString(j, "version"), readString(j, "data")};
}

Json ConfigEnvelope::toJson() const {
    Json j = Json::object();
    j["version"] = version;
    j["data"] = data;
    return j;
}

Json decryptEnvelopeData(const QString& data, const std::optional<QString>& sessionSecret, const char* serviceName) {
    // An empty secret counts as none, so no decryption is tried with it. The service name
    // completes the message, as in "No main service session is loaded".
    if (!sessionSecret || sessionSecret->isEmpty())
        throw std::runtime_error(std::string("No ") + serviceName + " session is loaded");
    // Stands outside the try block: a decryption failure reaches the caller as thrown and is not
    // reported as invalid JSON.
    const QString text = aesDecryptSalted(data, *sessionSecret);
    Json j;
    try {
        j = parseJson(text);
    } catch (const Json::parse_error& e) {
        // The parser's own message quotes the text it read, which here is decrypted
        // configuration with account passwords in it: report only where it failed.
        throw JsonReadError(QStringLiteral("Invalid JSON at byte %1").arg(qulonglong(e.byte)));
    } catch (const Json::exception&) {
        // Takes the JSON library's other exceptions. As parse_error derives from Json::exception,
        // its handler has to come first, or the byte position would be lost.
        throw JsonReadError(QStringLiteral("Invalid JSON"));
    }
    // Text such as [1, 2] is valid JSON but no configuration. The message names only the type
    // found, not the value.
    if (!j.is_object()) throw JsonReadError(QStringLiteral("Expected an object, found %1").arg(jsonread::typeName(j)));
    return j;
}

// Apart from the record type and the service name this is the same path as
// RemoteConfigEnvelope::decode.
ConfigData ConfigEnvelope::decode(const std::optional<QString>& sessionSecret) const {
    return ConfigData::fromJson(decryptEnvelopeData(data, sessionSecret, "main service"));
}
