/*
 * Exercises the selection widgets by building each with a few options and, where choices matter, a
 * callback that records what is reported. The tests show the widget, pick entries through its real
 * popup, and compare the recorded reports with the widget's value, text and note. A widget must be
 * shown before an entry is picked, since the popup is clicked at its on-screen position. Fields
 * returned by the factory functions are owned by the test through unique_ptr.
 */
#include "core/app/Localization.h"
#include "shell/ui/SelectFields.h"
#include "tests/support/TestRegistry.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {
// Picks an entry the way a user does: open the list and click the entry.
void choose(QComboBox* combo, int index) {
    // The popup has to be exposed before its rows are laid out reliably, and the wait at the end
    // keeps a following choice from starting while this list is still open. A failed check returns
    // from this helper only; the calling test runs on and fails on its own comparisons.
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    // visualRect() is in viewport coordinates, which is why the click goes to the viewport and not
    // to the view itself.
    const QRect rect = view->visualRect(view->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTRY_VERIFY(!view->isVisible());
}

// The label function ignores the language it is given, so the text is the same in all of them. An
// empty label is enough where an option only names the initial selection: option(1, {}) selects
// the entry "One", because the match is made on the value.
SelectOption<int> option(int v, const QString& label) {
    return {v, [label](const KVLocalizations&) { return label; }};
}
}  // namespace

class SelectFieldsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stringSelectFieldWithEmptyEntry() {
        QList<std::optional<QString>> reported;
        // The check passes only for a present value, so the note is shown at the start, goes away
        // with a unit and returns with the empty entry.
        std::unique_ptr<SelectField<QString>> field(stringSelectField(
            QStringLiteral("Required"), std::nullopt, {QStringLiteral("kWh"), QStringLiteral("m³")},
            QStringLiteral("Unit"), [&reported](std::optional<QString> v) { reported << v; },
            [](std::optional<QString> v) { return v.has_value(); }));
        field->show();
        QCOMPARE(field->comboBox()->currentText(), QString());
        QCOMPARE(field->entryTexts(), (QStringList{QString(), QStringLiteral("kWh"), QStringLiteral("m³")}));
        QCOMPARE(field->frame()->labelText(), QStringLiteral("Unit *"));
        QVERIFY(field->frame()->noteShown());
        // The empty entry takes index 0 and shifts the units by one: index 1 is kWh and index 2 is
        // m³.
        choose(field->comboBox(), 2);
        QCOMPARE(field->value()->value, QStringLiteral("m³"));
        QVERIFY(!field->frame()->noteShown());
        choose(field->comboBox(), 0);
        // Going back to the empty entry counts as a choice too and is reported as nullopt, after
        // the m³ of the first pick.
        QCOMPARE(reported, (QList<std::optional<QString>>{QStringLiteral("m³"), std::nullopt}));
        QVERIFY(!field->value());
        QVERIFY(field->frame()->noteShown());
    }

    void requiredMessageFollowsTheChoice() {
        QList<std::optional<qint64>> reported;
        std::unique_ptr<SelectField<qint64>> field(intSelectField(
            std::nullopt, {9600, 19200}, QStringLiteral("Baud rate"), [&reported](std::optional<qint64> v) { reported << v; },
            [](std::optional<qint64> v) { return v.has_value(); }, true, QStringLiteral("Required")));
        field->show();
        QCOMPARE(field->frame()->note(), QStringLiteral("Required"));
        // There is no empty entry here, so an absent value means that no row is current, and index
        // 1 is the second rate, 19200.
        QCOMPARE(field->comboBox()->currentIndex(), -1);
        choose(field->comboBox(), 1);
        QVERIFY(!field->frame()->noteShown());
        QCOMPARE(reported, (QList<std::optional<qint64>>{19200}));
    }

    void messageWithoutCheckAlwaysShows() {
        // The value 9600 is among the options, yet the note shows: with no check function given,
        // nothing about the value can hide it.
        std::unique_ptr<SelectField<qint64>> field(
            intSelectField(9600, {9600}, QStringLiteral("Baud rate"), {}, {}, true, QStringLiteral("Check the wiring")));
        QVERIFY(field->frame()->noteShown());
    }

    // Only a choice of the user is reported; the owner's or the code's changes are not.
    void programmaticChangesAreNotReported() {
        int calls = 0;
        SelectField<int> field(QStringLiteral("Level"), {option(1, QStringLiteral("One")), option(2, QStringLiteral("Two"))},
                               option(1, {}), [&calls](const auto&) { ++calls; });
        field.show();
        QCOMPARE(field.comboBox()->currentText(), QStringLiteral("One"));
        // Besides proving that a change by code stays silent, this moves the box off the first
        // entry, so that the pick of index 0 below is a real change and brings the count to 1.
        field.comboBox()->setCurrentIndex(1);
        QCOMPARE(calls, 0);
        choose(field.comboBox(), 0);
        QCOMPARE(calls, 1);
        QCOMPARE(field.value()->value, 1);
    }

    void disabledFieldShowsValueButDoesNotOpen() {
        std::unique_ptr<SelectField<qint64>> field(intSelectField(8, {7, 8}, QStringLiteral("Data bits"), {}, {}, false));
        QCOMPARE(field->comboBox()->currentText(), QStringLiteral("8"));
        QVERIFY(!field->comboBox()->isEnabled());
    }

    void doubleLabelsUseFractionDigits() {
        // The last argument, 1, limits the fraction digits without padding: 0.5 stays "0.5", 1.0
        // becomes "1" and 1.26 is rounded to "1.3".
        std::unique_ptr<SelectField<double>> field(
            doubleSelectField(std::nullopt, {0.5, 1.0, 1.26}, QStringLiteral("Stop bits"), {}, {}, {}, false, 1));
        QCOMPARE(field->entryTexts(), (QStringList{QStringLiteral("0.5"), QStringLiteral("1"), QStringLiteral("1.3")}));
        // With no digit limit 1.5 keeps its own digits. The unit follows after a space, but the
        // empty entry that comes first stays bare.
        std::unique_ptr<SelectField<double>> withUnit(
            doubleSelectField(1.5, {1.5}, QStringLiteral("Size"), {}, {}, {}, false, std::nullopt, true, QStringLiteral("px")));
        QCOMPARE(withUnit->entryTexts(), (QStringList{QString(), QStringLiteral("1.5 px")}));
        QCOMPARE(withUnit->comboBox()->currentText(), QStringLiteral("1.5 px"));
    }

    void suggestTextFieldParsesTypedAndPickedText() {
        QList<std::optional<int>> reported;
        // The initial value 1 is not among the suggestions and is still shown, since the text
        // comes from the formatting function and not from the list.
        SuggestTextField<int> field(
            QStringLiteral("Length"), {option(2, QStringLiteral("2")), option(4, QStringLiteral("4"))}, 1,
            [](const QString& t) {
                bool ok = false;
                // toInt() returns 0 on failure, so only the flag separates unreadable text from a
                // typed 0.
                const int v = t.toInt(&ok);
                return ok ? std::optional<int>(v) : std::nullopt;
            },
            [&reported](const std::optional<int>& v) { reported << v; }, [](const int& v) { return QString::number(v); });
        field.show();
        QCOMPARE(field.text(), QStringLiteral("1"));
        // Adding x to the text "1" leaves something that does not parse, so nullopt is reported.
        // Picking index 1 then puts "4" in its place, which parses to 4.
        QTest::keyClicks(field.comboBox()->lineEdit(), QStringLiteral("x"));
        choose(field.comboBox(), 1);
        QCOMPARE(reported, (QList<std::optional<int>>{std::nullopt, 4}));
    }

    void enumComboBoxStartsEmptyAndReportsChoices() {
        QList<MessageType> reported;
        // Without an initial value the box starts blank, but no blank entry is added: index 0 is
        // info and index 1 is error.
        EnumComboBox<MessageType> box({MessageType::info, MessageType::error}, std::nullopt,
                                      [](const MessageType& t) { return enumName(t); },
                                      [&reported](const MessageType& t) { reported << t; });
        box.show();
        QCOMPARE(box.currentText(), QString());
        choose(&box, 1);
        QCOMPARE(box.value(), std::optional(MessageType::error));
        QCOMPARE(reported, QList<MessageType>{MessageType::error});
    }

    // The label, 10 px, then the drop-down; a choice is kept and reported, a change by code is not.
    void optionComboBoxReportsChoices() {
        QList<int> reported;
        OptionComboBox<int> box(QStringLiteral("Observation period"),
                                {option(1, QStringLiteral("1 minute")), option(5, QStringLiteral("5 minutes"))}, option(1, {}),
                                [&reported](const SelectOption<int>& o) { reported << o.value; });
        box.show();
        // Positions are measured below, and they are final only once the window is exposed and its
        // layout has been applied.
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QComboBox* combo = box.comboBox();
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), QStringLiteral("1 minute"));
        auto* label = box.findChild<QLabel*>();
        QCOMPARE(label->text(), QStringLiteral("Observation period"));
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1. A label from x
        // 0 with width 100 has right() 99, so a combo at x 110 gives 110 - 99 - 1 = 10.
        QCOMPARE(combo->x() - label->geometry().right() - 1, 10);
        QCOMPARE(label->font().pixelSize(), 16);
        combo->setCurrentIndex(0);
        QVERIFY(reported.isEmpty());
        choose(combo, 1);
        QCOMPARE(combo->currentText(), QStringLiteral("5 minutes"));
        QCOMPARE(reported, QList<int>{5});
    }

    void optionDropdownIsAsWideAsItsContent() {
        OptionDropdown<int> narrow({option(1, QStringLiteral("A"))}, std::nullopt, {});
        OptionDropdown<int> wide({option(1, QStringLiteral("A much longer parameter name"))}, std::nullopt, {});
        // Comparing two hints keeps the test independent of the style's frame and arrow width,
        // which both boxes share; the 100 px margin can then come only from the longer text. Size
        // hints need no visible widget, so neither box is shown.
        QVERIFY(wide.sizeHint().width() > narrow.sizeHint().width() + 100);
    }
};

KORVANA_TEST(SelectFieldsTest)
#include "SelectFieldsTest.moc"
