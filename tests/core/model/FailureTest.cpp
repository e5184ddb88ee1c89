#include "core/model/Failure.h"
#include "core/app/DiskFailure.h"
#include "core/app/Json.h"
#include "core/app/JsonValue.h"
#include "core/model/JsonRead.h"
#include "core/service/ApiError.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <stdexcept>

Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(FailureKind)

namespace {
const QString kMissingEn = QStringLiteral("Missing connection to service.\nPlease restart service and try again.");
const QString kMissingVi = QStringLiteral("Mất kết nối tới dịch vụ.\nVui lòng khởi động lại dịch vụ và thử lại.");
const QString kMissingZh = QStringLiteral("無法連線到服務。\n請重新啟動服務後再試一次。");

std::exception_ptr thrown(const std::function<void()>& run) {
    try {
        run();
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

DiskWriteError diskError(DiskFailureKind kind, const char* detail) {
    return DiskWriteError(DiskFailure{kind, QStringLiteral("/d/out.xlsx"), QString::fromUtf8(detail)});
}
}  // namespace

// The error model: every kind of failure, what the user reads of it in each language and what
// the log writes of it.
class FailureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void describesEveryKind_data() {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("path");  // the file of the user's action
        QTest::addColumn<FailureKind>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("vi");
        QTest::addColumn<QString>("zh");
        QTest::addColumn<QString>("log");
        const auto same = [](const char* name, std::exception_ptr failure, FailureKind kind, int code, const QString& text,
                             const QString& log) {
            QTest::newRow(name) << failure << QString() << kind << code << text << text << text << log;
        };
        const QString none;

        // Calls to the services.
        same("HTTP status with data",
             std::make_exception_ptr(ApiError(404, QStringLiteral("Error code 404"), Json{{"message", "gone"}})),
             FailureKind::callStatus, 404, QStringLiteral(R"(404 | {"message":"gone"})"),
             QStringLiteral(R"(ApiError(code: 404, error: Error code 404, data: {"message":"gone"}))"));
        same("HTTP status with text", std::make_exception_ptr(ApiError(412, QStringLiteral("Error code 412"))),
             FailureKind::callStatus, 412, QStringLiteral("412 | Error code 412"),
             QStringLiteral("ApiError(code: 412, error: Error code 412, data: null)"));
        same("HTTP status with null data", std::make_exception_ptr(ApiError(500, std::nullopt, Json(nullptr))),
             FailureKind::callStatus, 500, QStringLiteral("500"), QStringLiteral("ApiError(code: 500, error: null, data: null)"));
        QTest::newRow("timeout") << std::make_exception_ptr(ApiError(504, QStringLiteral("Connection timeout"))) << none
                                 << FailureKind::timeout << 504 << "504 | " + kMissingEn << "504 | " + kMissingVi
                                 << "504 | " + kMissingZh
                                 << QStringLiteral("ApiError(code: 504, error: Connection timeout, data: null)");
        QTest::newRow("lost connection") << std::make_exception_ptr(ApiError(502, QStringLiteral("Connection error")))
                                         << none << FailureKind::connectionLost << 502 << "502 | " + kMissingEn
                                         << "502 | " + kMissingVi << "502 | " + kMissingZh
                                         << QStringLiteral("ApiError(code: 502, error: Connection error, data: null)");
        same("lost connection with the reply's data", std::make_exception_ptr(ApiError(502, std::nullopt, Json("gateway down"))),
             FailureKind::connectionLost, 502, QStringLiteral("502 | gateway down"),
             QStringLiteral("ApiError(code: 502, error: null, data: gateway down)"));
        same("reply refused", std::make_exception_ptr(ApiError(1000, QStringLiteral("The reply is not JSON"))),
             FailureKind::badResponse, 1000, QStringLiteral("1000 | The reply is not JSON"),
             QStringLiteral("ApiError(code: 1000, error: The reply is not JSON, data: null)"));
        same("bad certificate", std::make_exception_ptr(ApiError(1004)), FailureKind::badCertificate, 1004,
             QStringLiteral("1004"), QStringLiteral("ApiError(code: 1004, error: null, data: null)"));
        same("no session", std::make_exception_ptr(ApiError(1009)), FailureKind::noSession, 1009, QStringLiteral("1009"),
             QStringLiteral("ApiError(code: 1009, error: null, data: null)"));
        same("call failed", std::make_exception_ptr(ApiError(1010, QStringLiteral("Invalid private key format"))),
             FailureKind::callFailed, 1010, QStringLiteral("1010 | Invalid private key format"),
             QStringLiteral("ApiError(code: 1010, error: Invalid private key format, data: null)"));
        same("bare status", std::make_exception_ptr(412), FailureKind::statusCode, 412, QStringLiteral("412"),
             QStringLiteral("412"));

        // The codes of configuration changes and of the gateway: their text form.
        same("configuration conflict", std::make_exception_ptr(DbErrorCode::conflict), FailureKind::configChange,
             int(DbErrorCode::conflict), QStringLiteral("DbErrorCode.conflict"), QStringLiteral("DbErrorCode.conflict"));
        same("not privileged", std::make_exception_ptr(DbErrorCode::notPrivileged), FailureKind::configChange,
             int(DbErrorCode::notPrivileged), QStringLiteral("DbErrorCode.notPrivileged"),
             QStringLiteral("DbErrorCode.notPrivileged"));
        same("gateway refusal", std::make_exception_ptr(RestfulCode::notAcceptable), FailureKind::gateway,
             int(RestfulCode::notAcceptable), QStringLiteral("RestfulCode.notAcceptable"),
             QStringLiteral("RestfulCode.notAcceptable"));

        // Backup and restore: what their screens say.
        const QString backupPath = QStringLiteral("/d/plant.kv");
        const auto coded = [&](const char* name, std::exception_ptr failure, FailureKind kind, int code, const QString& en,
                               const QString& vi, const QString& zh, const QString& log) {
            QTest::newRow(name) << failure << backupPath << kind << code << en << vi << zh << log;
        };
        const QString inUseEn = QStringLiteral("File (/d/plant.kv) is being used by another process");
        const QString inUseVi = QStringLiteral("Tệp (/d/plant.kv) đang được sử dụng bởi một quy trình khác");
        const QString inUseZh = QStringLiteral("文件（/d/plant.kv）正在被其他進程使用");
        const QString lostEn = QStringLiteral("Lost connection"), lostVi = QStringLiteral("Mất kết nối"),
                      lostZh = QStringLiteral("連接丟失");
        const QString failedEn = QStringLiteral("Failed"), failedVi = QStringLiteral("Thất bại"), failedZh = QStringLiteral("失敗");
        coded("backup file in use", std::make_exception_ptr(BackupErrorCode::fileAccessError), FailureKind::backup,
              int(BackupErrorCode::fileAccessError), inUseEn, inUseVi, inUseZh, QStringLiteral("BackupErrorCode.fileAccessError"));
        coded("backup lost connection", std::make_exception_ptr(BackupErrorCode::networkError), FailureKind::backup,
              int(BackupErrorCode::networkError), lostEn, lostVi, lostZh, QStringLiteral("BackupErrorCode.networkError"));
        coded("backup failed", std::make_exception_ptr(BackupErrorCode::unknownError), FailureKind::backup,
              int(BackupErrorCode::unknownError), failedEn, failedVi, failedZh, QStringLiteral("BackupErrorCode.unknownError"));
        coded("restore file in use", std::make_exception_ptr(RestoreDataErrorCode::fileAccessError), FailureKind::restore,
              int(RestoreDataErrorCode::fileAccessError), inUseEn, inUseVi, inUseZh,
              QStringLiteral("RestoreDataErrorCode.fileAccessError"));
        coded("restore invalid data", std::make_exception_ptr(RestoreDataErrorCode::invalidData), FailureKind::restore,
              int(RestoreDataErrorCode::invalidData), QStringLiteral("Invalid restore data"),
              QStringLiteral("Dữ liệu khôi phục không hợp lệ"), QStringLiteral("無效的還原數據"),
              QStringLiteral("RestoreDataErrorCode.invalidData"));
        coded("restore lost connection", std::make_exception_ptr(RestoreDataErrorCode::networkError), FailureKind::restore,
              int(RestoreDataErrorCode::networkError), lostEn, lostVi, lostZh, QStringLiteral("RestoreDataErrorCode.networkError"));
        coded("restore failed", std::make_exception_ptr(RestoreDataErrorCode::unknownError), FailureKind::restore,
              int(RestoreDataErrorCode::unknownError), failedEn, failedVi, failedZh,
              QStringLiteral("RestoreDataErrorCode.unknownError"));
        QTest::newRow("sound not found") << std::make_exception_ptr(MediaPlayerError::fileNotFound) << none
                                         << FailureKind::sound << int(MediaPlayerError::fileNotFound)
                                         << QStringLiteral("File not found") << QStringLiteral("Không tìm thấy tệp")
                                         << QStringLiteral("File not found") << QStringLiteral("MediaPlayerError.fileNotFound");

        // The user's files: what happened to the file, with its path; the system's words in the log.
        QTest::newRow("disk full") << std::make_exception_ptr(diskError(DiskFailureKind::noSpace, "No space left on device"))
                                   << none << FailureKind::diskFull << 0
                                   << QStringLiteral("There is not enough space on the disk to write /d/out.xlsx.")
                                   << QStringLiteral("Không đủ dung lượng trống để ghi /d/out.xlsx.")
                                   << QStringLiteral("空間不足，無法寫入 /d/out.xlsx。")
                                   << QStringLiteral("cannot write /d/out.xlsx (no space): No space left on device");
        QTest::newRow("read-only") << std::make_exception_ptr(diskError(DiskFailureKind::readOnly, "Read-only file system"))
                                   << none << FailureKind::diskReadOnly << 0
                                   << QStringLiteral("The folder is read-only: /d/out.xlsx cannot be written.")
                                   << QStringLiteral("Thư mục chỉ cho phép đọc, không thể ghi /d/out.xlsx.")
                                   << QStringLiteral("資料夾為唯讀，無法寫入 /d/out.xlsx。")
                                   << QStringLiteral("cannot write /d/out.xlsx (read-only): Read-only file system");
        QTest::newRow("in use") << std::make_exception_ptr(diskError(DiskFailureKind::inUse, "Device or resource busy"))
                                << none << FailureKind::diskInUse << 0
                                << QStringLiteral("File (/d/out.xlsx) is being used by another process")
                                << QStringLiteral("Tệp (/d/out.xlsx) đang được sử dụng bởi một quy trình khác")
                                << QStringLiteral("文件（/d/out.xlsx）正在被其他進程使用")
                                << QStringLiteral("cannot write /d/out.xlsx (in use): Device or resource busy");
        QTest::newRow("not written") << std::make_exception_ptr(diskError(DiskFailureKind::other, "ZIP_ERRNO")) << none
                                     << FailureKind::diskWrite << 0 << QStringLiteral("Could not write /d/out.xlsx.")
                                     << QStringLiteral("Không thể ghi /d/out.xlsx.") << QStringLiteral("無法寫入 /d/out.xlsx。")
                                     << QStringLiteral("cannot write /d/out.xlsx (not written): ZIP_ERRNO");
        same("file not readable", std::make_exception_ptr(KindedFailure(FailureKind::fileAccess, QStringLiteral("cannot open /d/plant.kv"))),
             FailureKind::fileAccess, 0, QStringLiteral("cannot open /d/plant.kv"), QStringLiteral("cannot open /d/plant.kv"));
        same("data refused before sending",
             std::make_exception_ptr(KindedFailure(FailureKind::invalidData, QStringLiteral("the archive holds neither data nor other"))),
             FailureKind::invalidData, 0, QStringLiteral("the archive holds neither data nor other"),
             QStringLiteral("the archive holds neither data nor other"));

        // What was read and refused.
        const std::exception_ptr notJson = thrown([] { parseJson(QByteArrayLiteral("{\"a\":")); });
        QString notJsonText;
        try {
            std::rethrow_exception(notJson);
        } catch (const std::exception& e) {
            notJsonText = QString::fromUtf8(e.what());
        }
        QVERIFY(!notJsonText.isEmpty());
        same("JSON that does not parse", notJson, FailureKind::unreadableData, 0, notJsonText, notJsonText);
        same("record refused by its reader",
             std::make_exception_ptr(JsonReadError(QStringLiteral("Expected an object, found array"))),
             FailureKind::unreadableData, 0, QStringLiteral("Expected an object, found array"),
             QStringLiteral("Expected an object, found array"));

        // Anything else.
        same("other exception", std::make_exception_ptr(std::runtime_error("the configuration is not loaded")),
             FailureKind::other, 0, QStringLiteral("the configuration is not loaded"),
             QStringLiteral("the configuration is not loaded"));
        same("no exception", std::make_exception_ptr(3.5), FailureKind::unknown, 0, QStringLiteral("Unknown failure"),
             QStringLiteral("Unknown failure"));
    }
    void describesEveryKind() {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, path);
        QFETCH(FailureKind, kind);
        QFETCH(int, code);
        QFETCH(QString, log);
        const FailureDescription described = describeFailure(failure, path);
        QCOMPARE(int(described.kind), int(kind));
        QCOMPARE(described.code, code);
        QTEST(described.user.in(KVLocalizations(KVLocalizations::Kind::En)), "en");
        QTEST(described.user.in(KVLocalizations(KVLocalizations::Kind::Vi)), "vi");
        QTEST(described.user.in(KVLocalizations(KVLocalizations::Kind::ZhHant)), "zh");
        QCOMPARE(described.log, log);
        QCOMPARE(failureText(failure), log);
        // The toast of a disk failure names it; every other failure's says "Failed".
        QCOMPARE(diskFailureMessage(failure).has_value(), described.isDisk());
        // A call's failure stays what it is when it passes through ApiError::from; any other
        // becomes 1010 with its log text, a bare status that status.
        const ApiError asCall = ApiError::from(failure);
        if (described.isCall()) QCOMPARE(describeFailure(std::make_exception_ptr(asCall)).log, log);
        else if (kind == FailureKind::statusCode) QCOMPARE(asCall.code, code);
        else QCOMPARE(asCall.toString(), QStringLiteral("ApiError(code: 1010, error: %1, data: null)").arg(log));
    }

