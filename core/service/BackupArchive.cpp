/*
 * Packs named byte entries into a zip archive in memory, and opens such an archive again under
 * strict limits. Opening happens in the constructor in two passes: the first goes over names and
 * declared sizes, the second inflates the entries of interest, keeping the texts and only hashing
 * the images. Image bytes are inflated afresh when asked for, through the same readEntry and with
 * the entry index noted while opening. The libzip handle reads straight from m_bytes, so those
 * bytes must stay unchanged as long as the handle lives. The coroutines open and readImage only
 * move this work to a worker thread.
 */
#include "core/service/BackupArchive.h"

#include <QCryptographicHash>
#include <QFuture>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <zip.h>

#include <algorithm>
#include <exception>

namespace backuparchive {

namespace {
// The inflating buffer's size. An image that is only hashed needs no more memory than this for its
// content, however large it is.
constexpr qint64 kReadChunk = 64 * 1024;

// For contents that break the rules. Being noreturn, it lets callers go on as if the checked
// condition held; the notZip failures are thrown directly instead.
[[noreturn]] void refuse(const QString& message) { throw ArchiveError(ArchiveFault::invalid, message); }

QString mib(qint64 bytes) { return QString::number(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MiB"); }

// Runs work on a worker thread and hands back its result or its failure.
template <typename R, typename F>
QCoro::Task<R> offThread(F work) {
    struct Outcome {
        std::optional<R> value;
        std::exception_ptr failure;
    };
    // The failure travels inside Outcome because QtConcurrent hands on only QException types
    // unchanged; another type thrown from the worker would arrive as QUnhandledException.
    QFuture<Outcome> running = QtConcurrent::run([work = std::move(work)]() mutable {
        Outcome outcome;
        try {
            outcome.value = work();
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        return outcome;
    });
    Outcome outcome = co_await running;
    // Rethrown in the awaiting coroutine with its original type, so an ArchiveError can be caught
    // as one. Past this line work has returned, so value is set.
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    co_return std::move(*outcome.value);
}

// The text belongs to the error object, so it is copied into a QString here; callers must do this
// before zip_error_fini.
QString zipErrorText(zip_error_t* error) { return QString::fromUtf8(zip_error_strerror(error)); }

// A name that could reach outside a folder if it were ever used as a path.
bool isPathLike(const QString& name) {
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(u':')) return true;
    for (const QChar c : name)
        if (c.unicode() < 0x20) return true;
    // Whole parts are compared: "a/../b" is refused, while "a..b" passes. A trailing slash only
    // adds an empty part, so directory names get through here and are skipped later.
    const QStringList parts = name.split(u'/');
    return parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral("."));
}
}  // namespace

// Upper-case digits are refused, because names are compared exactly with the lower-case output of
// toHex.
bool isPageImageName(const QString& name) {
    if (name.size() != 32) return false;
    for (const QChar c : name)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    return true;
}

QString pageImageName(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The check comes first because toLatin1 would replace a character it cannot hold and lose it
// silently. For example, U+00E9 becomes the byte E9, while U+20AC gives none.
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
    // On success the archive takes over the source; on failure it still belongs to the caller,
    // hence the zip_source_free in the error branch.
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive) {
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        zip_source_free(target);
        throw ArchiveError(ArchiveFault::invalid, QStringLiteral("cannot start an archive: ") + text);
    }
    zip_error_fini(&error);
    zip_source_keep(target);  // the buffer outlives the archive: it is the result
    // Takes the message before zip_discard, which frees the archive that holds it. The discard
    // drops the archive's reference to the buffer, and zip_source_free the one added by
    // zip_source_keep. It throws every time, so the code after a call to it can rely on success.
    const auto fail = [&](const QString& what) {
        const QString text = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        zip_source_free(target);
        throw ArchiveError(ArchiveFault::invalid, what + text);
    };
    const time_t mtime = time_t(time.toSecsSinceEpoch());
    for (const ArchiveEntry& entry : entries) {
        // libzip neither copies nor frees these bytes (last argument 0) and reads them only in
        // zip_close, so the entries must stay untouched until then.
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
        if (!source) fail(QStringLiteral("cannot add ") + entry.name + QStringLiteral(": "));
        const zip_int64_t index = zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        // A source that was not added still belongs to this function; once added, the archive
        // frees it.
        if (index < 0) {
            zip_source_free(source);
            fail(QStringLiteral("cannot add ") + entry.name + QStringLiteral(": "));
        }
        // The final 0 of the first call selects the default compression level.
        if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0 ||
            zip_file_set_mtime(archive, zip_uint64_t(index), mtime, 0) != 0)
            fail(QStringLiteral("cannot set up ") + entry.name + QStringLiteral(": "));
    }
    // The compressing and writing happen here. Success frees the archive, leaving only the kept
    // buffer; failure leaves the archive open, so fail can still read its error and discard it.
    if (zip_close(archive) != 0) fail(QStringLiteral("cannot write the archive: "));

