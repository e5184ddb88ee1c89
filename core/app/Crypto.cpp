/*
 * Encrypts and decrypts text with passphrases, seals values for storage, and produces login
 * digests and request signatures, all on OpenSSL. A passphrase and salt become a key and IV, which
 * drive the AES step; the salted format wraps its result in Base64, and sealing applies that
 * format twice. The HMAC digest and the Ed25519 signature are separate paths that return hex.
 * Failures are reported by throwing CryptoError.
 */
#include "core/app/Crypto.h"

#include "core/app/Json.h"
#include "BuildSecrets.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <memory>

namespace {
// The salted layout is these 8 bytes, 8 bytes of salt, then the ciphertext from offset 16;
// aesDecryptSalted cuts at the same offsets.
const QByteArray kMagic = QByteArrayLiteral("Salted__");

// These deleters let unique_ptr free the OpenSSL objects on the throwing paths too.
struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct PkeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

// One AES-256-CBC pass in either direction. OpenSSL reads 32 key bytes and 16 IV bytes through the
// raw pointers, so k must hold that many. Default padding stays on: 16 bytes of input encrypt to
// 32.
QByteArray runCipher(bool encrypt, const QByteArray& input, const KeyAndIv& k) {
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw CryptoError("cipher context unavailable");
    const auto* key = reinterpret_cast<const unsigned char*>(k.key.constData());
    const auto* iv = reinterpret_cast<const unsigned char*>(k.iv.constData());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1)
        throw CryptoError("cipher initialisation failed");
    // Update and Final together can write up to one block more than the input, which the spare 32
    // bytes cover; truncate then drops the unused tail.
    QByteArray out(input.size() + 32, Qt::Uninitialized);
    int len = 0;
    int total = 0;
    if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                         reinterpret_cast<const unsigned char*>(input.constData()), int(input.size())) != 1)
        throw CryptoError(encrypt ? "encryption failed" : "decryption failed");
    total = len;
    // On decryption this step checks the padding, which is where a wrong key usually shows.
    if (EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + total, &len) != 1)
        throw CryptoError(encrypt ? "encryption failed" : "bad decrypt (wrong passphrase or damaged text)");
    total += len;
    out.truncate(total);
    return out;
}
}  // namespace

// The salt must hold at least 8 bytes, because OpenSSL reads that many from the pointer. The call
// returns the key length, hence the comparison with 32.
KeyAndIv deriveKeyAndIv(const QString& passphrase, const QByteArray& salt) {
    const QByteArray pass = passphrase.toUtf8();
    unsigned char key[32];
    unsigned char iv[16];
    if (EVP_BytesToKey(EVP_aes_256_cbc(), EVP_md5(), reinterpret_cast<const unsigned char*>(salt.constData()),
                       reinterpret_cast<const unsigned char*>(pass.constData()), int(pass.size()), 1, key, iv) != 32)
        throw CryptoError("key derivation failed");
    return {QByteArray(reinterpret_cast<const char*>(key), 32), QByteArray(reinterpret_cast<const char*>(iv), 16)};
}

QByteArray randomSalt() {
    QByteArray salt;
    while (salt.size() < 8) {
        unsigned char r = 0;
        if (RAND_bytes(&r, 1) != 1) throw CryptoError("random source unavailable");
        // Draws of 245 and above are thrown away and repeated, so the stored bytes lie in 1 to 245
        // and none is zero: 0 is stored as 1, 244 as 245, and 250 is redrawn.
        if (r >= 245) continue;
        salt.append(char(r + 1));
    }
    return salt;
}

QByteArray randomBytes(qsizetype count) {
    QByteArray bytes(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(count)) != 1)
        throw CryptoError("random source unavailable");
    return bytes;
}

// Gives 32 hex characters, a length openStoredText relies on to find the key.
QString randomHexKey() { return QString::fromLatin1(randomBytes(16).toHex()); }

// The same name and password give the same 64 lower-case hex digits, so the proof can be checked
// by computing it again.
QString loginProof(const QString& username, const QString& password) {
    // Keyed by the password, so only who knows it (or reads the configuration) can write one;
    // the label keeps the digest from meaning anything elsewhere.
    const QByteArray key = password.toUtf8();
    const QByteArray message = QByteArrayLiteral("korvana remembered login\n") + username.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char*>(message.constData()),
              size_t(message.size()), digest, &length) ||
        length != 32)
        throw CryptoError("login digest failed");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

