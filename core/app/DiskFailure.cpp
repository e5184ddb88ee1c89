#include "core/app/DiskFailure.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
// Less room than this in the folder after a failed write counts as a full disk.
constexpr qint64 kLowSpaceBytes = 1024 * 1024;

QString kindName(DiskFailureKind kind) {
    switch (kind) {
    case DiskFailureKind::noSpace: return QStringLiteral("no space");
    case DiskFailureKind::readOnly: return QStringLiteral("read-only");
    case DiskFailureKind::inUse: return QStringLiteral("in use");
    case DiskFailureKind::other: break;
    }
    return QStringLiteral("not written");
}

bool folderWritable(const QString& folder) {
#ifdef Q_OS_UNIX
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
#else
    return QFileInfo(folder).isWritable();
#endif
}
}  // namespace

DiskWriteError::DiskWriteError(DiskFailure failure)
    : std::runtime_error(("cannot write " + failure.path + QStringLiteral(" (") + kindName(failure.kind)
                          + QStringLiteral("): ") + failure.detail)
                             .toStdString()),
      m_failure(std::move(failure)) {}

std::optional<DiskFailureKind> diskFailureKindOf(int errorNumber) {
    switch (errorNumber) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: return DiskFailureKind::noSpace;
    case EROFS:
    case EACCES:
    case EPERM: return DiskFailureKind::readOnly;
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
        return DiskFailureKind::inUse;
    default: return std::nullopt;
    }
}

DiskFailure diagnoseDiskFailure(const QString& path, const QString& detail, int errorNumber) {
    DiskFailure failure{DiskFailureKind::other, path, detail};
    // A folder that is not there is none of the kinds, whatever number the writer left behind
    // (the calls that followed the failed one may have changed it).
    if (!QFileInfo(path).absoluteDir().exists()) return failure;
    if (const std::optional<DiskFailureKind> kind = diskFailureKindOf(errorNumber)) {
        failure.kind = *kind;
        return failure;
    }
    // The writer could not tell why (a library that keeps the system's error to itself): the
    // folder tells.
    const QString folder = QFileInfo(path).absolutePath();
    const QStorageInfo volume(folder);
    if (volume.isValid() && volume.isReadOnly()) failure.kind = DiskFailureKind::readOnly;
    else if (!folderWritable(folder)) failure.kind = DiskFailureKind::readOnly;
    else if (volume.isValid() && volume.bytesAvailable() < kLowSpaceBytes) failure.kind = DiskFailureKind::noSpace;
    return failure;
}

void throwDiskFailure(const QString& path, const QString& detail, int errorNumber) {
    throw DiskWriteError(diagnoseDiskFailure(path, detail, errorNumber));
}

std::optional<DiskFailure> diskFailureOf(std::exception_ptr failure) {
    if (!failure) return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const DiskWriteError& e) {
        return e.failure();
    } catch (...) {
    }
    return std::nullopt;
}

LocalText diskFailureText(const DiskFailure& failure) {
    const QString& path = failure.path;
    switch (failure.kind) {
    case DiskFailureKind::noSpace:
        return LocalText(QStringLiteral("空間不足，無法寫入 ") + path + QStringLiteral("。"),
                         QStringLiteral("Không đủ dung lượng trống để ghi ") + path + QStringLiteral("."),
                         QStringLiteral("There is not enough space on the disk to write ") + path + QStringLiteral("."));
    case DiskFailureKind::readOnly:
        return LocalText(QStringLiteral("資料夾為唯讀，無法寫入 ") + path + QStringLiteral("。"),
                         QStringLiteral("Thư mục chỉ cho phép đọc, không thể ghi ") + path + QStringLiteral("."),
                         QStringLiteral("The folder is read-only: ") + path + QStringLiteral(" cannot be written."));
    case DiskFailureKind::inUse:
        return LocalText(QStringLiteral("文件（") + path + QStringLiteral("）正在被其他進程使用"),
                         QStringLiteral("Tệp (") + path + QStringLiteral(") đang được sử dụng bởi một quy trình khác"),
                         QStringLiteral("File (") + path + QStringLiteral(") is being used by another process"));
    case DiskFailureKind::other: break;
    }
    return LocalText(QStringLiteral("無法寫入 ") + path + QStringLiteral("。"),
                     QStringLiteral("Không thể ghi ") + path + QStringLiteral("."),
                     QStringLiteral("Could not write ") + path + QStringLiteral("."));
}

std::optional<LocalText> diskFailureMessage(std::exception_ptr failure) {
    const std::optional<DiskFailure> disk = diskFailureOf(failure);
    if (!disk) return std::nullopt;
    return diskFailureText(*disk);
}
