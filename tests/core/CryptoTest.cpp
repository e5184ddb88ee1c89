/*
 * Checks encryption against the openssl command in both directions, so an error made alike in
 * encrypting and decrypting cannot cancel itself out. The remaining slots work in process: they
 * cover salt bytes, rejected input, sealed text for storage and signatures, the last against a
 * published test vector. The interoperability cases start a child process and fail if no openssl
 * program can be run.
 */
#include "core/app/Crypto.h"
#include "tests/support/TestRegistry.h"

#include <QProcess>
#include <QTest>

// Interoperability with the standard "Salted__" tooling: `openssl enc -aes-256-cbc -md md5 -a`.
class CryptoTest : public QObject {
    Q_OBJECT

    static QString runOpenssl(const QStringList& args, const QByteArray& input) {
        QProcess p;
        p.start(QStringLiteral("openssl"), args);
        p.write(input);
        // Closing the channel signals end of input; openssl would otherwise keep waiting for more
        // and the call would run into the ten-second limit.
        p.closeWriteChannel();
        // Returns a marker instead of failing here, so the caller's comparison fails and shows the
        // reason. A program that cannot be started ends up here too.
        if (!p.waitForFinished(10000) || p.exitCode() != 0) return QStringLiteral("<openssl failed>");
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private Q_SLOTS:
    void interoperatesWithOpenssl_data() {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("passphrase");
        QTest::newRow("empty") << QString() << QStringLiteral("pass");
        QTest::newRow("json") << QStringLiteral(R"({"a":1,"b":[true,null]})") << QStringLiteral("s3cret@abc");
        QTest::newRow("unicode") << QStringLiteral("Đồng hồ điện 電表") << QStringLiteral("khóa 鑰匙");
        // 32 characters fill two AES blocks exactly, so the padding adds a whole third block,
        // which decryption has to remove again.
        QTest::newRow("block-sized") << QString(32, u'x') << QStringLiteral("p");
    }
    void interoperatesWithOpenssl() {
        QFETCH(QString, plain);
        QFETCH(QString, passphrase);
        const QStringList base{QStringLiteral("enc"), QStringLiteral("-aes-256-cbc"), QStringLiteral("-md"),
                               QStringLiteral("md5"), QStringLiteral("-a"), QStringLiteral("-A"),
                               QStringLiteral("-pass"), QStringLiteral("pass:") + passphrase};
        // Ours → openssl.
        const QString ours = aesEncryptSalted(plain, passphrase);
        QCOMPARE(runOpenssl(base + QStringList{QStringLiteral("-d")}, ours.toLatin1() + "\n"), plain);
        // openssl → ours.
        const QString theirs = runOpenssl(base, plain.toUtf8()).trimmed();
        // The header is eight bytes, or 64 bits, and ten Base64 characters cover the first 60, so
        // this start is the same whatever the salt.
        QVERIFY(theirs.startsWith(QStringLiteral("U2FsdGVkX1")));
        QCOMPARE(aesDecryptSalted(theirs, passphrase), plain);
    }

    // Header 8, salt 8 and one padding block of 16 make 32 bytes, which Base64 turns into 44
    // characters.
    void emptyTextIsOneBlock() {
        const QString salted = aesEncryptSalted(QString(), QStringLiteral("k"));
        QCOMPARE(salted.size(), 44);
        QCOMPARE(QByteArray::fromBase64(salted.toLatin1()).size(), 32);
    }

    void saltBytesStayInRange() {
        for (int i = 0; i < 200; ++i) {
            for (char c : randomSalt()) {
                // Where char is signed, a byte such as 200 would read as -56 and fail the lower
                // bound without this cast.
                const int b = static_cast<unsigned char>(c);
                QVERIFY2(b >= 1 && b <= 245, qPrintable(QString::number(b)));
            }
        }
    }

    void badInputFails_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("not base64") << QStringLiteral("@@@@not base64@@@@");
        QTest::newRow("short") << QStringLiteral("U2FsdGVkX18=");
        // After the 16 bytes of header and salt come 17 bytes, not a multiple of the 16-byte
        // block.
        QTest::newRow("misaligned") << QString::fromLatin1(QByteArray("Salted__12345678abcdefghijklmnopq").toBase64());
        QTest::newRow("wrong passphrase") << aesEncryptSalted(QStringLiteral("hello"), QStringLiteral("other"));
    }
    void badInputFails() {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(CryptoError, aesDecryptSalted(text, QStringLiteral("pass")));
    }

    void sealedStoredTextRoundTrips() {
        const QString json = QStringLiteral("{}");
        const QString sealed = sealStoredText(json);
        QCOMPARE(openStoredText(sealed), json);
        // 32 characters longer than the salted text it wraps: {} → 44 inner → 88 outer → 120.
        QCOMPARE(sealed.size(), 120);
        QString altered = sealed;
        // For 120 characters this is index 44, right after the first half of the 88 outer ones.
        const qsizetype keyAt = sealed.size() / 2 - 16;
        // Picks a digit that differs from the one in place, so the text is changed whatever stood
        // there.
        altered[keyAt] = altered[keyAt] == u'0' ? u'1' : u'0';
        QVERIFY_THROWS_EXCEPTION(CryptoError, openStoredText(altered));
        QVERIFY_THROWS_EXCEPTION(CryptoError, openStoredText(QStringLiteral("never sealed")));
    }

    void signatureMatchesRfc8032() {
        // RFC 8032, section 7.1, test 1 (empty message).
        const QString key = QStringLiteral("ex9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
        const QString expected = QStringLiteral(
            "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
        QCOMPARE(signText(QString(), key), expected);
        QCOMPARE(signText(QStringLiteral("1718001920000"), key).size(), 128);
        // Ed25519 signing draws no random number, so the same text and key must give the same
        // signature.
        QCOMPARE(signText(QStringLiteral("x"), key), signText(QStringLiteral("x"), key));
    }

    // The key has to be "ex" followed by 64 hex digits. The three cases break this by a missing
    // prefix, too few digits, and the right length with characters that are not hex.
    void badPrivateKeyFails() {
        try {
            // Caught by hand because the message is compared as well; changing its wording in the
            // signing code breaks this test.
            signText(QStringLiteral("t"), QStringLiteral("9d61b19d"));
            QFAIL("no error");
        } catch (const CryptoError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Invalid private key format"));
        }
        QVERIFY_THROWS_EXCEPTION(CryptoError, signText(QStringLiteral("t"), QStringLiteral("ex1234")));
        QVERIFY_THROWS_EXCEPTION(CryptoError, signText(QStringLiteral("t"), QStringLiteral("ex") + QString(64, u'z')));
    }
};

KORVANA_TEST(CryptoTest)
#include "CryptoTest.moc"
