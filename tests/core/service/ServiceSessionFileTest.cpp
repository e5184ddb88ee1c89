#include "core/app/Crypto.h"
#include "core/app/Json.h"
#include "core/app/JsonValue.h"
#include "core/service/ServiceSessionFile.h"
#include "tests/core/app/LogCapture.h"
#include "tests/support/TestRegistry.h"

#include "BuildSecrets.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
// Decrypts fine, then stops inside the private key (an escaped literal: moc reads raw strings
// with unbalanced braces badly).
const char* const kTruncatedJson = "{\"keyPair\": {\"privateKey\": \"exSECRETSEED00";
}  // namespace

// Reading the services' session files: once successfully per run, retried while missing or
// unreadable (an unreadable file once it changed), bounded in size, and never a secret in a log
// line or a text form.
class ServiceSessionFileTest : public QObject {
    Q_OBJECT

    static inline const QString kPassphrase = QString::fromLatin1(buildsecrets::kMainSessionPassphrase);
    static inline const QString kPrivateKey =
        QStringLiteral("ex9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");

    QTemporaryDir m_dir;

    QString writeSessionFile(const QString& name, const QString& json, const QString& passphrase = kPassphrase) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write session file");
        f.write(aesEncryptSalted(json, passphrase).toLatin1());
        return path;
    }

