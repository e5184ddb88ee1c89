/*
 * Writes small user configuration files, loads them together with the default asset, and checks
 * the values the resulting holder hands out. Most tests go through one helper that overwrites the
 * same temporary file and loads it again; others build a holder directly from altered defaults,
 * with no user file, to reach cases the shipped asset does not have. Validation at load time takes
 * or drops the user file as a whole, while the getters fall back per key and throw AppConfigError
 * when they have nothing usable. The log is captured where a rejected file or an unusable list has
 * to leave a line, and the capture has to start before the load or the lookup.
 */
#include "core/app/AppGlobals.h"
#include "core/app/Formatting.h"
#include "core/app/GlobalReset.h"
#include "core/app/Json.h"
#include "core/app/JsonValue.h"
#include "core/model/AppConfig.h"
#include "tests/core/app/LogCapture.h"
#include "tests/support/TestRegistry.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// The configuration file over the default asset: which user files are accepted, how addresses
// and choices fall back, the chart-format lookups and the date patterns.
class AppConfigTest : public QObject {
    Q_OBJECT

    static constexpr const char* kBoardSizes =
        R"("textBoardSize": {"width": [1], "height": [1]}, "lineBoardSize": {"width": [2], "height": [2]},
           "columnBoardSize": {"width": [3], "height": [3.5]})";

    // Shared by the tests of this class. The user file in it keeps its content from one test to
    // the next, so a test that needs certain content has to write it first.
    QTemporaryDir m_dir;

    // Writes the text as the user file and loads both configurations.
    AppConfigHolder loadWithUserFile(const QByteArray& text) {
        // Truncating matters because the name is always the same: without it the tail of a longer
        // earlier text could stay behind a shorter new one. The file is closed before loading so
        // that buffered bytes have reached the disk.
        const QString path = m_dir.filePath(QStringLiteral("config.json"));
        QFile f(path);
        // QVERIFY returns without a value on failure and so cannot be used in a function that
        // returns a holder; qFatal ends the run instead.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write config.json");
        f.write(text);
        f.close();
        return loadAppConfigsNow(path);
    }

    // Wraps the given keys in an object that also has the three board sizes a user file must
    // contain, so a row can fail only for its own keys. The comma is left out for empty keys,
    // since a leading comma would make the text invalid JSON.
    static QByteArray withBoardSizes(const QByteArray& keys) {
        return "{" + keys + (keys.isEmpty() ? "" : ", ") + kBoardSizes + "}";
    }

