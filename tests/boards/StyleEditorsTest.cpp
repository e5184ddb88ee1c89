/*
 * Works the text style and box style fields the way a user would, with simulated clicks and keys,
 * and checks what they report and show. A test builds a field over a bench's context, clicks its
 * box to raise the dialog, picks entries there and presses Save or Cancel. The outcome is then
 * awaited before it is compared, because a report or the closing may come after the button press.
 * The last test first installs a configuration of its own, as the option lists are read from it.
 */
#include "boards/StyleEditors.h"
#include "tests/boards/BoardsFixture.h"
#include "tests/boards/EditorDriver.h"
#include "tests/support/TestRegistry.h"

#include <QLabel>
#include <QTest>

using namespace boardtests;

namespace {
// A user configuration file with the given keys over the board sizes it must hold.
AppConfig userConfig(const char* keys) {
    // The keys go in before the closing brace, with a comma only if there are some, since JSON
    // allows no comma before a brace. They must be whole pairs: "fontSize": [] makes the text end
    // in , "fontSize": []}.
    const std::string text = std::string(R"({"textBoardSize": {"width": [2], "height": [2]},
        "lineBoardSize": {"width": [4], "height": [3]}, "columnBoardSize": {"width": [4], "height": [3]})") +
                             (keys[0] ? ", " : "") + keys + "}";
    return AppConfig::fromJson(Json::parse(text));
}
}  // namespace

// The text style and box style fields and their editors.
class StyleEditorsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<EditorBench> m_bench;