private Q_SLOTS:
    void readsOnceThenKeepsTheSession() {
        LogCapture log;
        const QString path = m_dir.filePath(QStringLiteral("key.dat"));
        ServiceSessionFile file(path, kPassphrase);
        // Missing: none, logged at every attempt.
        QVERIFY(!file.load());
        QVERIFY(!file.privateKey());
        QCOMPARE(log.text().count(QStringLiteral("session ") + path + QStringLiteral(" not found")), 2);

        // The service writes its file later: the next use reads it, no restart needed.
        writeSessionFile(QStringLiteral("key.dat"),
                         QStringLiteral(R"({"keyPair": {"privateKey": "%1", "publicKey": "pub"}, "session": "s1"})")
                             .arg(kPrivateKey));
        QCOMPARE(file.privateKey(), kPrivateKey);
        QCOMPARE(file.sessionSecret(), QStringLiteral("s1"));
        QVERIFY(file.isLoaded());

        // A rewritten file is not read again during the run.
        writeSessionFile(QStringLiteral("key.dat"), QStringLiteral(R"({"keyPair": null, "session": "s2"})"));
        QCOMPARE(file.sessionSecret(), QStringLiteral("s1"));
    }

    // Only a refusal by the service reads the file again, and only a changed file that reads
    // replaces the session: the same session re-encrypted, a half-written or a removed file keep
    // the one held.
    void refusalReadsAChangedFileAgain() {
        const QString first = QStringLiteral(R"({"keyPair": {"privateKey": "%1", "publicKey": "pub"}, "session": "s1"})")
                                  .arg(kPrivateKey);
        const QString path = writeSessionFile(QStringLiteral("renewed.dat"), first);
        ServiceSessionFile file(path, kPassphrase);
        QCOMPARE(file.sessionSecret(), QStringLiteral("s1"));
        QVERIFY(!file.reloadIfChanged());  // unchanged

        writeSessionFile(QStringLiteral("renewed.dat"), first);  // new salt, same session
        QVERIFY(!file.reloadIfChanged());

        QFile half(path);
        QVERIFY(half.open(QIODevice::WriteOnly | QIODevice::Truncate));
        half.write("U2FsdGVkX1");
        half.close();
        QVERIFY(!file.reloadIfChanged());
        QCOMPARE(file.sessionSecret(), QStringLiteral("s1"));

        QFile::remove(path);
        QVERIFY(!file.reloadIfChanged());
        QCOMPARE(file.sessionSecret(), QStringLiteral("s1"));

        writeSessionFile(QStringLiteral("renewed.dat"), QStringLiteral(R"({"keyPair": null, "session": "s2"})"));
        QVERIFY(file.reloadIfChanged());
        QCOMPARE(file.sessionSecret(), QStringLiteral("s2"));
        QVERIFY(!file.privateKey());
    }

    void optionalMembers_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("hasKeyPair");
        QTest::addColumn<bool>("hasSecret");
        QTest::newRow("both null") << QStringLiteral(R"({"keyPair": null, "session": null})") << false << false;
        QTest::newRow("both absent") << QStringLiteral("{}") << false << false;
        QTest::newRow("secret only") << QStringLiteral(R"({"session": "abc"})") << false << true;
        QTest::newRow("key pair only") << QStringLiteral(R"({"keyPair": {"privateKey": "exA", "publicKey": "p"}})")
                                       << true << false;
    }
    void optionalMembers() {
        QFETCH(QString, json);
        QFETCH(bool, hasKeyPair);
        QFETCH(bool, hasSecret);
        ServiceSessionFile file(writeSessionFile(QStringLiteral("opt.dat"), json), kPassphrase);
        const auto session = file.load();
        QVERIFY(session);
        QCOMPARE(session->keyPair.has_value(), hasKeyPair);
        QCOMPARE(session->session.has_value(), hasSecret);
    }

    // Undecryptable or malformed files give none and are logged once per version of the file: a
    // file refused before is read again (and logged again) only after it changed. The log line
    // never carries the decrypted content or the passphrase.
    void unreadableFilesAreLoggedWithoutSecrets_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("passphrase");
        const QString secretish = QStringLiteral(R"({"keyPair": {"privateKey": "exSECRETSEED00", "publicKey": 1}})");
        QTest::newRow("wrong passphrase") << QStringLiteral(R"({"session": "SECRETSEED00"})") << QStringLiteral("other");
        QTest::newRow("truncated JSON") << QString::fromLatin1(kTruncatedJson) << kPassphrase;
        QTest::newRow("not an object") << QStringLiteral(R"(["exSECRETSEED00"])") << kPassphrase;
        QTest::newRow("public key not text") << secretish << kPassphrase;
        QTest::newRow("private key missing") << QStringLiteral(R"({"keyPair": {"publicKey": "p"}})") << kPassphrase;
        QTest::newRow("session not text") << QStringLiteral(R"({"session": {"v": "SECRETSEED00"}})") << kPassphrase;
    }
    void unreadableFilesAreLoggedWithoutSecrets() {
        QFETCH(QString, json);
        QFETCH(QString, passphrase);
        LogCapture log;
        const QString path = writeSessionFile(QStringLiteral("bad.dat"), json, passphrase);
        ServiceSessionFile file(path, kPassphrase);
        QVERIFY(!file.load());
        QVERIFY(!file.load());
        QVERIFY(!file.privateKey());
        const QString line = QStringLiteral("session") + path + QStringLiteral("  error: ");
        QCOMPARE(log.text().count(line), 1);
        // Rewritten (a byte longer): read and refused again.
        QFile grown(path);
        QVERIFY(grown.open(QIODevice::Append));
        grown.write("\n");
        grown.close();
        QVERIFY(!file.load());
        const QString text = log.text();
        QCOMPARE(text.count(line), 2);
        QVERIFY(!text.contains(QStringLiteral("SECRETSEED")));
        QVERIFY(!text.contains(kPassphrase));
    }

    void garbageFileFails() {
        LogCapture log;
        const QString path = m_dir.filePath(QStringLiteral("garbage.dat"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\x00\x01 not a salted text");
        f.close();
        ServiceSessionFile file(path, kPassphrase);
        QVERIFY(!file.load());
        QVERIFY(log.text().contains(QStringLiteral("session") + path + QStringLiteral("  error: ")));
    }

    // A file far larger than any session is refused unread, with the limit in the log line, even
    // when what it holds would decrypt: here a valid session followed by blank lines.
    void oversizedFileIsRefusedUnread() {
        LogCapture log;
        const QString path = writeSessionFile(
            QStringLiteral("big.dat"),
            QStringLiteral(R"({"keyPair": {"privateKey": "%1", "publicKey": "pub"}, "session": "s1"})").arg(kPrivateKey));
        QFile f(path);
        QVERIFY(f.open(QIODevice::Append));
        f.write(QByteArray(ServiceSessionFile::kMaxFileBytes, '\n'));
        f.close();
        ServiceSessionFile file(path, kPassphrase);
        QVERIFY(!file.load());
        QVERIFY2(log.text().contains(QStringLiteral("bytes is over the limit of %1 bytes").arg(ServiceSessionFile::kMaxFileBytes)),
                 qPrintable(log.text()));
        QVERIFY(f.resize(f.size() - ServiceSessionFile::kMaxFileBytes));
        QCOMPARE(file.sessionSecret(), QStringLiteral("s1"));
    }

    void textFormsLeaveSecretsOut() {
        const ServiceSession withPair{SigningKeyPair{kPrivateKey, QStringLiteral("pub")}, QStringLiteral("sec")};
        QCOMPARE(withPair.toString(), QStringLiteral("{keyPair: {publicKey: pub}}"));
        QCOMPARE(ServiceSession{}.toString(), QStringLiteral("{keyPair: null}"));
        QCOMPARE(jsonText(withPair.toJson()),
                 QStringLiteral(R"({"keyPair":{"privateKey":"%1","publicKey":"pub"},"session":"sec"})").arg(kPrivateKey));
    }
};

KORVANA_TEST(ServiceSessionFileTest)
#include "ServiceSessionFileTest.moc"
