// The alarm export: the workbook read back from the file (sheets, merged titles, headers,
// rows, number and date cells), the texts of the title blocks in a second language, and the
// export action's empty, cancelled, written and failed paths.

#include "alarms/AlarmExport.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/FilePickers.h"
#include "shell/ui/Toast.h"
#include "tests/alarms/AlarmFixture.h"
#include "tests/core/app/LogCapture.h"
#include "tests/core/model/LocalTimeZone.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XlsxReader.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace alarmfixture;
using testsupport::XlsxBook;
using testsupport::XlsxSheet;

namespace {
constexpr qint64 kT = 1'749'452'400'000;  // 2025-06-09 09:00 in Berlin
// 2025-06-09 09:00 as a spreadsheet date: 45817 days since 1899-12-30 and 9 hours.
constexpr double kSheetT = 45817.375;

Json plant() {
    return meterConfig(Json::array({alarmPage(
        "p1", "Feeder",
        Json::array({rangeRule("r1", band(0, 10), band(std::nullopt, std::nullopt), nullptr, band(2, 8), 1, "V", 1),
                     rangeRule("r2", band(-5.5, 100), nullptr, band(0, 20), nullptr),
                     usageRule("u1", "Hourly", 100, nullptr, 20.5, 1, 1, "kWh", 3)}))}));
}

QStringList visibleToastTitles(const QWidget* window) {
    QStringList titles;
    for (ToastBar* toast : visibleToasts(window)) titles << toast->title();
    return titles;
}

QStringList rowOf(const XlsxSheet& sheet, int row, int lastColumn) {
    QStringList cells;
    for (int c = 0; c < lastColumn; ++c) cells << sheet.text(QString(QChar(u'A' + c)) + QString::number(row));
    return cells;
}
}  // namespace

class AlarmExportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalTimeZone> m_zone;
    std::unique_ptr<ShellFixture> m_fixture;
    QTemporaryDir m_dir;

    XlsxBook written(const QList<ActiveAlarm>& alarms, const KVLocalizations& language = KVLocalizations()) {
        const QString path = m_dir.filePath(QStringLiteral("alarms.xlsx"));
        writeAlarmWorkbook(path, alarms, language);
        return testsupport::readXlsx(path);
    }

