/*
 * Checks how stored board settings turn into what is drawn: colours, text styles, icons, labels,
 * tooltip lines, frames and clamped numbers. Most settings are optional, and the tests pin down
 * when a missing or out-of-range one falls back to a base style, stops at a limit or counts as
 * absent. Tests that look up devices, units or icon files first create a BoardsFixture, which has
 * to stay alive during the calls because the lookups use shared state such as configRepository.
 * The others work on plain values.
 */
#include "boards/BoardStyles.h"
#include "charts/ChartTooltipContent.h"
#include "tests/boards/BoardsFixture.h"
#include "tests/support/TestRegistry.h"

#include <QPainter>
#include <QTest>

#include <cmath>
#include <limits>

using namespace boardtests;

// Needed so that these types can be columns of the _data tables. The optional is declared
// separately, because declaring TextStyleSetting does not cover it.
Q_DECLARE_METATYPE(TextStyleSetting)
Q_DECLARE_METATYPE(BoxStyle)
Q_DECLARE_METATYPE(AppTextStyle)
Q_DECLARE_METATYPE(std::optional<TextStyleSetting>)

namespace {
// Builds an enabled item whose id follows from the parameter, so "kWh" gives "i-kWh". Without a
// name argument the name stays absent, which is not the same as an empty one.
ParamItem item(qint64 deviceId, const char* param, std::optional<QString> name = std::nullopt) {
    ParamItem i;
    i.id = QStringLiteral("i-") + QString::fromLatin1(param);
    i.deviceId = deviceId;
    i.param = QString::fromLatin1(param);
    i.name = std::move(name);
    i.enabled = true;
    return i;
}
// The common base style: size 22, line height 32, weight 400 and dark grey. The expected values
// below that are not set by a row come from here.
const AppTextStyle kHeadline{22, 32, 400, QColor(33, 33, 33)};
}  // namespace

