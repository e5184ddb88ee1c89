// The range and usage-limit alarm editors and the level range dialog, driven as a user does:
// choices narrowing each other, the band and threshold orders at their edges, and the messages
// of a failed Save.

#include "alarms/AlarmEditorForms.h"
#include "core/app/Json.h"
#include "alarms/AlarmEditors.h"
#include "core/app/Formatting.h"
#include "core/app/JsonValue.h"
#include "core/model/ConfigLookups.h"
#include "core/model/Options.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/InputFormatters.h"
#include "shell/ui/PickerFields.h"
#include "tests/alarms/AlarmFixture.h"
#include "tests/alarms/AlarmEditorDriver.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace alarmfixture;
using namespace alarmtests;


namespace {
// The meter of the fixture (V, kWh), a pump with only V and a boiler whose "Flow" its model
// does not define.
Json plant() {
    // The pump and the boiler start as copies of the fixture's first device, so they keep its
    // other entries, the model among them; just the id, number, name and parameter list differ.
    Json config = meterConfig(Json::array());
    Json pump = config["device"][0];
    pump["id"] = "d2";
    pump["deviceId"] = 2;
    pump["name"] = "Aux pump";
    pump["params"] = Json::array({"V"});
    Json boiler = config["device"][0];
    boiler["id"] = "d3";
    boiler["deviceId"] = 3;
    boiler["name"] = "Boiler";
    boiler["params"] = Json::array({"kWh", "Flow"});
    config["device"].push_back(pump);
    config["device"].push_back(boiler);
    return config;
}

// The result is engaged even when both bounds are missing: lr(none, none) is a band that is set
// but has no bounds, which the tests tell apart from none, a level that is not set.
std::optional<LevelRange> lr(std::optional<double> min, std::optional<double> max) { return LevelRange{min, max}; }
// Converts to an empty optional of either type, so the rows can use it for a missing bound inside
// lr() and for a missing band in Bands.
constexpr std::nullopt_t none = std::nullopt;

// The rows fill this by position, from the highest level to the lowest, so the field order must
// match the order of the values there. Bands{} leaves the four levels unset.
struct Bands {
    std::optional<LevelRange> high, mid, low, info;
};

}  // namespace

// Lets addColumn and QFETCH carry Bands through QVariant. The macro specialises a Qt template, so
// it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Bands)

template <typename T>
using Started = testsupport::StartedTask<std::optional<T>>;

// Qt Test runs each slot here between init() and cleanup(), and a slot with a matching _data
// function once per row. The dialog tests share one path: open an editor as a Started task, fetch
// its dialog with dialogAbove(), fill it in, then press Save or Cancel and wait for task.done(). A
// Save that passes yields a value, a Cancel yields an empty optional, and a refused Save leaves
// the task running with the dialog open, so such tests end with Cancel.
class AlarmEditorsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellFixture> m_fixture;
    // Parent handed to the dialogs. Declared after m_fixture, so it is also destroyed before it,
    // the same order cleanup() uses.
    std::unique_ptr<QWidget> m_window;

    // Reads the repository anew on each call, so it gives the plant() devices only between init()
    // and cleanup().
    QList<Device> devices() const { return devicesWithParams(*configRepository); }

