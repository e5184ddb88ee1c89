// The price expression dialog and the price rows of the cost report form.

#include "reports/PriceExpressionEditor.h"
#include "reports/PriceExpressionField.h"
#include "core/app/Localization.h"
#include "core/app/Log.h"
#include "shell/ui/PickerFields.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/TextFields.h"
#include "tests/shell/PopupDriver.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using testsupport::buttonWithText;
using testsupport::chooseComboEntry;
using testsupport::openDialogs;
using testsupport::StartedTask;

// Test data tables keep their values in QVariant, so addColumn, newRow and QFETCH need
// std::optional<PriceExpression> known as a metatype. The macro specialises a Qt template and
// therefore stands outside the anonymous namespace below.
Q_DECLARE_METATYPE(std::optional<PriceExpression>)

namespace {
// Builds the stored form of a daily price: daily("08:00-18:30", 2.5) gives the text "Daily
// 08:00-18:30" and the price 2.5. The span is read as Latin-1, so it should hold plain characters
// only.
PriceExpression daily(const char* span, double price) {
    return {QStringLiteral("Daily ") + QString::fromLatin1(span), price};
}
PriceExpression weekly(const char* span, double price) {
    return {QStringLiteral("Weekly ") + QString::fromLatin1(span), price};
}
// None is an expression without a price of its own, so the second member is empty and not 0.
const PriceExpression kNone{QStringLiteral("None"), std::nullopt};
const QList<PriceTimeMode> kAllModes{PriceTimeMode::none, PriceTimeMode::daily, PriceTimeMode::weekly};
// The modes left over when None may not be chosen, as for a second expression beside an existing
// one.
const QList<PriceTimeMode> kTimedModes{PriceTimeMode::daily, PriceTimeMode::weekly};

// Gives null while no dialog is open, so the tests can poll it with QTRY_VERIFY until the editor's
// task has put its dialog on screen.
ContentDialog* theDialog() { return openDialogs().isEmpty() ? nullptr : openDialogs().first(); }

// The editor the rows open, answering what the test set and recording what it was asked.
struct FakeOpener {
    // One request as a row made it. current is empty when the row that adds an expression was
    // clicked, and holds the row's expression otherwise.
    struct Call {
        QString title;
        QList<PriceTimeMode> modes;
        std::optional<PriceExpression> current;
    };
    QList<Call> calls;
    // Empty unless a test sets it, which the rows take as a cancelled editor and so change
    // nothing.
    std::optional<PriceExpression> answer;

    // The lambda keeps a pointer to this object, so the FakeOpener must outlive the list that
    // holds the opener. The tests declare it before the list, which makes it go last.
    PriceListFields::Opener opener() {
        return [this](QWidget*, const QString& title, const QList<PriceTimeMode>& modes,
                      std::optional<PriceExpression> current) -> QCoro::Task<std::optional<PriceExpression>> {
            // Copied into the record before the task finishes, since title and modes are
            // references that belong to the caller.
            calls.append({title, modes, current});
            co_return answer;
        };
    }
};

// Labels in the order of the rows. A row that is not a picker field is skipped, so a wrong kind of
// row shows up as a missing label and not as a crash.
QStringList rowLabels(const PriceListFields& list) {
    QStringList labels;
    for (QWidget* row : list.rows())
        if (auto* field = qobject_cast<PickerFieldBase*>(row)) labels << field->frame()->labelText();
    return labels;
}
}  // namespace

