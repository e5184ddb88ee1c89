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
