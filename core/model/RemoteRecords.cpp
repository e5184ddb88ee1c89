/*
 * Converts the gateway's remote configuration between JSON and typed records, and opens the
 * encrypted envelope it arrives in. Reading runs from the outside in: decode decrypts the
 * envelope's data, RemoteConfig::fromJson takes the result apart, and each nested record reads its
 * own object. Writing mirrors this through toJson, with the same keys, so that what is written can
 * be read back. The textJson functions run beside toJson and drop the secret values, which means
 * that a record holding another one with secrets has to call that one's textJson too.
 */
#include "core/model/RemoteRecords.h"

#include "core/model/JsonReadValue.h"
#include "core/model/RecordText.h"
#include "core/model/SnapshotRecords.h"

namespace {
// RemoteUserScopes writes its seven lists through this function and reads them through readRefs,
// so the shape of a reference is settled in RecordRef alone.
Json refsJson(const QList<RecordRef>& refs) {
    return listJson(refs, [](const RecordRef& r) { return r.toJson(); });
}

QList<RecordRef> readRefs(const Json& j, std::string_view key) {
    return readList<RecordRef>(j, key, &RecordRef::fromJson);
}

// A null pointer from readOptionalObject becomes none, and toJson of RemoteUser writes none back
// as null. An object that is present must be a full VerificationCode.
std::optional<VerificationCode> readCode(const Json& j, std::string_view key) {
    const Json* code = readOptionalObject(j, key);
    if (!code) return std::nullopt;
    return VerificationCode::fromJson(*code);
}
}  // namespace

NamedFile NamedFile::fromJson(const Json& j) {
    requireObject(j, "NamedFile");
    // The values are matched to the members by position, and both are texts: swapping them would
    // still compile.
    return NamedFile{readString(j, "name"), readString(j, "data")};
}

Json NamedFile::toJson() const {
    Json j = Json::object();
    j["name"] = name;
    j["data"] = data;
    return j;
}

SslSetting SslSetting::fromJson(const Json& j) {
    requireObject(j, "SslSetting");
    return SslSetting{NamedFile::fromJson(readObject(j, "cert")), NamedFile::fromJson(readObject(j, "key"))};
}

Json SslSetting::toJson() const {
    Json j = Json::object();
    j["cert"] = cert.toJson();
    j["key"] = key.toJson();
    return j;
}

// Starts from the full JSON and removes one key, so the certificate keeps its name and data while
// the key file keeps only its name. A further secret member of NamedFile would show up here until
// it is erased as well.
Json SslSetting::textJson() const {
    Json j = toJson();
    j["key"].erase("data");
    return j;
}

RemoteAccessSetting RemoteAccessSetting::fromJson(const Json& j) {
    requireObject(j, "RemoteAccessSetting");
    RemoteAccessSetting s;
    s.host = readOptionalString(j, "host");
    s.localPort = readInt(j, "localPort");
    if (const Json* ssl = readOptionalObject(j, "ssl")) s.ssl = SslSetting::fromJson(*ssl);
    return s;
}

Json RemoteAccessSetting::toJson() const {
    Json j = Json::object();
    j["host"] = optionalJson(host);
    j["localPort"] = localPort;
    j["ssl"] = ssl ? ssl->toJson() : Json(nullptr);
    return j;
}

// toJson has already written the full SSL object, private key data included, so that entry must be
// replaced. Without SSL the null from toJson stays.
Json RemoteAccessSetting::textJson() const {
    Json j = toJson();
    if (ssl) j["ssl"] = ssl->textJson();
    return j;
}

VerificationCode VerificationCode::fromJson(const Json& j) {
    requireObject(j, "VerificationCode");
    return VerificationCode{readString(j, "code"), readInt(j, "expiredIn"), readInt(j, "remainTimes")};
}

Json VerificationCode::toJson() const {
    Json j = Json::object();
    j["code"] = code;
    j["expiredIn"] = expiredIn;
    j["remainTimes"] = remainTimes;
    return j;
}

// Only the code is removed; the expiry time and the remaining tries stay, as in {expiredIn: 1000,
// remainTimes: 3}.
Json VerificationCode::textJson() const {
    Json j = toJson();
    j.erase("code");
    return j;
}

RecordRef RecordRef::fromJson(const Json& j) {
    requireObject(j, "RecordRef");
    return RecordRef{readString(j, "id")};
}

Json RecordRef::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    return j;
}