private Q_SLOTS:
    void initTestCase() {
        m_zone = std::make_unique<LocalTimeZone>("Europe/Berlin");
        applyAppTheme(*qApp);
        useDefaultAppConfig();
    }
    void cleanupTestCase() { m_zone.reset(); }
    void init() { m_fixture = std::make_unique<ShellFixture>(plant()); }
    void cleanup() { m_fixture.reset(); }

    // 250 connection alarms: one sheet, title merged over B1:F1, headers on row 2, rows 3 to
    // 252 in list order; a deleted device reads "Unknown"; dates in the configured pattern.
    void connectionSheet() {
        QList<ActiveAlarm> alarms;
        for (int i = 0; i < 250; ++i) alarms << connectionAlarm(i, kT - i * 60'000, i == 7 ? 42 : 1);
        const XlsxBook book = written(alarms);
        QCOMPARE(book.sheets.size(), 1);
        const XlsxSheet& sheet = book.sheets[0];
        QCOMPARE(sheet.name, u"Sheet1"_qs);
        QCOMPARE(sheet.merges, QStringList{"B1:F1"});
        QCOMPARE(sheet.text(u"B1"_qs), u"Device connection error"_qs);
        QCOMPARE(rowOf(sheet, 2, 6), (QStringList{"", "Time", "", "Device", "", "Message"}));
        QCOMPARE(sheet.lastRow, 252);
        QCOMPARE(sheet.number(u"B3"_qs), kSheetT);
        QCOMPARE(rowOf(sheet, 3, 6).mid(2), (QStringList{"", "Main feeder", "", "Device does not answer"}));
        QVERIFY(!sheet.has(u"A3"_qs) && !sheet.has(u"C3"_qs) && !sheet.has(u"E3"_qs));
        QCOMPARE(sheet.text(u"D10"_qs), u"Unknown"_qs);
        QCOMPARE(sheet.number(u"B252"_qs), kSheetT - 249.0 / 24 / 60);
        const int dateStyle = sheet.cells.value(u"B3"_qs).style;
        QCOMPARE(book.cellFormats.value(dateStyle), u"yyyy-mm-dd hh:mm:ss"_qs);
        // The whole block is centred.
        for (const QString& ref : {u"B1"_qs, u"D2"_qs, u"B3"_qs, u"F252"_qs})
            QCOMPARE(book.cellAlignments.value(sheet.cells.value(ref).style), u"center/center"_qs);
    }

    // Alarms of two range rules and one usage rule, mixed: three sheets in the order the rules
    // first occur, each with its title block, rounded numbers and level names.
    void ruleSheets() {
        const QList<ActiveAlarm> alarms{
            rangeAlarm("r2", "a1", 150.12345, kT),
            usageAlarm("u1", "b1", kT - 3'600'000, 100, kT, 112.34567),
            rangeAlarm("r1", "a2", 12.3456, kT - 60'000),
            rangeAlarm("r2", "a3", 10, kT - 120'000),   // inside every band: no level
            rangeAlarm("r2", "a4", -6, kT - 180'000),
        };
        const XlsxBook book = written(alarms);
        QCOMPARE(book.sheets.size(), 3);
        QCOMPARE(book.sheets[1].name, u"Sheet2"_qs);

        const XlsxSheet& r2 = book.sheets[0];
        QCOMPARE(r2.merges, QStringList{"B1:F1"});
        QCOMPARE(r2.text(u"B1"_qs), u"Type=Range Alarm\nDevice: Main feeder\nParameter:V\nEmergency=Min: -5.5, Max: 100.0\n"
                                    "Critical=Not set\nWarning=Min: 0.0, Max: 20.0"_qs);
        QCOMPARE(rowOf(r2, 2, 6), (QStringList{"", "Time", "", "Value", "", "Alarm level"}));
        QCOMPARE(r2.lastRow, 5);
        QCOMPARE(r2.number(u"D3"_qs), 150.12);  // 2 digits without a rule's digits
        QCOMPARE(r2.text(u"F3"_qs), u"high"_qs);
        QCOMPARE(r2.text(u"F4"_qs), QString());
        QCOMPARE(r2.text(u"F5"_qs), u"high"_qs);
        QVERIFY(r2.cells.value(u"D3"_qs).number);

        const XlsxSheet& u1 = book.sheets[1];
        QCOMPARE(u1.merges, QStringList{"B1:J1"});
        QCOMPARE(u1.text(u"B1"_qs), u"Type=Usage Alarm\nDevice=Main feeder\nParameter=kWh\nEmergency=100.0\n"
                                    "Critical=Not set\nWarning=20.5"_qs);
        QCOMPARE(rowOf(u1, 2, 10), (QStringList{"", "Time", "", "From value", "", "Time", "", "To value", "", "Alarm level"}));
        QCOMPARE(u1.number(u"B3"_qs), kSheetT - 1.0 / 24);
        QCOMPARE(u1.number(u"D3"_qs), 100.0);
        QCOMPARE(u1.number(u"F3"_qs), kSheetT);
        QCOMPARE(u1.number(u"H3"_qs), 112.346);  // the rule's 3 digits
        // 12.35 kWh over the whole hour: above Information's 1, below Warning's 20.5.
        QCOMPARE(u1.text(u"J3"_qs), u"info"_qs);

        const XlsxSheet& r1 = book.sheets[2];
        // A band without bounds is an empty text; Information has no line.
        QCOMPARE(r1.text(u"B1"_qs), u"Type=Range Alarm\nDevice: Main feeder\nParameter:V\nEmergency=Min: 0.0, Max: 10.0\n"
                                    "Critical=\nWarning=Not set"_qs);
        QCOMPARE(r1.number(u"D3"_qs), 12.3);
        QCOMPARE(r1.text(u"F3"_qs), u"high"_qs);
    }

    // A rule deleted since its alarms were loaded: the sheet is written with the alarm's
    // device and parameter, 2 digits, and no level lines or levels.
    void ruleDeletedSinceLoading() {
        const XlsxBook book = written({rangeAlarm("gone", "a1", 1.23456, kT, 42)});
        QCOMPARE(book.sheets.size(), 1);
        QCOMPARE(book.sheets[0].text(u"B1"_qs), u"Type=Range Alarm\nDevice: Unknown\nParameter:V"_qs);
        QCOMPARE(book.sheets[0].number(u"D3"_qs), 1.23);
        QCOMPARE(book.sheets[0].text(u"F3"_qs), QString());
    }

    void titlesInTheViewsLanguage() {
        const KVLocalizations vi(KVLocalizations::Kind::Vi);
        const XlsxBook book = written({connectionAlarm(1), rangeAlarm("r1", "a1", 20)}, vi);
        QCOMPARE(book.sheets.size(), 2);
        QCOMPARE(book.sheets[0].text(u"B1"_qs), u"Lỗi kết nối thiết bị"_qs);
        QCOMPARE(book.sheets[0].text(u"F2"_qs), u"Tin nhắn"_qs);
        QCOMPARE(book.sheets[1].text(u"B1"_qs), u"Loại=Báo động phạm vi\nThiết bị: Main feeder\nTham số:V\n"
                                                "Nguy hiểm=Tối thiểu: 0.0, Tối đa: 10.0\nNghiêm trọng=\nCảnh báo=Chưa đặt"_qs);
        QCOMPARE(book.sheets[1].text(u"F2"_qs), u"Mức báo động"_qs);
    }

    // The action: an empty list asks for no file; a cancelled dialog writes nothing; a path
    // without the extension gets it; a folder that does not exist gives the failure toast, a
    // log line and no file.
    void exportAction() {
        LogCapture log;
        QTemporaryDir folder;
        QWidget window;
        window.resize(1000, 700);
        window.show();
        int asked = 0;
        std::optional<QString> answer;
        fileDialogs().saveFile = [&](const QString&) {
            ++asked;
            return answer;
        };
        fileDialogs().confirmOverwrite = [](const QString&) { return true; };

        testsupport::StartedTask<void> empty(exportAlarmsToSpreadsheet(&window, {}));
        QTRY_VERIFY_WITH_TIMEOUT(empty.done(), 3000);
        auto* message = qobject_cast<ContentDialog*>(ContentDialog::topDialog());
        QVERIFY(message);
        QCOMPARE(message->title(), u"Nothing to export!!!"_qs);
        QCOMPARE(asked, 0);
        message->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!ContentDialog::topDialog(), 3000);

        testsupport::awaitTask(exportAlarmsToSpreadsheet(&window, {connectionAlarm(1)}));
        QCOMPARE(asked, 1);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(visibleToastTitles(&window).isEmpty());

        answer = folder.filePath(QStringLiteral("history"));
        testsupport::awaitTask(exportAlarmsToSpreadsheet(&window, {connectionAlarm(1), connectionAlarm(2)}));
        QCOMPARE(testsupport::readXlsx(folder.filePath(QStringLiteral("history.xlsx"))).sheets.value(0).lastRow, 4);
        QCOMPARE(visibleToastTitles(&window), QStringList{"Successfully"});

        answer = folder.filePath(QStringLiteral("no-such-folder/history.xlsx"));
        testsupport::awaitTask(exportAlarmsToSpreadsheet(&window, {connectionAlarm(1)}));
        // The file that could not be written is named.
        QTRY_VERIFY_WITH_TIMEOUT(visibleToastTitles(&window).contains(u"Could not write "_qs + *answer + u'.'), 3000);
        QVERIFY(!QFile::exists(*answer));
        QVERIFY2(log.text().contains(u"export alarms error: "_qs), qPrintable(log.text()));
        fileDialogs().saveFile = {};
    }
};

KORVANA_TEST(AlarmExportTest)
#include "AlarmExportTest.moc"
