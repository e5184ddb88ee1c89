/*
 * Checks the text forms of numbers, board readings, dates and durations against tables of expected
 * values. A method whose name ends in _data fills the rows, and Qt Test runs its partner once for
 * each row, fetching the columns by name. Rounding is checked from two sides: fixedDigits compares
 * roundToDigits with known results, and roundingMatchesText compares it with fixedDigitsText read
 * back as a double, so the two functions must agree. The date rows feed one pattern to two
 * converters and then compare Qt's own output with formatWithPattern.
 */
#include "core/app/Formatting.h"
#include "tests/support/TestRegistry.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTest>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace {
// Rounding through the text: the double read back from fixedDigitsText.
double roundedThroughText(double value, int digits) {
    const std::string text = fixedDigitsText(value, digits).toStdString();
    double rounded = 0;
    // std::from_chars ignores the locale and gives the double nearest to the text. It also takes
    // the exponent form, such as 1e+21, that fixedDigitsText uses for huge values.
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return rounded;
}
}  // namespace

// Numbers, and durations in the three languages.
class FormattingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void numbers_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");  // -1: none given
        QTest::addColumn<QString>("expected");
        // A whole value gets no fraction even when digits are asked for: 3.0 at 2 digits is 3,
        // while 2.5 at 2 digits is padded to 2.50.
        QTest::newRow("whole ignores digits") << 3.0 << 2 << QStringLiteral("3");
        QTest::newRow("whole negative") << -2.0 << -1 << QStringLiteral("-2");
        // -0.0 counts as whole, and its sign must not reach the text.
        QTest::newRow("negative zero") << -0.0 << 2 << QStringLiteral("0");
        QTest::newRow("large whole") << 1e15 << -1 << QStringLiteral("1000000000000000");
        QTest::newRow("rounded") << 3.14159 << 2 << QStringLiteral("3.14");
        QTest::newRow("rounded up") << 2.456 << 2 << QStringLiteral("2.46");
        QTest::newRow("binary just above half") << 2.345 << 2 << QStringLiteral("2.35");
        QTest::newRow("padded") << 2.5 << 2 << QStringLiteral("2.50");
        QTest::newRow("zero digits") << 2.7 << 0 << QStringLiteral("3");
        QTest::newRow("shortest") << 3.14159 << -1 << QStringLiteral("3.14159");
        QTest::newRow("shortest tenth") << 0.1 << -1 << QStringLiteral("0.1");
        // The sum is not the double that 0.3 stands for, so the shortest text that reads back to
        // it needs 17 significant digits.
        QTest::newRow("sum keeps its digits") << 0.1 + 0.2 << -1 << QStringLiteral("0.30000000000000004");
        QTest::newRow("tiny without exponent") << 1e-7 << -1 << QStringLiteral("0.0000001");
        QTest::newRow("negative fraction") << -0.5 << -1 << QStringLiteral("-0.5");
        QTest::newRow("not a number") << std::nan("") << 2 << QStringLiteral("NaN");
        QTest::newRow("infinite") << -std::numeric_limits<double>::infinity() << -1 << QStringLiteral("-Infinity");
    }
    void numbers() {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(QString, expected);
        // -1 in the digits column becomes nullopt, which asks for the shortest text. 0 is a real
        // digit count and rounds 2.7 to 3.
        QCOMPARE(formatNumber(value, digits < 0 ? std::nullopt : std::optional<int>(digits)), expected);
    }

    void fixedDigits_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("rounded");
        const double inf = std::numeric_limits<double>::infinity();
        // Exact binary ties go away from zero.
        QTest::newRow("tie 0.125") << 0.125 << 2 << QStringLiteral("0.13") << 0.13;
        QTest::newRow("tie -0.125") << -0.125 << 2 << QStringLiteral("-0.13") << -0.13;
        QTest::newRow("tie 2.5") << 2.5 << 0 << QStringLiteral("3") << 3.0;
        QTest::newRow("tie -2.5") << -2.5 << 0 << QStringLiteral("-3") << -3.0;
        // Rounding halves to even would give 0 here and 2 for 2.5. The 1.5 row gives 2 under
        // either rule, so it cannot tell them apart.
        QTest::newRow("tie 0.5") << 0.5 << 0 << QStringLiteral("1") << 1.0;
        QTest::newRow("tie 1.5") << 1.5 << 0 << QStringLiteral("2") << 2.0;
        // The exact value decides, not its shortest text.
        QTest::newRow("1.005 lies below the tie") << 1.005 << 2 << QStringLiteral("1.00") << 1.0;
        // 2.675 is stored as about 2.6749999999999998, so two digits give 2.67. Multiplying by 100
        // first would land on exactly 267.5 and give 2.68 instead.
        QTest::newRow("2.675 lies below the tie") << 2.675 << 2 << QStringLiteral("2.67") << 2.67;
        QTest::newRow("2.345 lies above the tie") << 2.345 << 2 << QStringLiteral("2.35") << 2.35;
        QTest::newRow("9.995 lies below the tie") << 9.995 << 2 << QStringLiteral("9.99") << 9.99;
        QTest::newRow("carry into the whole part") << 9.9951 << 2 << QStringLiteral("10.00") << 10.0;
        QTest::newRow("carry adds a digit") << 99.5 << 0 << QStringLiteral("100") << 100.0;
        QTest::newRow("one digit") << 12.3456 << 1 << QStringLiteral("12.3") << 12.3;
        QTest::newRow("two digits") << 12.3456 << 2 << QStringLiteral("12.35") << 12.35;
        QTest::newRow("padded") << 112.5 << 2 << QStringLiteral("112.50") << 112.5;
        QTest::newRow("zero") << 0.0 << 2 << QStringLiteral("0.00") << 0.0;
        // Twenty digits show the stored value of 0.1 beyond its shortest text, and the longer text
        // still reads back as the same double.
        QTest::newRow("twenty digits of 0.1") << 0.1 << 20 << QStringLiteral("0.10000000000000000555") << 0.1;
        QTest::newRow("digits beyond 20 are clamped") << 1.0 << 25 << QStringLiteral("1.00000000000000000000") << 1.0;
        QTest::newRow("large") << 123456789012.5 << 0 << QStringLiteral("123456789013") << 123456789013.0;
        // From 1e21 the digit count no longer shapes the text, and the value reads back unchanged.
        QTest::newRow("from 1e21 in exponent form") << 1e21 << 2 << QStringLiteral("1e+21") << 1e21;
        QTest::newRow("not a number") << std::nan("") << 2 << QStringLiteral("NaN") << std::nan("");
        QTest::newRow("infinite") << -inf << 2 << QStringLiteral("-Infinity") << -inf;
    }
    void fixedDigits() {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(QString, text);
        QFETCH(double, rounded);
        QCOMPARE(fixedDigitsText(value, digits), text);
        const double got = roundToDigits(value, digits);
        // NaN is unequal to itself, so it gets its own check. QCOMPARE compares finite doubles
        // only approximately; the exact bits are checked in roundingMatchesText.
        if (std::isnan(rounded)) QVERIFY(std::isnan(got));
        else QCOMPARE(got, rounded);
    }

    // roundToDigits takes a shortcut without text for most values: it must give the very double
    // (sign of zero included) that reading fixedDigitsText back gives, at every digit count, on
    // ties, just beside them and where the shortcut stops.
    // Board values: fixed-point up to 15 integer digits, scientific beyond, so a huge reading
    // fits its board.
    void boardValues_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");
        // Qt Test stores a plain literal streamed into a row as a QString, so it fits the QString
        // column.
        QTest::newRow("usual") << 12.3456 << 2 << "12.35";
        QTest::newRow("no digits") << 12.3456 << 0 << "12";
        QTest::newRow("15 integer digits stay fixed") << 999'999'999'999'999.0 << 1 << "999999999999999.0";
        // 1e15 is the first value with 16 integer digits. In scientific form the digit count
        // applies to the mantissa, hence 1.00e+15 for 2 digits.
        QTest::newRow("16 become scientific") << 1e15 << 2 << "1.00e+15";
        QTest::newRow("the largest reading") << 1.7e308 << 2 << "1.70e+308";
        QTest::newRow("negative") << -2.6e20 << 0 << "-3e+20";
        // Only large values switch to scientific form; a tiny one rounds to zero at the board's
        // digits.
        QTest::newRow("tiny stays fixed") << 1e-300 << 2 << "0.00";
    }
    void boardValues() {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(QString, text);
        QCOMPARE(boardValueText(value, digits), text);
    }

    // Each row holds a whole list of values, because one row per value would mean thousands of
    // rows.
    void roundingMatchesText_data() {
        QTest::addColumn<QList<double>>("values");
        QList<double> ties;
        // Builds values halfway between two neighbours at d digits: k = 12 and d = 2 give 12.5 /
        // 100 = 0.125, between 0.12 and 0.13. Where the division is not exact, the stored double
        // lies just beside the tie.
        for (int d = 0; d <= 20; ++d)
            for (const double k : {0.0, 1.0, 2.0, 4.0, 12.0, 99.0, 12344.0, 999999.0, 4503599627.0})
                ties << (k + 0.5) / std::pow(10.0, d);
        QTest::newRow("halves at every digit count") << ties;
        QTest::newRow("decimal ties stored off the tie")
            << QList<double>{0.125, 0.5, 1.5, 2.5, 1.005, 2.675, 2.345, 9.995, 0.285, 1.115, 8.345, 1.0005, 4.04 * 2.02, 0.1 + 0.2};
        // From 2^52 on a double has no fraction, and 2^52 - 0.5 is the largest one that still has.
        // 9.999e20 lies just below 1e21, where fixedDigitsText changes to exponent form.
        QList<double> large{123456789012.5, 999999999999.5, 1e15 + 0.5, 0x1p52 - 0.5, 0x1p52, 0x1p52 + 2, 0x1p53, 9.87654321e18, 1e20, 9.999e20};
        // Where |value| × 10^digits meets 2^52, for each digit count.
        for (int d = 0; d <= 20; ++d) large << 0x1p52 / std::pow(10.0, d) << (0x1p52 - 1) / std::pow(10.0, d);
        QTest::newRow("large values") << large;
        // 5e-21 is half a unit of the twentieth decimal, the last one that can be asked for, so
        // its neighbours fall on either side of rounding to zero. 5e-324 is the smallest positive
        // double.
        QTest::newRow("tiny values") << QList<double>{0.0, 5e-324, 1e-300, 4.9e-21, 5e-21, 5.000000000000001e-21, 0.0049999999999999, 0.005};
        QList<double> spread;
        // The fixed seed gives the same values on each run, so a failure can be repeated.
        QRandomGenerator random(20260101);
        for (int i = 0; i < 4000; ++i) {
            const double mantissa = random.generateDouble();
            // bounded excludes its upper end, so the exponents run from -30 to 59 and the values
            // stay below 2^59.
            spread << std::ldexp(mantissa, int(random.bounded(-30, 60)));
            // A mantissa of 0.1234567 becomes 123457 / 1000 = 123.457, so these values lie between
            // 0 and 1000.
            spread << std::round(mantissa * 1e6) / 1e3;  // decimal values of three digits, as meters send
        }
        QTest::newRow("spread over magnitudes") << spread;
    }
    void roundingMatchesText() {
        QFETCH(QList<double>, values);
        // Each value is tried with its two neighbouring doubles, in both signs and at 23 digit
        // counts, which makes 138 checks per value. The counts -1 and 21 lie just outside the
        // range 0 to 20, where both functions must still agree.
        for (const double base : values)
            for (const double value : {base, std::nextafter(base, 0.0), std::nextafter(base, 1e300)})
                for (const double signedValue : {value, -value})
                    for (int digits = -1; digits <= 21; ++digits) {
                        const double got = roundToDigits(signedValue, digits);
                        const double expected = roundedThroughText(signedValue, digits);
                        // Comparing bits tells 0.0 from -0.0, which == takes as equal. The message
                        // is built only on a mismatch, as the spread row alone makes over a
                        // million checks, and its 17 significant digits tell any two doubles
                        // apart.
                        if (std::bit_cast<quint64>(got) != std::bit_cast<quint64>(expected))
                            QFAIL(qPrintable(QStringLiteral("%1 to %2 digits: %3, through the text %4")
                                                 .arg(signedValue, 0, 'g', 17).arg(digits)
                                                 .arg(got, 0, 'g', 17).arg(expected, 0, 'g', 17)));
                    }
    }

    void shortestReals_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Unlike formatNumber, shortestRealText marks a whole value as real with .0, and it does
        // so up to the change to exponent form at 1e21.
        QTest::newRow("whole keeps .0") << 100.0 << QStringLiteral("100.0");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0.0");
        QTest::newRow("tenth") << 0.1 << QStringLiteral("0.1");
        QTest::newRow("negative") << -2.5 << QStringLiteral("-2.5");
        QTest::newRow("sum") << 0.1 + 0.2 << QStringLiteral("0.30000000000000004");
        QTest::newRow("below 1e21 fixed") << 1e20 << QStringLiteral("100000000000000000000.0");
        QTest::newRow("1e21 exponent") << 1e21 << QStringLiteral("1e+21");
        // 1e-6 itself is still fixed; below it the exponent form is used, without zero padding:
        // 1.5e-7, not 1.5e-07.
        QTest::newRow("1e-6 fixed") << 1e-6 << QStringLiteral("0.000001");
        QTest::newRow("below 1e-6 exponent") << 1.5e-7 << QStringLiteral("1.5e-7");
        QTest::newRow("not a number") << std::nan("") << QStringLiteral("NaN");
    }
    void shortestReals() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(shortestRealText(value), text);
    }

    void datePatterns_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("qt");
        QTest::addColumn<QString>("spreadsheet");
        // The spreadsheet form writes months and minutes both as mm; a spreadsheet tells them
        // apart by the hours or seconds beside them.
        QTest::newRow("date and time") << "yyyy-MM-dd HH:mm" << "yyyy-MM-dd HH:mm" << "yyyy-mm-dd hh:mm";
        QTest::newRow("seconds") << "yyyy-MM-dd HH:mm:ss" << "yyyy-MM-dd HH:mm:ss" << "yyyy-mm-dd hh:mm:ss";
        QTest::newRow("weekday") << "EEE HH:mm" << "ddd HH:mm" << "ddd hh:mm";
        QTest::newRow("long names") << "EEEE d MMMM yy" << "dddd d MMMM yy" << "dddd d mmmm yy";
        QTest::newRow("12-hour") << "dd/MM/yy hh:mm a" << "dd/MM/yy hh:mm AP" << "dd/mm/yy hh:mm AM/PM";
        QTest::newRow("milliseconds") << "HH:mm:ss.SSS" << "HH:mm:ss.zzz" << "hh:mm:ss.000";
        QTest::newRow("quoted text") << "yyyy'年'M'月'd'日'" << "yyyy'年'M'月'd'日'" << "yyyy\\年m\\月d\\日";
        // The quoted h is text. Without the quotes in the Qt form and the backslash in the
        // spreadsheet form it would be read as an hour field.
        QTest::newRow("quoted letters") << "HH'h'mm" << "HH'h'mm" << "hh\\hmm";
        // The doubled quote stands for one apostrophe. The Qt form pulls the space before the text
        // into the quoted run, while the spreadsheet form escapes the characters one by one and
        // leaves the space bare.
        QTest::newRow("escaped quote") << "HH 'o''clock'" << "HH' o''clock'" << "hh \\o\\'\\c\\l\\o\\c\\k";
        QTest::newRow("unknown letters are text") << "yyyy Q T" << "yyyy' Q T'" << "yyyy \\Q \\T";
        // A quote that is not closed runs to the end of the pattern, and the Qt form closes it.
        QTest::newRow("unclosed quote") << "HH 'rest" << "HH' rest'" << "hh \\r\\e\\s\\t";
        QTest::newRow("empty") << "" << "" << "";
    }
    void datePatterns() {
        QFETCH(QString, pattern);
        QFETCH(QString, qt);
        QFETCH(QString, spreadsheet);
        QCOMPARE(qtDateTimeFormat(pattern), qt);
        QCOMPARE(spreadsheetDateFormat(pattern), spreadsheet);
        // Qt writes a date-time in the converted format as the pattern formatter does.
        const QDateTime t(QDate(2025, 3, 9), QTime(14, 5, 7, 89));
        // The single-digit day and month, the afternoon hour and the 89 milliseconds make a wrong
        // field visible: d differs from dd, hh from HH, and SSS must give 089.
        QCOMPARE(t.toString(qtDateTimeFormat(pattern)), formatWithPattern(t, pattern));
    }

    void durations_data() {
        // The row values are cast to qint64 because Qt Test requires the streamed type to match
        // the column's type exactly.
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("vi");
        QTest::addColumn<QString>("zhHant");
        // 90061 is 86400 + 3600 + 60 + 1, one of each unit, which shows the English singulars.
        QTest::newRow("all parts") << qint64(90061) << QStringLiteral("1 day 1 hour 1 minute 1 second")
                                   << QStringLiteral("1 ngày 1 giờ 1 phút 1 giây") << QStringLiteral("1 天 1 小時 1 分鐘 1 秒");
        QTest::newRow("one day") << qint64(86400) << QStringLiteral("1 day") << QStringLiteral("1 ngày") << QStringLiteral("1 天");
        // Parts that are zero are left out, here the hours and minutes. Only English changes its
        // words for the plural.
        QTest::newRow("plural and gap") << qint64(2 * 86400 + 5) << QStringLiteral("2 days 5 seconds") << QStringLiteral("2 ngày 5 giây")
                                        << QStringLiteral("2 天 5 秒");
        QTest::newRow("hour and a half") << qint64(5400) << QStringLiteral("1 hour 30 minutes") << QStringLiteral("1 giờ 30 phút")
                                         << QStringLiteral("1 小時 30 分鐘");
        QTest::newRow("hours and minute") << qint64(7260) << QStringLiteral("2 hours 1 minute") << QStringLiteral("2 giờ 1 phút") << QStringLiteral("2 小時 1 分鐘");
        QTest::newRow("seconds") << qint64(59) << QStringLiteral("59 seconds") << QStringLiteral("59 giây") << QStringLiteral("59 秒");
        // With no part left to write, zero seconds gives an empty text, not 0 seconds.
        QTest::newRow("zero") << qint64(0) << QStringLiteral("") << QStringLiteral("") << QStringLiteral("");
    }
    void durations() {
        QFETCH(qint64, seconds);
        QFETCH(QString, en);
        QFETCH(QString, vi);
        QFETCH(QString, zhHant);
        using K = KVLocalizations::Kind;
        QCOMPARE(formatDuration(seconds, KVLocalizations(K::En)), en);
        QCOMPARE(formatDuration(seconds, KVLocalizations(K::Vi)), vi);
        QCOMPARE(formatDuration(seconds, KVLocalizations(K::ZhHant)), zhHant);
        QCOMPARE(formatDuration(seconds, KVLocalizations(K::Zh)), en);  // plain Chinese reads English
    }
};

KORVANA_TEST(FormattingTest)
#include "FormattingTest.moc"