bool loginProofMatches(const QString& proof, const QString& username, const QString& password) {
    const QByteArray expected = loginProof(username, password).toLatin1();
    const QByteArray given = proof.toLatin1();
    // CRYPTO_memcmp needs equal lengths, so the sizes are compared first; its running time does
    // not reveal where the texts differ.
    return given.size() == expected.size() && CRYPTO_memcmp(given.constData(), expected.constData(), size_t(given.size())) == 0;
}

QString aesEncryptSalted(const QString& plainText, const QString& passphrase) {
    return aesEncryptSalted(plainText, passphrase, randomSalt());
}

// With a given salt the result is repeatable. The salt must be exactly 8 bytes, or decryption
// would split salt and ciphertext at the wrong place.
QString aesEncryptSalted(const QString& plainText, const QString& passphrase, const QByteArray& salt) {
    const QByteArray cipher = runCipher(true, plainText.toUtf8(), deriveKeyAndIv(passphrase, salt));
    return QString::fromLatin1((kMagic + salt + cipher).toBase64());
}

QString aesDecryptSalted(const QString& saltedText, const QString& passphrase) {
    const auto decoded = QByteArray::fromBase64Encoding(saltedText.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || saltedText.isEmpty()) throw CryptoError("invalid Base64 text");
    const QByteArray& bytes = *decoded;
    // The shortest valid input is the 16-byte header plus one block, since padding gives even an
    // empty text a block. 40 bytes fail: 24 remain after the header.
    if (bytes.size() < 32 || (bytes.size() - 16) % 16 != 0) throw CryptoError("invalid salted text length");
    const QByteArray plain = runCipher(false, bytes.mid(16), deriveKeyAndIv(passphrase, bytes.mid(8, 8)));
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(plain);
    // A wrong key can pass the padding check by chance; bytes that are not UTF-8 are refused here.
    if (decoder.hasError()) throw CryptoError("decrypted bytes are not UTF-8");
    return text;
}

// Encrypts under the stored-value passphrase, then under a fresh random key, which is placed in
// the middle of the outer text. Base64 length is a multiple of 4, so both halves are equal: for
// "{}" the outer text has 88 characters, the key goes in at 44, and the result has 120.
QString sealStoredText(const QString& jsonText) {
    const QString inner = aesEncryptSalted(jsonText, QString::fromLatin1(buildsecrets::kStoredValuePassphrase));
    const QString k = randomHexKey();
    const QString outer = aesEncryptSalted(inner, k);
    const qsizetype n = outer.size() / 2;
    return outer.left(n) + k + outer.mid(n);
}

QString openStoredText(const QString& sealedText) {
    const qsizetype n = sealedText.size() / 2;
    if (n < 16 || sealedText.size() < n + 16) throw CryptoError("sealed text too short");
    // The key's centre is the text's centre. With 120 characters n is 60, so the key spans 44 to
    // 75 and the remaining two pieces of 44 form the outer text again.
    const QString k = sealedText.mid(n - 16, 32);
    const QString rest = sealedText.left(n - 16) + sealedText.mid(n + 16);
    return aesDecryptSalted(aesDecryptSalted(rest, k), QString::fromLatin1(buildsecrets::kStoredValuePassphrase));
}

// The private key is "ex" followed by the 32-byte Ed25519 seed in hex; the signature comes back as
// 128 lower-case hex digits.
QString signText(const QString& text, const QString& privateKey) {
    if (!privateKey.startsWith(QStringLiteral("ex"))) throw CryptoError("Invalid private key format");
    const QString hex = privateKey.mid(2);
    static const QRegularExpression hexOnly(QStringLiteral("^[0-9a-fA-F]*$"));
    // QByteArray::fromHex skips characters that are not hex digits, so the text is checked before
    // decoding.
    if (hex.size() != 64 || !hexOnly.match(hex).hasMatch()) throw CryptoError("Invalid private key seed");
    const QByteArray seed = QByteArray::fromHex(hex.toLatin1());
    std::unique_ptr<EVP_PKEY, PkeyDeleter> pkey(EVP_PKEY_new_raw_private_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(seed.constData()), size_t(seed.size())));
    if (!pkey) throw CryptoError("Invalid private key seed");
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    // Ed25519 does its own hashing, so no digest is named, and the whole message must go through
    // one EVP_DigestSign call.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        throw CryptoError("signing initialisation failed");
    const QByteArray message = text.toUtf8();
    unsigned char signature[64];
    size_t length = sizeof signature;
    if (EVP_DigestSign(ctx.get(), signature, &length, reinterpret_cast<const unsigned char*>(message.constData()),
                       size_t(message.size())) != 1 || length != 64)
        throw CryptoError("signing failed");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(signature), 64).toHex());
}
