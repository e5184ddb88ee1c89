#pragma once
// Passphrase encryption in the "Salted__" format (AES-256-CBC, PKCS#7, MD5 key derivation,
// Base64), the stored-value seal, and Ed25519 signatures from a 32-byte seed. OpenSSL EVP only.

#include <QByteArray>
#include <QString>

#include <stdexcept>

class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct KeyAndIv {
    QByteArray key;  // 32 bytes
    QByteArray iv;   // 16 bytes
};

// MD5-based derivation of the "Salted__" format, one iteration.
KeyAndIv deriveKeyAndIv(const QString& passphrase, const QByteArray& salt);

// 8 bytes from the secure random source, each uniform over 1..245.
QByteArray randomSalt();

// count bytes from OpenSSL's cryptographic generator; throws CryptoError when it fails.
QByteArray randomBytes(qsizetype count);

// 32 lower-case hexadecimal characters (16 random bytes).
QString randomHexKey();

// The proof a remembered login carries: HMAC-SHA256, keyed by the account's password, over the
// user name; 64 lower-case hexadecimal digits. Whoever can only write the preferences file
// cannot make one for an account whose password they do not know.
QString loginProof(const QString& username, const QString& password);
// Whether proof is the one of that user name and password (compared in constant time).
bool loginProofMatches(const QString& proof, const QString& username, const QString& password);

QString aesEncryptSalted(const QString& plainText, const QString& passphrase);
QString aesEncryptSalted(const QString& plainText, const QString& passphrase, const QByteArray& salt);

// Throws CryptoError on invalid Base64, a short or misaligned ciphertext, bad padding (wrong
// passphrase) or bytes that are not UTF-8.
QString aesDecryptSalted(const QString& saltedText, const QString& passphrase);

// The stored-value seal: encrypted under the stored-value passphrase, then again under a fresh
// random key that is placed in the middle of the outer text.
QString sealStoredText(const QString& jsonText);
QString openStoredText(const QString& sealedText);

// Ed25519 signature of the UTF-8 text, as 128 lower-case hexadecimal digits. The private key text
// is "ex" followed by the 64 hexadecimal digits of the seed; anything else throws CryptoError
// ("Invalid private key format" when the prefix is missing).
QString signText(const QString& text, const QString& privateKey);
