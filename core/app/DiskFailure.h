#pragma once
// What went wrong when a file the user asked for could not be written (an export, a backup, an
// imported sound, the preferences): no space, a read-only folder, a file in use, or something
// else. Every writer of the user's files reports its failure as a DiskWriteError, so the user
// reads one text for one cause, in their language and with the path, whoever wrote (the error
// model, core/model/Failure.h, gives it); what the system or a library said goes to the log only.

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

enum class DiskFailureKind {
    noSpace,   // the disk (or the file's size limit) has no room for it
    readOnly,  // the folder cannot be written: a read-only file system, or no write permission
    inUse,     // another process holds the file
    other,
};

struct DiskFailure {
    DiskFailureKind kind = DiskFailureKind::other;
    QString path;    // the file the user's write went to
    QString detail;  // what the system or the library said, for the log
};

class DiskWriteError : public std::runtime_error {
public:
    explicit DiskWriteError(DiskFailure failure);
    const DiskFailure& failure() const { return m_failure; }

private:
    DiskFailure m_failure;
};

// The kind an error number (errno) names, or none for a number that names none of them.
std::optional<DiskFailureKind> diskFailureKindOf(int errorNumber);

// Why writing the path failed: the error number when it names a kind; otherwise what the
// path's folder shows now (a read-only file system, no write permission, no space left).
DiskFailure diagnoseDiskFailure(const QString& path, const QString& detail, int errorNumber = 0);

// Throws the DiskWriteError of diagnoseDiskFailure.
[[noreturn]] void throwDiskFailure(const QString& path, const QString& detail, int errorNumber = 0);
