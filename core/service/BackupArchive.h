#pragma once
// The backup file: a zip archive holding the main service's backup text as the entry "data",
// the gateway's as "other", and the page images, each under its image name (the lower-case
// hexadecimal MD5 of its bytes). A text entry stores one byte per character.
//
// Writing builds the whole archive in memory. Reading works on bytes held in memory (nothing
// is ever extracted to disk) and treats the archive as hostile: what it may unpack to is bounded
// by what the services take (a configuration text is kilobytes to a few MB, a page image is
// bounded as the image store bounds it), entry names that look like paths are refused, "data"
// and "other" may appear once, and every image entry must hold the bytes its name promises.
// Reading stops at the bound: an entry is never inflated further than it may be.

#include "core/model/Failure.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>

class QCryptographicHash;

namespace backuparchive {

// A text entry ("data", "other"): a service's backup text of the configuration.
constexpr qint64 kMaxTextEntryBytes = qint64(16) * 1024 * 1024;
// Any other entry: a page image is at most this large (the page image store's bound).
constexpr qint64 kMaxImageEntryBytes = qint64(32) * 1024 * 1024;
// All entries of one archive together, and the archive file itself.
constexpr qint64 kMaxUnpackedBytes = qint64(256) * 1024 * 1024;
constexpr qint64 kMaxArchiveBytes = kMaxUnpackedBytes;
// An entry may inflate to at most this many times its compressed size once it is larger than
// kRatioFloorBytes (deflate reaches about 1000 only on data made to be compressed).
constexpr qint64 kMaxCompressionRatio = 200;
constexpr qint64 kRatioFloorBytes = qint64(1) * 1024 * 1024;

// Why an archive was refused: it is no readable zip archive at all (notZip), or it is one whose
// contents break the rules above (invalid).
enum class ArchiveFault { notZip, invalid };

// An archive that breaks the rules is data the restore refuses (FailureKind::invalidData);
// one that is no zip archive is a failure of no kind of its own.
class ArchiveError : public KindedFailure {
public:
    ArchiveError(ArchiveFault fault, const QString& message)
        : KindedFailure(fault == ArchiveFault::invalid ? FailureKind::invalidData : FailureKind::other, message),
          fault(fault) {}
    ArchiveFault fault;
};

// Whether a page image name is one the client stores images under: 32 lower-case hexadecimal
// digits. Only such names are ever used as file names.
bool isPageImageName(const QString& name);
// The name a page image is stored under: the lower-case hexadecimal MD5 of its bytes.
QString pageImageName(const QByteArray& bytes);

// A text as one byte per character; none when a character is above code 255.
std::optional<QByteArray> textAsBytes(const QString& text);

struct ArchiveEntry {
    QString name;
    QByteArray bytes;
};

// The zip archive of the entries, in their order, deflate-compressed and dated with the time.
// Fails with ArchiveError when libzip refuses.
QByteArray writeArchive(const QList<ArchiveEntry>& entries, const QDateTime& time);

// A backup archive opened from its bytes and checked whole on opening:
// - at most kMaxArchiveBytes, and a zip archive libzip reads with its consistency checks;
// - no entry name that is absolute, holds a backslash, a drive colon or a ".." part;
// - no text entry larger than kMaxTextEntryBytes and no other entry larger than
//   kMaxImageEntryBytes, none beyond kMaxCompressionRatio, and all entries together within
//   kMaxUnpackedBytes: as declared (refused before anything is inflated) and as actually read
//   (reading stops at the bound);
// - "data" and "other" at most once each;
// - every entry named as a page image holds bytes whose MD5 is its name (hashed as it is read,
//   not kept).
// Directory entries are skipped; entries of other names are ignored.
// Memory: the archive's bytes, plus at most one entry and, for a text, its characters.
class BackupArchive {
public:
    // mainEntry and gatewayEntry: the names of the two text entries. Fails with ArchiveError.
    BackupArchive(QByteArray bytes, const QString& mainEntry, const QString& gatewayEntry);
    // The same, opened on a worker thread (inflating and hashing are pure computation on the
    // bytes): the caller's thread goes on meanwhile. Fails with ArchiveError.
    static QCoro::Task<std::shared_ptr<const BackupArchive>> open(QByteArray bytes, QString mainEntry,
                                                                  QString gatewayEntry);
    ~BackupArchive();
    BackupArchive(const BackupArchive&) = delete;
    BackupArchive& operator=(const BackupArchive&) = delete;

    // The texts of "data" and "other", each byte one character.
    const std::optional<QString>& mainText() const { return m_mainText; }
    const std::optional<QString>& gatewayText() const { return m_gatewayText; }
    // The page image names the archive holds, each once, in archive order.
    const QList<QString>& imageNames() const { return m_imageNames; }
    // The bytes of a page image the archive holds (checked against its name again); fails with
    // ArchiveError.
    QByteArray imageBytes(const QString& name) const;
    // imageBytes on a worker thread; the archive is kept alive until it ends.
    static QCoro::Task<QByteArray> readImage(std::shared_ptr<const BackupArchive> archive, QString name);

private:
    // Inflates an entry, refusing it beyond cap (and the ratio bound); the bytes are kept, or,
    // with a digest, only hashed. counted: on opening, what it inflates counts against
    // kMaxUnpackedBytes (reading an image again later does not).
    QByteArray readEntry(qint64 index, const QString& name, qint64 cap, QCryptographicHash* digest, bool counted) const;

    QByteArray m_bytes;
    struct Zip;
    std::unique_ptr<Zip> m_zip;
    std::optional<QString> m_mainText;
    std::optional<QString> m_gatewayText;
    QList<QString> m_imageNames;
    QList<qint64> m_imageIndexes;
    mutable qint64 m_unpacked = 0;
};

}  // namespace backuparchive
