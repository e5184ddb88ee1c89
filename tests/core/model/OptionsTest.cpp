/*
 * Checks the texts that option builders show in English, Vietnamese and Chinese, and how options
 * compare with each other. Qt Test runs labels_data() first to fill a table, then runs labels()
 * once per row. The builders and their label functions are already called while the table is
 * filled, so a row holds two finished strings and labels() merely compares them. A builder that
 * throws therefore fails in the data function, before a row has run. Equality and the building of
 * option lists are checked apart, in optionsCompareByValue().
 */
#include "core/model/Options.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

// Labels of the option kinds in the three languages.
class OptionsTest : public QObject {
    Q_OBJECT

    static inline const KVLocalizations en{KVLocalizations::Kind::En};
    static inline const KVLocalizations vi{KVLocalizations::Kind::Vi};
    // The Chinese variant is the traditional script, so expected texts need traditional characters
    // such as 無效設備.
    static inline const KVLocalizations zh{KVLocalizations::Kind::ZhHant};

    // Labels show the numeric deviceId, here "Meter A (ID 3)", and not the string id. Items find
    // their device by that same number, so changing the 3 breaks the rows built with item(3, ...).
    static Device meterA() {
        Device d;
        d.id = QStringLiteral("d1");
        d.deviceId = 3;
        d.name = QStringLiteral("Meter A");
        return d;
    }
    // The id is the same for all items because no expected label contains it; a row differs by
    // device number and parameter name alone.
    static ParamItem item(qint64 deviceId, const QString& param) {
        ParamItem i;
        i.id = QStringLiteral("i");
        i.deviceId = deviceId;
        i.param = param;
        return i;
    }

private Q_SLOTS:
    void labels_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        // One known device: items for device 3 resolve against this list, and an item for device 4
        // does not.
        const QList<Device> devices{meterA()};
        // The second argument limits the decimals but does not pad: 2.0 with 2 decimals reads "2",
        // not "2.00".
        QTest::newRow("whole double") << doubleOption(2.0, 2).label(en) << "2";
        QTest::newRow("rounded double") << doubleOption(2.345, 2).label(en) << "2.35";
        QTest::newRow("int") << intOption(-42).label(vi) << "-42";
        QTest::newRow("string") << stringOption(QStringLiteral("kWh")).label(zh) << "kWh";
        // The first member of LevelRange is the minimum and the second the maximum. An unset bound
        // drops its part together with the separator, so {nullopt, 5.0} gives "Max Value = 5" with
        // no leading bar.
        QTest::newRow("max only") << levelRangeOption(LevelRange{std::nullopt, 5.0}).label(en) << "Max Value = 5";
        QTest::newRow("both bounds") << levelRangeOption(LevelRange{1.0, 5.5}).label(en) << "Min Value = 1 | Max Value = 5.5";
        // With neither bound set the label is an empty string, so a caller has to cope with an
        // option that shows no text.
        QTest::newRow("no bound") << levelRangeOption(LevelRange{}).label(en) << "";
        QTest::newRow("min in Vietnamese") << levelRangeOption(LevelRange{-2.0, std::nullopt}).label(vi)
                                           << "Giá trị tối thiểu = -2";
        QTest::newRow("bounds in Chinese") << levelRangeOption(LevelRange{0.0, 1.0}).label(zh) << "最小值 = 0 | 最大值 = 1";
        // The comparison is exact, so spacing counts: two blanks stand before the parameter name
        // here and in the binary control row, but one in the value control row.
        QTest::newRow("param item") << paramItemOption(item(3, QStringLiteral("kWh")), devices).label(en)
                                    << "Meter A (ID 3) | Monitoring |  kWh";
        QTest::newRow("param item in Vietnamese") << paramItemOption(item(3, QStringLiteral("kWh")), devices).label(vi)
                                                  << "Meter A (ID 3) | Giám sát |  kWh";
        // No device in the list has number 4. The placeholder then replaces the whole label, and
        // the parameter name is not shown either.
        QTest::newRow("deleted device") << paramItemOption(item(4, QStringLiteral("kWh")), devices).label(en)
                                        << "Invalid device";
        BinaryControlItem relay;
        // Assigning through a base reference fills in the ParamItem part and leaves the members of
        // BinaryControlItem itself at their defaults. A cast to ParamItem by value would change a
        // temporary and leave relay untouched.
        static_cast<ParamItem&>(relay) = item(3, QStringLiteral("relay"));
        QTest::newRow("binary control") << binaryControlOption(relay, devices).label(en)
                                        << "Meter A (ID 3) | Binary control |  relay";
        ValueControlItem setPoint;
        static_cast<ParamItem&>(setPoint) = item(3, QStringLiteral("sp"));
        QTest::newRow("value control") << valueControlOption(setPoint, devices).label(en)
                                       << "Meter A (ID 3) | Value control | sp";
        // An empty device list takes the same path as an unknown number, and the placeholder
        // follows the language.
        QTest::newRow("value control without device") << valueControlOption(setPoint, {}).label(zh) << "無效設備";
        Register reg;
        reg.address = QStringLiteral("0x10");
        reg.length = 2;
        reg.type = RegisterType::holding;
        // The address is text and appears as given, without conversion to a number. The blank at
        // the end of the label belongs to the expected text.
        QTest::newRow("register") << registerOption(reg).label(en) << "Address: 0x10 | Length: 2 | Type: Holding (4x) ";
        QTest::newRow("register in Chinese") << registerOption(reg).label(zh) << "地址: 0x10 | Length: 2 | 類型: Holding (4x) ";
        QTest::newRow("register in Vietnamese") << registerOption(reg).label(vi)
                                                << "Địa chỉ: 0x10 | Chiều dài: 2 | Loại: Holding (4x) ";
        // The label does not follow the order of the members: the stop bits (1.5) come before the
        // parity in the initializer, but the parity is shown first, giving "8 | Even | 1.5".
        QTest::newRow("serial settings")
            << serialSettingsOption(SerialSettings{QStringLiteral("COM3"), 9600, 8, 1.5, ParityType::even}).label(vi)
            << "COM3 | 9600 | 8 | Even | 1.5";
        QTest::newRow("serial settings, whole stop bits")
            << serialSettingsOption(SerialSettings{QStringLiteral("COM1"), 19200, 7, 1.0, ParityType::none}).label(en)
            << "COM1 | 19200 | 7 | None | 1";
        // The port comes first in TcpSettings, while the label puts the host first and joins the
        // two with a colon.
        QTest::newRow("tcp settings") << tcpSettingsOption(TcpSettings{502, QStringLiteral("10.0.0.5")}).label(en)
                                      << "10.0.0.5:502";
        QTest::newRow("device") << deviceOption(meterA()).label(zh) << "Meter A (ID 3)";
        // Without a price the label is the bare expression; the "Price: ..." part and its bar
        // appear when a price is set, as in the next row.
        QTest::newRow("price without price")
            << priceExpressionOption(PriceExpression{QStringLiteral("Daily 08:00-17:00"), std::nullopt}).label(en)
            << "Daily 08:00-17:00";
        QTest::newRow("price") << priceExpressionOption(PriceExpression{QStringLiteral("None"), 1800.0}).label(en)
                               << "Price: 1800 | None";
        QTest::newRow("price in Vietnamese")
            << priceExpressionOption(PriceExpression{QStringLiteral("None"), 0.25}).label(vi) << "Giá: 0.25 | None";
        // Parts that are set are joined with a comma, and unset ones leave no gap. The weight
        // reads "bold" in lower case here, whereas the label of a font weight option is
        // capitalised, as in "Medium" below.
        QTest::newRow("text style")
            << textStyleOption(TextStyleSetting{std::nullopt, 14.0, std::nullopt, FontWeightEnum::bold}).label(en)
            << "Font size: 14, Font weight: bold";
        // The first member is set here too, yet it leaves no trace in the label: the italic style
        // is the only part shown.
        QTest::newRow("text style, only italic")
            << textStyleOption(TextStyleSetting{0xFF000000, std::nullopt, FontStyle::italic, std::nullopt}).label(en)
            << "Font style: italic";
        // The unit does not change with the number, so 1 also reads "seconds".
        QTest::newRow("timeout of 1") << timeoutOption(1).label(en) << "1 seconds";
        QTest::newRow("timeout in Vietnamese") << timeoutOption(30).label(vi) << "30 giây";
        QTest::newRow("delay") << delayScanIntervalOption(500).label(en) << "500 millisecond";
        QTest::newRow("delay in Chinese") << delayScanIntervalOption(500).label(zh) << "500 毫秒";
        // The period is given in seconds and split into units: 5400 = 3600 + 1800, hence 1 hour 30
        // minutes.
        QTest::newRow("observation period") << observationPeriodOption(5400).label(en) << "1 hour 30 minutes";
        // 86400 seconds are exactly one day. Units that come out as zero are left out, so no hours
        // or minutes follow.
        QTest::newRow("store interval") << storeIntervalOption(86400).label(vi) << "1 ngày";
        // This row and the two after "store interval" that ask for another language expect English
        // words: "Root" and "Swap" stay the same in Vietnamese and Chinese, unlike the model types
        // further down.
        QTest::newRow("account role") << accountRoleOption(AccountRole::root).label(vi) << "Root";
        QTest::newRow("buffer mode") << bufferModeOption(BufferMode::swap).label(zh) << "Swap";
        QTest::newRow("board type") << boardTypeOption(BoardType::column).label(en) << "Column";
        QTest::newRow("font weight") << fontWeightOption(FontWeightEnum::medium).label(en) << "Medium";
        QTest::newRow("font style") << fontStyleOption(FontStyle::italic).label(en) << "Italic";
        QTest::newRow("buffer type") << bufferTypeOption(BufferType::uint32LE).label(zh)
                                     << "Unsigned Integer in Little-Endian (32-bit)";
        QTest::newRow("last buffer type") << bufferTypeOption(BufferType::doubleLE).label(en)
                                          << "Double in Little-Endian (64-bit)";
        QTest::newRow("currency") << currencyOption(Currency::pound).label(vi) << "GBP";
        QTest::newRow("connection") << connectionTypeOption(ConnectionType::tcp).label(en) << "Tcp/Ip";
        QTest::newRow("register type") << registerTypeOption(RegisterType::discrete).label(en) << "Discrete Input (1x)";
        QTest::newRow("parity") << parityTypeOption(ParityType::mark).label(en) << "Mark";
        QTest::newRow("swap") << swapTypeOption(SwapType::byteWord).label(en) << "Byte & Word";
        QTest::newRow("model type") << modelTypeOption(ModelType::solarMeter).label(vi) << "Đồng hồ năng lượng mặt trời";
        QTest::newRow("model type in Chinese") << modelTypeOption(ModelType::waterMeter).label(zh) << "水錶";
        QTest::newRow("monitor type") << monitorTypeOption(MonitorType::consumption).label(en) << "Consumption";
        QTest::newRow("price time mode") << priceTimeModeOption(PriceTimeMode::weekly).label(zh) << "每週";
        QTest::newRow("report data type") << reportDataTypeOption(ReportDataType::details).label(en) << "Detail";
        QTest::newRow("report data type in Chinese") << reportDataTypeOption(ReportDataType::details).label(zh)
                                                     << "詳細資料";
        QTest::newRow("summary in Vietnamese") << reportDataTypeOption(ReportDataType::summary).label(vi) << "Tóm tắt";
        QTest::newRow("report type") << reportTypeOption(ReportType::param).label(en) << "Monitoring Report";
        QTest::newRow("report type in Vietnamese") << reportTypeOption(ReportType::usage).label(vi) << "Báo cáo sử dụng";
        QTest::newRow("usage mode") << alarmUsageModeOption(AlarmUsageMode::hourly).label(en) << "Hourly";
        QTest::newRow("permission") << settingPermissionOption(SettingPermission::user).label(en) << "User";
        QTest::newRow("first permission") << settingPermissionOption(SettingPermission::information).label(en)
                                          << "Information";
        // The shown word is not the enumerator's name: mid reads "Critical", so neither can be
        // derived from the other.
        QTest::newRow("alarm level") << alarmLevelLabel(AlarmLevel::mid, en) << "Critical";
        QTest::newRow("alarm level info") << alarmLevelLabel(AlarmLevel::info, en) << "Information";
        // The alarm screens name the levels in these exact wordings.
        const QStringList levelsZh{QStringLiteral("危險"), QStringLiteral("緊急"), QStringLiteral("警告"), QStringLiteral("信息")};
        // Looked up by enumIndex(), so the order must match the enumeration. A new level needs a
        // text at its position in both lists, or at() is called out of range.
        const QStringList levelsVi{QStringLiteral("Nguy hiểm"), QStringLiteral("Nghiêm trọng"), QStringLiteral("Cảnh báo"),
                                   QStringLiteral("Thông tin")};
        // Walking over the enumeration covers a newly added level without a new row. The
        // enumerator's name goes into the row name to keep the rows distinguishable in a failure
        // report.
        for (AlarmLevel level : enumValues<AlarmLevel>()) {
            QTest::addRow("level %s in Chinese", qPrintable(enumName(level)))
                << alarmLevelLabel(level, zh) << levelsZh.at(enumIndex(level));
            QTest::addRow("level %s in Vietnamese", qPrintable(enumName(level)))
                << alarmLevelLabel(level, vi) << levelsVi.at(enumIndex(level));
        }
        // The settings name the permissions in these exact wordings, in declared order.
        const QStringList permissionsZh{QStringLiteral("信息"), QStringLiteral("設備"), QStringLiteral("模型"),
                                        QStringLiteral("儀表板"), QStringLiteral("圖表"), QStringLiteral("控制"),
                                        QStringLiteral("趨勢"), QStringLiteral("警報"), QStringLiteral("報告"),
                                        QStringLiteral("備份"), QStringLiteral("帳戶"), QStringLiteral("用戶")};
        // Twelve texts, in step with the Chinese list above; inserting a permission in the middle
        // of the enumeration shifts the ones after it in both lists.
        const QStringList permissionsVi{QStringLiteral("Thông tin"), QStringLiteral("Thiết bị"),
                                        QStringLiteral("Loại thiết bị"), QStringLiteral("Bảng điều khiển"),
                                        QStringLiteral("Sơ đồ"), QStringLiteral("Điều khiển"), QStringLiteral("Xu hướng"),
                                        QStringLiteral("Báo động"), QStringLiteral("Báo cáo"), QStringLiteral("Sao lưu"),
                                        QStringLiteral("Tài khoản"), QStringLiteral("Người dùng")};
        for (SettingPermission permission : enumValues<SettingPermission>()) {
            QTest::addRow("permission %s in Chinese", qPrintable(enumName(permission)))
                << settingPermissionOption(permission).label(zh) << permissionsZh.at(enumIndex(permission));
            QTest::addRow("permission %s in Vietnamese", qPrintable(enumName(permission)))
                << settingPermissionOption(permission).label(vi) << permissionsVi.at(enumIndex(permission));
        }
        // The labels are joined with " | " in the order of the list, and the language is handed on
        // to each option.
        QTest::newRow("three options") << MultiSelectOption<QString>{{stringOption(QStringLiteral("A")),
                                                                      stringOption(QStringLiteral("B")),
                                                                      stringOption(QStringLiteral("C"))}}
                                              .label(en)
                                       << "A | B | C";
        QTest::newRow("no options") << MultiSelectOption<QString>{}.label(en) << "";
    }
    // Both columns are already strings, so a failure here points to a wrong text and shows both
    // versions with the row name.
    void labels() {
        QFETCH(QString, label);
        QFETCH(QString, expected);
        QCOMPARE(label, expected);
    }

    void optionsCompareByValue() {
        const SelectOption<QString> a = stringOption(QStringLiteral("A"));
        // Same value as a, but with a label function that returns "x" whatever the language.
        const SelectOption<QString> relabelled{QStringLiteral("A"), [](const KVLocalizations&) { return QStringLiteral("x"); }};
        // Equality rests on the value and ignores the label, so an option built anew still matches
        // one stored earlier.
        QVERIFY(a == relabelled);
        QVERIFY(!(a == stringOption(QStringLiteral("B"))));
        // optionsOf() applies the builder to each value and keeps the order: root comes first and
        // user is at index 2 of 3.
        const auto roles = optionsOf(enumValues<AccountRole>(), &accountRoleOption);
        QCOMPARE(roles.size(), 3);
        // The search uses a freshly built option, which works because options compare by value.
        QCOMPARE(roles.indexOf(accountRoleOption(AccountRole::user)), 2);
        QCOMPARE(roles.first().label(en), QStringLiteral("Root"));
        const auto periods = optionsOf(QList<qint64>{60, 3600}, &observationPeriodOption);
        QCOMPARE(periods.last().label(zh), QStringLiteral("1 小時"));
    }
};

// The class has Q_OBJECT and is declared in a .cpp, so the generated .moc has to be included after
// it.
KORVANA_TEST(OptionsTest)
#include "OptionsTest.moc"