// Board text styles, icons, labels and frames.
class BoardStylesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void coloursAreArgbIntegers() {
        // Alpha is the top byte, then red, green and blue, which makes 0xFF123456 here. The LL
        // suffix matters, since 255 * (1 << 24) does not fit in a 32-bit int.
        const qint64 argb = 255LL * (1 << 24) + 18 * (1 << 16) + 52 * (1 << 8) + 86;
        QCOMPARE(colorToArgb(QColor(18, 52, 86, 255)), std::optional<qint64>(argb));
        QCOMPARE(argbToColor(argb), std::optional<QColor>(QColor(18, 52, 86, 255)));
        QCOMPARE(argbToColor(std::nullopt), std::optional<QColor>());
        QCOMPARE(colorToArgb(std::nullopt), std::optional<qint64>());
        // Bits above 31 of a stored number are ignored; a negative one is its low 32 bits.
        QCOMPARE(argbToColor(argb + (1LL << 40)), std::optional<QColor>(QColor(18, 52, 86, 255)));
        // The low 32 bits of -1 are all ones, which reads as opaque white.
        QCOMPARE(argbToColor(-1), std::optional<QColor>(QColor(255, 255, 255, 255)));
        // Fully transparent black is the number 0 and still a present value, unlike the absent
        // colour above.
        QCOMPARE(colorToArgb(QColor(0, 0, 0, 0)), std::optional<qint64>(0));
    }

    void settingOverABaseStyle_data() {
        QTest::addColumn<TextStyleSetting>("setting");
        QTest::addColumn<double>("scale");  // 0: none
        QTest::addColumn<double>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<double>("lineHeight");
        const QColor base(33, 33, 33);
        // The setting's fields are colour, size, font style and weight, in that order. Each row
        // that sets one of them expects line height 0, so the base's 32 survives only when nothing
        // at all is set.
        QTest::newRow("only bold") << TextStyleSetting{std::nullopt, std::nullopt, std::nullopt, FontWeightEnum::bold}
                                   << 0.0 << 22.0 << 700 << false << base << 0.0;
        QTest::newRow("nothing set keeps the base") << TextStyleSetting{} << 0.0 << 22.0 << 400 << false << base
                                                    << 32.0;
        // The scale multiplies the size: 30 * 0.5 = 15.
        QTest::newRow("size 30 at half") << TextStyleSetting{std::nullopt, 30.0, std::nullopt, std::nullopt} << 0.5
                                         << 15.0 << 400 << false << base << 0.0;
        QTest::newRow("size 30 at 1") << TextStyleSetting{std::nullopt, 30.0, std::nullopt, std::nullopt} << 1.0
                                      << 30.0 << 400 << false << base << 0.0;
        QTest::newRow("medium italic red")
            << TextStyleSetting{0xFFFF0000, std::nullopt, FontStyle::italic, FontWeightEnum::medium} << 0.0 << 22.0
            << 500 << true << QColor(255, 0, 0) << 0.0;
        // A size of 0 is raised to 1, so the font never gets a size it cannot use.
        QTest::newRow("size 0 counts as 1") << TextStyleSetting{std::nullopt, 0.0, std::nullopt, std::nullopt} << 0.0
                                            << 1.0 << 400 << false << base << 0.0;
        // A negative scale counts as no scale, so the size stays 30 and does not become -60.
        QTest::newRow("negative scale ignored") << TextStyleSetting{std::nullopt, 30.0, std::nullopt, std::nullopt}
                                                << -2.0 << 30.0 << 400 << false << base << 0.0;
        // 30 * 0.001 = 0.03, which is raised to the same minimum of 1.
        QTest::newRow("tiny scale stops at 1") << TextStyleSetting{std::nullopt, 30.0, std::nullopt, std::nullopt}
                                               << 0.001 << 1.0 << 400 << false << base << 0.0;
    }
    void settingOverABaseStyle() {
        QFETCH(TextStyleSetting, setting);
        QFETCH(double, scale);
        // A table cell cannot leave the scale out, so 0 stands for none and is turned into
        // std::nullopt here.
        const AppTextStyle style = applyTo(setting, kHeadline, scale == 0 ? std::nullopt : std::optional<double>(scale));
        QTEST(double(style.size), "size");
        QTEST(style.weight, "weight");
        QTEST(style.italic, "italic");
        QTEST(style.color, "color");
        QTEST(double(style.lineHeight), "lineHeight");
        // Checks that the flag also reaches the QFont that text is drawn with.
        QCOMPARE(style.font().italic(), style.italic);
    }

    void itemAndBoardStyles() {
        ParamItem plain = item(1, "kWh");
        // Scaling applies to the base size too when the item has no style: 22 * 2 = 44. With its
        // own size of 10 the result is 20, and the base size plays no part.
        QCOMPARE(scaledItemTextStyle(plain, kHeadline, 2.0).size, 44.0);
        plain.style = TextStyleSetting{std::nullopt, 10.0, std::nullopt, std::nullopt};
        QCOMPARE(scaledItemTextStyle(plain, kHeadline, 2.0).size, 20.0);
        // Boards are never scaled.
        TextBoard board;
        QCOMPARE(scaledBoardTextStyle(board, kHeadline), kHeadline);
        board.style = TextStyleSetting{std::nullopt, 10.0, std::nullopt, std::nullopt};
        QCOMPARE(scaledBoardTextStyle(board, kHeadline).size, 10.0);
        // A setting without a colour gives no colour, not black.
        QCOMPARE(toColor(TextStyleSetting{}), std::optional<QColor>());
    }

    void labelsCarryTheUnit_data() {
        QTest::addColumn<qint64>("deviceId");
        QTest::addColumn<QString>("param");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<QString>("label");
        // The unit goes in brackets after the name. Without a name the brackets stand alone, and
        // without a unit they are left out.
        QTest::newRow("named with unit") << qint64(1) << "kWh" << std::optional<QString>(u"Energy"_qs) << "Energy (kWh)";
        QTest::newRow("unnamed with unit") << qint64(1) << "V" << std::optional<QString>() << "(V)";
        QTest::newRow("register without unit") << qint64(1) << "PF" << std::optional<QString>(u"PF"_qs) << "PF";
        // The unit is found through the device and its model. When either is missing, the label
        // falls back to the bare name instead of failing.
        QTest::newRow("device gone") << qint64(99) << "V" << std::optional<QString>(u"Volts"_qs) << "Volts";
        QTest::newRow("model gone") << qint64(5) << "kWh" << std::optional<QString>(u"Orphan"_qs) << "Orphan";
    }
    void labelsCarryTheUnit() {
        QFETCH(qint64, deviceId);
        QFETCH(QString, param);
        QFETCH(std::optional<QString>, name);
        BoardsFixture fixture;
        // The helper takes a C string, so the item is made with a placeholder parameter and the
        // fetched QString is set afterwards.
        ParamItem i = item(deviceId, "x", name);
        i.param = param;
        QTEST(labelWithUnit(i), "label");
    }

    // A tooltip line ends with the unit after a space, and with the value where there is none.
    void tooltipLinesCarryTheUnit_data() {
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("line");
        QTest::newRow("with unit") << "kWh" << "Reading: 0.93 kWh";
        QTest::newRow("register without unit") << "PF" << "Reading: 0.93";
    }
    void tooltipLinesCarryTheUnit() {
        QFETCH(QString, param);
        BoardsFixture fixture;
        ParamItem i = item(1, "x", u"Reading"_qs);
        i.param = param;
        // The data key is the parameter under test, so the row finds its value; 0.931 is shown as
        // 0.93 with the two decimals passed below.
        const LiveValueRecord record = LiveValueRecord::fromJson(Json{{"time", 0}, {"deviceId", 1}, {"data", {{param.toStdString(), 0.931}}}});
        QTEST(ChartTooltipContent::row(ChartTooltipPair{i, ChartRecord(record)}, MonitorType::value, 2), "line");
    }

    void aBoardIsValidOnlyWhenEveryItemIs() {
        BoardsFixture fixture;
        const ConfigRepository& repo = *configRepository;
        // A board without items counts as valid, as there is no item to fail the check.
        QVERIFY(hasValidParam(repo, QList<ParamItem>{}));
        QVERIFY(hasValidParam(repo, QList<ParamItem>{item(1, "kWh"), item(3, "V")}));
        // One unknown parameter is enough to make the whole list invalid, although the first item
        // is fine.
        QVERIFY(!hasValidParam(repo, QList<ParamItem>{item(1, "kWh"), item(1, "Flow")}));
        QVERIFY(!hasValidParam(repo, QList<ParamItem>{item(5, "kWh")}));  // its model is gone
        DiagramBoard diagram;
        diagram.params = {item(4, "Flow"), item(4, "gone")};  // "gone" has no register in the model
        QVERIFY(!hasValidParam(repo, diagram));
    }

    // Icons over the theme's own text styles (each with a text colour): an icon keeps its
    // colours unless the item's style sets one; then every visible pixel takes it.
    void iconsKeepTheirColoursUnlessTheItemSetsOne_data() {
        QTest::addColumn<AppTextStyle>("base");
        QTest::addColumn<std::optional<TextStyleSetting>>("setting");
        QTest::addColumn<int>("size");
        QTest::addColumn<QColor>("centre");
        const AppTheme& light = AppTheme::light();
        const AppTheme& dark = AppTheme::dark();
        const QColor blue(0, 0, 255);
        // Icons are square with the text size as their side, rounded to the nearest whole pixel.
        // The expected size is worked out from the theme, so it follows when the theme changes.
        const auto sized = [](const AppTextStyle& style) { return int(std::lround(style.size)); };
        // This style sets a size and a weight but no colour, so the icon becomes 24 pixels wide
        // and stays blue. The next one adds red, which replaces the blue.
        const TextStyleSetting bold24{std::nullopt, 24.0, std::nullopt, FontWeightEnum::bold};
        const TextStyleSetting red24{0xFFFF0000, 24.0, std::nullopt, std::nullopt};
        QTest::newRow("dark label, no style") << light.darkLabelStyle() << std::optional<TextStyleSetting>()
                                              << sized(light.darkLabelStyle()) << blue;
        QTest::newRow("dark headline, no style") << light.darkHeadlineStyle() << std::optional<TextStyleSetting>()
                                                 << sized(light.darkHeadlineStyle()) << blue;
        QTest::newRow("white label of the dark theme") << dark.whiteLabelStyle() << std::optional<TextStyleSetting>()
                                                       << sized(dark.whiteLabelStyle()) << blue;
        QTest::newRow("style without colour") << light.darkBodyStyle() << std::optional(bold24) << 24 << blue;
        // A style that is present but sets nothing acts like no style: both size and colours stay
        // as they were.
        QTest::newRow("empty style") << light.accentLabelStyle() << std::optional(TextStyleSetting{})
                                     << sized(light.accentLabelStyle()) << blue;
        QTest::newRow("style in red") << light.darkLabelStyle() << std::optional(red24) << 24 << QColor(255, 0, 0);
    }
    void iconsKeepTheirColoursUnlessTheItemSetsOne() {
        QFETCH(AppTextStyle, base);
        QFETCH(std::optional<TextStyleSetting>, setting);
        QFETCH(int, size);
        QFETCH(QColor, centre);
        BoardsFixture fixture;
        ParamItem withIcon = item(1, "kWh");
        withIcon.icon = QStringLiteral("pump.png");
        withIcon.style = setting;
        const std::optional<QPixmap> icon = buildMonitorIcon(withIcon, base);
        QVERIFY(icon);
        // The centre pixel shows whether the icon was tinted and the corner whether its
        // transparent part was left alone.
        const QImage image = icon->toImage();
        QCOMPARE(image.size(), QSize(size, size));
        QCOMPARE(image.pixelColor(size / 2, size / 2), centre);
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);  // transparent stays transparent
    }

    void iconsNotFound() {
        BoardsFixture fixture;
        ParamItem withIcon = item(1, "kWh");
        withIcon.icon = QStringLiteral("unlisted.png");
        // A file name that is not listed and an item without an icon both give no pixmap, so
        // callers have to check the result before using it.
        QVERIFY(!buildMonitorIcon(withIcon, kHeadline));
        QVERIFY(!buildMonitorIcon(item(1, "kWh"), kHeadline));
    }

    void frames_data() {
        QTest::addColumn<BoxStyle>("style");
        QTest::addColumn<bool>("framed");
        QTest::addColumn<std::optional<QColor>>("border");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("radius");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // The fields are background, border colour, border width and radius. A frame needs either
        // a background or a border with both colour and width; a radius alone draws nothing.
        QTest::newRow("only radius") << BoxStyle{std::nullopt, std::nullopt, std::nullopt, 4.0} << false
                                     << std::optional<QColor>() << 0.0 << 0.0;
        QTest::newRow("width without colour") << BoxStyle{std::nullopt, std::nullopt, 2.0, std::nullopt} << false
                                              << std::optional<QColor>() << 0.0 << 0.0;
        QTest::newRow("border without background")
            << BoxStyle{std::nullopt, 0xFF00FF00, 2.0, 6.0} << true << std::optional<QColor>(QColor(0, 255, 0)) << 2.0
            << 6.0;
        // There is a background, so the frame exists, but without a width the border colour is
        // dropped.
        QTest::newRow("background only") << BoxStyle{0xFFFFFFFF, 0xFF00FF00, std::nullopt, std::nullopt} << true
                                         << std::optional<QColor>() << 0.0 << 0.0;
        QTest::newRow("huge width and radius clamped")
            << BoxStyle{0xFFFFFFFF, 0xFF000000, 1e9, 1e9} << true << std::optional<QColor>(QColor(0, 0, 0))
            << kMaxBorderWidth << kMaxBorderRadius;
        // A negative width is present and clamped to 0, so the frame remains with its colour; the
        // radius is clamped in the same way.
        QTest::newRow("negative width is none wide")
            << BoxStyle{std::nullopt, 0xFF000000, -3.0, -1.0} << true << std::optional<QColor>(QColor(0, 0, 0)) << 0.0
            << 0.0;
        // Not-a-number counts as no width, unlike a negative one. With no background either,
        // nothing is left to frame.
        QTest::newRow("not-a-number width is absent")
            << BoxStyle{std::nullopt, 0xFF000000, nan, std::nullopt} << false << std::optional<QColor>() << 0.0 << 0.0;
    }
    void frames() {
        QFETCH(BoxStyle, style);
        QFETCH(bool, framed);
        const std::optional<BoardDecoration> decoration = toDecoration(style);
        QCOMPARE(decoration.has_value(), framed);
        // Without a decoration there is nothing to compare, so the other columns of those rows are
        // not looked at.
        if (!decoration) return;
        QTEST(decoration->borderColor, "border");
        QTEST(decoration->borderWidth, "width");
        QTEST(decoration->borderRadius, "radius");
    }

    void aTransparentFrameDrawsOnlyItsBorder() {
        // A border colour with a width is enough for a decoration, so the optional can be
        // dereferenced.
        const BoardDecoration frame = *toDecoration(BoxStyle{std::nullopt, 0xFFFF0000, 4.0, std::nullopt});
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        frame.paint(painter, QRectF(0, 0, 40, 40));
        painter.end();
        // The border is 4 wide, so x = 1 lies within its left edge, while the centre at (20, 20)
        // must still show the white that was filled in before.
        QCOMPARE(image.pixelColor(1, 20), QColor(255, 0, 0));
        QCOMPARE(image.pixelColor(20, 20), QColor(255, 255, 255));
    }

    void configuredNumbersAreClampedWhereUsed() {
        // Decimals default to 2 when absent and are held within 0 to 15, so -4 gives 0 and 99
        // gives 15.
        QCOMPARE(boardFractionDigits(std::nullopt), 2);
        QCOMPARE(boardFractionDigits(-4), 0);
        QCOMPARE(boardFractionDigits(99), 15);
        QCOMPARE(boardFractionDigits(3), 3);
        // An interval is at least 1, so 0 or a negative setting cannot make reads follow each
        // other without a pause.
        QCOMPARE(boardReadInterval(0), qint64(1));
        QCOMPARE(boardReadInterval(-5), qint64(1));
        QCOMPARE(boardReadInterval(30), qint64(30));
    }

    void measuredTextGrowsWithItsSize() {
        // The sample mixes Chinese characters with accented Vietnamese letters, so font fallback
        // takes part in the measuring.
        const QSizeF small = measureText(QStringLiteral("電能 Điện"), AppTextStyle{12, 0, 400, {}});
        const QSizeF large = measureText(QStringLiteral("電能 Điện"), AppTextStyle{24, 0, 400, {}});
        QVERIFY(small.width() > 0);
        // The size doubles, but glyph widths do not scale exactly, so a factor of 1.5 is required
        // instead of 2.
        QVERIFY(large.width() > small.width() * 1.5);
        QVERIFY(large.height() > small.height());
    }
};

KORVANA_TEST(BoardStylesTest)
#include "BoardStylesTest.moc"
