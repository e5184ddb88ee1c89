// The Other pane's Backup and Restore items and the two section choice dialogs, drawn offscreen
// in the three languages; each grab is written to <build>/screenshots for a look.

#include "core/service/BackupService.h"
#include "settings/BackupRestoreActions.h"
#include "settings/SettingsPanes.h"
#include "shell/ui/Buttons.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QLabel>
#include <QTest>

namespace {
// Pending events are processed first so that queued layout and painting are done before the grab.
// A failed QVERIFY2 returns from this helper alone: the failure is recorded for the running test,
// but the caller goes on with its next step.
void save(QWidget* widget, const QString& name) {
    QCoreApplication::processEvents();
    QVERIFY2(testsupport::saveScreenshot(widget, name), qPrintable(name));
}

// Walks kBackupSections, so the texts come in that constant's order and not in the order of the
// layout. A section for which box() gives null is left out, so one comparison checks both which
// boxes exist and how they are labelled.
QStringList boxTexts(const SectionChoiceDialog& dialog) {
    QStringList texts;
    for (const BackupSection section : kBackupSections)
        if (QCheckBox* box = dialog.box(section)) texts << box->text();
    return texts;
}
}  // namespace

class BackupRestoreScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }

    void controlsInThreeLanguages_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("texts");  // backup, restore, both titles, Cancel, Continue
        // The labels stand in the order of kBackupSections, because the test compares this list as
        // it is with boxTexts(). The backup dialog's shorter list is picked from it by index, so a
        // new section shifts those indexes too.
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QString>("accountLocked");
        using K = KVLocalizations::Kind;
        // The language travels as an int because the column is declared so; the test casts it back
        // to a Kind.
        QTest::newRow("en") << int(K::En) << "en"
                            << QStringList{"Backup", "Restore", "Restore from backup", "Cancel", "Continue"}
                            << QStringList{"Model", "Device", "Dashboard", "Diagram", "Control", "Trend", "Alarm", "Report",
                                           "User", "Account"}
                            << "Only the root account can restore accounts";
        QTest::newRow("vi") << int(K::Vi) << "vi"
                            << QStringList{"Sao lưu", "Khôi phục", "Khôi phục từ bản sao lưu", "Hủy", "Tiếp tục"}
                            << QStringList{"Loại thiết bị", "Thiết bị", "Bảng điều khiển", "Sơ đồ", "Điều khiển", "Xu hướng",
                                           "Báo động", "Báo cáo", "Người dùng", "Tài khoản"}
                            << "Chỉ tài khoản root mới có thể khôi phục tài khoản";
        QTest::newRow("zh_Hant") << int(K::ZhHant) << "zh_Hant"
                                 << QStringList{"備份", "恢復", "從備份恢復", "取消", "繼續"}
                                 << QStringList{"模型", "設備", "儀表板", "圖表", "控制", "趨勢", "警報", "報告", "用戶", "帳戶"}
                                 << "只有root帳戶可以恢復帳戶";
    }
    void controlsInThreeLanguages() {
        QFETCH(int, language);
        QFETCH(QString, suffix);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, sections);
        QFETCH(QString, accountLocked);
        // The account signed in is an "admin" with the one permission "backup". The lock on the
        // Account section further down depends on its not being root.
        ShellFixture fixture(Json{{"account", Json::array({ShellFixture::account("keeper", "secret", "admin",
                                                                                 Json::array({"backup"}))})}});
        fixture.login(QStringLiteral("keeper"));
        // Set before the pane and the dialogs are built, so this test covers texts as they are
        // first drawn and not a switch while they are open.
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind(language)));
        QWidget window;
        window.resize(1280, 720);
        // The window owns the pane. It is declared after the fixture, so it is destroyed first,
        // while the fixture still exists.
        auto* pane = new OtherPane(&window);
        // No layout manages the pane, so it is given the window's size by hand.
        pane->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList items;
        // Buttons are picked by the prefix of their object name and by being visible. The checks
        // below use contains(), so the pane may show other items as well.
        for (AppButton* b : pane->findChildren<AppButton*>())
            if (b->isVisible() && b->objectName().startsWith(u"settingsItem:")) items << b->text();
        QVERIFY(items.contains(texts[0]));
        QVERIFY(items.contains(texts[1]));
        save(&window, QStringLiteral("settings_backup_restore_") + suffix);

        // The backup dialog offers what holds data; the restore dialog what the file has.
        BackupRestoreOption some;
        // Four flags stand for a store with data in those sections. They match the labels at 0, 1,
        // 3 and 8: Model, Device, Diagram and User in English.
        some.isModel = some.isDevice = some.isDiagram = some.isUser = true;
        using Closer = AppDialogCloser<BackupRestoreOption>;
        // The dialog needs a closer to be built, but nothing here waits for its answer, so it gets
        // a fresh state of its own.
        SectionChoiceDialog backup(&window, backupDialogTitle(), some, Closer(std::make_shared<Closer::State>()));
        backup.show();
        QCOMPARE(backup.title(), texts[0]);
        QCOMPARE(boxTexts(backup), (QStringList{sections[0], sections[1], sections[3], sections[8]}));
        save(backup.card(), QStringLiteral("backup_dialog_") + suffix);
        // The dialog lives on the stack until the test ends. Hidden here, it does not stay up in
        // the same window as the restore dialog.
        backup.hide();

        BackupRestoreOption all;
        // Setting the flags through the constant switches on a newly added section as well; the
        // comparison with the label lists then fails until they name it.
        for (const BackupSection section : kBackupSections) all.flag(section) = true;
        // An administrator sees the accounts locked, with the reason (as the Restore action shows it).
        QVERIFY(!mayRestoreAccounts());
        // The lock is handed to the dialog from outside, as a map from section to reason; sections
        // not in the map stay free.
        const QMap<BackupSection, LocalText> locked{{BackupSection::account, accountRestoreLockedText()}};
        SectionChoiceDialog restore(&window, restoreDialogTitle(), all, Closer(std::make_shared<Closer::State>()), locked);
        restore.show();
        QCoreApplication::processEvents();
        QVERIFY(!restore.box(BackupSection::account)->isEnabled());
        QCOMPARE(restore.lockReason(BackupSection::account)->text(), accountLocked);
        QCOMPARE(restore.title(), texts[2]);
        // The full list is expected, Account included: a locked section is disabled and explained,
        // not removed.
        QCOMPARE(boxTexts(restore), sections);
        QCOMPARE(restore.cancelButton()->text(), texts[3]);
        QCOMPARE(restore.continueButton()->text(), texts[4]);
        // The bound is checked in each of the three languages, so a long lock reason may not
        // stretch the card past 368 pixels.
        QVERIFY(restore.card()->width() <= 368);
        save(restore.card(), QStringLiteral("restore_dialog_") + suffix);
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output must be included here, after the
// class definition; without it the meta-object code would be missing at link time.
KORVANA_TEST(BackupRestoreScreensTest)
#include "BackupRestoreScreensTest.moc"