    // The tests that name a failure code match that code only.
    void codesMatchTheirValueOnly() {
        const FailureDescription conflict = describeFailure(std::make_exception_ptr(DbErrorCode::conflict));
        QVERIFY(conflict.is(DbErrorCode::conflict));
        QVERIFY(!conflict.is(DbErrorCode::notFound));
        QVERIFY(!conflict.is(RestfulCode::conflict));
        QVERIFY(isDbError(std::make_exception_ptr(DbErrorCode::notPrivileged), DbErrorCode::notPrivileged));
        QVERIFY(!isDbError(std::make_exception_ptr(ApiError(409)), DbErrorCode::conflict));
        QVERIFY(describeFailure(std::make_exception_ptr(RestfulCode::conflict)).is(RestfulCode::conflict));
        QVERIFY(describeFailure(std::make_exception_ptr(MediaPlayerError::fileNotFound)).is(MediaPlayerError::fileNotFound));
        QVERIFY(!describeFailure(std::make_exception_ptr(std::runtime_error("File not found"))).is(MediaPlayerError::fileNotFound));
    }

    // A text that follows the language is worded anew when the language changes, not frozen in
    // the one current when the failure was described.
    void userTextFollowsTheLanguage() {
        const KVLocalizations before = currentLanguage();
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::Vi));
        const FailureDescription described = describeFailure(std::make_exception_ptr(ApiError(502)));
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En));
        QCOMPARE(described.user.text(), "502 | " + kMissingEn);
        QVERIFY(described.user.followsLanguage());
        setCurrentLanguage(before);
    }
};

KORVANA_TEST(FailureTest)
#include "FailureTest.moc"
