/*
 * Turns an encrypted session file into a ServiceSession and keeps it in memory. Content passes
 * through readWhole, which enforces the size limit, then decode, which decrypts, parses and checks
 * the shape; failures they recognise travel as a SessionFileError whose fault load() stores as the
 * problem. Once a session is held, load() answers from memory, and only reloadIfChanged() goes
 * back to the disk. A refused file is remembered by its stamp, a loaded one by the digest of its
 * content.
 */
#include "core/service/ServiceSessionFile.h"

#include "core/app/AppGlobals.h"
#include "core/app/Crypto.h"
#include "core/app/Json.h"
#include "core/app/Log.h"
#include "core/model/Failure.h"
#include "core/model/JsonRead.h"
#include "core/model/RecordText.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

SigningKeyPair SigningKeyPair::fromJson(const Json& j) {
    requireObject(j, "SigningKeyPair");
    // Filled by position, so the order must match the struct's members. Both are QString: a swap
    // would still compile and put the private key where textJson() shows it.
    return {readString(j, "privateKey"), readString(j, "publicKey")};
}

Json SigningKeyPair::toJson() const {
    Json j = Json::object();
    j["privateKey"] = privateKey;
    j["publicKey"] = publicKey;
    return j;
}

Json SigningKeyPair::textJson() const {
    Json j = Json::object();
    j["publicKey"] = publicKey;
    return j;
}

QString SigningKeyPair::toString() const { return textOf(*this); }

ServiceSession ServiceSession::fromJson(const Json& j) {
    // Reading errors name keys and JSON types only, never the decrypted values.
    requireObject(j, "ServiceSession");
    ServiceSession s;
    if (const Json* keyPair = readOptionalObject(j, "keyPair")) s.keyPair = SigningKeyPair::fromJson(*keyPair);
    s.session = readOptionalString(j, "session");
    return s;
}

Json ServiceSession::toJson() const {
    Json j = Json::object();
    j["keyPair"] = keyPair ? keyPair->toJson() : Json(nullptr);
    j["session"] = session ? Json(*session) : Json(nullptr);
    return j;
}

Json ServiceSession::textJson() const {
    Json j = Json::object();
    j["keyPair"] = keyPair ? keyPair->textJson() : Json(nullptr);
    return j;
}

QString ServiceSession::toString() const { return textOf(*this); }

namespace {
QByteArray digestOf(const QByteArray& content) { return QCryptographicHash::hash(content, QCryptographicHash::Sha256); }

// A failure to read a session file, with what is wrong with the file.
class SessionFileError : public std::runtime_error {
public:
    SessionFileError(const std::string& message, LocalFileFault fault) : std::runtime_error(message), fault(fault) {}
    LocalFileFault fault;
};

QByteArray readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw SessionFileError(file.errorString().toStdString(), LocalFileFault::unreadable);
    // Exactly 65536 bytes still pass, 65537 are refused. The check comes before the read, and the
    // read below has the same cap in case the file grows in between.
    if (file.size() > ServiceSessionFile::kMaxFileBytes)
        throw SessionFileError("the file of " + std::to_string(file.size()) + " bytes is over the limit of "
                                   + std::to_string(ServiceSessionFile::kMaxFileBytes) + " bytes",
                               LocalFileFault::tooLarge);
    return file.read(ServiceSessionFile::kMaxFileBytes);
}
}  // namespace

ServiceSessionFile::Stamp ServiceSessionFile::stampOf(const QString& path) {
    const QFileInfo info(path);
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

ServiceSession ServiceSessionFile::decode(const QByteArray& content) const {
    QString plain;
    try {
        plain = aesDecryptSalted(QString::fromUtf8(content).trimmed(), m_passphrase);
    } catch (const std::exception& e) {
        // Rethrown with a fault attached, because load() reports any exception of another type as
        // wrongContent.
        throw SessionFileError(e.what(), LocalFileFault::undecryptable);
    }
    Json j;
    try {
        j = parseJson(plain);
    } catch (const Json::parse_error& e) {
        // The parser's own message quotes the text it read, which here is decrypted key
        // material: report only where it failed.
        throw SessionFileError("invalid JSON at byte " + std::to_string(e.byte), LocalFileFault::undecryptable);
    }
    try {
        return ServiceSession::fromJson(j);
    } catch (const std::exception& e) {
        throw SessionFileError(e.what(), LocalFileFault::wrongContent);
    }
}

std::optional<ServiceSession> ServiceSessionFile::load() {
    if (m_loaded) return m_loaded;
    if (!QFileInfo::exists(m_path)) {
        // No file yet: the service has not written it (not started), which is no fault of a file.
        m_refusedStamp.reset();
        m_problem.reset();
        writeLog(QStringLiteral("session ") + m_path + QStringLiteral(" not found"));
        return std::nullopt;
    }
    // A file refused before is read again only once it changed: a damaged or oversized file is
    // neither decrypted again nor logged again at every call.
    const Stamp stamp = stampOf(m_path);
    // An empty m_refusedStamp equals no stamp, so a file not refused before goes on to be read.
    // m_problem stays as it is here, so problem() still tells why the file was refused.
    if (m_refusedStamp == stamp) return std::nullopt;
    try {
        const QByteArray content = readWhole(m_path);
        m_loaded = decode(content);
        m_loadedDigest = digestOf(content);
        m_refusedStamp.reset();
        m_problem.reset();
        return m_loaded;
    } catch (const std::exception& e) {
        // This stamp was taken before the read, so a file rewritten during the read, with another
        // size or time, no longer matches it and is tried again at the next call.
        m_refusedStamp = stamp;
        const auto* known = dynamic_cast<const SessionFileError*>(&e);
        m_problem = LocalFileProblem{m_path, known ? known->fault : LocalFileFault::wrongContent, {}, kMaxFileBytes};
        writeLog(QStringLiteral("session") + m_path + QStringLiteral("  error: ") + failureText(std::current_exception()));
        return std::nullopt;
    }
}

bool ServiceSessionFile::reloadIfChanged() {
    // With no session held there is nothing to compare, so load() decides. Its stamp check still
    // applies: an unchanged refused file gives false.
    if (!m_loaded) return load().has_value();
    try {
        const QByteArray content = readWhole(m_path);
        const QByteArray digest = digestOf(content);
        // Equal bytes hold the session already in memory, so decryption is skipped.
        if (digest == m_loadedDigest) return false;
        const ServiceSession session = decode(content);
        // Stored only after decode succeeded, so content that fails to decode is tried again at
        // the next call. Stored before the comparison below, so the same session encrypted anew,
        // with other bytes but equal fields, ends at the digest check next time.
        m_loadedDigest = digest;
        if (session == *m_loaded) return false;
        m_loaded = session;
        writeLog(QStringLiteral("session ") + m_path + QStringLiteral(" changed: read again"));
        return true;
    } catch (const std::exception&) {
        // Missing or half-written: the session read before stays.
        writeLog(QStringLiteral("session") + m_path + QStringLiteral("  error: ") + failureText(std::current_exception()));
        return false;
    }
}

std::optional<QString> ServiceSessionFile::privateKey() {
    const auto s = load();
    // None stands for two cases: no session could be loaded, or the session has no key pair.
    if (!s || !s->keyPair) return std::nullopt;
    return s->keyPair->privateKey;
}

std::optional<QString> ServiceSessionFile::sessionSecret() {
    const auto s = load();
    if (!s) return std::nullopt;
    return s->session;
}

// May read and decrypt the file when no session is held yet; mainSessionFile must be set before
// the call.
bool isMainSessionLoaded() { return mainSessionFile->load().has_value(); }
