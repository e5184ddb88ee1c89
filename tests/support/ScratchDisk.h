#pragma once
// A folder on a small file system of its own, for writes that must fail as they do on a real
// disk: full (a 256 KiB tmpfs filled to the last byte: ENOSPC) or read-only (a tmpfs mounted
// read-only: EROFS). Mounting needs the right to mount (root, as on CI); where it is missing,
// a full disk falls back to a file-size limit of the process (EFBIG, see FileSizeLimit.h) and
// a read-only folder to a folder without write permission (which holds for anyone but root),
// and reason() says why neither can be had.

#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

class ScratchDisk {
public:
    enum class Kind { full, readOnly };

    // seed writes what the disk holds before it fails (the files a test reads there).
    explicit ScratchDisk(Kind kind, const std::function<void(const QString& folder)>& seed = {}) : m_kind(kind) {
        m_path = m_dir.path() + QStringLiteral("/disk");
        QDir().mkpath(m_path);
        const QByteArray where = QFile::encodeName(m_path);
        m_mounted = ::mount("korvana-scratch", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0777") == 0;
        if (seed) seed(m_path);
        if (m_mounted) {
            if (kind == Kind::full) fill();
            else if (::mount(nullptr, where.constData(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0)
                m_reason = QStringLiteral("the scratch disk could not be made read-only");
            return;
        }
        if (kind == Kind::full) {
            // The process's files cannot grow: writes fail as on a full disk (EFBIG).
            m_limit.emplace(0);
            m_processWide = true;
            return;
        }
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ExeOwner);
        if (::geteuid() == 0)
            m_reason = QStringLiteral("a read-only folder needs a read-only mount, and mounting was refused");
    }
    ~ScratchDisk() {
        m_limit.reset();
        if (m_mounted) ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
        else QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ScratchDisk(const ScratchDisk&) = delete;
    ScratchDisk& operator=(const ScratchDisk&) = delete;

    // Empty when the disk is what it should be; else why it is not (the test then skips).
    QString reason() const { return m_reason; }
    // The folder on the disk.
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + u'/' + name; }
    // Whether the disk is a mounted file system (else the fallback of the kind).
    bool mounted() const { return m_mounted; }
    // Whether the failure held for every file of the process (the full disk's fallback): the
    // log's lines of that time were lost too.
    bool processWide() const { return m_processWide; }

    // Lets the process's files grow again (the full disk's fallback), so a test can check what
    // the failed write left on the disk.
    void release() { m_limit.reset(); }

    // Makes the folder an ordinary writable folder again, empty (a mounted disk is taken away),
    // for a test that goes on writing there.
    void heal() {
        m_limit.reset();
        if (m_mounted && ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH) == 0) m_mounted = false;
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private:
    void fill() {
        QFile filler(m_path + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1) {
        }
    }

    Kind m_kind;
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
    bool m_processWide = false;
    QString m_reason;
    std::optional<FileSizeLimit> m_limit;
};

}  // namespace testsupport
