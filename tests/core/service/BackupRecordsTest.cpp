/*
 * Checks how a user's choice of backup sections is divided between two services, and how a decoded
 * backup is read, written back and shown as text. The expected JSON and text forms are spelled out
 * in full, so a change in key order, spacing or punctuation fails the comparison. Reading is
 * checked from a JSON text through ServiceBackup::fromJson to toJson and textOf, which treat the
 * password differently.
 */
#include "core/model/RecordText.h"
#include "core/app/Json.h"
#include "core/service/BackupRecords.h"
#include "tests/support/TestRegistry.h"

#include <QFloat16>
#include <QTest>

class BackupRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The dialogs' choice splits into each service's share; the wire keys and text forms are
    // fixed (the text forms keep their double comma before isTrend).
    void optionsSplitAndRender() {
        // Only three flags are set; the rest are expected as false below, so the test also relies
        // on the flags starting out false.
        BackupRestoreOption choice;
        choice.isModel = true;
        choice.isTrend = true;
        choice.isUser = true;
        // The main service's share has no user flag, and the gateway's share has nothing but that
        // flag.
        const ServiceBackupRestoreOption main = choice.serviceOption();
        QVERIFY(main.isModel && main.isTrend && !main.isDevice && !main.isAccount);
        // The JSON lists device before model, while the text forms below list isModel first; the
        // two orders are independent of each other.
        QCOMPARE(jsonText(main.toJson()),
                 QStringLiteral(R"({"device":false,"model":true,"dashboard":false,"diagram":false,"control":false,)"
                                R"("trend":true,"alarm":false,"report":false,"account":false})"));
        QCOMPARE(jsonText(choice.gatewayOption().toJson()), QStringLiteral(R"({"user":true})"));
        QCOMPARE(choice.toText(), QStringLiteral("BackupRestoreOption{isModel: true, isDevice: false, isDashboard: false, "
                                                 "isDiagram: false, isControl: false,, isTrend: true, isAlarm: false, "
                                                 "isReport: false, isUser: true, isAccount: false}"));
        QCOMPARE(main.toText(), QStringLiteral("ServiceBackupRestoreOption{isModel: true, isDevice: false, isDashboard: false, "
                                               "isDiagram: false, isControl: false,, isTrend: true, isAlarm: false, "
                                               "isReport: false, isAccount: false}"));
        QCOMPARE(choice.gatewayOption().toText(), QStringLiteral("GatewayBackupRestoreOption{ isUser: true}"));
    }

    // A decoded backup keeps absent lists absent, reads the version by its integer part and
    // leaves passwords out of its text form.
    void serviceBackupReadsAndHidesPasswords() {
        // The text covers three kinds of list: "device" is null, "model" is missing and
        // "dashboard" is empty. The first two read as absent, the last as a present list of size
        // 0.
        const Json json = parseJson(QStringLiteral(
            R"({"version": 7.9, "account": [{"id": "a1", "username": "root", "password": "s3cret", "role": "root",)"
            R"( "settingPermissions": null}], "device": null, "dashboard": []})"));
        const ServiceBackup backup = ServiceBackup::fromJson(json);
        QCOMPARE(backup.version, std::optional<qint64>(7));
        QVERIFY(!backup.device);
        QVERIFY(!backup.model);
        QCOMPARE(backup.dashboard->size(), qsizetype(0));
        QCOMPARE(backup.account->first().password, QStringLiteral("s3cret"));
        const Json written = backup.toJson();
        // An absent list is written as an explicit null, so its key is still there in the output.
        QCOMPARE(written["device"], Json(nullptr));
        // The password stays in the JSON, which carries the backup's data; only the text form
        // leaves it out while still showing the user name.
        QCOMPARE(written["account"][0]["password"], Json("s3cret"));
        QVERIFY(!textOf(backup).contains(QStringLiteral("s3cret")));
        QVERIFY(textOf(backup).contains(QStringLiteral("username: root")));
        // An object where a list belongs throws; it is not taken for an absent list.
        QVERIFY_THROWS_EXCEPTION(std::exception, ServiceBackup::fromJson(parseJson(QStringLiteral(R"({"device": {}})"))));
    }
};

KORVANA_TEST(BackupRecordsTest)
#include "BackupRecordsTest.moc"