    QByteArray out;
    if (zip_source_open(target) == 0) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_source_stat(target, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
            out.resize(qsizetype(stat.size));
            const zip_int64_t read = zip_source_read(target, out.data(), stat.size);
            // A short read ends in the same error as a failed open or stat, because an empty
            // result is refused below; no valid zip archive has zero bytes.
            if (read != zip_int64_t(stat.size)) out.clear();
        }
        zip_source_close(target);
    }
    zip_source_free(target);
    if (out.isEmpty()) throw ArchiveError(ArchiveFault::invalid, QStringLiteral("cannot read the written archive"));
    return out;
}

// Owns the libzip handle. zip_discard closes it without writing anything back, and also runs when
// the constructor throws halfway, since m_zip is complete by then.
struct BackupArchive::Zip {
    zip_t* archive = nullptr;
    ~Zip() {
        if (archive) zip_discard(archive);
    }
};

BackupArchive::BackupArchive(QByteArray bytes, const QString& mainEntry, const QString& gatewayEntry)
    : m_bytes(std::move(bytes)), m_zip(std::make_unique<Zip>()) {
    if (m_bytes.size() > kMaxArchiveBytes) refuse(QStringLiteral("the archive is larger than ") + mib(kMaxArchiveBytes));
    // libzip takes no bytes at all for an empty archive; a backup file is never empty.
    if (m_bytes.isEmpty()) throw ArchiveError(ArchiveFault::notZip, QStringLiteral("not a zip archive: the file is empty"));
    zip_error_t error;
    zip_error_init(&error);
    // The bytes are lent, not copied. m_bytes is declared before m_zip and so is destroyed after
    // it, which keeps them valid until the handle is closed.
    zip_source_t* source = zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &error);
    if (source) {
        m_zip->archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!m_zip->archive) zip_source_free(source);
    }
    if (!m_zip->archive) {
        const QString text = zipErrorText(&error);
        // Read before zip_error_fini clears the error. A repeated name means a zip archive with
        // unacceptable contents, so it is reported as invalid, whereas other open failures count
        // as notZip.
        const bool repeatedName = zip_error_code_zip(&error) == ZIP_ER_EXISTS;
        zip_error_fini(&error);
        if (repeatedName) refuse(QStringLiteral("an entry name appears twice"));
        throw ArchiveError(ArchiveFault::notZip, QStringLiteral("not a zip archive: ") + text);
    }
    zip_error_fini(&error);

    // Every entry's declared size is checked before anything is inflated.
    struct Entry {
        qint64 index;
        QString name;
        qint64 cap;
    };
    QList<Entry> entries;
    qint64 declaredTotal = 0;
    const zip_int64_t count = zip_get_num_entries(m_zip->archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // With this flag libzip returns the name as UTF-8 whatever encoding the archive stored it
        // in, which is what fromUtf8 needs.
        const char* rawName = zip_get_name(m_zip->archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!rawName) refuse(QStringLiteral("an entry without a readable name"));
        const QString name = QString::fromUtf8(rawName);
        if (isPathLike(name)) refuse(QStringLiteral("entry ") + name + QStringLiteral(" is a path"));
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_zip->archive, zip_uint64_t(i), 0, &stat) != 0)
            refuse(QStringLiteral("entry ") + name + QStringLiteral(" cannot be read"));
        const bool text = name == mainEntry || name == gatewayEntry;
        // Directories and entries with unknown names get the image cap too, and their declared
        // sizes count towards the total, although they are never inflated.
        const qint64 cap = text ? kMaxTextEntryBytes : kMaxImageEntryBytes;
        if (stat.valid & ZIP_STAT_SIZE) {
            // Compared as unsigned, before any cast: a declared size of 2^63 or more would turn
            // negative as qint64 and slip under the cap. The message clips it to 2^62 for the same
            // reason.
            if (stat.size > zip_uint64_t(cap))
                refuse(QStringLiteral("entry ") + name + QStringLiteral(" declares ") + mib(qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(1) << 62))) +
                       QStringLiteral(", more than the ") + mib(cap) + QStringLiteral(" such an entry may hold"));
            // The division is whole-numbered, and a compressed size of 0 counts as 1 to avoid
            // dividing by zero. For example, 2 MiB (2097152 bytes) declared from 10000 compressed
            // bytes gives 209 and is refused; 1 MiB or less is not tested.
            if ((stat.valid & ZIP_STAT_COMP_SIZE) && stat.size > zip_uint64_t(kRatioFloorBytes) &&
                stat.size / std::max<zip_uint64_t>(stat.comp_size, 1) > zip_uint64_t(kMaxCompressionRatio))
                refuse(QStringLiteral("entry ") + name + QStringLiteral(" declares a compression ratio beyond ") +
                       QString::number(kMaxCompressionRatio));
            // Cannot overflow: each size added is within its cap, and the sum is refused as soon
            // as it passes the bound.
            declaredTotal += qint64(stat.size);
            if (declaredTotal > kMaxUnpackedBytes)
                refuse(QStringLiteral("the entries declare more than ") + mib(kMaxUnpackedBytes) + QStringLiteral(" together"));
        }
        if (name.endsWith(u'/')) continue;  // a directory
        if (text || isPageImageName(name)) entries.append({i, name, cap});
    }

    QSet<QString> images;
    for (const Entry& entry : entries) {
        if (entry.name == mainEntry || entry.name == gatewayEntry) {
            std::optional<QString>& text = entry.name == mainEntry ? m_mainText : m_gatewayText;
            if (text) refuse(QStringLiteral("entry ") + entry.name + QStringLiteral(" appears twice"));
            // The reverse of textAsBytes: each byte becomes the character with that code, so no
            // byte sequence can fail to decode.
            text = QString::fromLatin1(readEntry(entry.index, entry.name, entry.cap, nullptr, true));
        } else {
            QCryptographicHash digest(QCryptographicHash::Md5);
            // With a digest, readEntry returns an empty array; the result is in digest.
            readEntry(entry.index, entry.name, entry.cap, &digest, true);
            if (QString::fromLatin1(digest.result().toHex()) != entry.name)
                refuse(QStringLiteral("image ") + entry.name + QStringLiteral(" does not hold the bytes its name promises"));
            if (images.contains(entry.name)) continue;
            images.insert(entry.name);
            // The two lists grow together, because imageBytes uses a name's position in the first
            // to find its index in the second.
            m_imageNames << entry.name;
            m_imageIndexes << entry.index;
        }
    }
}

