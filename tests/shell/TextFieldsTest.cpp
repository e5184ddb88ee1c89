/*
 * Drives the shell's text fields with simulated keys, pastes and mouse events, then checks what
 * they hold, what they report to their owner and when their error note shows. A user's edit passes
 * through the formatters first and reaches the change callback only if it is accepted, while
 * setText() bypasses the callback. A failing check shows its message at once, unless an attached
 * ShowErrors switch holds it back until turned on. Objects that a field captures or points to are
 * declared before it, so they outlive it.
 */
#include "shell/ui/TextFields.h"
#include "shell/ui/Validators.h"
#include "tests/support/TestRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QTest>

class TextFieldsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Trimming affects the reported value, not the field. Repeated values are reported too: the
    // two leading spaces both trim to an empty string, and "Pump" and "Pump " both give "Pump",
    // yet all nine keystrokes count.
    void reportsTrimmedTextButKeepsItAsTyped() {
        QStringList reported;
        AppTextField field([&reported](const QString& t) { reported << t; }, {.label = QStringLiteral("Name")});
        QTest::keyClicks(field.lineEdit(), QStringLiteral("  Pump 1 "));
        QCOMPARE(field.text(), QStringLiteral("  Pump 1 "));
        QCOMPARE(reported.last(), QStringLiteral("Pump 1"));
        QCOMPARE(reported.size(), 9);  // every keystroke
        field.setText(QStringLiteral("Owner's text"));
        QCOMPARE(reported.size(), 9);  // the owner's change is not reported back
    }

    void formattersActOnEveryEdit() {
        QStringList reported;
        AppTextField field([&reported](const QString& t) { reported << t; },
                           {.label = QStringLiteral("Address"), .formatters = {IntRangeInputFormatter{0, 255}}});
        QTest::keyClicks(field.lineEdit(), QStringLiteral("25"));
        QTest::keyClick(field.lineEdit(), Qt::Key_6);  // 256 is out of range
        QCOMPARE(field.text(), QStringLiteral("25"));
        QApplication::clipboard()->setText(QStringLiteral("12ab"));
        // With "25" selected, the paste would leave just "12ab", so the range formatter judges
        // that text alone and does not salvage its leading digits.
        field.lineEdit()->selectAll();
        field.lineEdit()->paste();
        QCOMPARE(field.text(), QStringLiteral("25"));  // rejected as a whole
        // Comparing the full list also proves that the refused key and the refused paste reported
        // nothing. The extra parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        QCOMPARE(reported, (QStringList{QStringLiteral("2"), QStringLiteral("25")}));

        AppTextField decimal({}, {.formatters = {signedDecimalInputFilter}});
        QApplication::clipboard()->setText(QStringLiteral("1.2.3"));
        decimal.lineEdit()->paste();
        QCOMPARE(decimal.text(), QStringLiteral("1.2"));  // filters cut
    }

    // Editors start silent; after the first failed save every failing check shows its message
    // and follows each change from then on.
    void messagesAppearAfterTheFirstFailedSave() {
        ShowErrors showErrors;
        AppTextField name({}, {.label = QStringLiteral("Name"),
                               .check = [](const QString& t) { return EditorForm{t}.isNameValid(); },
                               .message = QStringLiteral("At least 2 characters"),
                               .required = true});
        name.attachShowErrors(&showErrors);
        QVERIFY(!name.messageShown());
        QVERIFY(!name.frame()->noteShown());
        // No edit happens between this call and the next check, so the switch itself has to
        // refresh the fields attached to it.
        showErrors.turnOn();  // the save failed
        QVERIFY(name.frame()->noteShown());
        QCOMPARE(name.frame()->note(), QStringLiteral("At least 2 characters"));
        // "Pu" just meets the two-character minimum. The Backspace below leaves "P", which fails
        // again and brings the note back.
        QTest::keyClicks(name.lineEdit(), QStringLiteral("Pu"));
        QVERIFY(!name.frame()->noteShown());
        QTest::keyClick(name.lineEdit(), Qt::Key_Backspace);
        QVERIFY(name.frame()->noteShown());
        name.setText(QStringLiteral("Pump"));  // owner's change too
        QVERIFY(!name.frame()->noteShown());
        QCOMPARE(name.frame()->labelText(), QStringLiteral("Name *"));
    }

    // With no ShowErrors attached, the initial text is judged during construction, before any
    // typing. A message without a check acts as a permanent note.
    void messageRuleWithoutEditor_data() {
        QTest::addColumn<bool>("hasCheck");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no check: always") << false << QStringLiteral("anything") << true;
        QTest::newRow("check fails") << true << QString() << true;
        QTest::newRow("check passes") << true << QStringLiteral("x") << false;
    }
    void messageRuleWithoutEditor() {
        QFETCH(bool, hasCheck);
        QFETCH(QString, text);
        QFETCH(bool, shown);
        AppTextField::Options options{.initialText = text, .message = QStringLiteral("Required")};
        if (hasCheck) options.check = [](const QString& t) { return !t.isEmpty(); };
        AppTextField field({}, options);
        QCOMPARE(field.frame()->noteShown(), shown);
    }

    // The label gets its " *" although the options do not set required. Empty text has size 0,
    // below 6, so the note shows from the start; the eight typed characters clear it, and the
    // spaces count because passwords are not trimmed.
    void passwordFieldHidesAndReveals() {
        QStringList reported;
        PasswordField field([&reported](const QString& t) { reported << t; },
                            {.label = QStringLiteral("Password"), .check = [](const QString& t) { return t.size() >= 6; },
                             .message = QStringLiteral("At least 6 characters")});
        QCOMPARE(field.frame()->labelText(), QStringLiteral("Password *"));
        QVERIFY(field.frame()->noteShown());
        QTest::keyClicks(field.lineEdit(), QStringLiteral(" secret "));
        QCOMPARE(reported.last(), QStringLiteral(" secret "));  // as typed
        QVERIFY(!field.frame()->noteShown());
        QCOMPARE(field.lineEdit()->echoMode(), QLineEdit::Password);
        // The text is readable only while the button is held, so press and release are sent
        // separately; a single click would end hidden again.
        QTest::mousePress(field.revealButton(), Qt::LeftButton);
        QCOMPARE(field.lineEdit()->echoMode(), QLineEdit::Normal);
        QTest::mouseRelease(field.revealButton(), Qt::LeftButton);
        QCOMPARE(field.lineEdit()->echoMode(), QLineEdit::Password);

        // A field that is not revealable has no button at all, so callers must expect a null
        // revealButton().
        PasswordField hidden({}, {.revealable = false});
        QVERIFY(!hidden.revealButton());
    }
};

// Q_OBJECT is used inside a .cpp file, so the moc output has to be included below the class for
// its meta-object to be compiled.
KORVANA_TEST(TextFieldsTest)
#include "TextFieldsTest.moc"