private Q_SLOTS:
    void userFileIsAcceptedOrIgnoredWhole_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("baseUrl");
        // Expected both when the file is rejected and when it is accepted without an address,
        // which is why each row states acceptance separately.
        const QString builtIn = QStringLiteral("http://127.0.0.1:8427/api/app");
        // Only the host is given; the port 8427 in the expected address comes from the built-in
        // defaults.
        QTest::newRow("host and board sizes")
            << withBoardSizes(R"("serviceIp": "10.0.0.5")") << true << QStringLiteral("http://10.0.0.5:8427/api/app");
        QTest::newRow("host and port") << withBoardSizes(R"("serviceIp": "h", "servicePort": 18427)") << true
                                       << QStringLiteral("http://h:18427/api/app");
        // A null counts as an absent key, not as a value of the wrong type, so the file stays
        // accepted.
        QTest::newRow("null keys fall back") << withBoardSizes(R"("serviceIp": null, "readInterval": null)") << true
                                             << builtIn;
        // The address itself is valid here, yet it is not used: a missing required key discards
        // the whole file, not just the part at fault.
        QTest::newRow("no board sizes") << QByteArray(R"({"serviceIp": "10.0.0.5"})") << false << builtIn;
        QTest::newRow("one board size missing")
            << QByteArray(R"({"serviceIp": "h", "textBoardSize": {"width": [1], "height": [1]},
                              "lineBoardSize": {"width": [1], "height": [1]}})")
            << false << builtIn;
        QTest::newRow("board size without height")
            << QByteArray(R"({"textBoardSize": {"width": [1]}, "lineBoardSize": {"width": [1], "height": [1]},
                              "columnBoardSize": {"width": [1], "height": [1]}})")
            << false << builtIn;
        QTest::newRow("port as text") << withBoardSizes(R"("servicePort": "8427")") << false << builtIn;
        // Numbers are not rounded: 8427.5 is rejected and does not become port 8427.
        QTest::newRow("port with fraction") << withBoardSizes(R"("servicePort": 8427.5)") << false << builtIn;
        QTest::newRow("list that is no list") << withBoardSizes(R"("readInterval": 5)") << false << builtIn;
        // One wrong element is enough: the 12 before it does not save the list or the file.
        QTest::newRow("fontSize not integer") << withBoardSizes(R"("fontSize": [12, 12.5])") << false << builtIn;
        QTest::newRow("colour with upper-case X") << withBoardSizes(R"("color": ["0X10"])") << false << builtIn;
        QTest::newRow("colour not a number") << withBoardSizes(R"("bgColor": ["red"])") << false << builtIn;
        QTest::newRow("timeFormat not text") << withBoardSizes(R"("timeFormat": 1)") << false << builtIn;
        QTest::newRow("chart format without type")
            << withBoardSizes(R"("lineChartConfig": [{"format": "HH", "intervalType": "hours"}])") << false << builtIn;
        QTest::newRow("chart format unknown interval")
            << withBoardSizes(R"("lineChartConfig": [{"type": "today", "format": "HH", "intervalType": "weeks"}])")
            << false << builtIn;
        QTest::newRow("bad JSON") << QByteArray("{\"serviceIp\": ") << false << builtIn;
        QTest::newRow("not an object") << QByteArray("[1, 2]") << false << builtIn;
        // The padding is spaces, which JSON allows after the object, so the text would parse. The
        // spaces alone equal kMaxUserConfigBytes, and the object before them pushes the total over
        // the limit.
        QTest::newRow("valid but over the size limit")
            << withBoardSizes(R"("serviceIp": "10.0.0.5")") + QByteArray(kMaxUserConfigBytes, ' ') << false << builtIn;
        // The bytes ff and fe never occur in UTF-8, so the text is refused although its JSON
        // structure is complete.
        QTest::newRow("not UTF-8") << QByteArray("{\"serviceIp\": \"\xff\xfe\"}") << false << builtIn;
    }
    void userFileIsAcceptedOrIgnoredWhole() {
        QFETCH(QByteArray, file);
        QFETCH(bool, accepted);
        QFETCH(QString, baseUrl);
        // Created before the load, because the error line is written while the file is read.
        LogCapture log;
        const AppConfigHolder holder = loadWithUserFile(file);
        // Acceptance, address and log line are checked together: a rejected file must leave no
        // user part, yield the built-in address and be named in the log, and an accepted one must
        // not produce that line.
        QCOMPARE(holder.user().has_value(), accepted);
        QCOMPARE(holder.mainServiceBaseUrl(AppDefaults()), baseUrl);
        const QString errorLine =
            QStringLiteral("load user pre-defined model ") + m_dir.filePath(QStringLiteral("config.json")) + QStringLiteral(" error: ");
        QCOMPARE(log.text().contains(errorLine), !accepted);
    }

    void missingUserFileUsesDefaultsAndBuiltInAddresses() {
        LogCapture log;
        // The folder "absent" is never created, so opening the file fails for want of a path and
        // not because of its content.
        const AppConfigHolder holder = loadAppConfigsNow(m_dir.filePath(QStringLiteral("absent/config.json")));
        QVERIFY(!holder.user());
        const AppDefaults builtIn;
        QCOMPARE(holder.mainServiceBaseUrl(builtIn), QStringLiteral("http://127.0.0.1:8427/api/app"));
        QCOMPARE(holder.gatewayBaseUrl(builtIn), QStringLiteral("http://127.0.0.1:9097/api/app"));
        // The web socket ports have their own built-in values, one above the HTTP ports: 8427 and
        // 8428, 9097 and 9098.
        QCOMPARE(holder.mainServiceWsPort(builtIn), 8428);
        QCOMPARE(holder.gatewayWsPort(builtIn), 9098);
        QCOMPARE(log.text(), QString());  // a missing user file is not an error
    }

    // The example a newcomer copies from the README is one the client accepts.
    void readmeExampleIsAccepted() {
        // The path is joined at compile time from the source folder, so this test needs the source
        // tree at run time and does not depend on the working directory.
        QFile readme(QStringLiteral(KORVANA_SOURCE_DIR "/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(readme.readAll());
        // The heading is searched first so that a JSON block earlier in the text is not taken for
        // the example. Renaming the heading in the README breaks this test.
        const qsizetype section = text.indexOf(QStringLiteral("## Pointing it at real services"));
        QVERIFY(section >= 0);
        const qsizetype start = text.indexOf(QStringLiteral("```json\n"), section);
        QVERIFY(start >= 0);
        // The opening fence "```json" and its line break are 8 characters, so the search for the
        // closing fence starts after them; otherwise it would find the opening fence again. With
        // start 100 and end 150 the example is the 42 characters from 108.
        const qsizetype end = text.indexOf(QStringLiteral("```"), start + 8);
        QVERIFY(end > start);
        LogCapture log;
        const AppConfigHolder holder = loadWithUserFile(text.mid(start + 8, end - start - 8).toUtf8());
        // The captured log is the failure message, so a rejected example shows the reason given by
        // the loader.
        QVERIFY2(holder.user(), qPrintable(log.text()));
        QCOMPARE(holder.mainServiceBaseUrl(AppDefaults()), QStringLiteral("http://192.168.1.20:8427/api/app"));
        QCOMPARE(holder.gatewayWsPort(AppDefaults()), 9098);
        // The example's line board width has to stay equal to the shipped default, so a change to
        // one requires a change to the other.
        QCOMPARE(holder.lineBoardSize().width, holder.defaults().lineBoardSize.width);
    }

    void addressesComeFromUserFileOnly() {
        // A default file that sets addresses changes nothing: only the user file counts.
        AppConfig defaults = loadDefaultAppConfig();
        defaults.serviceIp = QStringLiteral("10.9.9.9");
        defaults.gatewayPort = 1;
        // No user file, but defaults that do carry an address: the built-in ones must still win
        // over them.
        const AppConfigHolder noUser(std::nullopt, defaults);
        QCOMPARE(noUser.mainServiceBaseUrl(AppDefaults()), QStringLiteral("http://127.0.0.1:8427/api/app"));
        QCOMPARE(noUser.gatewayBaseUrl(AppDefaults()), QStringLiteral("http://127.0.0.1:9097/api/app"));

        // The gateway is given completely, the main service only by its web socket port. Each part
        // falls back by itself, so the main address stays built in while its socket port changes.
        const AppConfigHolder user = loadWithUserFile(withBoardSizes(
            R"("gatewayIp": "gw", "gatewayPort": 19097, "serviceWsPort": 18428, "gatewayWsPort": 19098)"));
        QCOMPARE(user.gatewayBaseUrl(AppDefaults()), QStringLiteral("http://gw:19097/api/app"));
        QCOMPARE(user.mainServiceBaseUrl(AppDefaults()), QStringLiteral("http://127.0.0.1:8427/api/app"));
        QCOMPARE(user.mainServiceWsPort(AppDefaults()), 18428);
        QCOMPARE(user.gatewayWsPort(AppDefaults()), 19098);
    }

    void choicesFallBackKeyByKey() {
        const AppConfigHolder holder = loadWithUserFile(withBoardSizes(
            R"("readInterval": [7, 8], "unit": ["kWh"], "color": ["16", "0x10", "0xFF369254", "-1"],
               "fontSize": [12], "borderWidth": [0.5, 2], "dateFormat": "dd.MM.yyyy", "fractionDigit": null)"));
        QVERIFY(holder.user());
        // The holder's own defaults serve as the expected values, so the shipped file can change
        // without breaking the fallback checks.
        const AppConfig& d = holder.defaults();
        QCOMPARE(holder.readInterval(), (QList<int>{7, 8}));
        QCOMPARE(holder.unit(), QStringList{QStringLiteral("kWh")});
        // Colours are 32-bit: decimal "16" and hexadecimal "0x10" both give 16, and "-1" wraps to
        // 0xFFFFFFFF.
        QCOMPARE(holder.color(), (QList<quint32>{16, 16, 0xFF369254u, 0xFFFFFFFFu}));
        QCOMPARE(holder.fontSize(), QList<double>{12.0});
        QCOMPARE(holder.borderWidth(), (QList<double>{0.5, 2.0}));
        QCOMPARE(holder.dateFormat(), QStringLiteral("dd.MM.yyyy"));
        // Keys the user file leaves out or sets to null come from the default file.
        QCOMPARE(holder.fractionDigit().size(), qsizetype(d.fractionDigit->size()));
        // Neither bgColor nor dateTimeFormat is in the user file above, so both must equal the
        // default's values exactly.
        QCOMPARE(holder.bgColor(), *d.bgColor);
        QCOMPARE(holder.dateTimeFormat(), *d.dateTimeFormat);
        // Board sizes are required in the user file, so its own always win.
        QCOMPARE(holder.columnBoardSize(), (BoardSizeOptions{{3.0}, {3.5}}));
    }

    void listKeptAsIsFailsOnlyWhenUsed() {
        // Both lists are arrays and pass the check at load time; their elements are converted only
        // when the getter is called. A wrong element therefore costs this one choice and not the
        // whole file.
        const AppConfigHolder holder = loadWithUserFile(withBoardSizes(R"("readTimeout": [5, "x"], "symbol": [1])"));
        QVERIFY(holder.user());
        // The valid 5 before the text is not returned either: a list with a wrong element throws
        // as a whole, and it does not fall back to the default list.
        QVERIFY_THROWS_EXCEPTION(AppConfigError, holder.readTimeout());
        QVERIFY_THROWS_EXCEPTION(AppConfigError, holder.symbol());
        // Other choices of the same holder keep working after the two failures.
        QVERIFY(!holder.storeInterval().isEmpty());
    }

    void choiceMissingFromBothFails() {
        AppConfig defaults = loadDefaultAppConfig();
        // With no user file and the default's value removed, neither source can answer. One list
        // and one pattern are tried, since both kinds have to fail the same way.
        defaults.readTimeout.reset();
        defaults.shortWeekFormat.reset();
        const AppConfigHolder holder(std::nullopt, defaults);
        try {
            holder.readTimeout();
            QFAIL("no error");
        } catch (const AppConfigError& e) {
            // The message has to name the key, so that the log tells which setting to add.
            QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("readTimeout")));
        }
        QVERIFY_THROWS_EXCEPTION(AppConfigError, holder.shortWeekFormat());
    }

    // The editors' choice lists: empty without a configuration; empty, with a line in the log
    // that names the key and the failure, when neither file gives the list; else the list.
    void editorsChoiceLists() {
        // The configuration holder is a process-wide global, so this test relies on no earlier
        // test having left one set.
        QVERIFY(!appConfigHolder.isSet());
        QCOMPARE(configuredList("unit", &AppConfigHolder::unit), QStringList());
        AppConfig defaults = loadDefaultAppConfig();
        defaults.readTimeout.reset();
        appConfigHolder.set(new AppConfigHolder(std::nullopt, defaults));
        // Removes the global on every way out, including the early return of a failed check; a
        // holder left behind would break the unset precondition for whatever runs next.
        const auto putBack = qScopeGuard([] { destroyGlobalForTests(appConfigHolder); });
        LogCapture log;
        // The getter throws for the removed list. The helper turns that into an empty list and a
        // log line, so an editor can still open without choices.
        QCOMPARE(configuredNumbers("readTimeout", &AppConfigHolder::readTimeout), QList<qint64>());
        QVERIFY2(log.text().contains(QStringLiteral(": configuration list readTimeout: ")), qPrintable(log.text()));
        const QList<int> intervals = appConfigHolder->storeInterval();
        QVERIFY(!intervals.isEmpty());
        // The helper widens the numbers to qint64, so the int list is copied element by element
        // into the wider type before comparing.
        QCOMPARE(configuredNumbers("storeInterval", &AppConfigHolder::storeInterval),
                 QList<qint64>(intervals.begin(), intervals.end()));
        QVERIFY(!appConfigHolder->unit().isEmpty());
        QCOMPARE(configuredList("unit", &AppConfigHolder::unit), appConfigHolder->unit());
        QCOMPARE(configuredList("fontSize", &AppConfigHolder::fontSize), appConfigHolder->fontSize());
        // The earlier failure for readTimeout is still in the same log, so only the absence of the
        // unit key is checked, not an empty log.
        QVERIFY(!log.text().contains(QStringLiteral("configuration list unit")));
    }

    void colourTexts_data() {
        QTest::addColumn<QString>("text");
        // The marker cannot collide with a real result, because a 32-bit unsigned colour held in a
        // qint64 is never negative. The row 0x80FF0000, for example, stays positive.
        QTest::addColumn<qint64>("value");  // -1: invalid
        QTest::newRow("decimal") << QStringLiteral("16") << qint64(16);
        QTest::newRow("hex") << QStringLiteral("0x10") << qint64(16);
        QTest::newRow("argb") << QStringLiteral("0x80FF0000") << qint64(0x80FF0000);
        QTest::newRow("upper-case X") << QStringLiteral("0X10") << qint64(-1);
        // Without the prefix the text is read as decimal, where F is not a digit.
        QTest::newRow("bare hex") << QStringLiteral("FF0000") << qint64(-1);
        QTest::newRow("prefix alone") << QStringLiteral("0x") << qint64(-1);
        QTest::newRow("blank") << QStringLiteral(" 16") << qint64(-1);
        // 0x1FFFFFFFF needs 33 bits. It must be rejected, not cut down to 0xFFFFFFFF.
        QTest::newRow("too wide") << QStringLiteral("0x1FFFFFFFF") << qint64(-1);
    }
    void colourTexts() {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        if (value < 0) {
            // The expected type is part of the check: a bad colour must throw AppConfigError, the
            // error that the rest of the configuration code reports.
            QVERIFY_THROWS_EXCEPTION(AppConfigError, parseConfigColor(text));
        } else {
            QCOMPARE(qint64(parseConfigColor(text)), value);
        }
    }

    void chartFormatLookups() {
        // The lists are chosen so that each lookup step has its own visible answer: "raw" has no
        // mode, "hourly" has one, "cw" matches only thisWeek, and the comparison list is present
        // but empty.
        const AppConfigHolder holder = loadWithUserFile(withBoardSizes(R"(
            "lineChartConfig": [{"type": "today", "format": "raw", "intervalType": "hours"},
                                {"type": "today", "format": "hourly", "mode": "hour", "intervalType": "hours"}],
            "lineChartConsumptionConfig": [{"type": "thisWeek", "format": "cw", "mode": "day", "intervalType": "days"}],
            "columnChartCompareConfig": [])"));
        QVERIFY(holder.user());
        // A value line board takes the first match; a consumption board skips formats without mode.
        QCOMPARE(holder.lineChartFormatFor(AllFilterEnum::today, MonitorType::value).format, QStringLiteral("raw"));
        // The consumption lists come first, the user's then the default's ...
        const AppConfigHolder defaultsOnly(std::nullopt, holder.defaults());
        // The user's consumption list has no entry for today, so the default's consumption list
        // answers, and the result must match a holder that has no user file at all.
        QCOMPARE(holder.lineChartFormatFor(AllFilterEnum::today, MonitorType::consumption),
                 defaultsOnly.lineChartFormatFor(AllFilterEnum::today, MonitorType::consumption));
        // "hourly" would fit as well, being for today and having a mode, but it sits in the line
        // list, which is asked only after both consumption lists.
        QVERIFY(holder.lineChartFormatFor(AllFilterEnum::today, MonitorType::consumption).format != u"hourly");
        // ... and without a match there, the first format with a mode of the line lists.
        AppConfig noConsumption = holder.defaults();
        // Emptying the default's consumption list leaves no match for today in either one. The
        // search moves on to the user's line list, passes over "raw" because it has no mode, and
        // stops at "hourly".
        noConsumption.lineChartConsumptionConfig = QList<ChartFormat>{};
        QCOMPARE(AppConfigHolder(holder.user(), noConsumption)
                     .lineChartFormatFor(AllFilterEnum::today, MonitorType::consumption)
                     .format,
                 QStringLiteral("hourly"));
        // Here the user's consumption list does match, so it goes ahead of the default's.
        QCOMPARE(holder.lineChartFormatFor(AllFilterEnum::thisWeek, MonitorType::consumption).format,
                 QStringLiteral("cw"));
        // Nothing in the user lists: the default file's formats.
        const ChartFormat fromDefault = holder.lineChartFormatFor(AllFilterEnum::last12m, MonitorType::consumption);
        // A consumption board needs a mode, whichever list the format was found in.
        QVERIFY(fromDefault.mode.has_value());
        QCOMPARE(holder.columnChartFormatFor(AllFilterEnum::today, MonitorType::value),
                 AppConfigHolder(std::nullopt, holder.defaults()).columnChartFormatFor(AllFilterEnum::today, MonitorType::value));
        // The user's comparison list is empty, which means no match and not "no formats wanted",
        // so the default's entry is returned.
        QCOMPARE(holder.columnCompareFormatFor(CompareFilter::todayOverYesterday, MonitorType::value).type,
                 QStringLiteral("todayOverYesterday"));
        // No format anywhere is a configuration error.
        AppConfig bare = holder.defaults();
        // Without a user file and with the default's list absent there is nothing left to search,
        // and the lookup throws instead of returning an empty format.
        bare.columnChartConfig.reset();
        QVERIFY_THROWS_EXCEPTION(AppConfigError,
                                 AppConfigHolder(std::nullopt, bare).columnChartFormatFor(AllFilterEnum::today, MonitorType::value));
    }

    void chartFormatJson() {
        // The keys are given in another order and without a mode. Writing them back gives the
        // fixed order type, format, mode, intervalType, with the missing mode as an explicit null.
        const ChartFormat f = ChartFormat::fromJson(
            parseJson(QStringLiteral(R"({"intervalType": "auto", "format": "HH:mm", "type": "today"})")));
        QCOMPARE(jsonText(f.toJson()), QStringLiteral(R"({"type":"today","format":"HH:mm","mode":null,"intervalType":"auto"})"));
        const ChartFormat g = ChartFormat::fromJson(
            parseJson(QStringLiteral(R"({"type": "x", "format": "d", "mode": "fiveMin", "intervalType": "days"})")));
        QCOMPARE(jsonText(g.toJson()), QStringLiteral(R"({"type":"x","format":"d","mode":"fiveMin","intervalType":"days"})"));

        // Returns an empty text when nothing is thrown, so input that is wrongly accepted shows up
        // as a failed comparison with the expected message.
        const auto messageOf = [](const char* json) {
            try {
                ChartFormat::fromJson(parseJson(QString::fromUtf8(json)));
            } catch (const AppConfigError& e) {
                return QString::fromUtf8(e.what());
            }
            return QString();
        };
        // Exactly the enumeration's messages, as the ignored user file's log line shows them.
        QCOMPARE(messageOf(R"({"type": "t", "format": "f"})"),
                 QStringLiteral("A value must be provided. Supported values: auto, years, months, days, "
                                "hours, minutes, seconds, milliseconds"));
        // The interval is valid here so that the mode is the one thing left to complain about. The
        // two messages also differ in kind: a missing value and an unsupported one.
        QCOMPARE(messageOf(R"({"type": "t", "format": "f", "intervalType": "days", "mode": "week"})"),
                 QStringLiteral("`week` is not one of the supported values: month, day, hour, quarter, "
                                "fiveMin, tenMin, halfHour"));
    }

    // The shipped default file is complete: every choice key, and a chart format for every preset
    // and comparison, also for consumption charts.
    void defaultAssetCoversEveryChoice() {
        const AppConfigHolder holder(std::nullopt, loadDefaultAppConfig());
        // The getters are grouped by return type, because a braced list in a range-for needs
        // elements of one type.
        for (const auto& list : {holder.alarmObservationPeriod(), holder.storeInterval(), holder.readInterval(),
                                 holder.readTimeout(), holder.delayScanInterval(), holder.reportTimeAccuracy(),
                                 holder.fractionDigit()})
            QVERIFY(!list.isEmpty());
        QVERIFY(!holder.unit().isEmpty() && !holder.symbol().isEmpty());
        QVERIFY(!holder.color().isEmpty() && !holder.bgColor().isEmpty());
        QVERIFY(!holder.fontSize().isEmpty() && !holder.borderRadius().isEmpty() && !holder.borderWidth().isEmpty());
        for (const auto& size : {holder.textBoardSize(), holder.lineBoardSize(), holder.columnBoardSize()})
            QVERIFY(!size.width.isEmpty() && !size.height.isEmpty());
        for (const QString& pattern : {holder.dateFormat(), holder.dateTimeFormat(), holder.shortTimeFormat(),
                                       holder.shortWeekFormat()})
            QVERIFY(!pattern.isEmpty());
        // Goes through each preset with each monitor type taken from the enumerations, so a newly
        // added preset without a shipped format fails here.
        for (AllFilterEnum preset : enumValues<AllFilterEnum>()) {
            for (MonitorType type : enumValues<MonitorType>()) {
                const QString name = enumText(preset) + u' ' + enumText(type);
                // A missing format throws before any check could run, so the exception is caught
                // to add the preset and type to the failure text.
                try {
                    // The result is ignored because the lookup itself is the check: a line format
                    // for plain values may lack a mode.
                    holder.lineChartFormatFor(preset, type);
                    const ChartFormat column = holder.columnChartFormatFor(preset, type);
                    // Column charts plot aggregates, so their formats need a mode.
                    QVERIFY2(column.mode.has_value(), qPrintable(name));
                } catch (const AppConfigError& e) {
                    QFAIL(qPrintable(name + u' ' + QString::fromUtf8(e.what())));
                }
            }
        }
        // Consumption is the type asked for here, and the format found has to have a mode.
        for (CompareFilter comparison : enumValues<CompareFilter>()) {
            QVERIFY2(holder.columnCompareFormatFor(comparison, MonitorType::consumption).mode.has_value(),
                     qPrintable(enumText(comparison)));
        }
    }

    // What start-up logs about the shipped defaults: nothing when complete, one text for each
    // format a board would miss.
    void missingChartFormatsAreNamed_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("dropMode");
        QTest::addColumn<QStringList>("missing");
        // An empty list name selects no list, so this row checks the shipped defaults unchanged.
        QTest::newRow("shipped") << QString() << QString() << false << QStringList();
        // Only the value board is named: consumption for today is still answered by the
        // consumption list, which this row leaves alone.
        QTest::newRow("line today gone")
            << "lineChartConfig" << "today" << false << QStringList{"no line chart format for today (value)"};
        // Nothing is missing, because the line list has a last7d format with a mode that takes
        // over.
        QTest::newRow("consumption line falls back to the line list")
            << "lineChartConsumptionConfig" << "last7d" << false << QStringList();
        // The entry stays in the list and loses just its mode. That already makes it unusable for
        // a column chart, so both monitor types are reported.
        QTest::newRow("column this year without mode")
            << "columnChartConfig" << "thisYear" << true
            << QStringList{"no column chart format with a time mode for thisYear (value)",
                           "no column chart format with a time mode for thisYear (consumption)"};
        QTest::newRow("comparison gone")
            << "columnChartCompareConfig" << "last12mOverPrevious12m" << false
            << QStringList{"no comparison chart format with a time mode for last12mOverPrevious12m (value)",
                           "no comparison chart format with a time mode for last12mOverPrevious12m (consumption)"};
    }
    void missingChartFormatsAreNamed() {
        QFETCH(QString, list);
        QFETCH(QString, type);
        QFETCH(bool, dropMode);
        QFETCH(QStringList, missing);
        AppConfig defaults = loadDefaultAppConfig();
        // Points into the local copy of the defaults, so the edit below changes what the new
        // holder receives and leaves the shipped asset alone. A name that matches no list gives
        // null, which means no edit.
        std::optional<QList<ChartFormat>>* formats = list == u"lineChartConfig"              ? &defaults.lineChartConfig
                                                     : list == u"lineChartConsumptionConfig" ? &defaults.lineChartConsumptionConfig
                                                     : list == u"columnChartConfig"          ? &defaults.columnChartConfig
                                                     : list == u"columnChartCompareConfig"   ? &defaults.columnChartCompareConfig
                                                                                             : nullptr;
        if (formats) {
            QList<ChartFormat> kept;
            // Each format is taken by value, because its mode may be cleared before it goes into
            // the new list. Entries of the given type are dropped or stripped wherever they occur,
            // so a second one cannot answer in place of the first.
            for (ChartFormat f : **formats) {
                if (f.type == type) {
                    if (!dropMode) continue;
                    f.mode.reset();
                }
                kept.append(f);
            }
            *formats = kept;
        }
        // The lists are compared in order, so the value text has to come before the consumption
        // text.
        QCOMPARE(missingChartFormats(AppConfigHolder(std::nullopt, defaults)), missing);
    }

    void datePatterns_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        // The T is not a pattern letter and needs no quotes; it is copied as it stands.
        QTest::newRow("T copied") << QStringLiteral("yyyy-MM-ddTHH:mm:ss") << QStringLiteral("2024-06-09T08:05:03");
        // 9 June 2024 is a Sunday. Three letters E give the short name, four in the next row the
        // full one.
        QTest::newRow("weekday") << QStringLiteral("EEE dd/MM") << QStringLiteral("Sun 09/06");
        QTest::newRow("full names") << QStringLiteral("EEEE, d MMMM yy") << QStringLiteral("Sunday, 9 June 24");
        QTest::newRow("short month") << QStringLiteral("MMM d") << QStringLiteral("Jun 9");
        QTest::newRow("12-hour") << QStringLiteral("h:mm a") << QStringLiteral("8:05 AM");
        // Quoted text is copied literally, so the letters of "at" are not read as pattern letters.
        // A doubled quote inside it gives one apostrophe.
        QTest::newRow("quoted") << QStringLiteral("'at' HH 'o''clock'") << QStringLiteral("at 08 o'clock");
        QTest::newRow("other letters") << QStringLiteral("W-Z") << QStringLiteral("W-Z");
        // The 42 milliseconds are padded to three digits, giving 042; without the padding, .42
        // would read as 420.
        QTest::newRow("millis") << QStringLiteral("ss.SSS") << QStringLiteral("03.042");
    }
    void datePatterns() {
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        // Day, month, hour, minute and second are all below ten, so the expected texts show the
        // padding: HH gives 08, while d gives 9.
        const QDateTime t(QDate(2024, 6, 9), QTime(8, 5, 3, 42));
        QCOMPARE(formatWithPattern(t, pattern), expected);
    }
};

KORVANA_TEST(AppConfigTest)
#include "AppConfigTest.moc"
