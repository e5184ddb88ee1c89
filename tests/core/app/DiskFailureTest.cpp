#include "core/app/DiskFailure.h"
#include "core/model/Failure.h"
#include "core/app/SpreadsheetWriter.h"
#include "tests/support/ScratchDisk.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using testsupport::ScratchDisk;

Q_DECLARE_METATYPE(DiskFailureKind)
Q_DECLARE_METATYPE(ScratchDisk::Kind)

namespace {
SpreadsheetSheet someRows() {
    SpreadsheetSheet sheet;
    sheet.name = QStringLiteral("Load");
    // Enough text that the workbook needs more than a few bytes of the disk.
    for (int r = 0; r < 2000; ++r) sheet.rows << SpreadsheetRow{double(r), QStringLiteral("row %1 of the load").arg(r)};
    return sheet;
}

// The files of a folder other than the ones a full disk was filled with.
QStringList filesBesidesFiller(const QString& folder) {
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.removeAll(QStringLiteral("filler"));
    return files;
}
}  // namespace

// What a failed write of the user's file is told as: the kind from the system's error number, or
// from the folder when the writer could not tell; and a spreadsheet written to a full or a
// read-only disk, which fails with that kind and leaves the old file as it was.
class DiskFailureTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void kindOfAnErrorNumber_data() {
        QTest::addColumn<int>("errorNumber");
        QTest::addColumn<std::optional<DiskFailureKind>>("kind");
        QTest::newRow("no space") << ENOSPC << std::optional(DiskFailureKind::noSpace);
        QTest::newRow("quota") << EDQUOT << std::optional(DiskFailureKind::noSpace);
        QTest::newRow("file size limit") << EFBIG << std::optional(DiskFailureKind::noSpace);
        QTest::newRow("read-only file system") << EROFS << std::optional(DiskFailureKind::readOnly);
        QTest::newRow("no permission") << EACCES << std::optional(DiskFailureKind::readOnly);
        QTest::newRow("busy") << EBUSY << std::optional(DiskFailureKind::inUse);
        QTest::newRow("text file busy") << ETXTBSY << std::optional(DiskFailureKind::inUse);
        QTest::newRow("no such file") << ENOENT << std::optional<DiskFailureKind>();
        QTest::newRow("none") << 0 << std::optional<DiskFailureKind>();
    }
    void kindOfAnErrorNumber() {
        QFETCH(int, errorNumber);
        QTEST(diskFailureKindOf(errorNumber), "kind");
    }

    // Without an error number the folder tells; a writable folder with room is no known kind.
    void folderTellsWithoutAnErrorNumber_data() {
        QTest::addColumn<ScratchDisk::Kind>("disk");
        QTest::addColumn<DiskFailureKind>("kind");
        QTest::newRow("full") << ScratchDisk::Kind::full << DiskFailureKind::noSpace;
        QTest::newRow("read-only") << ScratchDisk::Kind::readOnly << DiskFailureKind::readOnly;
    }
    void folderTellsWithoutAnErrorNumber() {
        QFETCH(ScratchDisk::Kind, disk);
        QFETCH(DiskFailureKind, kind);
        ScratchDisk scratch(disk);
        if (!scratch.reason().isEmpty()) QSKIP(qPrintable(scratch.reason()));
        // A process file-size limit leaves the folder looking fine: only a mounted disk shows.
        if (!scratch.mounted() && disk == ScratchDisk::Kind::full) QSKIP("mounting was refused: no full disk to look at");
        const QString path = scratch.filePath(QStringLiteral("b.xlsx"));
        const DiskFailure failure = diagnoseDiskFailure(path, QStringLiteral("zip error"), 0);
        QCOMPARE(failure.kind, kind);
        QCOMPARE(failure.path, path);
        QCOMPARE(failure.detail, QStringLiteral("zip error"));

        QTemporaryDir roomy;
        QCOMPARE(diagnoseDiskFailure(roomy.filePath(QStringLiteral("x")), {}, 0).kind, DiskFailureKind::other);
        // A folder that is not there is none of the kinds, whatever number a writer left.
        QCOMPARE(diagnoseDiskFailure(scratch.filePath(QStringLiteral("a/b.xlsx")), {}, ENOSPC).kind, DiskFailureKind::other);
    }

    // The spreadsheet writer on a disk that fails: the kind of the disk, the path, the library's
    // words for the log only; the old file stays and nothing is left beside it.
    void spreadsheetOnAFailingDisk_data() {
        QTest::addColumn<ScratchDisk::Kind>("disk");
        QTest::addColumn<DiskFailureKind>("kind");
        QTest::newRow("full") << ScratchDisk::Kind::full << DiskFailureKind::noSpace;
        QTest::newRow("read-only") << ScratchDisk::Kind::readOnly << DiskFailureKind::readOnly;
    }
    void spreadsheetOnAFailingDisk() {
        QFETCH(ScratchDisk::Kind, disk);
        QFETCH(DiskFailureKind, kind);
        ScratchDisk scratch(disk);
        if (!scratch.reason().isEmpty()) QSKIP(qPrintable(scratch.reason()));
        const QString path = scratch.filePath(QStringLiteral("load.xlsx"));
        std::optional<DiskFailure> failure;
        try {
            writeSpreadsheet(path, {someRows()}, QStringLiteral("yyyy-MM-dd"));
        } catch (const DiskWriteError& e) {
            failure = e.failure();
            QVERIFY(QString::fromUtf8(e.what()).contains(path));
        }
        QVERIFY(failure);
        QCOMPARE(failure->kind, kind);
        QCOMPARE(failure->path, path);
        QVERIFY(!failure->detail.isEmpty());
        scratch.release();
        QCOMPARE(filesBesidesFiller(scratch.path()), QStringList());
    }

    // What the user reads: the path in each language, the in-use text as the services' own.
    void textsInEachLanguage_data() {
        QTest::addColumn<DiskFailureKind>("kind");
        QTest::addColumn<QString>("zhHant");
        QTest::addColumn<QString>("vi");
        QTest::addColumn<QString>("en");
        QTest::newRow("no space") << DiskFailureKind::noSpace << QStringLiteral("空間不足，無法寫入 /d/x.kv。")
                                  << QStringLiteral("Không đủ dung lượng trống để ghi /d/x.kv.")
                                  << QStringLiteral("There is not enough space on the disk to write /d/x.kv.");
        QTest::newRow("read-only") << DiskFailureKind::readOnly << QStringLiteral("資料夾為唯讀，無法寫入 /d/x.kv。")
                                   << QStringLiteral("Thư mục chỉ cho phép đọc, không thể ghi /d/x.kv.")
                                   << QStringLiteral("The folder is read-only: /d/x.kv cannot be written.");
        QTest::newRow("in use") << DiskFailureKind::inUse << QStringLiteral("文件（/d/x.kv）正在被其他進程使用")
                                << QStringLiteral("Tệp (/d/x.kv) đang được sử dụng bởi một quy trình khác")
                                << QStringLiteral("File (/d/x.kv) is being used by another process");
        QTest::newRow("other") << DiskFailureKind::other << QStringLiteral("無法寫入 /d/x.kv。")
                               << QStringLiteral("Không thể ghi /d/x.kv.") << QStringLiteral("Could not write /d/x.kv.");
    }
    void textsInEachLanguage() {
        QFETCH(DiskFailureKind, kind);
        const LocalText text =
            describeFailure(std::make_exception_ptr(DiskWriteError({kind, QStringLiteral("/d/x.kv"), QStringLiteral("ZIP_ERRNO")}))).user;
        QTEST(text.in(KVLocalizations(KVLocalizations::Kind::ZhHant)), "zhHant");
        QTEST(text.in(KVLocalizations(KVLocalizations::Kind::Vi)), "vi");
        QTEST(text.in(KVLocalizations(KVLocalizations::Kind::En)), "en");
        // A failure that is none of the disk's has no disk text.
        QVERIFY(!diskFailureMessage(std::make_exception_ptr(std::runtime_error("other"))));
        const auto message = diskFailureMessage(std::make_exception_ptr(DiskWriteError({kind, QStringLiteral("/d/x.kv"), {}})));
        QVERIFY(message);
        QCOMPARE(message->in(KVLocalizations(KVLocalizations::Kind::Vi)), text.in(KVLocalizations(KVLocalizations::Kind::Vi)));
    }
};

KORVANA_TEST(DiskFailureTest)
#include "DiskFailureTest.moc"
