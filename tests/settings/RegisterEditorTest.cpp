// The register editor: its checks at their edges, the address filter keystroke by keystroke,
// names in use, the run's defaults, and a changed register that keeps its minimum and maximum.

#include "settings/RegisterEditor.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/TextFields.h"
#include "tests/shell/PopupDriver.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ScopedLanguage.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QTest>

using testsupport::openDialogs;
using testsupport::StartedTask;

namespace {
// The parent window that the editors open over. It is shown and exposed before a test goes on, so
// that the dialogs and the key and mouse events have a real window behind them.
struct Window {
    QWidget widget;
    Window() {
        widget.resize(900, 900);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
    }
};

// Polls for up to 3 seconds until exactly one dialog is open. With none or with several the result
// is null, which is why callers check it with QVERIFY before using it.
ContentDialog* topDialog() {
    ContentDialog* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            // Assigned afresh on each poll, so a pointer seen in an earlier round is not returned
            // once the count has changed.
            found = openDialogs().size() == 1 ? openDialogs().first() : nullptr;
            return found != nullptr;
        },
        3000);
    return found;
}

// Searches all descendants by object name and by type, and gives null when either does not match.
// Tests rely on the type part to learn which kind of field the editor built under a name.
template <typename F = QWidget>
F* field(QWidget* dialog, const char* name) {
    return dialog->findChild<F*>(QString::fromLatin1(name));
}

// An empty string stands for a hidden message as well as for a name that has no FormField.
QString shownMessage(QWidget* dialog, const char* name) {
    auto* f = field<FormField>(dialog, name);
    return f && f->messageShown() ? f->message() : QString();
}

// The same name can belong to a plain box or to one with suggestions, depending on the lists given
// to the editor. The plain kind is tried first; the second lookup is used unchecked, so the name
// must belong to one of the two.
QLineEdit* editOf(QWidget* dialog, const char* name) {
    if (auto* text = field<AppTextField>(dialog, name)) return text->lineEdit();
    return field<SuggestTextFieldBase>(dialog, name)->comboBox()->lineEdit();
}