// Defined here, where Zip is a complete type, as the unique_ptr needs for deleting it.
BackupArchive::~BackupArchive() = default;

QCoro::Task<std::shared_ptr<const BackupArchive>> BackupArchive::open(QByteArray bytes, QString mainEntry,
                                                                      QString gatewayEntry) {
    // Mutable so that the captured bytes can be moved on into the archive instead of copied.
    auto opening = [bytes = std::move(bytes), mainEntry = std::move(mainEntry), gatewayEntry = std::move(gatewayEntry)]() mutable {
        return std::shared_ptr<const BackupArchive>(std::make_shared<BackupArchive>(std::move(bytes), mainEntry, gatewayEntry));
    };
    QCoro::Task<std::shared_ptr<const BackupArchive>> running =
        offThread<std::shared_ptr<const BackupArchive>>(std::move(opening));
    std::shared_ptr<const BackupArchive> archive = co_await std::move(running);
    co_return archive;
}

QCoro::Task<QByteArray> BackupArchive::readImage(std::shared_ptr<const BackupArchive> archive, QString name) {
    auto reading = [archive, name] { return archive->imageBytes(name); };
    QCoro::Task<QByteArray> running = offThread<QByteArray>(std::move(reading));
    QByteArray image = co_await std::move(running);
    co_return image;
}