private Q_SLOTS:
    // Runs once before the tests. The expected texts are the English ones, so they depend on the
    // language this default configuration gives.
    void initTestCase() {
        applyAppTheme(*qApp);
        useDefaultAppConfig();
    }
    // A new fixture and window for each row keep one row's choices and dialogs from reaching the
    // next. The window must be shown, because Qt reports a child widget as visible only when its
    // parents are.
    void init() {
        m_fixture = std::make_unique<ShellFixture>(plant());
        m_window = std::make_unique<QWidget>();
        m_window->resize(1200, 900);
        m_window->show();
    }
    // The window goes first, so that anything still open on it is torn down while the fixture
    // exists.
    void cleanup() {
        m_window.reset();
        m_fixture.reset();
    }

    // The nesting rule over the four bands, at its edges.
    void bandOrder_data() {
        QTest::addColumn<Bands>("bands");  // high, mid, low, info
        QTest::addColumn<QString>("error");  // empty: in order
        // No level at all counts as not in order too; anyLevelSet() being false is what selects
        // this text instead of the conflict one.
        QTest::newRow("nothing set") << Bands{} << "Please fill in at least one alarm level";
        QTest::newRow("only Information") << Bands{none, none, none, lr(1, 2)} << "";
        // The higher level's max must be strictly above the lower one's: 80 against 80 conflicts,
        // while 81 against 80 in the next row passes.
        QTest::newRow("Warning and Critical share a max") << Bands{none, lr(none, 80), lr(none, 80), none}
                                                           << "Alarm level conflict";
        QTest::newRow("Critical max one above") << Bands{none, lr(none, 81), lr(none, 80), none} << "";
        // The mins mirror this: the higher level's min must be strictly below the lower one's, so
        // 30 against 30 conflicts and 29 against 30 passes.
        QTest::newRow("Information and Warning share a min") << Bands{none, none, lr(30, none), lr(30, none)}
                                                              << "Alarm level conflict";
        QTest::newRow("Warning min one below") << Bands{none, none, lr(29, none), lr(30, none)} << "";
        // A bound that is missing is not compared: Emergency has no min, so just Warning's 29 and
        // Information's 30 are weighed, and they are in order.
        QTest::newRow("a max-only Emergency leaves the mins free")
            << Bands{lr(none, 100), none, lr(29, none), lr(30, none)} << "";
        QTest::newRow("nested bands") << Bands{lr(0, 100), lr(10, 90), lr(20, 80), lr(30, 70)} << "";
        // Warning's max of 95 still lies inside Emergency's 0 to 100 but passes Critical's 90, so
        // fitting the outermost band is not enough.
        QTest::newRow("a lower band reaching out of a higher one")
            << Bands{lr(0, 100), lr(10, 90), lr(20, 95), none} << "Alarm level conflict";
        // The level dialog refuses such a band, as levelRangeDialog() checks, so it can only
        // arrive with a stored rule. It conflicts by itself, with no second band to compare.
        QTest::newRow("stored band with min above max, alone") << Bands{none, none, none, lr(5, 3)}
                                                               << "Alarm level conflict";
        QTest::newRow("stored band with min equal to max") << Bands{lr(5, 5), none, none, none}
                                                           << "Alarm level conflict";
        // A band without bounds still counts as a set level, hence the conflict text and not the
        // one asking for a level.
        QTest::newRow("bands without bounds") << Bands{lr(none, none), none, none, none} << "Alarm level conflict";
    }
    void bandOrder() {
        QFETCH(Bands, bands);
        QFETCH(QString, error);
        // Works on the form alone, without a dialog, which lets the rows hold bands that cannot be
        // typed.
        RangeAlarmForm form = RangeAlarmForm::init(std::nullopt, devices());
        form.high = bands.high;
        form.mid = bands.mid;
        form.low = bands.low;
        form.info = bands.info;
        // An empty error column stands for success, so it gives the expected result both here and
        // for toConfig() below.
        QCOMPARE(form.levelsInOrder(), error.isEmpty());
        if (!error.isEmpty()) QCOMPARE(alarmLevelsErrorText(form.anyLevelSet()).text(), error);
        // The order check above needs neither device nor parameter, but toConfig() does. With a
        // valid pair filled in, the bands are the one thing left that can make it fail.
        form.deviceId = 1;
        form.param = QStringLiteral("V");
        QCOMPARE(form.toConfig().has_value(), error.isEmpty());
    }

    // An edited rule whose stored band is upside down opens as stored; Save shows the conflict
    // and keeps the dialog open; clearing the band leaves no level, then one band passes.
    void rangeEditorShowsTheLevelMessages() {
        RangeAlarmConfig stored;
        stored.id = QStringLiteral("rule-1");
        stored.deviceId = 1;
        stored.param = QStringLiteral("V");
        // Set so that the end of the test can show the editor passes the value on; a new rule has
        // none, as newRangeRule() checks.
        stored.fractionDigits = 1;
        stored.low = LevelRange{5.0, 3.0};
        Started<RangeAlarmConfig> task(openRangeAlarmEditor(m_window.get(), devices(), tr3(u"更新範圍警報"_qs, u"Cập nhật báo động phạm vi"_qs, u"Update Range Alarm"_qs), stored));
        ContentDialog* editor = dialogAbove();
        QVERIFY(editor);
        QCOMPARE(editor->title(), u"Update Range Alarm"_qs);
        QCOMPARE(levelField(editor, "low")->shownText(), u"Min Value = 5 | Max Value = 3"_qs);
        QCOMPARE(levelError(editor), QString());  // silent until a Save failed
        pressSave(editor);
        // Compared without waiting: the message has to be in place when pressSave() returns.
        QCOMPARE(levelError(editor), u"Alarm level conflict"_qs);
        QCOMPARE(noteOf(editor, u"alarmDevice"_qs), QString());
        QCOMPARE(noteOf(editor, u"alarmParam"_qs), QString());
        // The clear button of the band.
        click(levelField(editor, "low")->clearButton());
        // After a failed Save the message follows each change without another Save. With the band
        // cleared, the conflict turns into the no-level text.
        QTRY_COMPARE_WITH_TIMEOUT(levelError(editor), u"Please fill in at least one alarm level"_qs, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(levelField(editor, "low")->shownText(), QString(), 3000);
        QVERIFY(setBand(editor, "info", u"30"_qs, u"70"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(levelField(editor, "info")->shownText(), u"Min Value = 30 | Max Value = 70"_qs, 3000);
        QCOMPARE(levelError(editor), QString());
        // Warning now has min 30 and no max, against Information's 30 to 70. The mins are equal,
        // so the conflict returns; 29 in the next step clears it.
        QVERIFY(setBand(editor, "low", u"30"_qs, u""_qs));
        QTRY_COMPARE_WITH_TIMEOUT(levelError(editor), u"Alarm level conflict"_qs, 3000);
        QVERIFY(setBand(editor, "low", u"29"_qs, u""_qs));
        QTRY_COMPARE_WITH_TIMEOUT(levelError(editor), QString(), 3000);
        pressSave(editor);
        QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
        const std::optional<RangeAlarmConfig> saved = task.result();
        QVERIFY(saved);
        QCOMPARE(saved->id, u"rule-1"_qs);  // an edited rule keeps its id
        QCOMPARE(saved->fractionDigits, std::optional<qint64>(1));
        QCOMPARE(saved->info, std::optional(LevelRange{30.0, 70.0}));
        QCOMPARE(saved->low, std::optional(LevelRange{29.0, std::nullopt}));
        QVERIFY(!saved->mid && !saved->high);
        // Pins the stored form exactly: the key order, unset levels and bounds written as null,
        // and whole numbers written with a decimal, 29 as 29.0.
        QCOMPARE(jsonText(saved->toJson()),
                 u"{\"id\":\"rule-1\",\"deviceId\":1,\"param\":\"V\",\"fractionDigits\":1,\"high\":null,\"mid\":null,"
                 "\"low\":{\"min\":29.0,\"max\":null},\"info\":{\"min\":30.0,\"max\":70.0}}"_qs);
    }

    // A new rule: nothing chosen gives "Required" under Device and Parameter and the no-level
    // text; choices made, it saves with a fresh id and no fraction digits.
    void newRangeRule() {
        // No stored rule is passed, so the editor starts empty and has to make the id itself.
        Started<RangeAlarmConfig> task(openRangeAlarmEditor(m_window.get(), devices(), LocalText(u"Add Range Alarm"_qs)));
        ContentDialog* editor = dialogAbove();
        QVERIFY(editor);
        pressSave(editor);
        QVERIFY(editor->isVisible());
        QCOMPARE(noteOf(editor, u"alarmDevice"_qs), u"Required"_qs);
        QCOMPARE(noteOf(editor, u"alarmParam"_qs), u"Required"_qs);
        QCOMPARE(levelError(editor), u"Please fill in at least one alarm level"_qs);
        QVERIFY(chooseIn(editor, u"alarmDevice"_qs, u"Main feeder (ID 1)"_qs));
        // The note under Device goes as soon as a device is chosen, without a second Save; the
        // same holds for Parameter below.
        QTRY_COMPARE_WITH_TIMEOUT(noteOf(editor, u"alarmDevice"_qs), QString(), 3000);
        QVERIFY(chooseIn(editor, u"alarmParam"_qs, u"kWh"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(noteOf(editor, u"alarmParam"_qs), QString(), 3000);
        // Range bounds may be negative and one bound is enough, unlike the usage thresholds, whose
        // fields take no minus.
        QVERIFY(setBand(editor, "high", u"-10.5"_qs, u""_qs));
        QTRY_COMPARE_WITH_TIMEOUT(levelField(editor, "high")->shownText(), u"Min Value = -10.5"_qs, 3000);
        pressSave(editor);
        QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
        const std::optional<RangeAlarmConfig> saved = task.result();
        QVERIFY(saved);
        // 36 characters is the length of a UUID written with hyphens and without braces.
        QCOMPARE(saved->id.size(), 36);
        QCOMPARE(saved->deviceId, qint64(1));
        QCOMPARE(saved->param, u"kWh"_qs);
        QVERIFY(!saved->fractionDigits);
        QVERIFY(!jsonText(saved->toJson()).contains(u"\"fractionDigits\":1"_qs));
        QCOMPARE(saved->high, std::optional(LevelRange{-10.5, std::nullopt}));
    }

    // Choosing a parameter first leaves the devices that have it; the empty entry brings all
    // back. A device narrows the parameters. Parameters sort by code unit.
    void choicesNarrowEachOther() {
        Started<RangeAlarmConfig> task(openRangeAlarmEditor(m_window.get(), devices(), LocalText(u"Add Range Alarm"_qs)));
        ContentDialog* editor = dialogAbove();
        QVERIFY(editor);
        // The entries are in order of name, not of the configuration, where the feeder comes first
        // and the pump and boiler follow. The empty entry leads.
        const QStringList all{"", "Aux pump (ID 2)", "Boiler (ID 3)", "Main feeder (ID 1)"};
        QCOMPARE(entries(editor, u"alarmDevice"_qs), all);
        // "V" is U+0056 and "k" is U+006B, so a sort that ignores case would swap them. "Flow" is
        // missing even before a device is chosen.
        QCOMPARE(entries(editor, u"alarmParam"_qs), (QStringList{"", "V", "kWh"}));  // "V" before "k"
        QVERIFY(chooseIn(editor, u"alarmParam"_qs, u"V"_qs));
        // The boiler drops out because its list holds kWh and Flow but no V.
        QTRY_COMPARE_WITH_TIMEOUT(entries(editor, u"alarmDevice"_qs),
                                  (QStringList{"", "Aux pump (ID 2)", "Main feeder (ID 1)"}), 3000);
        QVERIFY(chooseIn(editor, u"alarmParam"_qs, u""_qs));
        QTRY_COMPARE_WITH_TIMEOUT(entries(editor, u"alarmDevice"_qs), all, 3000);
        QVERIFY(chooseIn(editor, u"alarmDevice"_qs, u"Boiler (ID 3)"_qs));
        // The boiler's "Flow" has no register in its model.
        QTRY_COMPARE_WITH_TIMEOUT(entries(editor, u"alarmParam"_qs), (QStringList{"", "kWh"}), 3000);
        pressCancel(editor);
        QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
        // A cancelled editor finishes with an empty optional, which is how the caller tells it
        // from a saved rule.
        QVERIFY(!task.result());
    }

    // A stored rule whose device lost the parameter: "Required" under Parameter after Save.
    // Without devices both lists hold only the empty entry.
    void parameterTheDeviceLacks() {
        RangeAlarmConfig stored;
        stored.id = QStringLiteral("rule-2");
        stored.deviceId = 3;
        stored.param = QStringLiteral("Flow");
        // A valid band, so the parameter is the only thing that can stop this Save.
        stored.info = LevelRange{0.0, 1.0};
        Started<RangeAlarmConfig> task(openRangeAlarmEditor(m_window.get(), devices(), LocalText(u"Update Range Alarm"_qs), stored));
        ContentDialog* editor = dialogAbove();
        QVERIFY(editor);
        pressSave(editor);
        QCOMPARE(noteOf(editor, u"alarmParam"_qs), u"Required"_qs);
        QCOMPARE(noteOf(editor, u"alarmDevice"_qs), QString());
        pressCancel(editor);
        QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);

        // Opened only once the first editor's task is done, since dialogAbove() without an
        // argument must find this one.
        Started<RangeAlarmConfig> empty(openRangeAlarmEditor(m_window.get(), {}, LocalText(u"Add Range Alarm"_qs)));
        editor = dialogAbove();
        QVERIFY(editor);
        QCOMPARE(entries(editor, u"alarmDevice"_qs), QStringList{""});
        QCOMPARE(entries(editor, u"alarmParam"_qs), QStringList{""});
        pressSave(editor);
        QCOMPARE(noteOf(editor, u"alarmDevice"_qs), u"Required"_qs);
        QCOMPARE(noteOf(editor, u"alarmParam"_qs), u"Required"_qs);
        pressCancel(editor);
        QTRY_VERIFY_WITH_TIMEOUT(empty.done(), 3000);
    }

    void levelRangeDialog_data() {
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("shown");  // the field's text; empty: refused
        // The bounds show without a trailing decimal, 5 and not 5.0, unlike in the saved JSON.
        QTest::newRow("min alone") << "5" << "" << "Min Value = 5";
        QTest::newRow("max alone") << "" << "7.5" << "Max Value = 7.5";
        QTest::newRow("both") << "-1" << "7.5" << "Min Value = -1 | Max Value = 7.5";
        // A band needs its min strictly below its max, so 5 and 5 is refused just as 6 and 5 is.
        QTest::newRow("min equal to max") << "5" << "5" << "";
        QTest::newRow("min above max") << "6" << "5" << "";
        QTest::newRow("both empty") << "" << "" << "";
        // A minus may be typed as the start of a negative number, but alone it reads as no value,
        // so both bounds are missing and the dialog refuses.
        QTest::newRow("a lone minus") << "-" << "" << "";
        // The point also reads as no value, but here the max of 3 remains, and one bound is
        // enough.
        QTest::newRow("a lone point, with a max") << "." << "3" << "Max Value = 3";
        QTest::newRow("letters are cut") << "12a" << "" << "Min Value = 12";
    }
    void levelRangeDialog() {
        QFETCH(QString, min);
        QFETCH(QString, max);
        QFETCH(QString, shown);
        // Opened straight on the window with no band to start from, where the range editors open
        // it from a level field.
        Started<LevelRange> task(openLevelRangeDialog(m_window.get(), std::nullopt, LocalText(u"Warning"_qs)));
        ContentDialog* dialog = dialogAbove();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), u"Warning"_qs);
        QVERIFY(typeInto(dialog, u"levelMin"_qs, min));
        QVERIFY(typeInto(dialog, u"levelMax"_qs, max));
        pressSave(dialog);
        if (shown.isEmpty()) {
            QVERIFY(dialog->isVisible());
            // One text serves both refusals, so it is also what shows when two bounds are filled
            // in but out of order.
            QCOMPARE(levelError(dialog), u"Please fill in at least one of min value or max value"_qs);
            pressCancel(dialog);
            QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
            QVERIFY(!task.result());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
            const std::optional<LevelRange> band = task.result();
            QVERIFY(band);
            QCOMPARE(levelRangeOption(*band).label(currentLanguage()), shown);
        }
    }

    // Cancel in the level dialog keeps the band the field shows.
    void cancelledLevelDialogKeepsTheBand() {
        RangeAlarmConfig stored;
        stored.id = QStringLiteral("rule-3");
        stored.deviceId = 1;
        stored.param = QStringLiteral("V");
        stored.mid = LevelRange{std::nullopt, 90.0};
        Started<RangeAlarmConfig> task(openRangeAlarmEditor(m_window.get(), devices(), LocalText(u"Update Range Alarm"_qs), stored));
        ContentDialog* editor = dialogAbove();
        QVERIFY(editor);
        // Done step by step rather than with setBand(), which would press Done; this test needs to
        // leave the dialog by Cancel.
        click(levelField(editor, "mid")->box());
        ContentDialog* dialog = dialogAbove(editor);
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), u"Critical"_qs);
        QCOMPARE(shown<AppTextField>(dialog, u"levelMax"_qs)->text(), u"90"_qs);
        QVERIFY(typeInto(dialog, u"levelMax"_qs, u"50"_qs));
        pressCancel(dialog);
        // Waits until the editor is on top again, because a click sent while the level dialog is
        // still closing would go to that dialog.
        QTRY_COMPARE_WITH_TIMEOUT(dialogAbove(), editor, 3000);
        QCOMPARE(levelField(editor, "mid")->shownText(), u"Max Value = 90"_qs);
        pressSave(editor);
        QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
        // The 50 typed before Cancel must not reach the rule: the field still shows 90, and the
        // saved band equals the stored one.
        QCOMPARE(task.result()->mid, stored.mid);
    }

    // ---- usage-limit editor ----

    void usagePeriods_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QDateTime>("from");  // invalid: not picked
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QString>("expression");
        // The day the field counts its week from. Weekly texts take their weekday from the picked
        // date, so four days later gives Fri; Daily uses just the times.
        const QDate monday = DateTimeField::weekReference();
        QTest::newRow("hourly") << "Hourly" << QDateTime() << QDateTime() << "Hourly";
        // From may be later than To, or equal to it as in the next row; neither is refused for a
        // daily period.
        QTest::newRow("daily over midnight") << "Daily" << QDateTime(monday, QTime(22, 0))
                                             << QDateTime(monday, QTime(6, 0)) << "Daily 22:00-06:00";
        QTest::newRow("daily, from equal to to") << "Daily" << QDateTime(monday, QTime(8, 15))
                                                 << QDateTime(monday, QTime(8, 15)) << "Daily 08:15-08:15";
        QTest::newRow("weekly") << "Weekly" << QDateTime(monday, QTime(8, 0)) << QDateTime(monday.addDays(4), QTime(18, 0))
                                << "Weekly Mon|08:00-Fri|18:00";
    }
    void usagePeriods() {
        QFETCH(QString, type);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QString, expression);
        Started<UsageAlarmConfig> task(openUsageAlarmEditor(m_window.get(), devices(), LocalText(u"Add Usage Limit Alarm"_qs)));
        ContentDialog* editor = dialogAbove();
        QVERIFY(editor);
        QVERIFY(chooseIn(editor, u"alarmDevice"_qs, u"Main feeder (ID 1)"_qs));
        QVERIFY(chooseIn(editor, u"alarmParam"_qs, u"kWh"_qs));
        QVERIFY(chooseIn(editor, u"alarmType"_qs, type));
        // An invalid From marks a type without times, and then the editor must not show the field
        // at all.
        if (from.isValid()) {
            // The From and To fields are built by the choice of type, so they have to be waited
            // for before a time can be picked.
            QTRY_VERIFY_WITH_TIMEOUT(shown<DateTimeField>(editor, u"alarmFrom"_qs), 3000);
            shown<DateTimeField>(editor, u"alarmFrom"_qs)->pick(from);
            shown<DateTimeField>(editor, u"alarmTo"_qs)->pick(to);
        } else {
            QVERIFY(!shown<DateTimeField>(editor, u"alarmFrom"_qs));
        }
        // Usage levels are single numbers typed in the editor itself, so there is no band dialog
        // on this path.
        QVERIFY(typeInto(editor, u"level_info"_qs, u"12.5"_qs));
        pressSave(editor);
        QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
        const std::optional<UsageAlarmConfig> saved = task.result();
        QVERIFY(saved);
        QCOMPARE(saved->expression, expression);
        QCOMPARE(saved->info, std::optional<double>(12.5));
        QVERIFY(!saved->high && !saved->mid && !saved->low);
        // Taking the text after the first "param" leaves out the id, which is new for each rule
        // and cannot be compared.
        QCOMPARE(jsonText(saved->toJson()).section(u"\"param\""_qs, 1),
                 u":\"kWh\",\"fractionDigits\":null,\"high\":null,\"mid\":null,\"low\":null,\"info\":12.5,\"expression\":\""_qs +
                     expression + u"\"}"_qs);
    }

    void usageThresholds_data() {
        QTest::addColumn<QString>("high");
        QTest::addColumn<QString>("mid");
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("error");  // empty: saved
        QTest::newRow("none") << "" << "" << "" << "" << "Please fill in at least one alarm level";
        // Thresholds must fall strictly from Emergency down to Information: 100 and 100 conflict,
        // 100 and 99.5 pass.
        QTest::newRow("Emergency equal to Critical") << "100" << "100" << "" << "" << "Alarm level conflict";
        QTest::newRow("Critical just below") << "100" << "99.5" << "" << "" << "";
        QTest::newRow("Emergency alone") << "100" << "" << "" << "" << "";
        // The order is checked between the levels that are filled in, even with Emergency and
        // Critical empty.
        QTest::newRow("Information above Warning") << "" << "" << "5" << "6" << "Alarm level conflict";
        QTest::newRow("a lone point is no threshold") << "." << "" << "" << "" << "Please fill in at least one alarm level";
        QTest::newRow("a minus cannot be typed") << "-5" << "" << "" << "" << "";  // typed as "5"
    }
    void usageThresholds() {
        QFETCH(QString, high);
        QFETCH(QString, mid);
        QFETCH(QString, low);
        QFETCH(QString, info);
        QFETCH(QString, error);
        UsageAlarmConfig stored;
        stored.id = QStringLiteral("usage-1");
        stored.deviceId = 1;
        stored.param = QStringLiteral("kWh");
        stored.expression = QStringLiteral("None");  // opens as hourly
        Started<UsageAlarmConfig> task(openUsageAlarmEditor(m_window.get(), devices(), LocalText(u"Add Usage Limit Alarm"_qs), stored));
        ContentDialog* editor = dialogAbove();
        QVERIFY(editor);
        QCOMPARE(shown<SelectField<AlarmUsageMode>>(editor, u"alarmType"_qs)->comboBox()->currentText(), u"Hourly"_qs);
        // The names are those of the editor's text fields. An empty text leaves that level unset.
        for (const auto& [name, text] : {std::pair{"level_high", high}, std::pair{"level_mid", mid},
                                         std::pair{"level_low", low}, std::pair{"level_info", info}})
            QVERIFY(typeInto(editor, QString::fromLatin1(name), text));
        pressSave(editor);
        if (!error.isEmpty()) {
            QVERIFY(editor->isVisible());
            QCOMPARE(levelError(editor), error);
            pressCancel(editor);
            QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
        const std::optional<UsageAlarmConfig> saved = task.result();
        QVERIFY(saved);
        QCOMPARE(saved->id, u"usage-1"_qs);
        // Saving rewrites the stored "None" as the type the editor opened with.
        QCOMPARE(saved->expression, u"Hourly"_qs);
        // Reads high without a check, so a new row with an empty error must also fill Emergency.
        // The row with "-5" loses its minus and is expected as 5.0.
        QCOMPARE(shortestRealText(*saved->high), high == u"-5" ? u"5.0"_qs : shortestRealText(high.toDouble()));
    }

    // Daily without To: "Required" under To and no other message.
    void dailyWithoutTo() {
        Started<UsageAlarmConfig> task(openUsageAlarmEditor(m_window.get(), devices(), LocalText(u"Add Usage Limit Alarm"_qs)));
        ContentDialog* editor = dialogAbove();
        QVERIFY(editor);
        QVERIFY(chooseIn(editor, u"alarmDevice"_qs, u"Main feeder (ID 1)"_qs));
        QVERIFY(chooseIn(editor, u"alarmParam"_qs, u"kWh"_qs));
        QVERIFY(chooseIn(editor, u"alarmType"_qs, u"Daily"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(shown<DateTimeField>(editor, u"alarmFrom"_qs), 3000);
        shown<DateTimeField>(editor, u"alarmFrom"_qs)->pick(QDateTime(QDate(2024, 1, 1), QTime(8, 0)));
        QVERIFY(typeInto(editor, u"level_high"_qs, u"10"_qs));
        pressSave(editor);
        QVERIFY(editor->isVisible());
        QCOMPARE(noteOf(editor, u"alarmTo"_qs), u"Required"_qs);
        // Only the missing To may be marked; the picked From and the other choices stay without a
        // note.
        for (const char* name : {"alarmFrom", "alarmDevice", "alarmParam", "alarmType"})
            QCOMPARE(noteOf(editor, QString::fromLatin1(name)), QString());
        QCOMPARE(levelError(editor), QString());
        // Hourly needs neither.
        QVERIFY(chooseIn(editor, u"alarmType"_qs, u"Hourly"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(!shown<DateTimeField>(editor, u"alarmTo"_qs), 3000);
        pressSave(editor);
        QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
        // The 08:00 picked for the daily period leaves no trace once the type is Hourly.
        QCOMPARE(task.result()->expression, u"Hourly"_qs);
    }

    // A stored weekly rule shows its weekdays and times and saves unchanged; a text that does
    // not read opens without a Type and asks for one.
    void storedPeriodsReadBack() {
        UsageAlarmConfig stored;
        stored.id = QStringLiteral("usage-2");
        stored.deviceId = 1;
        stored.param = QStringLiteral("kWh");
        stored.low = 3;
        // Runs from Tuesday to the following Monday at the same time, so the period crosses the
        // end of the week and must still read back.
        stored.expression = QStringLiteral("Weekly Tue|06:30-Mon|06:30");
        Started<UsageAlarmConfig> task(openUsageAlarmEditor(m_window.get(), devices(), LocalText(u"Add Usage Limit Alarm"_qs), stored));
        ContentDialog* editor = dialogAbove();
        QVERIFY(editor);
        QVERIFY(shown<DateTimeField>(editor, u"alarmFrom"_qs));
        QCOMPARE(shown<AppTextField>(editor, u"level_low"_qs)->text(), u"3"_qs);
        // Daily keeps the times; weekly again writes the same text.
        QVERIFY(chooseIn(editor, u"alarmType"_qs, u"Daily"_qs));
        QVERIFY(chooseIn(editor, u"alarmType"_qs, u"Weekly"_qs));
        // Each change of type rebuilds the time fields; the pause lets the last set settle before
        // Save reads them.
        QTest::qWait(50);
        pressSave(editor);
        QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
        QCOMPARE(task.result()->expression, stored.expression);

        // Reuses the valid device, parameter and threshold from above, so the unreadable period
        // alone makes this Save fail.
        stored.expression = QStringLiteral("Monthly");
        Started<UsageAlarmConfig> broken(openUsageAlarmEditor(m_window.get(), devices(), LocalText(u"Add Usage Limit Alarm"_qs), stored));
        editor = dialogAbove();
        QVERIFY(editor);
        QCOMPARE(shown<SelectField<AlarmUsageMode>>(editor, u"alarmType"_qs)->comboBox()->currentText(), QString());
        pressSave(editor);
        QCOMPARE(noteOf(editor, u"alarmType"_qs), u"Required"_qs);
        pressCancel(editor);
        QTRY_VERIFY_WITH_TIMEOUT(broken.done(), 3000);
        QVERIFY(!broken.result());
    }

    // Old is the text before the edit, typed the text the edit would give, and kept what the
    // filter lets stand.
    void unsignedDecimalFilter_data() {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("digits") << "1" << "12" << "12";
        // A point at the end has to pass, or 12.5 could not be typed one character at a time.
        QTest::newRow("a point") << "12" << "12." << "12.";
        // The whole edit is undone rather than the extra point cut out, which would have left
        // 1.23.
        QTest::newRow("a second point") << "1.2" << "1.2.3" << "1.2";
        QTest::newRow("a minus in front") << "5" << "-5" << "5";
        QTest::newRow("a letter") << "5" << "5e" << "5";
    }
    void unsignedDecimalFilter() {
        QFETCH(QString, old);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(unsignedDecimalInputFilter(old, typed), kept);
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the moc output must be included after
// it; Qt Test finds the test slots through that meta-object.
KORVANA_TEST(AlarmEditorsTest)
#include "AlarmEditorsTest.moc"