// Replaces the text through key events, one per character, so the box's filter judges each
// keystroke as it would a user's. Calling setText() would not test that.
void typeInto(QWidget* dialog, const char* name, const QString& text) {
    QLineEdit* edit = editOf(dialog, name);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Picks an entry by its shown text, so the text must be in the current language. An entry that is
// not there fails the test by name.
void choose(QWidget* dialog, const char* name, const QString& entry) {
    auto* f = field<SelectFieldBase>(dialog, name);
    const int index = f->comboBox()->findText(entry);
    QVERIFY2(index >= 0, qPrintable(entry));
    f->comboBox()->setCurrentIndex(index);
    // Qt sends activated() only for a user's choice, not for setCurrentIndex(), so it is emitted
    // by hand to make this look like a pick from the list.
    emit f->comboBox()->activated(index);
}

QString selected(QWidget* dialog, const char* name) { return field<SelectFieldBase>(dialog, name)->comboBox()->currentText(); }

// Clicks the save button, then runs the event loop for 30 ms so that queued work is handled before
// the caller looks. Where the form should be accepted, tests still wait for the task itself. The
// dialog must be an EditorDialog, as the cast is not checked.
void done(ContentDialog* dialog) {
    QTest::mouseClick(static_cast<EditorDialog*>(dialog)->saveButton(), Qt::LeftButton);
    QTest::qWait(30);
}

// A register that passes the rules as long as the length does. The limits -5 and 500 are there to
// be found again unchanged after an edit; swap is left unset.
Register stored(const QString& param, qint64 length) {
    Register r;
    r.param = param;
    r.unit = QStringLiteral("kW");
    r.multiplier = 10;
    r.address = QStringLiteral("0x1A");
    r.length = length;
    r.type = RegisterType::holding;
    r.bufferType = BufferType::int16BE;
    r.min = -5;
    r.max = 500;
    return r;
}
}  // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data supplies the rows for
// its namesake. The class is defined in a .cpp file, so the .moc include at the end is needed for
// Q_OBJECT.
class RegisterEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }
    void init() {
        // The defaults outlive a dialog: newRegisters() leaves length 4 and Holding behind. Qt
        // Test calls init() before every data row too, so each row starts from the same defaults
        // and in English.
        NewRegisterDefaults::resetForTests();
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En));
    }

    // Done accepts a form only when each rule holds; a changed register keeps min and max.
    void doneRules_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("param");
        QTest::addColumn<qint64>("length");  // 0: none
        QTest::addColumn<bool>("accepted");
        QTest::newRow("decimal 0") << "0" << "P" << qint64(2) << true;
        QTest::newRow("decimal 65535") << "65535" << "P" << qint64(2) << true;
        // One past the 16-bit range: 65535 is 0xFFFF, the highest address accepted.
        QTest::newRow("decimal 65536") << "65536" << "P" << qint64(2) << false;
        QTest::newRow("hex 0xFFFF") << "0xFFFF" << "P" << qint64(2) << true;
        QTest::newRow("hex lower 0xffff") << "0xffff" << "P" << qint64(2) << true;
        QTest::newRow("0x alone") << "0x" << "P" << qint64(2) << false;
        QTest::newRow("empty address") << "" << "P" << qint64(2) << false;
        // Case matters in the prefix but not in the digits: 0xffff passes above, 0X10 does not.
        QTest::newRow("capital 0X") << "0X10" << "P" << qint64(2) << false;
        QTest::newRow("no parameter") << "16" << "" << qint64(2) << false;
        QTest::newRow("length 3 (stored)") << "16" << "P" << qint64(3) << true;
        QTest::newRow("length 8") << "16" << "P" << qint64(8) << true;
        // The limit is 8, so a stored 3 passes although it need not be one of the offered choices,
        // while 10 and 0 are refused.
        QTest::newRow("length 10 (stored)") << "16" << "P" << qint64(10) << false;
        QTest::newRow("length 0") << "16" << "P" << qint64(0) << false;
    }
    // Tests the form without a dialog. It starts from a register that is valid, and just the three
    // fetched fields are replaced, so a refusal comes from one of them.
    void doneRules() {
        QFETCH(QString, address);
        QFETCH(QString, param);
        QFETCH(qint64, length);
        QFETCH(bool, accepted);
        RegisterEditorForm form = RegisterEditorForm::init(stored(QStringLiteral("P"), 2));
        form.address = address;
        form.param = param;
        form.length = length;
        const std::optional<Register> reg = form.build();
        QCOMPARE(reg.has_value(), accepted);
        // A refused row ends here, as there is no register to read.
        if (!reg) return;
        QCOMPARE(reg->address, address);  // stored as typed
        // The test never sets the limits on the form, so they can only have been carried over from
        // the register given to init().
        QCOMPARE(reg->min, std::optional<double>(-5));
        QCOMPARE(reg->max, std::optional<double>(500));
    }

    // text() follows the current language, which init() set to English; in() names its language
    // and needs no switch.
    void messages() {
        QCOMPARE(maxAddressHex(), QStringLiteral("0xFFFF"));
        QCOMPARE(registerAddressMessage().text(), QStringLiteral("Max value is 65535 (or 0xFFFF)"));
        QCOMPARE(LocalText(registerAddressMessage()).in(KVLocalizations(KVLocalizations::Kind::Vi)),
                 QStringLiteral("Giá trị tối đa là 65535 (hoặc 0xFFFF)"));
        QCOMPARE(LocalText(registerAddressMessage()).in(KVLocalizations(KVLocalizations::Kind::ZhHant)), QStringLiteral("最大值為65535或0xFFFF"));
        QCOMPARE(registerLengthMessage().text(), QStringLiteral("Max value is 8"));
    }

    // The address box refuses the keystroke that breaks the shape or passes 65535.
    void addressFilter_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // 7, 70, 700 and 7000 are all within 65535; the last 0 would make 70000 and is dropped.
        QTest::newRow("70000 stops at 7000") << "70000" << "7000";
        QTest::newRow("0xFFFF") << "0xFFFF" << "0xFFFF";
        QTest::newRow("fifth hex digit") << "0xFFFFF" << "0xFFFF";
        // Only the X is refused; the 1 and 0 after it still arrive, which leaves 010.
        QTest::newRow("capital X") << "0X10" << "010";
        QTest::newRow("letters in decimal") << "1a6" << "16";
    }
    void addressFilter() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        Window w;
        StartedTask<std::optional<Register>> task(openRegisterEditor(&w.widget, {}, {}, {}, QStringLiteral("Add Register")));
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        typeInto(dialog, "registerAddress", typed);
        QCOMPARE(field<AppTextField>(dialog, "registerAddress")->text(), kept);
        // Cancelling ends the task with no register. Waiting for that leaves no dialog open for
        // the next row, where topDialog() wants exactly one.
        QTest::mouseClick(static_cast<EditorDialog*>(dialog)->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
        QCOMPARE(task.result(), std::optional<Register>());
    }

    // A new register: the run's defaults, messages after the first Done, a name in use refused,
    // and what it returns becomes the next register's defaults.
    void newRegisters() {
        Window w;
        {
            // Ua is a name already in use, Ub and Ia are suggested names, V and A suggested units.
            StartedTask<std::optional<Register>> task(openRegisterEditor(
                &w.widget, {"Ua"}, {"Ub", "Ia"}, {"V", "A"}, QStringLiteral("Add Register")));
            ContentDialog* dialog = topDialog();
            QVERIFY(dialog);
            QCOMPARE(dialog->title(), QStringLiteral("Add Register"));
            QVERIFY(field<SuggestTextFieldBase>(dialog, "registerParam"));
            QCOMPARE(selected(dialog, "registerLength"), QStringLiteral("2"));
            QCOMPARE(selected(dialog, "registerType"), QStringLiteral("Input (3x)"));
            QCOMPARE(selected(dialog, "registerDataType"), QStringLiteral("Float in Big-Endian (32-bit)"));
            QCOMPARE(field<SelectFieldBase>(dialog, "registerSwap")->entryTexts(), (QStringList{"", "Byte", "Word", "Byte & Word"}));
            QCOMPARE(shownMessage(dialog, "registerParam"), QString());
            done(dialog);
            // A refused Done leaves the dialog open, with the messages now showing.
            QCOMPARE(openDialogs().size(), 1);
            QCOMPARE(shownMessage(dialog, "registerParam"), QStringLiteral("Required"));
            QCOMPARE(shownMessage(dialog, "registerAddress"), QStringLiteral("Max value is 65535 (or 0xFFFF)"));
            // The filter lets 0x stand because digits may follow, but it is not yet an address, so
            // the message stays. With 0x1a it goes at once, without another Done.
            typeInto(dialog, "registerAddress", QStringLiteral("0x"));
            QCOMPARE(shownMessage(dialog, "registerAddress"), QStringLiteral("Max value is 65535 (or 0xFFFF)"));
            typeInto(dialog, "registerAddress", QStringLiteral("0x1a"));
            QCOMPARE(shownMessage(dialog, "registerAddress"), QString());
            typeInto(dialog, "registerParam", QStringLiteral("Ua"));  // another register's name
            done(dialog);
            // A name in use gets the same message as an empty one.
            QCOMPARE(shownMessage(dialog, "registerParam"), QStringLiteral("Required"));
            // Ib is in neither list: the suggestions do not limit what can be typed.
            typeInto(dialog, "registerParam", QStringLiteral("Ib"));
            typeInto(dialog, "registerUnit", QStringLiteral("A"));
            choose(dialog, "registerLength", QStringLiteral("4"));
            choose(dialog, "registerType", QStringLiteral("Holding (4x)"));
            choose(dialog, "registerDataType", QStringLiteral("Integer in Big-Endian (32-bit)"));
            typeInto(dialog, "registerMultiplier", QStringLiteral("1.5"));
            done(dialog);
            QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
            const std::optional<Register> reg = task.result();
            QVERIFY(reg);
            QCOMPARE(reg->param, QStringLiteral("Ib"));
            QCOMPARE(reg->unit, std::optional<QString>(QStringLiteral("A")));
            QCOMPARE(reg->address, QStringLiteral("0x1a"));
            QCOMPARE(reg->length, qint64(4));
            QCOMPARE(reg->multiplier, std::optional<double>(1.5));
            // Swap was left on its empty first entry, which means absent.
            QVERIFY(!reg->swap);
            QVERIFY(!reg->min && !reg->max);
        }
        {
            // Empty suggestion lists give plain text boxes; the defaults follow the last Done.
            StartedTask<std::optional<Register>> task(openRegisterEditor(&w.widget, {}, {}, {}, QStringLiteral("Add Register")));
            ContentDialog* dialog = topDialog();
            QVERIFY(dialog);
            QVERIFY(field<AppTextField>(dialog, "registerParam"));
            QVERIFY(field<AppTextField>(dialog, "registerUnit"));
            // Length, type and data type are those chosen in the first block, not the 2, Input and
            // Float it began with.
            QCOMPARE(selected(dialog, "registerLength"), QStringLiteral("4"));
            QCOMPARE(selected(dialog, "registerType"), QStringLiteral("Holding (4x)"));
            QCOMPARE(selected(dialog, "registerDataType"), QStringLiteral("Integer in Big-Endian (32-bit)"));
            typeInto(dialog, "registerParam", QStringLiteral("P"));
            typeInto(dialog, "registerAddress", QStringLiteral("3"));
            typeInto(dialog, "registerMultiplier", QStringLiteral("-"));  // no number: absent
            done(dialog);
            QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
            // A multiplier that is no number does not block Done.
            QVERIFY(task.result());
            QVERIFY(!task.result()->multiplier);
        }
    }

    // Changing a register: its own name is accepted, a stored length outside the choices is
    // judged by the rule, the multiplier shows without decimals, min and max stay.
    void changingARegister_data() {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("stored length 3") << qint64(3) << true;
        QTest::newRow("stored length 10") << qint64(10) << false;
    }
    void changingARegister() {
        QFETCH(qint64, length);
        QFETCH(bool, accepted);
        Window w;
        // P is the register's own name. It is among the suggestions but not in the first list, so
        // keeping it is no clash.
        StartedTask<std::optional<Register>> task(openRegisterEditor(&w.widget, {"Ua"}, {"P", "Ub"}, {"kW", "V"},
                                                                     QStringLiteral("Update Register"), stored("P", length)));
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        QCOMPARE(field<FormField>(dialog, "registerMultiplier")->findChild<QLineEdit*>()->text(), QStringLiteral("10"));
        QCOMPARE(editOf(dialog, "registerParam")->text(), QStringLiteral("P"));
        QCOMPARE(editOf(dialog, "registerAddress")->text(), QStringLiteral("0x1A"));
        done(dialog);
        if (!accepted) {
            // Length 10 is over the limit of 8 even though nobody touched it, so Done is refused
            // and the dialog has to be cancelled to end the task.
            QCOMPARE(openDialogs().size(), 1);
            QCOMPARE(shownMessage(dialog, "registerLength"), QStringLiteral("Max value is 8"));
            QTest::mouseClick(static_cast<EditorDialog*>(dialog)->cancelButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
            QCOMPARE(task.result(), std::optional<Register>());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
        const std::optional<Register> reg = task.result();
        QVERIFY(reg);
        QCOMPARE(reg->length, length);
        QCOMPARE(reg->min, std::optional<double>(-5));
        QCOMPARE(reg->max, std::optional<double>(500));
        QCOMPARE(reg->address, QStringLiteral("0x1A"));
    }

    // Traditional Chinese keeps the Length label in English.
    void lengthLabelInChinese() {
        // A named object, so that it lives until the test ends; an unnamed temporary would be
        // destroyed on this same line.
        const testsupport::ScopedLanguage chinese(KVLocalizations::Kind::ZhHant);
        Window w;
        StartedTask<std::optional<Register>> task(openRegisterEditor(&w.widget, {}, {}, {}, QStringLiteral("添加寄存器")));
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        // Takes the text before the first asterisk, so a label such as "Length *" compares as
        // "Length".
        QCOMPARE(field<FormField>(dialog, "registerLength")->frame()->labelText().section(u'*', 0, 0).trimmed(),
                 QStringLiteral("Length"));
        QVERIFY(field<FormField>(dialog, "registerType")->frame()->labelText().startsWith(QStringLiteral("寄存器類型")));
        QTest::mouseClick(static_cast<EditorDialog*>(dialog)->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
    }
};

KORVANA_TEST(RegisterEditorTest)
#include "RegisterEditorTest.moc"
