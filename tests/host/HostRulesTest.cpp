/*
 * Checks the host's pure rules by feeding them plain numbers and strings, with no window involved.
 * Most tests come in pairs: a _data function fills a table, and the function of the same name runs
 * once per row, fetches the cells by column name and compares one call's result with the expected
 * cell. The command line test builds on the conversion test before it, since each argument has to
 * come out as UTF-8 and malformed text as an empty string.
 */
#include "host/CommandLine.h"
#include "host/WindowRules.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <optional>

// These types appear as table columns, and QTest stores and fetches cells through the metatype
// system.
Q_DECLARE_METATYPE(host::PixelRect)
Q_DECLARE_METATYPE(host::FrameHit)
Q_DECLARE_METATYPE(std::optional<std::uint32_t>)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {
// The halves follow from 0x1F50C - 0x10000 = 0xF50C: its upper ten bits are 0x3D, added to 0xD800,
// and its lower ten are 0x10C, added to 0xDC00.
constexpr char16_t kHigh = 0xD83D;  // first half of U+1F50C
constexpr char16_t kLow = 0xDD0C;   // second half
}  // namespace

// The host's toolkit-free rules: start-up placement, title-bar theme, frame hit test and the
// command line handed to the application.
class HostRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startupRectScalesByMonitorDpi_data() {
        QTest::addColumn<unsigned>("dpi");
        QTest::addColumn<host::PixelRect>("expected");
        // Each field is the 96 dpi value times dpi / 96, with the fraction dropped rather than
        // rounded: at 168 dpi, 10 becomes 17.5 and then 17, while 1280 becomes 2240. The cells
        // need the column's exact type, hence the u suffix.
        QTest::newRow("96 dpi, 100%") << 96u << host::PixelRect{10, 10, 1280, 720};
        QTest::newRow("120 dpi, 125%: 12.5 truncated") << 120u << host::PixelRect{12, 12, 1600, 900};
        QTest::newRow("144 dpi, 150%") << 144u << host::PixelRect{15, 15, 1920, 1080};
        QTest::newRow("168 dpi, 175%: 17.5 truncated") << 168u << host::PixelRect{17, 17, 2240, 1260};
        QTest::newRow("192 dpi, 200%") << 192u << host::PixelRect{20, 20, 2560, 1440};
        QTest::newRow("72 dpi, below base: 7.5 truncated") << 72u << host::PixelRect{7, 7, 960, 540};
    }
    void startupRectScalesByMonitorDpi() {
        QFETCH(unsigned, dpi);
        QFETCH(host::PixelRect, expected);
        const host::PixelRect rect = host::hostWindowRect(dpi);
        // Comparing field by field makes a failure name the coordinate that is off.
        QCOMPARE(rect.x, expected.x);
        QCOMPARE(rect.y, expected.y);
        QCOMPARE(rect.width, expected.width);
        QCOMPARE(rect.height, expected.height);
    }

    void darkModeFollowsAppsUseLightTheme_data() {
        QTest::addColumn<std::optional<std::uint32_t>>("value");
        QTest::addColumn<std::optional<bool>>("dark");
        QTest::newRow("0: apps use the dark theme") << std::optional<std::uint32_t>(0) << std::optional<bool>(true);
        QTest::newRow("1: light, set explicitly") << std::optional<std::uint32_t>(1) << std::optional<bool>(false);
        QTest::newRow("other non-zero: light") << std::optional<std::uint32_t>(2) << std::optional<bool>(false);
        // An empty input gives an empty result, which is distinct from false: the caller can tell
        // "no answer" from "light".
        QTest::newRow("unreadable: left as it is") << std::optional<std::uint32_t>() << std::optional<bool>();
    }
    void darkModeFollowsAppsUseLightTheme() {
        QFETCH(std::optional<std::uint32_t>, value);
        QFETCH(std::optional<bool>, dark);
        QCOMPARE(host::darkModeForAppsUseLightTheme(value), dark);
    }

    void frameHitTest_data() {
        // A 200×100 window at (100, 50) with 8-pixel resize borders.
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<host::FrameHit>("hit");
        using H = host::FrameHit;
        QTest::newRow("centre") << 200 << 100 << false << H::client;
        // The window covers x 100 to 299 and y 50 to 149. Its borders are therefore x 100 to 107
        // and 292 to 299, and y 50 to 57 and 142 to 149; a point within two of them is a corner,
        // which takes precedence over either edge.
        QTest::newRow("top-left corner") << 100 << 50 << false << H::topLeft;
        QTest::newRow("top-right corner") << 299 << 57 << false << H::topRight;
        QTest::newRow("bottom-left corner") << 107 << 149 << false << H::bottomLeft;
        QTest::newRow("bottom-right corner") << 299 << 149 << false << H::bottomRight;
        QTest::newRow("left edge") << 100 << 100 << false << H::left;
        QTest::newRow("right edge") << 292 << 100 << false << H::right;
        QTest::newRow("top edge") << 200 << 57 << false << H::top;
        QTest::newRow("bottom edge") << 200 << 142 << false << H::bottom;
        QTest::newRow("just inside the left border") << 108 << 100 << false << H::client;
        QTest::newRow("just inside the bottom border") << 200 << 141 << false << H::client;
        // The far sides are exclusive: 100 + 200 = 300 is already outside, while 299 is the last
        // column within.
        QTest::newRow("right of the window") << 300 << 100 << false << H::outside;
        QTest::newRow("above the window") << 200 << 49 << false << H::outside;
        // The same points as in the top-left corner and right edge rows, so only the maximized
        // flag turns them into client area.
        QTest::newRow("maximised: no resize corner") << 100 << 50 << true << H::client;
        QTest::newRow("maximised: no resize edge") << 292 << 100 << true << H::client;
    }
    void frameHitTest() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(bool, maximized);
        QFETCH(host::FrameHit, hit);
        QCOMPARE(host::frameHitTest(host::PixelRect{100, 50, 200, 100}, x, y, 8, maximized), hit);
    }

    void utf16ToUtf8_data() {
        QTest::addColumn<std::u16string>("text");
        QTest::addColumn<QByteArray>("utf8");
        // Valid texts are compared with the toolkit's own encoder.
        const auto valid = [](const QString& s) { return std::make_tuple(s.toStdU16String(), s.toUtf8()); };
        // Spreads the pair over the two columns; input and expected bytes come from the same
        // QString, so they cannot drift apart.
        const auto row = [](const char* name, const std::tuple<std::u16string, QByteArray>& t) {
            QTest::newRow(name) << std::get<0>(t) << std::get<1>(t);
        };
        row("empty", valid(QString()));
        row("ascii with a space", valid(QStringLiteral("b c")));
        row("two-byte forms", valid(QStringLiteral("Đồng hồ điện ©")));
        row("three-byte forms", valid(QStringLiteral("電表 ￿")));
        // Passing c_str() without a length makes QString read up to the first zero, so texts
        // written this way cannot contain U+0000.
        row("surrogate pair", valid(QString::fromUtf16(std::u16string{u'x', kHigh, kLow, u'y'}.c_str())));
        // The first and last code points of each encoded length: 0x7F takes one byte, 0x80 and
        // 0x7FF two, 0x800 and 0xFFFF three, 0x10000 and 0x10FFFF four.
        row("edges of each length", valid(QString::fromUcs4(std::u32string{0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF}.c_str())));
        // One unpaired surrogate voids the whole text: the result is empty, not the valid "a"
        // before it and not a replacement character. Empty input gives the same result, so
        // emptiness alone does not signal an error.
        QTest::newRow("high surrogate at the end") << std::u16string{u'a', kHigh} << QByteArray();
        QTest::newRow("high surrogate before a letter") << std::u16string{kHigh, u'a'} << QByteArray();
        QTest::newRow("low surrogate alone") << std::u16string{u'a', kLow, u'b'} << QByteArray();
        QTest::newRow("pair in the wrong order") << std::u16string{kLow, kHigh} << QByteArray();
    }
    void utf16ToUtf8() {
        QFETCH(std::u16string, text);
        QFETCH(QByteArray, utf8);
        QCOMPARE(QByteArray::fromStdString(host::utf16ToUtf8(text)), utf8);
    }

    void entryArgumentsSkipTheProgramName() {
        // As the system splits: korvana.exe a "b c" <unpaired surrogate> Đ
        const std::u16string broken{u'x', kHigh};
        // The array holds pointers only, so broken needs to be a named variable that outlives the
        // calls below.
        const char16_t* argv[] = {u"C:\\Korvana\\korvana.exe", u"a", u"b c", broken.c_str(), u"Đ", nullptr};
        // The malformed argument stays in the list as an empty string, so the ones after it keep
        // their positions: five entries minus the program name give four. The last is U+0110
        // spelled out as its two UTF-8 bytes.
        const std::vector<std::string> expected{"a", "b c", "", "\xC4\x90"};
        QCOMPARE(host::entryArgumentsFromUtf16(5, argv), expected);
        QCOMPARE(host::entryArgumentsFromUtf16(1, argv), std::vector<std::string>{});
        // With a count of 0 the array may be null, so the count has to be checked before any
        // element is read or one is subtracted for the program name.
        QCOMPARE(host::entryArgumentsFromUtf16(0, nullptr), std::vector<std::string>{});
    }
};

KORVANA_TEST(HostRulesTest)
#include "HostRulesTest.moc"
