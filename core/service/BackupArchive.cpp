#include "core/service/BackupArchive.h"

#include <QCryptographicHash>
#include <QSet>

#include <zip.h>

namespace backuparchive {

namespace {
constexpr qint64 kReadChunk = 64 * 1024;

[[noreturn]] void refuse(const QString& message) { throw ArchiveError(ArchiveFault::invalid, message); }

QString zipErrorText(zip_error_t* error) { return QString::fromUtf8(zip_error_strerror(error)); }

// A name that could reach outside a folder if it were ever used as a path.
bool isPathLike(const QString& name) {
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(u':')) return true;
    for (const QChar c : name)
        if (c.unicode() < 0x20) return true;
    const QStringList parts = name.split(u'/');
    return parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral("."));
}
}  // namespace

bool isPageImageName(const QString& name) {
    if (name.size() != 32) return false;
    for (const QChar c : name)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    return true;
}

QString pageImageName(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

std::optional<QByteArray> textAsBytes(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() > 0xFF) return std::nullopt;
    return text.toLatin1();
}

QByteArray writeArchive(const QList<ArchiveEntry>& entries, const QDateTime& time) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target) {
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        throw ArchiveError(ArchiveFault::invalid, QStringLiteral("cannot start an archive: ") + text);
    }
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive) {
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        zip_source_free(target);
        throw ArchiveError(ArchiveFault::invalid, QStringLiteral("cannot start an archive: ") + text);
    }
    zip_error_fini(&error);
    zip_source_keep(target);  // the buffer outlives the archive: it is the result
    const auto fail = [&](const QString& what) {
        const QString text = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        zip_source_free(target);
        throw ArchiveError(ArchiveFault::invalid, what + text);
    };
    const time_t mtime = time_t(time.toSecsSinceEpoch());
    for (const ArchiveEntry& entry : entries) {
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
        if (!source) fail(QStringLiteral("cannot add ") + entry.name + QStringLiteral(": "));
        const zip_int64_t index = zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail(QStringLiteral("cannot add ") + entry.name + QStringLiteral(": "));
        }
        if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0 ||
            zip_file_set_mtime(archive, zip_uint64_t(index), mtime, 0) != 0)
            fail(QStringLiteral("cannot set up ") + entry.name + QStringLiteral(": "));
    }
    if (zip_close(archive) != 0) fail(QStringLiteral("cannot write the archive: "));

    QByteArray out;
    if (zip_source_open(target) == 0) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_source_stat(target, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
            out.resize(qsizetype(stat.size));
            const zip_int64_t read = zip_source_read(target, out.data(), stat.size);
            if (read != zip_int64_t(stat.size)) out.clear();
        }
        zip_source_close(target);
    }
    zip_source_free(target);
    if (out.isEmpty()) throw ArchiveError(ArchiveFault::invalid, QStringLiteral("cannot read the written archive"));
    return out;
}

struct BackupArchive::Zip {
    zip_t* archive = nullptr;
    ~Zip() {
        if (archive) zip_discard(archive);
    }
};

BackupArchive::BackupArchive(QByteArray bytes, const QString& mainEntry, const QString& gatewayEntry)
    : m_bytes(std::move(bytes)), m_zip(std::make_unique<Zip>()) {
    if (m_bytes.size() > kMaxArchiveBytes) refuse(QStringLiteral("the archive is larger than 256 MiB"));
    // libzip takes no bytes at all for an empty archive; a backup file is never empty.
    if (m_bytes.isEmpty()) throw ArchiveError(ArchiveFault::notZip, QStringLiteral("not a zip archive: the file is empty"));
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &error);
    if (source) {
        m_zip->archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!m_zip->archive) zip_source_free(source);
    }
    if (!m_zip->archive) {
        const QString text = zipErrorText(&error);
        const bool repeatedName = zip_error_code_zip(&error) == ZIP_ER_EXISTS;
        zip_error_fini(&error);
        if (repeatedName) refuse(QStringLiteral("an entry name appears twice"));
        throw ArchiveError(ArchiveFault::notZip, QStringLiteral("not a zip archive: ") + text);
    }
    zip_error_fini(&error);

    QSet<QString> images;
    const zip_int64_t count = zip_get_num_entries(m_zip->archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* rawName = zip_get_name(m_zip->archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!rawName) refuse(QStringLiteral("an entry without a readable name"));
        const QString name = QString::fromUtf8(rawName);
        if (isPathLike(name)) refuse(QStringLiteral("entry name ") + name + QStringLiteral(" is a path"));
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_zip->archive, zip_uint64_t(i), 0, &stat) != 0)
            refuse(QStringLiteral("entry ") + name + QStringLiteral(" cannot be read"));
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(kMaxEntryBytes))
            refuse(QStringLiteral("entry ") + name + QStringLiteral(" is larger than 256 MiB"));
        if (name.endsWith(u'/')) continue;  // a directory

        if (name == mainEntry || name == gatewayEntry) {
            std::optional<QString>& text = name == mainEntry ? m_mainText : m_gatewayText;
            if (text) refuse(QStringLiteral("entry ") + name + QStringLiteral(" appears twice"));
            text = QString::fromLatin1(readEntry(i, name));
        } else if (isPageImageName(name)) {
            const QByteArray image = readEntry(i, name);
            if (pageImageName(image) != name)
                refuse(QStringLiteral("image ") + name + QStringLiteral(" does not hold the bytes its name promises"));
            if (images.contains(name)) continue;
            images.insert(name);
            m_imageNames << name;
            m_imageIndexes << i;
        }
    }
}

BackupArchive::~BackupArchive() = default;

QByteArray BackupArchive::readEntry(qint64 index, const QString& name) const {
    zip_file_t* file = zip_fopen_index(m_zip->archive, zip_uint64_t(index), 0);
    if (!file) refuse(QStringLiteral("entry ") + name + QStringLiteral(" cannot be opened: ") +
                      QString::fromUtf8(zip_strerror(m_zip->archive)));
    QByteArray out;
    QByteArray chunk(kReadChunk, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t read = zip_fread(file, chunk.data(), zip_uint64_t(chunk.size()));
        if (read < 0) {
            const QString text = QString::fromUtf8(zip_file_strerror(file));
            zip_fclose(file);
            refuse(QStringLiteral("entry ") + name + QStringLiteral(" cannot be read: ") + text);
        }
        if (read == 0) break;
        if (out.size() + read > kMaxEntryBytes) {
            zip_fclose(file);
            refuse(QStringLiteral("entry ") + name + QStringLiteral(" is larger than 256 MiB"));
        }
        out.append(chunk.constData(), qsizetype(read));
    }
    zip_fclose(file);
    return out;
}

QByteArray BackupArchive::imageBytes(const QString& name) const {
    const qsizetype at = m_imageNames.indexOf(name);
    if (at < 0) refuse(QStringLiteral("no image ") + name + QStringLiteral(" in the archive"));
    const QByteArray image = readEntry(m_imageIndexes[at], name);
    if (pageImageName(image) != name)
        refuse(QStringLiteral("image ") + name + QStringLiteral(" does not hold the bytes its name promises"));
    return image;
}

}  // namespace backuparchive