// The tests climb from the plain form to the dialog around it, then to a single row and the whole
// list of rows. The form tests need no window. The row and list tests replace the dialog with an
// opener of their own, so only two tests open the real one.
class PriceExpressionEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each of its data rows. The labels, modes and messages
    // below are compared as English text, so the language must not depend on the machine.
    void init() { setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En)); }

    // An invalid QDateTime in from or to means that the form's own value is left alone, not that
    // an invalid time is written to it.
    void formGivesAnExpressionOnlyWhenComplete_data() {
        QTest::addColumn<std::optional<PriceTimeMode>>("mode");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<std::optional<double>>("price");
        QTest::addColumn<std::optional<PriceExpression>>("expected");
        const QDateTime tue0800(QDate(2024, 1, 2), QTime(8, 0));
        const QDateTime fri1830(QDate(2024, 1, 5), QTime(18, 30));
        // The price of 5 is dropped: the expected kNone has none, because a None expression
        // carries no price from the form.
        QTest::newRow("none without a price") << std::optional(PriceTimeMode::none) << QDateTime() << QDateTime()
                                              << std::optional(5.0) << std::optional(kNone);
        // Only the clock times count for a daily price. The dates, a Tuesday and a Friday, leave
        // no trace in "08:00-18:30".
        QTest::newRow("daily") << std::optional(PriceTimeMode::daily) << tue0800 << fri1830 << std::optional(2.5)
                               << std::optional(daily("08:00-18:30", 2.5));
        // A weekly price takes the weekday from the date: 2 January 2024 is a Tuesday and 5
        // January a Friday. The price of -1 shows that the form itself accepts negative prices.
        QTest::newRow("weekly") << std::optional(PriceTimeMode::weekly) << tue0800 << fri1830 << std::optional(-1.0)
                                << std::optional(weekly("Tue|08:00-Fri|18:30", -1.0));
        QTest::newRow("no mode") << std::optional<PriceTimeMode>() << tue0800 << fri1830 << std::optional(2.0)
                                 << std::optional<PriceExpression>();
        QTest::newRow("no price") << std::optional(PriceTimeMode::daily) << tue0800 << fri1830
                                  << std::optional<double>() << std::optional<PriceExpression>();
        // The start and the price are there, but a form made from no expression has no end, so the
        // missing one keeps it incomplete.
        QTest::newRow("no end") << std::optional(PriceTimeMode::weekly) << tue0800 << QDateTime() << std::optional(2.0)
                                << std::optional<PriceExpression>();
    }
    void formGivesAnExpressionOnlyWhenComplete() {
        QFETCH(std::optional<PriceTimeMode>, mode);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(std::optional<double>, price);
        QFETCH(std::optional<PriceExpression>, expected);
        PriceExpressionForm form = PriceExpressionForm::of(kAllModes, std::nullopt);
        // The mode comes first and the times and price after it, so whatever setMode does to the
        // other fields cannot overwrite the values of the data row.
        form.setMode(mode);
        if (from.isValid()) form.from = from;
        if (to.isValid()) form.to = to;
        form.price = price;
        QCOMPARE(form.toPriceExpression(), expected);
    }

    void formOfAnExpressionGivesItBack_data() {
        QTest::addColumn<PriceExpression>("expression");
        // The end is earlier on the clock than the start, so the form has to keep a window that
        // runs into the next day.
        QTest::newRow("daily across midnight") << daily("22:00-06:00", 1.5);
        QTest::newRow("weekly") << weekly("Mon|08:00-Fri|18:00", 4.0);
        // At the reference time, Sunday 21:00, this window is already running and ends on the
        // following Monday, so its two ends fall into different calendar weeks.
        QTest::newRow("weekly across Sunday") << weekly("Sat|20:00-Mon|06:00", 0.5);
        QTest::newRow("none") << kNone;
    }
    void formOfAnExpressionGivesItBack() {
        QFETCH(PriceExpression, expression);
        // A Sunday evening: the week's window began days ago.
        const QDateTime reference(QDate(2024, 3, 10), QTime(21, 0));
        // The reference is handed in and not read from the clock, so the dates the form picks for
        // its fields do not depend on the day the test runs.
        const PriceExpressionForm form = PriceExpressionForm::of(kAllModes, expression, reference);
        QCOMPARE(form.toPriceExpression(), std::optional(expression));
    }

    // None is not among the timed modes, so the form does not keep it as a hidden choice. It
    // starts without a mode and gives no expression until one is chosen.
    void modeNotOfferedIsLeftEmpty() {
        const PriceExpressionForm form = PriceExpressionForm::of(kTimedModes, kNone);
        QCOMPARE(form.mode, std::optional<PriceTimeMode>());
        QCOMPARE(form.toPriceExpression(), std::optional<PriceExpression>());
    }

    void dialogShowsTheFieldsOfTheType() {
        QWidget window;
        window.resize(800, 900);
        window.show();
        StartedTask<std::optional<PriceExpression>> editor(
            openPriceExpressionEditor(&window, QStringLiteral("Price #1"), kAllModes, std::nullopt));
        // The dialog need not be there as soon as the task is started, so it is awaited before
        // anything in it is looked up.
        QTRY_VERIFY_WITH_TIMEOUT(theDialog(), 3000);
        // A QPointer turns null once the dialog is deleted, which a plain pointer would not show.
        QPointer<ContentDialog> dialog = theDialog();
        QCOMPARE(dialog->title(), QStringLiteral("Price #1"));
        auto* mode = dialog->findChild<SelectFieldBase*>(QStringLiteral("priceMode"));
        // Only the last three entries are compared, so an entry in front of them, such as one for
        // no choice, would not fail the test.
        QCOMPARE(mode->entryTexts().mid(mode->entryTexts().size() - 3), (QStringList{"None", "Daily", "Weekly"}));
        // Without an expression no mode is chosen yet, and the time fields belong to a mode.
        QVERIFY(!dialog->findChild<DateTimeField*>());

        // An incomplete daily price: every missing field says so, and the dialog stays.
        chooseComboEntry(mode->comboBox(), QStringLiteral("Daily"));
        QTRY_VERIFY(dialog->findChild<DateTimeField*>(QStringLiteral("priceFrom")));
        QTest::mouseClick(buttonWithText(dialog, QStringLiteral("Save")), Qt::LeftButton);
        // Gives a save that wrongly went through the time to finish the task. Checked at once,
        // done() could be false merely because the event loop had not run.
        QTest::qWait(50);
        QVERIFY(!editor.done());
        // The fields are looked up only after the mode was chosen, as they do not exist before
        // that.
        auto* from = dialog->findChild<DateTimeField*>(QStringLiteral("priceFrom"));
        auto* to = dialog->findChild<DateTimeField*>(QStringLiteral("priceTo"));
        auto* price = dialog->findChild<AppTextField*>(QStringLiteral("priceValue"));
        QVERIFY(from->messageShown() && to->messageShown() && price->messageShown());
        QCOMPARE(price->message(), QStringLiteral("Required"));

        from->pick(QDateTime(QDate(2024, 1, 1), QTime(22, 0)));
        // The end lies before the start on the same date. For a daily price this is valid and
        // means the next morning, hence "22:00-06:00" in the result.
        to->pick(QDateTime(QDate(2024, 1, 1), QTime(6, 0)));
        QTest::keyClicks(price->lineEdit(), QStringLiteral("1.x25"));  // the letter is refused
        QCOMPARE(price->text(), QStringLiteral("1.25"));
        QTest::mouseClick(buttonWithText(dialog, QStringLiteral("Save")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(editor.done(), 3000);
        // The result is read only after done() was seen, since the task has nothing to give while
        // the dialog is open.
        QCOMPARE(editor.result(), std::optional(daily("22:00-06:00", 1.25)));
    }

    void switchingToNoneHidesTheTimesAndSavesNone() {
        QWidget window;
        window.resize(800, 900);
        window.show();
        StartedTask<std::optional<PriceExpression>> editor(openPriceExpressionEditor(
            &window, QStringLiteral("Price #1"), kAllModes, weekly("Mon|08:00-Fri|18:00", 4.0)));
        QTRY_VERIFY_WITH_TIMEOUT(theDialog(), 3000);
        QPointer<ContentDialog> dialog = theDialog();
        // Looked up without waiting: the weekly expression sets the mode from the start, so the
        // time fields are there with the dialog.
        auto* from = dialog->findChild<DateTimeField*>(QStringLiteral("priceFrom"));
        QVERIFY(from);
        // 4.0 is shown as "4", without a decimal point or trailing zeros.
        QCOMPARE(dialog->findChild<AppTextField*>(QStringLiteral("priceValue"))->text(), QStringLiteral("4"));
        chooseComboEntry(dialog->findChild<SelectFieldBase*>(QStringLiteral("priceMode"))->comboBox(),
                         QStringLiteral("None"));
        // Matches a time field of any name, so both the start and the end must be gone, not just
        // one of them.
        QTRY_VERIFY(!dialog->findChild<DateTimeField*>());
        QVERIFY(!dialog->findChild<AppTextField*>(QStringLiteral("priceValue")));
        QTest::mouseClick(buttonWithText(dialog, QStringLiteral("Save")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(editor.done(), 3000);
        // The 4 that stood in the price field is not saved with None.
        QCOMPARE(editor.result(), std::optional(kNone));
    }

    // The modes each row offers: none only while it could be the only expression.
    // A price row is titled "Price #<row>"; its picker opens the editor with that title and the
    // modes offered, reports what the editor saved, and nothing when it was cancelled.
    void priceRowOpensTheEditorWithItsTitle() {
        QStringList titles;
        QList<PriceExpression> reported;
        // None with a price is not what the form would give. It is used here because it differs
        // from kNone, so the comparison below shows that the row reports the answer unchanged.
        std::optional<PriceExpression> answer = PriceExpression{QStringLiteral("None"), 0.25};
        // The field is declared after titles, reported and answer and so is destroyed before them.
        // Its two callbacks hold references to these.
        std::unique_ptr<PriceExpressionField> field(priceExpressionField(
            2, std::nullopt, {PriceTimeMode::none, PriceTimeMode::daily},
            [&titles, &answer](QWidget*, const QString& title, const QList<PriceTimeMode>& modes,
                               std::optional<PriceExpression>) -> QCoro::Task<std::optional<PriceExpression>> {
                // Title and number of modes in one text: "Price #2/2" is row 2 with two modes
                // offered.
                titles << title + QStringLiteral("/") + QString::number(modes.size());
                co_return std::optional<PriceExpression>(answer);  // a copy: the task takes what it returns
            },
            [&reported](const PriceExpression& e) { reported << e; }));
        field->show();
        QCOMPARE(field->frame()->labelText(), QStringLiteral("Price #2"));
        QTest::mouseClick(field->box(), Qt::LeftButton);
        QTRY_COMPARE(reported.size(), 1);
        QCOMPARE(reported[0], *answer);
        QVERIFY(field->shownText().contains(QStringLiteral("None")));
        answer.reset();  // cancelled
        QTest::mouseClick(field->box(), Qt::LeftButton);
        // A cancelled editor reports nothing that could be waited for, so the second request
        // itself is awaited.
        QTRY_COMPARE(titles.size(), 2);
        QCOMPARE(titles[0], QStringLiteral("Price #2/2"));
        QCOMPARE(reported.size(), 1);
    }

    // rowModes is what the first row must offer and addModes what the row for a new expression
    // must offer. An empty list there means that such a row does not exist. With one daily price,
    // row 1 may still become None, but "Price #2" may not, because it would stand beside row 1.
    void rowsOfferNoneOnlyToASingleExpression_data() {
        QTest::addColumn<QList<PriceExpression>>("expressions");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<PriceTimeMode>>("rowModes");
        QTest::addColumn<QList<PriceTimeMode>>("addModes");
        QTest::newRow("empty") << QList<PriceExpression>{} << QStringList{"Price #1"} << QList<PriceTimeMode>{}
                               << kAllModes;
        QTest::newRow("one") << QList<PriceExpression>{daily("08:00-17:00", 2)} << QStringList{"Price #1", "Price #2"}
                             << kAllModes << kTimedModes;
        QTest::newRow("two") << QList<PriceExpression>{daily("08:00-17:00", 2), daily("18:00-20:00", 3)}
                             << QStringList{"Price #1", "Price #2", "Price #3"} << kTimedModes << kTimedModes;
        // None covers everything, so there is no row to add another expression and "Price #1" is
        // the only label.
        QTest::newRow("none") << QList<PriceExpression>{kNone} << QStringList{"Price #1"} << kAllModes
                              << QList<PriceTimeMode>{};
    }
    void rowsOfferNoneOnlyToASingleExpression() {
        QFETCH(QList<PriceExpression>, expressions);
        QFETCH(QStringList, labels);
        QFETCH(QList<PriceTimeMode>, rowModes);
        QFETCH(QList<PriceTimeMode>, addModes);
        FakeOpener fake;
        PriceListFields list(expressions, true, {}, nullptr, fake.opener());
        list.show();
        QCOMPARE(rowLabels(list), labels);
        // These pointers serve both clicks below. That works because the fake has no answer set:
        // the first click counts as cancelled and the list does not make its rows again.
        const QList<QWidget*> rows = list.rows();
        if (!expressions.isEmpty()) {
            QTest::mouseClick(qobject_cast<PickerFieldBase*>(rows.first())->box(), Qt::LeftButton);
            QTRY_COMPARE(fake.calls.size(), 1);
            QCOMPARE(fake.calls[0].title, QStringLiteral("Price #1"));
            QCOMPARE(fake.calls[0].modes, rowModes);
            QCOMPARE(fake.calls[0].current, std::optional(expressions.first()));
        }
        if (!addModes.isEmpty()) {
            // Emptied so that waiting for one call means the call of the second click.
            fake.calls.clear();
            QTest::mouseClick(qobject_cast<PickerFieldBase*>(rows.last())->box(), Qt::LeftButton);
            QTRY_COMPARE(fake.calls.size(), 1);
            QCOMPARE(fake.calls[0].modes, addModes);
            QCOMPARE(fake.calls[0].current, std::optional<PriceExpression>());
        }
    }

    // Replaces, appends and removes on one list, each step starting from the result of the one
    // before. After each change the callback gets the whole new list, so the size of reported also
    // counts the changes.
    void rowsReplaceRemoveAndAppend() {
        FakeOpener fake;
        QList<QList<PriceExpression>> reported;
        PriceListFields list({daily("08:00-17:00", 2), daily("12:00-13:00", 5)}, true,
                             [&reported](const QList<PriceExpression>& l) { reported.append(l); }, nullptr,
                             fake.opener());
        list.show();
        QVERIFY(list.noteShown());  // 12:00-13:00 lies inside 08:00-17:00

        // Set before the click, since the opener answers with whatever is there when the row calls
        // it.
        fake.answer = daily("17:00-18:00", 5);
        // The rows are fetched anew for each click because a change makes them again, and a
        // pointer from before it would be stale.
        QTest::mouseClick(qobject_cast<PickerFieldBase*>(list.rows()[1])->box(), Qt::LeftButton);
        QTRY_COMPARE(reported.size(), 1);
        QCOMPARE(reported.last(), (QList<PriceExpression>{daily("08:00-17:00", 2), daily("17:00-18:00", 5)}));
        QVERIFY(!list.noteShown());  // windows that only touch do not overlap

        fake.answer = weekly("Sat|00:00-Mon|00:00", 1);
        QTRY_VERIFY(list.rows().last()->isVisible());  // the rows made again are on screen
        // The last row is the one that adds, so its answer goes to the end as the third
        // expression.
        QTest::mouseClick(qobject_cast<PickerFieldBase*>(list.rows().last())->box(), Qt::LeftButton);
        QTRY_COMPARE(reported.size(), 2);
        QCOMPARE(reported.last().size(), 3);
        QCOMPARE(reported.last().last(), weekly("Sat|00:00-Mon|00:00", 1));

        QTRY_VERIFY(list.rows().first()->isVisible());
        QTest::mouseClick(qobject_cast<PickerFieldBase*>(list.rows()[0])->clearButton(), Qt::LeftButton);
        QTRY_COMPARE(reported.size(), 3);
        QCOMPARE(reported.last(), (QList<PriceExpression>{daily("17:00-18:00", 5), weekly("Sat|00:00-Mon|00:00", 1)}));
        // Two expressions are left, and the third label is the row for adding. The numbers close
        // up after the removal.
        QCOMPARE(rowLabels(list), (QStringList{"Price #1", "Price #2", "Price #3"}));
    }

    void readOnlyListHidesRowsBehindAnAllDayPrice() {
        // Not editable, so nothing can be removed to bring the daily price back into effect:
        // beside None it has none, and its overlap needs no note either.
        PriceListFields withNone({kNone, daily("08:00-17:00", 2)}, false, {});
        QVERIFY(rowLabels(withNone).isEmpty());
        QVERIFY(!withNone.noteShown());
        PriceListFields timed({daily("08:00-17:00", 2)}, false, {});
        // One label for one expression: a list that cannot be edited has no row for adding.
        QCOMPARE(rowLabels(timed), QStringList{"Price #1"});
        auto* row = qobject_cast<PickerFieldBase*>(timed.rows().first());
        QVERIFY(!row->box()->isEnabled());
        QVERIFY(!row->clearButton());
    }

    // While editing, the list is editable. Otherwise it is so only outside configuration mode and
    // with a saved list that is empty. savedEmpty is false both for a list with entries and for no
    // saved list.
    void editableFollowsEditingAndTheSavedList_data() {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("configurationMode");
        QTest::addColumn<bool>("savedEmpty");
        QTest::addColumn<bool>("editable");
        QTest::newRow("editing") << true << true << false << true;
        QTest::newRow("operator, saved empty") << false << false << true << true;
        QTest::newRow("operator, saved list or none") << false << false << false << false;
        QTest::newRow("configuration mode, saved empty") << false << true << true << false;
    }
    void editableFollowsEditingAndTheSavedList() {
        QFETCH(bool, editing);
        QFETCH(bool, configurationMode);
        QFETCH(bool, savedEmpty);
        QFETCH(bool, editable);
        QCOMPARE(priceListEditable(editing, configurationMode, savedEmpty), editable);
    }

    // A change names the expression it expects at the index. The first call names 09:00-10:00
    // where 08:00-17:00 stands, and the second an index past the end. Both must throw before
    // touching the list, or a late answer from an editor could overwrite another row.
    void staleRowChangeIsRefused() {
        PriceListFields list({daily("08:00-17:00", 2)}, true, {});
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 list.replaceAt(0, daily("09:00-10:00", 2), daily("10:00-11:00", 2)));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, list.removeAt(3, daily("08:00-17:00", 2)));
        QCOMPARE(list.expressions(), QList<PriceExpression>{daily("08:00-17:00", 2)});
    }
};

KORVANA_TEST(PriceExpressionEditorTest)
#include "PriceExpressionEditorTest.moc"
