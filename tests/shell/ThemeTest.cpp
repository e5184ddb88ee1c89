/*
 * Pins down the look of the shell: the light and dark palettes, the named text styles, colour
 * opacity and the icon font. Named styles are checked against a default AppTextStyles, whose sizes
 * and weights are in turn fixed by a table of literal values, so changing a base style means
 * changing that table too. Icons are followed from glyph key to code point, then to the bundled
 * font file and finally to drawn pixels.
 */
#include "shell/ui/AppTheme.h"
#include "shell/ui/IconFont.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QRawFont>
#include <QTest>

using StyleOf = AppTextStyle (*)(const AppTheme&);
// Qt Test stores column values as QVariant, so these types must be registered before addColumn()
// and QFETCH can use them. StyleOf is a plain function pointer, which only lambdas without
// captures convert to.
Q_DECLARE_METATYPE(StyleOf)
Q_DECLARE_METATYPE(AppTextStyle)

class ThemeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Comparing addresses instead of contents proves that repeated calls return the same theme
    // object, and that a null argument to appThemeOf() falls back to the light theme.
    void themesAreBuiltOnceAndDiffer() {
        QCOMPARE(&appThemeOf(nullptr), &AppTheme::light());
        QCOMPARE(&AppTheme::light(), &AppTheme::light());
        QCOMPARE(&AppTheme::dark(), &AppTheme::dark());
        QCOMPARE(AppTheme::light().palette().titleBarBackground(), QColor(255, 255, 255));
        QCOMPARE(AppTheme::dark().palette().titleBarBackground(), QColor(48, 48, 48));
        const QColor titleText = AppTheme::light().palette().titleBarText();
        QCOMPARE(titleText.alpha(), 255);
        QCOMPARE(titleText.red(), 48);
        QCOMPARE(titleText.green(), 48);
        // Every other slot is shared by both palettes.
        for (int slot = 1; slot <= 20; ++slot)
            QCOMPARE(AppTheme::dark().palette().slot(slot), AppTheme::light().palette().slot(slot));
    }

    void namedStylesChangeOnlyTheColour_data() {
        QTest::addColumn<StyleOf>("styleOf");
        QTest::addColumn<AppTextStyle>("base");
        QTest::addColumn<QColor>("color");
        // The base styles come from a separate, default-constructed table, so a row fails if the
        // light theme's style differs from it in size, line height or weight.
        const AppTextStyles s;
        const QColor dark(33, 33, 33), accent(54, 146, 84), danger(198, 40, 40), given(1, 2, 3);
        QTest::newRow("darkLabel") << StyleOf([](const AppTheme& t) { return t.darkLabelStyle(); }) << s.label << dark;
        QTest::newRow("accentLabel") << StyleOf([](const AppTheme& t) { return t.accentLabelStyle(); }) << s.label << accent;
        QTest::newRow("dangerLabel") << StyleOf([](const AppTheme& t) { return t.dangerLabelStyle(); }) << s.label << danger;
        QTest::newRow("whiteLabel") << StyleOf([](const AppTheme& t) { return t.whiteLabelStyle(); }) << s.label << QColor(Qt::white);
        // The colour is written out again inside the lambda because capturing "given" would stop
        // the lambda from converting to StyleOf. Both values must be changed together.
        QTest::newRow("labelWithColor") << StyleOf([](const AppTheme& t) { return t.labelStyleWithColor(QColor(1, 2, 3)); }) << s.label << given;
        QTest::newRow("darkHeadline") << StyleOf([](const AppTheme& t) { return t.darkHeadlineStyle(); }) << s.headline << dark;
        QTest::newRow("headlineWithColor") << StyleOf([](const AppTheme& t) { return t.headlineStyleWithColor(QColor(1, 2, 3)); }) << s.headline << given;
        QTest::newRow("darkTitle") << StyleOf([](const AppTheme& t) { return t.darkTitleStyle(); }) << s.title << dark;
        QTest::newRow("darkSubtitle") << StyleOf([](const AppTheme& t) { return t.darkSubtitleStyle(); }) << s.subtitle << dark;
        QTest::newRow("subtitleWithColor") << StyleOf([](const AppTheme& t) { return t.subtitleStyleWithColor(QColor(1, 2, 3)); }) << s.subtitle << given;
        QTest::newRow("darkBodyLarge") << StyleOf([](const AppTheme& t) { return t.darkBodyLargeStyle(); }) << s.bodyLarge << dark;
        QTest::newRow("darkBody") << StyleOf([](const AppTheme& t) { return t.darkBodyStyle(); }) << s.body << dark;
        QTest::newRow("dangerBody") << StyleOf([](const AppTheme& t) { return t.dangerBodyStyle(); }) << s.body << danger;
        QTest::newRow("bodyWithColor") << StyleOf([](const AppTheme& t) { return t.bodyStyleWithColor(QColor(1, 2, 3)); }) << s.body << given;
        // The caption takes the title bar's text colour, 48, and not the 33 used by the dark
        // styles above.
        QTest::newRow("titleBarCaption") << StyleOf([](const AppTheme& t) { return t.titleBarCaptionStyle(); }) << s.caption << QColor(48, 48, 48);
    }
    void namedStylesChangeOnlyTheColour() {
        QFETCH(StyleOf, styleOf);
        QFETCH(AppTextStyle, base);
        QFETCH(QColor, color);
        const AppTextStyle style = styleOf(AppTheme::light());
        QCOMPARE(style.size, base.size);
        QCOMPARE(style.lineHeight, base.lineHeight);
        QCOMPARE(style.weight, base.weight);
        QCOMPARE(style.color, color);
        // QFont takes whole pixels, so the size is rounded to the nearest one. The weight is
        // passed on as the same number, for example 500 for labels.
        QCOMPARE(style.font().pixelSize(), qRound(base.size));
        QCOMPARE(style.font().weight(), QFont::Weight(base.weight));
    }

    // The values are size, line height, weight and colour. The empty braces leave an invalid
    // QColor, so a base style carries no colour until a named style supplies one.
    void textStyleTable() {
        const AppTextStyles s;
        QCOMPARE(s.display, (AppTextStyle{25, 32, 600, {}}));
        QCOMPARE(s.headline, (AppTextStyle{22, 32, 400, {}}));
        QCOMPARE(s.title, (AppTextStyle{18, 24, 400, {}}));
        QCOMPARE(s.subtitle, (AppTextStyle{16, 24, 700, {}}));
        QCOMPARE(s.bodyLarge, (AppTextStyle{18, 28, 400, {}}));
        QCOMPARE(s.label, (AppTextStyle{15, 20, 500, {}}));
        QCOMPARE(s.body, (AppTextStyle{14, 20, 400, {}}));
        QCOMPARE(s.caption, (AppTextStyle{13, 20, 400, {}}));
        // The ratio is line height divided by font size, here 20 / 15, about 1.33.
        QCOMPARE(s.label.lineHeightRatio(), 20.0 / 15.0);
    }

    // Alpha is opacity times 255, rounded to the nearest integer: 0.16 gives 40.8 and so 41, where
    // truncation would give 40; 0.24 gives 61.2 and so 61; 0.36 gives 91.8 and so 92.
    void colorWithOpacityRoundsAlpha_data() {
        QTest::addColumn<double>("opacity");
        QTest::addColumn<int>("alpha");
        QTest::newRow("16%") << 0.16 << 41;
        QTest::newRow("24%") << 0.24 << 61;
        QTest::newRow("36%") << 0.36 << 92;
        QTest::newRow("none") << 0.0 << 0;
        QTest::newRow("full") << 1.0 << 255;
    }
    void colorWithOpacityRoundsAlpha() {
        QFETCH(double, opacity);
        QFETCH(int, alpha);
        const QColor c = colorWithOpacity(QColor(10, 20, 30), opacity);
        QCOMPARE(c.alpha(), alpha);
        // The mask leaves only the red, green and blue bytes, which the opacity must not alter.
        QCOMPARE(c.rgb() & 0xFFFFFF, QColor(10, 20, 30).rgb() & 0xFFFFFF);
    }

    void everyIconIsInTheBundledFont() {
        QVERIFY(QFile::exists(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf")));
        QFile file(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QRawFont raw(file.readAll(), 24);
        // Checked first because an invalid font supports no characters, and the loop would then
        // blame the first icon.
        QVERIFY(raw.isValid());
        QSet<char32_t> keys;
        for (const auto& [glyph, codePoint] : iconTable()) {
            // A repeated key would make the lookup ambiguous, so it fails here. The message prints
            // the offending key in hexadecimal.
            QVERIFY2(!keys.contains(glyph), qPrintable(QString::number(uint(glyph), 16)));
            keys.insert(glyph);
            QVERIFY2(raw.supportsCharacter(codePoint), qPrintable(QString::number(uint(glyph), 16)));
        }
        QCOMPARE(materialCodePoint(Glyph::save), char32_t(0xE161));
        // A key that is not in the table gives code point 0 and an empty text instead of some
        // fallback icon.
        QCOMPARE(materialCodePoint(0x1234), char32_t(0));
        QVERIFY(iconText(0x1234).isEmpty());
    }

    // Counts pixels that are more than half opaque, which ignores faint antialiased edges. A blank
    // pixmap scores 0 and fails; the bounds come from the image itself, so its size need not be
    // 24.
    void iconsAreDrawn() {
        const QImage img = iconPixmap(Glyph::add, 24, Qt::black).toImage();
        int inked = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) inked += qAlpha(img.pixel(x, y)) > 128;
        QVERIFY(inked > 20);
    }
};

KORVANA_TEST(ThemeTest)
#include "ThemeTest.moc"