private Q_SLOTS:
    // Qt Test calls init before each test function and cleanup after it, so every test has a bench
    // of its own.
    void init() { m_bench = std::make_unique<EditorBench>(); }
    void cleanup() { m_bench.reset(); }

    void theTextStyleFieldPreviewsWhatTheEditorChose() {
        std::optional<TextStyleSetting> reported;
        const AppTextStyle base{15, 20, 500, QColor(33, 33, 33)};
        TextStyleField* field = textStyleField(base, std::nullopt, u"Style"_qs,
                                               [&](const TextStyleSetting& s) { reported = s; }, m_bench->context());
        field->show();
        // The base style has a size and a weight, yet the text is empty: it names what the setting
        // itself sets, and here there is no setting.
        QCOMPARE(field->shownText(), QString());
        click(field->box());
        ContentDialog* dialog = dialogAbove();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), u"Style"_qs);
        QCOMPARE(entries(dialog, u"fontStyle"_qs), (QStringList{u""_qs, u"Normal"_qs, u"Italic"_qs}));
        QCOMPARE(entries(dialog, u"fontWeight"_qs), (QStringList{u""_qs, u"Normal"_qs, u"Medium"_qs, u"Bold"_qs}));
        QVERIFY(choose(dialog, u"fontSize"_qs, u"24"_qs));
        QVERIFY(choose(dialog, u"fontWeight"_qs, u"Bold"_qs));
        QVERIFY(choose(dialog, u"fontStyle"_qs, u"Italic"_qs));
        auto* color = shown<ColorField>(dialog, u"color"_qs);
        ColorGrid* grid = color->openFlyout();
        QTest::mouseClick(grid->presetButtons().at(3), Qt::LeftButton);  // 0xFFC62828
        QTest::keyClick(grid, Qt::Key_Escape);
        pressSave(dialog);
        // The callback may run after pressSave returns, so this polls for up to 3 seconds. Only
        // then may the optional be dereferenced.
        QTRY_VERIFY_WITH_TIMEOUT(reported.has_value(), 3000);
        QCOMPARE(*reported, (TextStyleSetting{0xFFC62828, 24.0, FontStyle::italic, FontWeightEnum::bold}));
        QCOMPARE(field->shownText(), u"Font size: 24, Font weight: bold, Font style: italic"_qs);
        // The label inside the box wears the chosen style itself, so its font is checked as well
        // as its words.
        auto* text = field->box()->findChild<QLabel*>();
        QCOMPARE(text->font().pixelSize(), 24);
        QVERIFY(text->font().bold() && text->font().italic());
    }

    void anEmptyTextStyleIsAStyleWithNothingSet() {
        std::optional<TextStyleSetting> reported;
        const TextStyleSetting current{0xFF000000, 12.0, std::nullopt, FontWeightEnum::medium};
        TextStyleField* field = textStyleField(AppTextStyle{}, current, u"Style"_qs,
                                               [&](const TextStyleSetting& s) { reported = s; }, m_bench->context());
        field->show();
        // The colour is set too but has no part in the text, and the unset font style is left out.
        QCOMPARE(field->shownText(), u"Font size: 12, Font weight: medium"_qs);
        click(field->box());
        ContentDialog* dialog = dialogAbove();
        // The empty first entry means "not set", so choosing it removes the 12 from the style.
        QVERIFY(choose(dialog, u"fontSize"_qs, u""_qs));
        QVERIFY(choose(dialog, u"fontWeight"_qs, u""_qs));
        auto* color = shown<ColorField>(dialog, u"color"_qs);
        ColorGrid* grid = color->openFlyout();
        QTest::mouseClick(grid->clearButton(), Qt::LeftButton);
        QTest::keyClick(grid, Qt::Key_Escape);
        pressSave(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(reported.has_value(), 3000);
        QCOMPARE(*reported, TextStyleSetting{});
        QCOMPARE(field->shownText(), QString());
        QVERIFY(field->value().has_value());  // a style, with nothing set
    }

    void cancelChangesNothing() {
        // Counting the calls shows that none was made, which the contents of a report could not.
        int reports = 0;
        TextStyleField* field = textStyleField(AppTextStyle{}, TextStyleSetting{std::nullopt, 12.0, {}, {}},
                                               u"Style"_qs, [&](const TextStyleSetting&) { ++reports; },
                                               m_bench->context());
        field->show();
        click(field->box());
        ContentDialog* dialog = dialogAbove();
        QVERIFY(choose(dialog, u"fontSize"_qs, u"40"_qs));
        pressCancel(dialog);
        // The count is compared once no dialog is left, so that a report made while closing would
        // be included.
        QTRY_VERIFY_WITH_TIMEOUT(!ContentDialog::topDialog(), 3000);
        QCOMPARE(reports, 0);
        QCOMPARE(field->shownText(), u"Font size: 12"_qs);
    }

    void theBoxStyleField() {
        // Each report is kept in order. The inner optional has a meaning of its own: an empty one
        // says that the box style was removed, while an empty vector says that nothing was
        // reported.
        std::vector<std::optional<BoxStyle>> reported;
        BoxStyleField field(u"Layout"_qs, std::nullopt, [&](const std::optional<BoxStyle>& s) { reported.push_back(s); },
                            m_bench->context());
        field.show();
        QVERIFY(field.showsEmpty());
        click(field.box());
        ContentDialog* dialog = dialogAbove();
        QCOMPARE(dialog->title(), u"Layout"_qs);
        QCOMPARE(entries(dialog, u"borderWidth"_qs),
                 (QStringList{u""_qs, u"0"_qs, u"0.5"_qs, u"1"_qs, u"1.5"_qs, u"2"_qs, u"3"_qs, u"4"_qs}));
        ColorGrid* grid = shown<ColorField>(dialog, u"borderColor"_qs)->openFlyout();
        QTest::mouseClick(grid->presetButtons().at(6), Qt::LeftButton);  // 0xFF2E7D32
        QTest::keyClick(grid, Qt::Key_Escape);
        QVERIFY(choose(dialog, u"borderWidth"_qs, u"2"_qs));
        QVERIFY(choose(dialog, u"borderRadius"_qs, u"8"_qs));
        pressSave(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(reported.size(), size_t(1), 3000);
        QCOMPARE(reported[0], std::optional<BoxStyle>(BoxStyle{std::nullopt, 0xFF2E7D32, 2.0, 8.0}));
        QVERIFY(!field.showsEmpty());
        // The box shows the frame: a green border over a transparent inside.
        const QImage face = field.box()->grab().toImage();
        // Half the width is clear of the corners rounded by 8, and row 1, the second from the top,
        // is still within the border of width 2.
        QCOMPARE(face.pixelColor(face.width() / 2, 1), QColor(0x2E, 0x7D, 0x32));
        // Emptied again: none, shown as "Empty".
        click(field.box());
        // The second click raises another dialog, so both the dialog and the colour grid are
        // looked up again instead of using the earlier pointers.
        dialog = dialogAbove();
        QVERIFY(choose(dialog, u"borderWidth"_qs, u""_qs));
        QVERIFY(choose(dialog, u"borderRadius"_qs, u""_qs));
        grid = shown<ColorField>(dialog, u"borderColor"_qs)->openFlyout();
        QTest::mouseClick(grid->clearButton(), Qt::LeftButton);
        QTest::keyClick(grid, Qt::Key_Escape);
        pressSave(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(reported.size(), size_t(2), 3000);
        // With the last of its values cleared the box style becomes no style at all, unlike the
        // text style field, which keeps a style with nothing set.
        QCOMPARE(reported[1], std::optional<BoxStyle>());
        QVERIFY(field.showsEmpty());
        QCOMPARE(field.box()->text(), u"Empty"_qs);
    }

    void optionListsComeFromTheConfiguration() {
        // The user file's lists win, also when empty; a missing key falls back to the default file.
        installConfig(userConfig(R"("fontSize": [], "borderWidth": [1.25], "fractionDigit": [-1, 3, 40, 3])"));
        QCOMPARE(fontSizeOptions(), QList<double>{});
        QCOMPARE(borderWidthOptions(), QList<double>{1.25});
        QCOMPARE(borderRadiusOptions().size(), 8);
        // -1 becomes 0, 40 becomes 15 and the second 3 is dropped, leaving three entries from
        // four.
        QCOMPARE(fractionDigitOptions(), (QList<qint64>{0, 3, 15}));  // clamped to 0..15, once each
        TextStyleField* field = textStyleField(AppTextStyle{}, std::nullopt, u"Style"_qs, {}, m_bench->context());
        field->show();
        click(field->box());
        ContentDialog* dialog = dialogAbove();
        // The "not set" entry does not come from the configured list, so it remains when that list
        // is empty.
        QCOMPARE(entries(dialog, u"fontSize"_qs), QStringList{u""_qs});
        pressCancel(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!ContentDialog::topDialog(), 3000);
    }
};

KORVANA_TEST(StyleEditorsTest)
#include "StyleEditorsTest.moc"