QByteArray BackupArchive::readEntry(qint64 index, const QString& name, qint64 cap, QCryptographicHash* digest,
                                    bool counted) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    const bool known = zip_stat_index(m_zip->archive, zip_uint64_t(index), 0, &stat) == 0;
    // Whatever the headers say, inflating stops at the entry's cap, at the ratio bound of its
    // compressed size and, on opening, at what the archive may still unpack to.
    qint64 limit = cap;
    QString bound = mib(cap);
    // Keeps the smallest limit along with the wording for it, so the error names the bound that
    // was really hit. On a tie the earlier wording stays.
    const auto tighten = [&limit, &bound](qint64 other, const QString& label) {
        if (other >= limit) return;
        limit = other;
        bound = label;
    };
    // For example, 1000 compressed bytes allow 1 MiB (the floor, as 200000 is less), 100000 allow
    // 20000000 bytes, and 1000000 are held to the cap.
    if (known && (stat.valid & ZIP_STAT_COMP_SIZE))
        tighten(qint64(std::min<zip_uint64_t>(std::max<zip_uint64_t>(kRatioFloorBytes, stat.comp_size * kMaxCompressionRatio),
                                              zip_uint64_t(cap))),
                QString::number(kMaxCompressionRatio) + QStringLiteral(" times its compressed size"));
    // What is left of the shared budget shrinks with each entry read while opening, so later
    // entries may get a lower limit than their own cap.
    if (counted) tighten(kMaxUnpackedBytes - m_unpacked, mib(kMaxUnpackedBytes) + QStringLiteral(" for all entries"));
    zip_file_t* file = zip_fopen_index(m_zip->archive, zip_uint64_t(index), 0);
    if (!file) refuse(QStringLiteral("entry ") + name + QStringLiteral(" cannot be opened: ") +
                      QString::fromUtf8(zip_strerror(m_zip->archive)));
    QByteArray out;
    // Bounded by limit, so a false declared size cannot cause a larger allocation.
    if (!digest && known && (stat.valid & ZIP_STAT_SIZE)) out.reserve(qsizetype(std::min<zip_uint64_t>(stat.size, zip_uint64_t(limit))));
    QByteArray chunk(kReadChunk, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        // One byte past the limit is asked for, so an entry that reaches it exactly passes.
        const qint64 wanted = std::min<qint64>(chunk.size(), limit - total + 1);
        const zip_int64_t read = zip_fread(file, chunk.data(), zip_uint64_t(wanted));
        if (read < 0) {
            const QString text = QString::fromUtf8(zip_file_strerror(file));
            zip_fclose(file);
            refuse(QStringLiteral("entry ") + name + QStringLiteral(" cannot be read: ") + text);
        }
        if (read == 0) break;
        total += read;
        // With a limit of 100 and 100 bytes read, the next round asks for 1 byte: getting 0 ends
        // the loop, getting 1 makes the total 101 and refuses the entry.
        if (total > limit) {
            zip_fclose(file);
            refuse(QStringLiteral("entry ") + name + QStringLiteral(" unpacks to more than ") + bound);
        }
        if (digest) digest->addData(QByteArrayView(chunk.constData(), qsizetype(read)));
        else out.append(chunk.constData(), qsizetype(read));
    }
    zip_fclose(file);
    if (counted) m_unpacked += total;
    return out;
}

QByteArray BackupArchive::imageBytes(const QString& name) const {
    // Only names accepted on opening are in this list, so an entry that was ignored there cannot
    // be read through here.
    const qsizetype at = m_imageNames.indexOf(name);
    if (at < 0) refuse(QStringLiteral("no image ") + name + QStringLiteral(" in the archive"));
    const QByteArray image = readEntry(m_imageIndexes[at], name, kMaxImageEntryBytes, nullptr, false);
    if (pageImageName(image) != name)
        refuse(QStringLiteral("image ") + name + QStringLiteral(" does not hold the bytes its name promises"));
    return image;
}

}  // namespace backuparchive