RemoteUserScopes RemoteUserScopes::fromJson(const Json& j) {
    requireObject(j, "RemoteUserScopes");
    // Aggregate initialisation follows the order of the member declarations. All seven lists have
    // the same type, so a changed order on either side would compile and quietly give a user the
    // wrong scopes.
    return RemoteUserScopes{readRefs(j, "devices"),  readRefs(j, "dashboards"), readRefs(j, "diagrams"),
                            readRefs(j, "controls"), readRefs(j, "trends"),     readRefs(j, "alarms"),
                            readRefs(j, "reports")};
}

Json RemoteUserScopes::toJson() const {
    Json j = Json::object();
    j["devices"] = refsJson(devices);
    j["dashboards"] = refsJson(dashboards);
    j["diagrams"] = refsJson(diagrams);
    j["controls"] = refsJson(controls);
    j["trends"] = refsJson(trends);
    j["alarms"] = refsJson(alarms);
    j["reports"] = refsJson(reports);
    return j;
}

RemoteUser RemoteUser::fromJson(const Json& j) {
    requireObject(j, "RemoteUser");
    RemoteUser u;
    u.id = readString(j, "id");
    u.name = readString(j, "name");
    u.email = readString(j, "email");
    u.inviteCode = readCode(j, "inviteCode");
    u.confirmCode = readCode(j, "confirmCode");
    u.company = readOptionalString(j, "company");
    u.phone = readOptionalString(j, "phone");
    u.otherInfo = readOptionalString(j, "otherInfo");
    // Unlike the codes and contact fields, the scopes have no none state, so the object is read as
    // a required one.
    u.appConfig = RemoteUserScopes::fromJson(readObject(j, "appConfig"));
    return u;
}

Json RemoteUser::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["email"] = email;
    j["inviteCode"] = inviteCode ? inviteCode->toJson() : Json(nullptr);
    j["confirmCode"] = confirmCode ? confirmCode->toJson() : Json(nullptr);
    j["company"] = optionalJson(company);
    j["phone"] = optionalJson(phone);
    j["otherInfo"] = optionalJson(otherInfo);
    j["appConfig"] = appConfig.toJson();
    return j;
}

// The codes are overwritten after toJson has put them in; a code that is none keeps its null. The
// name, email and the other contact fields stay in the text form.
Json RemoteUser::textJson() const {
    Json j = toJson();
    if (inviteCode) j["inviteCode"] = inviteCode->textJson();
    if (confirmCode) j["confirmCode"] = confirmCode->textJson();
    return j;
}

RemoteConfig RemoteConfig::fromJson(const Json& j) {
    requireObject(j, "RemoteConfig");
    RemoteConfig c;
    // The JSON key is the singular "user" although it holds the whole list; toJson and textJson
    // have to use the same key.
    c.users = readList<RemoteUser>(j, "user", &RemoteUser::fromJson);
    c.setting = RemoteAccessSetting::fromJson(readObject(j, "setting"));
    return c;
}

Json RemoteConfig::toJson() const {
    Json j = Json::object();
    j["user"] = listJson(users, [](const RemoteUser& u) { return u.toJson(); });
    j["setting"] = setting.toJson();
    return j;
}

// Builds the object anew from the text forms of its parts instead of patching toJson, since each
// user in the list needs its own replacement. A key added to toJson must therefore be added here
// too.
Json RemoteConfig::textJson() const {
    Json j = Json::object();
    j["user"] = listJson(users, [](const RemoteUser& u) { return u.textJson(); });
    j["setting"] = setting.textJson();
    return j;
}

RemoteConfigEnvelope RemoteConfigEnvelope::fromJson(const Json& j) {
    requireObject(j, "RemoteConfigEnvelope");
    return RemoteConfigEnvelope{readString(j, "version"), readString(j, "data")};
}

Json RemoteConfigEnvelope::toJson() const {
    Json j = Json::object();
    j["version"] = version;
    j["data"] = data;
    return j;
}

// The word "gateway" only fills the message for a missing secret: "No gateway session is loaded".
// Failures of decryption, parsing or reading pass through to the caller, and no partly read
// configuration is returned. RemoteConfigStore::apply relies on this to keep its held values when
// an envelope fails.
RemoteConfig RemoteConfigEnvelope::decode(const std::optional<QString>& sessionSecret) const {
    return RemoteConfig::fromJson(decryptEnvelopeData(data, sessionSecret, "gateway"));
}
