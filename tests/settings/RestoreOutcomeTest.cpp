// What a restore that failed in one of its steps shows: the failure's message, then each step it
// was to take and what came of it.

#include "core/service/BackupService.h"
#include "settings/BackupRestoreActions.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

// Checks the text shown after a restore stopped part way. Each data row builds a RestoreProgress
// (what was chosen, what got done, where it stopped) next to the English and Traditional Chinese
// text expected for it. The test function passes that progress and one fixed reason to
// restoreOutcomeMessage and compares both languages.
Q_DECLARE_METATYPE(RestoreProgress)

namespace {
RestoreProgress progress(int images, bool main, bool gateway) {
    RestoreProgress p;
    p.imagesToUpload = images;
    p.mainChosen = main;
    p.gatewayChosen = gateway;
    return p;
}
}  // namespace

class RestoreOutcomeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stepsAndWhatCameOfThem_data() {
        QTest::addColumn<RestoreProgress>("progress");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("zhHant");

        // Both pictures went up (2 of 2), so their line gives just the count. Main is the step
        // that stopped and repeats the reason; the gateway was chosen but never reached, hence
        // "not sent".
        RestoreProgress refused = progress(2, true, true);
        refused.imagesUploaded = 2;
        refused.stoppedAt = RestoreStep::main;
        QTest::newRow("main refused") << refused
                                      << "Lost connection\nPage images: applied (2)\nMain service: failed: Lost connection\nGateway: not sent"
                                      << "連接丟失\n頁面圖片：已套用（2）\n主服務：失敗：連接丟失\n閘道：未傳送";

        // Stopped inside the pictures, so the line shows the part done, 1/3, with the reason. The
        // gateway was not chosen and gets no line at all.
        RestoreProgress picture = progress(3, true, false);
        picture.imagesUploaded = 1;
        picture.stoppedAt = RestoreStep::images;
        QTest::newRow("second picture failed") << picture
                                               << "Lost connection\nPage images: applied 1/3, failed: Lost connection\nMain service: not sent"
                                               << "連接丟失\n頁面圖片：已套用 1/3，失敗：連接丟失\n主服務：未傳送";

        RestoreProgress gateway = progress(0, true, true);
        gateway.mainRestored = true;
        gateway.stoppedAt = RestoreStep::gateway;
        // Changes the gateway's wording from failed to not confirmed, and the reason then stands
        // only in the first line.
        gateway.notConfirmed = true;
        QTest::newRow("gateway timed out, no pictures chosen")
            << gateway << "Lost connection\nMain service: applied\nGateway: not confirmed: no answer in time, it may still be applied"
            << "連接丟失\n主服務：已套用\n閘道：未確認：沒有及時回應，可能仍會套用";

        // Failed in its checks, before any step: the message alone.
        QTest::newRow("no step taken") << progress(2, true, true) << "Lost connection" << "連接丟失";
    }
    void stepsAndWhatCameOfThem() {
        // The fetched local hides the helper function of the same name from here on.
        QFETCH(RestoreProgress, progress);
        const LocalText reason(QStringLiteral("連接丟失"), QStringLiteral("Mất kết nối"), QStringLiteral("Lost connection"));
        const LocalText shown = restoreOutcomeMessage(progress, reason);
        QTEST(shown.in(KVLocalizations(KVLocalizations::Kind::En)), "en");
        QTEST(shown.in(KVLocalizations(KVLocalizations::Kind::ZhHant)), "zhHant");
    }
};

KORVANA_TEST(RestoreOutcomeTest)
#include "RestoreOutcomeTest.moc"
