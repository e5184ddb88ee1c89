/*
 * Drives the picker fields, their dialogs and their flyouts as a user would, with simulated clicks
 * and keys, and checks what the field shows and what its callback reports. Dialogs and flyouts
 * open asynchronously, so a test clicks the field, waits for the popup, finds the controls inside
 * it by type, text or object name, and then polls for the result. Callbacks append to local lists
 * or counters, which makes a missing or doubled report visible. Image and colour tests use drawn
 * pixmaps and grabbed pixels in place of resource files.
 */
#include "shell/ui/Dialogs.h"
#include "core/model/Options.h"
#include "shell/ui/PickerFields.h"
#include "shell/ui/SmallViews.h"
#include "shell/ui/AppTheme.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QColorDialog>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace {
// Waiting runs the event loop, which lets a dialog started by a click or a coroutine appear. The
// outcome of the wait is dropped because the cast is repeated: after two seconds without a
// ContentDialog on top the result is null.
ContentDialog* openDialog() {
    (void)QTest::qWaitFor([] { return qobject_cast<ContentDialog*>(ContentDialog::topDialog()) != nullptr; }, 2000);
    return qobject_cast<ContentDialog*>(ContentDialog::topDialog());
}

// Matches the whole text and returns the first hit, or null. Callers hand the result straight to
// tick, which dereferences it, so the text must be one of the dialog's options.
QCheckBox* box(ContentDialog* dialog, const QString& text) {
    for (QCheckBox* b : dialog->findChildren<QCheckBox*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Check boxes answer clicks on their indicator and text only.
void tick(QCheckBox* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

// The flyout open now over the application, if any.
Flyout* openFlyout() {
    // The active popup may be of another kind, which the cast turns into null. A hidden flyout
    // counts as none too, so the function can be polled until a flyout is really on screen.
    auto* flyout = qobject_cast<Flyout*>(QApplication::activePopupWidget());
    return flyout && flyout->isVisible() ? flyout : nullptr;
}

// The colour of the box at the left of a colour field's face, read from its pixels.
QColor faceColour(QAbstractButton* face) { return face->grab().toImage().pixelColor(18, face->height() / 2); }

// Resource images drawn on the fly: every name has an image except "missing.png".
QPixmap drawnImage(const QString& name, QSize size) {
    // The null pixmap is what later leaves the field's icon null for this name.
    if (name == u"missing.png") return {};
    // Every other name gets the same plain fill, since the tests ask only whether there is an
    // icon, not which one.
    QPixmap pixmap(size);
    pixmap.fill(QColor(54, 146, 84));
    return pixmap;
}

// The order matters: tests pick images by index, 1 being fan.png and 2 missing.png. It is not
// alphabetical, so a grid that sorted its names would fail the test.
FileTree flatIcons() {
    return FileTree{QStringLiteral("/icons"), {},
                    {FileEntry{QStringLiteral("pump.png"), QStringLiteral("h1")},
                     FileEntry{QStringLiteral("fan.png"), QStringLiteral("h2")},
                     FileEntry{QStringLiteral("missing.png"), QStringLiteral("h3")}}};
}

// Dialog results are indexes into this list, so {1, 3} means B and D.
const QStringList kOptions{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                           QStringLiteral("E")};
}  // namespace

// QTest runs every slot as a test of its own; a slot with a matching _data slot runs once per row.
class PickersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A text style option carries the base style its editor previews and shows its label in
    // that style with the setting applied.
    void pickerFieldShowsTheOptionInItsTextStyle() {
        // Each value differs from the setting below, so a label that fell back to the base for
        // size, weight, slant or colour would be caught.
        const OptionTextStyle base{14, 400, false, QColor(33, 33, 33)};
        // The colour is in ARGB order: after the opaque FF come C6, 28 and 28, which are 198, 40
        // and 40 in the palette check below.
        const TextStyleSetting setting{0xFFC62828, 20.0, FontStyle::italic, FontWeightEnum::bold};
        const auto option = textStyleOption(setting, base);
        QCOMPARE(option.baseTextStyle, std::optional(base));
        using Field = PickerFormField<SelectOption<TextStyleSetting>>;
        // The picker only has to satisfy the constructor: the field is never clicked here, and the
        // empty braces leave out the report callback.
        Field field(QStringLiteral("Style"), option,
                    [](QWidget*, std::optional<SelectOption<TextStyleSetting>>)
                        -> QCoro::Task<std::optional<SelectOption<TextStyleSetting>>> { co_return std::nullopt; },
                    {});
        auto* label = field.box()->findChild<QLabel*>();
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Font size: 20, Font weight: bold, Font style: italic"));
        QCOMPARE(label->font().pixelSize(), 20);
        QCOMPARE(label->font().weight(), QFont::Bold);
        QVERIFY(label->font().italic());
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(198, 40, 40));

        // An option kind without a style keeps the body style.
        PickerFormField<SelectOption<QString>> plain(
            QStringLiteral("Plain"), SelectOption<QString>{QStringLiteral("a"), [](const KVLocalizations&) { return QStringLiteral("a"); }},
            [](QWidget*, std::optional<SelectOption<QString>>) -> QCoro::Task<std::optional<SelectOption<QString>>> {
                co_return std::nullopt;
            },
            {});
        QCOMPARE(plain.box()->findChild<QLabel*>()->font().pixelSize(), 14);
        QVERIFY(!plain.box()->findChild<QLabel*>()->font().italic());
    }

    // Ticks are made in another order than the options have, to show that the result follows the
    // options.
    void multiSelectConfirmsInOptionOrder() {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QList<QStringList> reported;
        // Declared after the window and the list, so it is destroyed before them. That matters
        // because the window becomes its parent: a child deleted first leaves its parent's list,
        // and is not deleted a second time.
        std::unique_ptr<MultiSelectField> field(multiSelectField(
            QStringLiteral("Cancel"), {QStringLiteral("D"), QStringLiteral("Z")}, true, QStringLiteral("Sections"), kOptions,
            [&reported](const QStringList& t) { reported << t; }, [](const QStringList& t) { return !t.isEmpty(); },
            QStringLiteral("Required"), QStringLiteral("Done")));
        field->setParent(&window);
        field->show();
        QCOMPARE(field->shownText(), QStringLiteral("D"));  // the unknown "Z" is dropped
        QTest::mouseClick(field->box(), Qt::LeftButton);
        ContentDialog* dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Sections"));
        QCheckBox* all = dialog->findChild<QCheckBox*>(QStringLiteral("kvSelectAll"));
        // D alone of the five options is ticked, which is neither all nor none.
        QCOMPARE(all->checkState(), Qt::PartiallyChecked);
        // C is ticked before A on purpose; the report must still read A, C.
        tick(box(dialog, QStringLiteral("C")));
        tick(box(dialog, QStringLiteral("A")));
        tick(box(dialog, QStringLiteral("D")));  // untick
        // The key goes to a check box rather than to the confirm button, so this also shows that
        // Enter confirms from inside the list.
        QTest::keyClick(box(dialog, QStringLiteral("D")), Qt::Key_Return);  // Enter confirms
        // The answer travels back through the event loop, so the report is polled for instead of
        // being read at once.
        QTRY_COMPARE(reported.size(), 1);
        QCOMPARE(reported[0], (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
        QCOMPARE(field->shownText(), QStringLiteral("A | C"));
    }

    // Calls the dialog function directly, without a field, and takes the result from its task.
    void selectAllTicksAllThenClears() {
        QWidget window;
        window.resize(800, 600);
        window.show();
        // A QCoro task starts running when called and suspends while the dialog is open. The test
        // can therefore work the dialog first and collect the result with waitFor at the end.
        auto task = runMultiSelectDialog(&window, QStringLiteral("T"), {kOptions.begin(), kOptions.end()}, {1, 3},
                                         QStringLiteral("Cancel"),
                                         QStringLiteral("Done"));
        ContentDialog* dialog = openDialog();
        QCheckBox* all = dialog->findChild<QCheckBox*>(QStringLiteral("kvSelectAll"));
        // Two of five boxes are ticked, so "select all" starts half checked; the first click must
        // complete the selection, not clear it.
        tick(all);
        QCOMPARE(all->checkState(), Qt::Checked);
        for (const QString& t : kOptions) QVERIFY(box(dialog, t)->isChecked());
        tick(all);
        QCOMPARE(all->checkState(), Qt::Unchecked);
        for (const QString& t : kOptions) QVERIFY(!box(dialog, t)->isChecked());
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("kvConfirm")), Qt::LeftButton);
        // An empty confirmed selection (checked without QList's comparison: for two empty lists it
        // hands memcmp null pointers, which the sanitizer build reports).
        const std::optional<QList<int>> chosen = QCoro::waitFor(task);
        // Confirming with nothing ticked is an answer in its own right: the optional holds a list,
        // and that list is empty.
        QVERIFY(chosen.has_value());
        QVERIFY(chosen->isEmpty());
    }

    // Ticks a further option before cancelling, so there is a pending change that could leak into
    // the field or the callback.
    void cancellingChangesNothing() {
        QWidget window;
        window.resize(800, 600);
        window.show();
        int calls = 0;
        std::unique_ptr<MultiSelectField> field(multiSelectField(QStringLiteral("Cancel"), {QStringLiteral("B")}, false,
                                                                 QStringLiteral("S"), kOptions,
                                                                 [&calls](const QStringList&) { ++calls; }));
        field->setParent(&window);
        field->show();
        QTest::mouseClick(field->box(), Qt::LeftButton);
        ContentDialog* dialog = openDialog();
        tick(box(dialog, QStringLiteral("A")));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("kvCancel")), Qt::LeftButton);
        // Wait until the dialog has gone before counting; a count taken earlier could miss a
        // report made while it closes.
        QTRY_VERIFY(!ContentDialog::topDialog());
        QCOMPARE(calls, 0);
        QCOMPARE(field->shownText(), QStringLiteral("B"));
    }

    // A picker that returns once its field has gone, or is no longer on screen (its dialog
    // closed), changes nothing.
    void pickerReturningAfterTheFieldWentChangesNothing_data() {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("destroyed") << true;
        QTest::newRow("closed") << false;
    }
    void pickerReturningAfterTheFieldWentChangesNothing() {
        QFETCH(bool, destroyed);
        int calls = 0;
        bool pickerDone = false;
        using Field = PickerFormField<SelectOption<int>>;
        // Allocated by hand because one row deletes the field halfway through the test; the other
        // row deletes it at the end.
        auto* field = new Field(
            QStringLiteral("Price #1"), std::nullopt,
            [&pickerDone](QWidget*, std::optional<SelectOption<int>>) -> QCoro::Task<std::optional<SelectOption<int>>> {
                QTimer timer;
                // The delay keeps the picker suspended while the test destroys or closes the
                // field, so its answer arrives afterwards.
                timer.start(50);
                co_await timer;
                pickerDone = true;
                co_return SelectOption<int>{7, [](const KVLocalizations&) { return QStringLiteral("seven"); }};
            },
            [&calls](const SelectOption<int>&) { ++calls; });
        field->show();
        QTest::mouseClick(field->box(), Qt::LeftButton);
        if (destroyed) delete field;
        else field->close();
        // The flag is set just before the picker returns, with nothing awaited in between, so once
        // it is seen here the picker has finished and the count is meaningful.
        QTRY_VERIFY(pickerDone);
        QCOMPARE(calls, 0);
        if (!destroyed) {
            // The closed field still exists and can be asked: the 7 that the picker returned was
            // not stored.
            QVERIFY(!field->value());
            delete field;
        }
    }

    // Takes a field through its states: empty, picked, a second pick cancelled, and the click on
    // the clear button.
    void pickedValueIsShownAndReported() {
        QList<int> reported;
        int clears = 0;
        using Field = PickerFormField<SelectOption<int>>;
        Field field(
            QStringLiteral("Price #1"), std::nullopt,
            [](QWidget*, std::optional<SelectOption<int>> current) -> QCoro::Task<std::optional<SelectOption<int>>> {
                // The field passes in its current value. It is empty on the first click, which
                // yields 7, and set on the second, which then acts as a cancelled pick.
                if (current) co_return std::nullopt;  // a second pick is cancelled
                co_return SelectOption<int>{7, [](const KVLocalizations&) { return QStringLiteral("seven"); }};
            },
            [&reported](const SelectOption<int>& o) { reported << o.value; },
            {.message = QStringLiteral("Required"), .onClear = [&clears] { ++clears; }});
        field.show();
        QVERIFY(field.clearButton()->isHidden());  // no value yet
        QTest::mouseClick(field.box(), Qt::LeftButton);
        QTRY_COMPARE(reported, QList<int>{7});
        QCOMPARE(field.shownText(), QStringLiteral("seven"));
        QVERIFY(field.clearButton()->isVisible());
        QTest::mouseClick(field.box(), Qt::LeftButton);
        // A cancelled pick gives no event to wait for, and a polling compare would pass at once
        // because the list already holds 7. Running the loop briefly gives a wrong second report
        // time to appear.
        QTest::qWait(20);
        QCOMPARE(reported, QList<int>{7});
        QTest::mouseClick(field.clearButton(), Qt::LeftButton);
        QCOMPARE(clears, 1);
    }

    // The colour field's flyout: picks show at once on the face and are reported; the flyout
    // stays open while the user picks; Escape closes it.
    void colourFieldFlyout() {
        QWidget window;
        QList<std::optional<QColor>> reported;
        auto* field = new ColorField(QStringLiteral("Colour"), QColor(Qt::red), {QColor(Qt::red), QColor(Qt::blue)},
                                     [&reported](std::optional<QColor> c) { reported << c; }, &window);
        window.resize(300, 120);
        window.show();
        // Colours are read from the painted face, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(faceColour(field->button()), QColor(Qt::red));

        QTest::mouseClick(field->button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(openFlyout(), 2000);
        // The pointer turns null when the flyout is deleted, so the last wait proves that Escape
        // destroys it and does not merely hide it.
        QPointer<Flyout> flyout = openFlyout();
        QVERIFY(flyout->width() >= 118);
        auto* grid = flyout->findChild<ColorGrid*>();
        QVERIFY(grid);
        QVERIFY(grid->presetButtons()[0]->isChecked());  // the current colour is marked
        QTest::mouseClick(grid->presetButtons()[1], Qt::LeftButton);
        QCOMPARE(reported, QList<std::optional<QColor>>{QColor(Qt::blue)});
        QCOMPARE(field->value(), std::optional<QColor>(QColor(Qt::blue)));
        QCOMPARE(faceColour(field->button()), QColor(Qt::blue));
        QVERIFY(flyout && flyout->isVisible());
        QTest::mouseClick(grid->clearButton(), Qt::LeftButton);
        // Clearing is reported as an empty optional, so callers can tell "no colour" from any real
        // colour.
        QCOMPARE(reported.last(), std::optional<QColor>());
        QCOMPARE(field->value(), std::optional<QColor>());
        QVERIFY(faceColour(field->button()) != QColor(Qt::blue));
        QTest::keyClick(flyout, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!flyout, 2000);
        // Blue and the cleared value: closing with Escape adds no report.
        QCOMPARE(reported.size(), 2);
    }

    // The image field without sub-folders: an icon grid of every name; a choice closes the
    // flyout, shows the image on the face and is reported; the clear button chooses none.
    void imageFieldFlyoutWithIconGrid() {
        QWidget window;
        QList<std::optional<QString>> reported;
        auto* field = new ImagePickerField(QStringLiteral("Icon"), std::nullopt, flatIcons(), drawnImage,
                                           [&reported](std::optional<QString> n) { reported << n; }, &window);
        window.resize(300, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(field->button()->icon().isNull());

        QTest::mouseClick(field->button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(openFlyout(), 2000);
        QPointer<Flyout> flyout = openFlyout();
        // A tree without sub-folders leaves nothing to browse, so the flyout holds the grid alone.
        QVERIFY(!flyout->findChild<ImageBrowser*>());
        auto* grid = flyout->findChild<IconGrid*>();
        QVERIFY(grid);
        // missing.png has a button as well, because the buttons come from the tree's names and not
        // from the images that could be drawn.
        QCOMPARE(grid->imageButtons().size(), 3);
        QTest::mouseClick(grid->imageButtons()[1], Qt::LeftButton);
        // The null pointer shows that the choice closed and deleted the flyout. Each later opening
        // creates a new one, so the pointer is assigned again every time.
        QTRY_VERIFY_WITH_TIMEOUT(!flyout, 2000);
        QCOMPARE(reported, QList<std::optional<QString>>{QStringLiteral("fan.png")});
        QCOMPARE(field->value(), std::optional<QString>(QStringLiteral("fan.png")));
        QVERIFY(!field->button()->icon().isNull());

        // A name whose file is missing shows an empty face.
        QTest::mouseClick(field->button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(openFlyout(), 2000);
        flyout = openFlyout();
        QTest::mouseClick(flyout->findChild<IconGrid*>()->imageButtons()[2], Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!flyout, 2000);
        // The name is kept and becomes the value even though no image can be drawn for it; only
        // the icon stays empty.
        QCOMPARE(field->value(), std::optional<QString>(QStringLiteral("missing.png")));
        QVERIFY(field->button()->icon().isNull());

        QTest::mouseClick(field->button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(openFlyout(), 2000);
        flyout = openFlyout();
        // Clearing closes this flyout like any other choice, whereas the colour flyout stays open
        // after its clear button.
        QTest::mouseClick(flyout->findChild<IconGrid*>()->clearButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!flyout, 2000);
        QCOMPARE(reported.last(), std::optional<QString>());
        QCOMPARE(field->value(), std::optional<QString>());
        QVERIFY(field->button()->icon().isNull());
    }

    // With sub-folders the flyout browses them: it opens on the folder of the current image.
    void imageFieldFlyoutBrowsesFolders() {
        // Adding one sub-folder to the same tree is enough to switch the flyout from the plain
        // grid to the browser. File names carry their folder, as in meters/m3.png.
        FileTree root = flatIcons();
        root.sub << FileTree{QStringLiteral("/icons/meters"), {},
                             {FileEntry{QStringLiteral("meters/kwh.png"), QStringLiteral("h4")},
                              FileEntry{QStringLiteral("meters/m3.png"), QStringLiteral("h5")}}};
        QWidget window;
        QList<std::optional<QString>> reported;
        auto* field = new ImagePickerField(QStringLiteral("Icon"), QStringLiteral("meters/m3.png"), root, drawnImage,
                                           [&reported](std::optional<QString> n) { reported << n; }, &window);
        window.resize(300, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A starting value shows its image before any pick is made.
        QVERIFY(!field->button()->icon().isNull());

        QTest::mouseClick(field->button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(openFlyout(), 2000);
        QPointer<Flyout> flyout = openFlyout();
        QVERIFY(flyout->height() <= 400);
        auto* browser = flyout->findChild<ImageBrowser*>();
        QVERIFY(browser);
        // The current image is meters/m3.png, so its folder is selected and the grid lists that
        // folder's two images only.
        QCOMPARE(browser->tree()->currentItem()->text(0), QStringLiteral("meters"));
        QCOMPARE(browser->grid()->imageButtons().size(), 2);
        // "All" shows the images of every folder.
        QTreeWidgetItem* all = browser->tree()->topLevelItem(0);
        // Item views receive mouse events on their viewport, and visualItemRect gives its
        // rectangle in viewport coordinates, so the click has to be sent there.
        QTest::mouseClick(browser->tree()->viewport(), Qt::LeftButton, {}, browser->tree()->visualItemRect(all).center());
        // Three images in the root folder and two in meters.
        QTRY_COMPARE_WITH_TIMEOUT(browser->grid()->imageButtons().size(), 5, 2000);
        QTest::mouseClick(browser->grid()->imageButtons()[0], Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!flyout, 2000);
        QCOMPARE(reported.size(), 1);
        // Which image comes first under "All" is left open: the test asks only that the field
        // holds what it reported.
        QCOMPARE(field->value(), reported.first());
        QVERIFY(field->value().has_value());
    }

    // Uses the grid on its own, outside a flyout, with no colour chosen at the start.
    void colorGridClearAndMore() {
        QList<std::optional<QColor>> reported;
        ColorGrid grid(std::nullopt, {QColor(Qt::red), QColor(Qt::blue)},
                       [&reported](std::optional<QColor> c) { reported << c; });
        grid.show();
        QTest::mouseClick(grid.presetButtons()[1], Qt::LeftButton);
        QVERIFY(grid.presetButtons()[1]->isChecked());
        // The presets exclude one another, so marking blue leaves red unmarked.
        QVERIFY(!grid.presetButtons()[0]->isChecked());
        QTest::mouseClick(grid.clearButton(), Qt::LeftButton);
        QCOMPARE(reported, (QList<std::optional<QColor>>{QColor(Qt::blue), std::nullopt}));
        // Turning the switch on brings up the free colour picker, a QColorDialog shown as part of
        // the grid.
        grid.moreSwitch()->setChecked(true);
        auto* free = qobject_cast<QColorDialog*>(grid.freePicker());
        QVERIFY(free && free->isVisible());
        QCOMPARE(free->currentColor(), QColor(0, 0, 0, 0));  // transparent black without a colour
        // Setting the colour is reported at once; the dialog needs no confirming step.
        free->setCurrentColor(QColor(10, 20, 30));
        QCOMPARE(reported.last(), std::optional<QColor>(QColor(10, 20, 30)));
    }

    // Without a value a date box is empty and its calendar opens on today's month; the first
    // pick is reported even when it is the day the box would otherwise have shown.
    void dateFieldWithoutValueIsEmpty_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("earliest");
        // An invalid date stands for "no earliest day", and the option is then left unset.
        QTest::newRow("date") << int(SmartPickerType::date) << QDate();
        QTest::newRow("date-time from a first day") << int(SmartPickerType::dateTime) << QDate(2020, 5, 1);
    }
    void dateFieldWithoutValueIsEmpty() {
        QFETCH(int, kind);
        QFETCH(QDate, earliest);
        QList<QDateTime> reported;
        DateTimeField::Options options{.kind = SmartPickerType(kind),
                                       .required = true,
                                       .check = [](const std::optional<QDateTime>& d) { return d.has_value(); },
                                       .message = QStringLiteral("Required")};
        if (earliest.isValid()) options.earliestDate = earliest;
        DateTimeField field(QStringLiteral("Start"), std::nullopt, [&reported](const QDateTime& d) { reported << d; },
                            options);
        auto* edit = qobject_cast<QDateTimeEdit*>(field.editor());
        // The text is trimmed before comparing, so a box holding only blanks counts as empty.
        QCOMPARE(edit->text().trimmed(), QString());
        // The check refuses a missing value, so the message is there from the start, before
        // anything is touched.
        QVERIFY(field.frame()->noteShown());
        const QDate today = QDate::currentDate();
        QCOMPARE(edit->calendarWidget()->yearShown(), today.year());
        QCOMPARE(edit->calendarWidget()->monthShown(), today.month());
        const QDateTime picked(today, QTime(0, 0));
        edit->setDateTime(picked);
        // Exactly one report: setting today's midnight must count as a pick and must not be
        // reported twice.
        QCOMPARE(reported, QList<QDateTime>{picked});
        QVERIFY(!field.frame()->noteShown());
        QVERIFY(!edit->text().trimmed().isEmpty());
        if (earliest.isValid()) {
            // QDateTimeEdit can show a special text at its minimum. If that minimum were the
            // earliest day itself, this day could not be told from an empty box.
            edit->setDate(earliest);
            QCOMPARE(reported.last().date(), earliest);  // the first selectable day is a value
        }
    }

    // A week field without a value reports nothing until a day is chosen; the time set before
    // then is kept for it.
    void weekFieldWaitsForItsDay() {
        QList<QDateTime> reported;
        DateTimeField field(QStringLiteral("Weekly"), std::nullopt, [&reported](const QDateTime& d) { reported << d; },
                            {.kind = SmartPickerType::week,
                             .check = [](const std::optional<QDateTime>& d) { return d.has_value(); },
                             .message = QStringLiteral("Required")});
        // The week editor combines a time box with a list of weekdays, and a value needs both
        // parts.
        auto* time = field.editor()->findChild<QDateTimeEdit*>();
        auto* day = field.editor()->findChild<QComboBox*>();
        QCOMPARE(day->currentText(), QString());
        // The time alone makes no value: nothing is reported and the message stays.
        time->setTime(QTime(8, 15));
        QVERIFY(reported.isEmpty());
        QVERIFY(field.frame()->noteShown());
        // QComboBox emits activated for a user's choice, not for setCurrentIndex, so the signal is
        // sent by hand. This does not move the list's current index; the day has to come from the
        // signal's argument.
        Q_EMIT day->activated(2);  // Wednesday
        // Index 2 is two days after the reference day, joined with the 08:15 that was set earlier.
        QCOMPARE(reported, QList<QDateTime>{QDateTime(DateTimeField::weekReference().addDays(2), QTime(8, 15))});
        QVERIFY(!field.frame()->noteShown());
    }

    // A click on the box's left padding, beside the text, puts the keyboard there at the first
    // part and changes nothing; the drop-down at the right still opens the calendar.
    void clickOnTheDatePaddingOnlyPlacesTheCursor() {
        // Applied before the field is built, so the positions clicked below are those of the
        // themed box.
        applyAppTheme(*qApp);
        QList<QDateTime> reported;
        const QDateTime start(QDate(2026, 3, 14), QTime(9, 0));
        DateTimeField field(QStringLiteral("From"), start, [&reported](const QDateTime& d) { reported << d; },
                            {.kind = SmartPickerType::dateTime, .partsShown = DateTimeField::year | DateTimeField::month |
                                                                                  DateTimeField::day | DateTimeField::hour});
        field.resize(300, field.sizeHint().height());
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        auto* edit = qobject_cast<QDateTimeEdit*>(field.editor());
        auto* text = edit->findChild<QLineEdit*>();
        QVERIFY(edit && text);
        const QPoint padding(3, edit->height() / 2);
        // Guards the test itself: if the point fell on the line edit, the clicks would say nothing
        // about the padding.
        QVERIFY(!text->geometry().contains(padding));  // the press lands on the box, not its text
        // Several clicks in a row, so that a step per click or the effect of a double click would
        // show in the value checked next.
        for (int click = 0; click < 3; ++click) QTest::mouseClick(edit, Qt::LeftButton, {}, padding);
        QCOMPARE(edit->dateTime(), start);
        QVERIFY(reported.isEmpty());
        QVERIFY(edit->hasFocus());
        QCOMPARE(text->cursorPosition(), 0);
        QCOMPARE(edit->currentSection(), QDateTimeEdit::YearSection);
        // Up steps the current part, here from 2026 to 2027 with day and hour unchanged, which
        // proves where the keyboard is.
        QTest::keyClick(edit, Qt::Key_Up);  // the keyboard is on the year
        QCOMPARE(edit->dateTime(), start.addYears(1));

        // Twelve pixels from the right edge lies on the drop-down button.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 12, edit->height() / 2));
        QTRY_VERIFY(edit->calendarWidget()->isVisible());
        // The calendar sits in a popup window of its own; hiding that window keeps it from staying
        // open over the following tests.
        edit->calendarWidget()->window()->hide();
    }

    // Today, the day an empty date box offers to type over (in the hint colour), picked in the
    // calendar by a click or by Enter, is a pick like any other day.
    void pickingTheOfferedDay_data() {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("click") << false;
        QTest::newRow("Enter") << true;
    }
    void pickingTheOfferedDay() {
        QFETCH(bool, byEnter);
        applyAppTheme(*qApp);
        const QDate today = QDate::currentDate();
        QList<QDateTime> reported;
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* field = new DateTimeField(QStringLiteral("From"), std::nullopt, [&reported](const QDateTime& d) { reported << d; },
                                        {.kind = SmartPickerType::dateTime,
                                         .partsShown = DateTimeField::year | DateTimeField::month | DateTimeField::day |
                                                       DateTimeField::hour,
                                         .latestDate = today},
                                        &window);
        column->addWidget(field);
        window.resize(360, 120);
        window.show();
        // The window must be active, not just visible, since the offered day depends on keyboard
        // focus.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* edit = qobject_cast<QDateTimeEdit*>(field->editor());
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 12, edit->height() / 2));
        QCalendarWidget* calendar = edit->calendarWidget();
        QTRY_VERIFY(calendar->isVisible());
        QCOMPARE(edit->dateTime(), QDateTime(today, QTime(0, 0)));  // offered, not yet a value
        QVERIFY(edit->property("kvHint").toBool());
        QVERIFY(reported.isEmpty());
        // The calendar already has today selected and the box already holds it, so picking it
        // changes no date. The pick has to be noticed from the click or Enter itself, not from a
        // change of value.
        QCOMPARE(calendar->selectedDate(), today);
        auto* days = calendar->findChild<QTableView*>();
        QVERIFY(days);
        if (byEnter) {
            QTest::keyClick(days, Qt::Key_Return);
        } else {
            // The cell of today: a day number shows once more only in the neighbouring months'
            // days at the ends of the grid.
            QModelIndex cell;
            const QAbstractItemModel* model = days->model();
            for (int r = 0; r < model->rowCount(); ++r)
                for (int c = 0; c < model->columnCount(); ++c) {
                    const QModelIndex index = model->index(r, c);
                    // Cells with text that is not a number give 0 here and never match a day.
                    if (index.data().toInt() != today.day()) continue;
                    // Early in the month the first match is the right one: for the 3rd, a later 3
                    // belongs to the next month. From the 15th on the last match wins: for the
                    // 28th, an earlier 28 belongs to the previous month.
                    if (!cell.isValid() || today.day() >= 15) cell = index;
                }
            QVERIFY(cell.isValid());
            QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(cell).center());
        }
        QTRY_VERIFY(!calendar->isVisible());
        // One report, at midnight, since no time was entered.
        QCOMPARE(reported, QList<QDateTime>{QDateTime(today, QTime(0, 0))});
        QVERIFY(!edit->property("kvHint").toBool());
        // Leaving the box keeps the picked day.
        edit->clearFocus();
        // A merely offered day is emptied when the focus leaves; a picked one has to stay.
        QVERIFY(!edit->text().trimmed().isEmpty());
        QCOMPARE(reported.size(), 1);
    }

    // An empty date box left untouched stays empty without a word; a date half typed into it
    // is refused with a message (never emptied silently); a whole one is picked.
    void typingIntoAnEmptyDateBox() {
        applyAppTheme(*qApp);
        QList<QDateTime> reported;
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* field = new DateTimeField(QStringLiteral("To"), std::nullopt, [&reported](const QDateTime& d) { reported << d; },
                                        {.kind = SmartPickerType::dateTime,
                                         .partsShown = DateTimeField::year | DateTimeField::month | DateTimeField::day |
                                                       DateTimeField::hour},
                                        &window);
        // Gives the focus somewhere to go, because the field decides what to do with its text when
        // it loses the focus.
        auto* other = new QLineEdit(&window);
        column->addWidget(field);
        column->addWidget(other);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* edit = qobject_cast<QDateTimeEdit*>(field->editor());

        edit->setFocus(Qt::TabFocusReason);
        QVERIFY(!edit->text().trimmed().isEmpty());  // a day to type over
        // Leaving without typing takes the offered day away again. No check was given to the
        // field, so no message is due either.
        other->setFocus(Qt::TabFocusReason);
        QCOMPARE(edit->text().trimmed(), QString());
        QVERIFY(reported.isEmpty());
        QVERIFY(!field->frame()->noteShown());

        edit->setFocus(Qt::TabFocusReason);
        // The hour is the last part shown, so two backspaces from the end of the text remove its
        // two digits.
        edit->findChild<QLineEdit*>()->end(false);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Backspace);  // the hour is gone
        QVERIFY(!edit->hasAcceptableInput());
        other->setFocus(Qt::TabFocusReason);
        QVERIFY(reported.isEmpty());
        // The half date is taken out of the box, but the message tells the user that it was not
        // accepted.
        QCOMPARE(field->frame()->note(), QStringLiteral("Incomplete date"));
        QCOMPARE(edit->text().trimmed(), QString());

        edit->setFocus(Qt::TabFocusReason);
        edit->setCurrentSection(QDateTimeEdit::DaySection);
        // Starts from the offered day, today at midnight, and steps the day part back by one,
        // which makes the text a real entry.
        QTest::keyClick(edit, Qt::Key_Down);  // yesterday, at midnight
        other->setFocus(Qt::TabFocusReason);
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reported.last(), QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0)));
        // The complete date clears the message left by the half typed one.
        QVERIFY(!field->frame()->noteShown());
    }

    // A value too long for the picker's face ends in "…" and the face shows all of it as its
    // tooltip; a short one has no tooltip.
    void longValueIsElidedWithTooltip() {
        applyAppTheme(*qApp);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        const QString summary = QStringLiteral("/dev/ttyUSB0 | 9600 | 8 | None | 1 | Even | 2 | 115200");
        // Neither field is clicked, so one picker that never yields a value serves both.
        auto picker = [](QWidget*, std::optional<SelectOption<QString>>) -> QCoro::Task<std::optional<SelectOption<QString>>> {
            co_return std::nullopt;
        };
        auto label = [](const QString& text) {
            // The text is captured by value because the option outlives this call.
            return SelectOption<QString>{text, [text](const KVLocalizations&) { return text; }};
        };
        auto* longField = new PickerFormField<SelectOption<QString>>(QStringLiteral("Serial port"), label(summary), picker, {},
                                                                      {}, &window);
        auto* shortField = new PickerFormField<SelectOption<QString>>(QStringLiteral("TCP"), label(QStringLiteral("1.2.3.4")),
                                                                       picker, {}, {}, &window);
        column->addWidget(longField);
        column->addWidget(shortField);
        window.resize(200, 160);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The long text must not widen the field: the box stays within the window's 200 pixels,
        // which is what forces the text to be shortened.
        QVERIFY(longField->box()->width() <= 200);
        longField->box()->grab();  // painted once: the face knows whether the text fits
        shortField->box()->grab();
        // The field still gives its whole text; only the painted face is shortened.
        QCOMPARE(longField->shownText(), summary);
        QCOMPARE(longField->box()->toolTip(), summary);
        QCOMPARE(shortField->box()->toolTip(), QString());
    }

    // The message depends on the value and not just on whether there is one, so it must be worked
    // out again after each pick.
    void dateTimeFieldWorksOutItsMessageOnEveryPick() {
        QList<QDateTime> reported;
        DateTimeField field(QStringLiteral("Start"), std::nullopt, [&reported](const QDateTime& d) { reported << d; },
                            {.kind = SmartPickerType::time,
                             .required = true,
                             .check = [](const std::optional<QDateTime>& d) { return d && d->time().hour() >= 8; },
                             .message = QStringLiteral("From 08:00"),
                             .minuteStep = 15});
        // A required field marks its label with an added asterisk.
        QCOMPARE(field.frame()->labelText(), QStringLiteral("Start *"));
        // Without a value the check fails on its first half and never reads the hour.
        QVERIFY(field.frame()->noteShown());
        auto* edit = qobject_cast<QDateTimeEdit*>(field.editor());
        edit->setTime(QTime(9, 0));
        QVERIFY(!field.frame()->noteShown());
        QCOMPARE(reported.last().time(), QTime(9, 0));
        edit->setCurrentSection(QDateTimeEdit::MinuteSection);
        // One step on the minutes moves by minuteStep, so 09:00 becomes 09:15, and a step is
        // reported like a set time.
        edit->stepBy(1);
        QCOMPARE(reported.last().time(), QTime(9, 15));
    }
};

KORVANA_TEST(PickersTest)
#include "PickersTest.moc"
