#pragma once
// The backup file: a zip archive holding the main service's backup text as the entry "data",
// the gateway's as "other", and the page images, each under its image name (the lower-case
// hexadecimal MD5 of its bytes). A text entry stores one byte per character.
//
// Writing builds the whole archive in memory. Reading works on bytes held in memory (nothing
// is ever extracted to disk) and treats the archive as hostile: sizes are capped, entry names
// that look like paths are refused, "data" and "other" may appear once, and every image entry
// must hold the bytes its name promises.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace backuparchive {

constexpr qint64 kMaxArchiveBytes = qint64(256) * 1024 * 1024;
constexpr qint64 kMaxEntryBytes = qint64(256) * 1024 * 1024;

// Why an archive was refused: it is no readable zip archive at all (notZip), or it is one whose
// contents break the rules above (invalid).
enum class ArchiveFault { notZip, invalid };

class ArchiveError : public std::runtime_error {
public:
    ArchiveError(ArchiveFault fault, const QString& message)
        : std::runtime_error(message.toStdString()), fault(fault) {}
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
// - no entry larger than kMaxEntryBytes uncompressed (as declared and as actually read);
// - "data" and "other" at most once each;
// - every entry named as a page image holds bytes whose MD5 is its name.
// Directory entries are skipped; entries of other names are ignored.
class BackupArchive {
public:
    // mainEntry and gatewayEntry: the names of the two text entries. Fails with ArchiveError.
    BackupArchive(QByteArray bytes, const QString& mainEntry, const QString& gatewayEntry);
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

private:
    QByteArray readEntry(qint64 index, const QString& name) const;

    QByteArray m_bytes;
    struct Zip;
    std::unique_ptr<Zip> m_zip;
    std::optional<QString> m_mainText;
    std::optional<QString> m_gatewayText;
    QList<QString> m_imageNames;
    QList<qint64> m_imageIndexes;
};

}  // namespace backuparchive
