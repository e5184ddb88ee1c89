/*
 * Table-driven checks of the rules behind the editors: length messages, phone and email
 * validation, and the formatters that decide which text may stand in a field while it is typed.
 * Validators judge finished text, whereas formatters also have to let through unfinished text that
 * can still become valid. Messages depend on a global current language, which the tests switch and
 * cleanup() puts back.
 */
#include "core/app/Localization.h"
#include "shell/ui/InputFormatters.h"
#include "shell/ui/Validators.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using Formatter = std::function<QString(const QString&, const QString&)>;
// A formatter takes the old text and the proposed new text and returns the text to keep.
// Registering the type lets formatters travel through a data column.
Q_DECLARE_METATYPE(Formatter)

class ValidatorsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, even when a failed QCOMPARE
    // has left the function early. Without it, a language set by one row would leak into the next.
    void cleanup() { setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En)); }

    void lengthMessages_data() {
        // The number is cast to KVLocalizations::Kind, so the rows depend on the enum's order: 0
        // has to give English, 1 Vietnamese and 3 Traditional Chinese.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("message");
        // Stands for "no message" in the table, because lengthMessage() signals acceptable text
        // with an empty string.
        const QString none = QStringLiteral("<none>");
        QTest::newRow("21 chars") << 0 << QString(21, u'x') << false << QStringLiteral("Exceeds the maximum length of 20 characters");
        QTest::newRow("1 char") << 0 << QStringLiteral("x") << false << QStringLiteral("At least 2 characters");
        // A missing value and an empty string reach the validator differently, as nullopt and as a
        // zero-length text, but both count as too short.
        QTest::newRow("no text") << 0 << QString() << true << QStringLiteral("At least 2 characters");
        QTest::newRow("empty text") << 0 << QString() << false << QStringLiteral("At least 2 characters");
        // Both limits are inclusive: 2 and 20 characters pass, 1 and 21 fail.
        QTest::newRow("2 chars") << 0 << QStringLiteral("ab") << false << none;
        QTest::newRow("20 chars") << 0 << QString(20, u'x') << false << none;
        QTest::newRow("vi short") << 1 << QStringLiteral("x") << false << QStringLiteral("Ít nhất 2 ký tự");
        QTest::newRow("vi long") << 1 << QString(21, u'x') << false << QStringLiteral("Vượt quá độ dài tối đa 20 ký tự");
        QTest::newRow("zh short") << 3 << QStringLiteral("x") << false << QStringLiteral("至少2個字符");
        QTest::newRow("zh long") << 3 << QString(21, u'x') << false << QStringLiteral("超過20字符的最大長度");
    }
    void lengthMessages() {
        QFETCH(int, language);
        QFETCH(QString, text);
        QFETCH(bool, missing);
        QFETCH(QString, message);
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind(language)));
        // The maximum comes before the minimum in this call. Swapping them would still compile, as
        // both are plain numbers.
        const QString result = lengthMessage(missing ? std::nullopt : std::optional<QString>(text), 20, 2).text();
        QCOMPARE(result.isEmpty() ? QStringLiteral("<none>") : result, message);
        // The form must apply the same 2 and 20 limits as the direct call above. Its name stays
        // unset for a missing value, and it is valid exactly when there is no message.
        EditorForm form;
        if (!missing) form.name = text;
        QCOMPARE(form.isNameValid(), result.isEmpty());
        QCOMPARE(form.nameLengthMessage().text(), result);
    }

    // Each message is requested again after a language switch, so it has to follow the current
    // language. Zh falls back to the English text for "Required", while ZhHant has its own.
    void formMessages() {
        QCOMPARE(EditorForm::requiredMessage().text(), QStringLiteral("Required"));
        QCOMPARE(EditorForm::invalidPhoneMessage().text(), QStringLiteral("Invalid phone number"));
        QCOMPARE(EditorForm::invalidEmailMessage().text(), QStringLiteral("Invalid email address"));
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::Vi));
        QCOMPARE(EditorForm::requiredMessage().text(), QStringLiteral("Bắt buộc"));
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::ZhHant));
        QCOMPARE(EditorForm::requiredMessage().text(), QStringLiteral("必填"));
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::Zh));
        QCOMPARE(EditorForm::requiredMessage().text(), QStringLiteral("Required"));
    }

    // Missing and empty text are treated alike: accepted when optional, refused when required.
    // Anything else has to be a well-formed number whatever the flag says, which is why "+84abc"
    // fails although it is optional.
    void phoneNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<bool>("required");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty, optional") << QString() << false << false << true;
        QTest::newRow("empty, required") << QString() << false << true << false;
        QTest::newRow("missing, optional") << QString() << true << false << true;
        QTest::newRow("missing, required") << QString() << true << true << false;
        QTest::newRow("Vietnam with +") << QStringLiteral("+84912345678") << false << true << true;
        // The plus sign may be left out but the country code may not. These digits start with 84
        // and pass, while the local form 0912345678 below fails.
        QTest::newRow("Vietnam without +") << QStringLiteral("84912345678") << false << true << true;
        QTest::newRow("Taiwan mobile") << QStringLiteral("886912345678") << false << true << true;
        QTest::newRow("US") << QStringLiteral("+12015550123") << false << true << true;
        QTest::newRow("too short") << QStringLiteral("+8491") << false << true << false;
        QTest::newRow("no country code") << QStringLiteral("0912345678") << false << true << false;
        QTest::newRow("letters") << QStringLiteral("+84abc") << false << false << false;
    }
    void phoneNumbers() {
        QFETCH(QString, text);
        QFETCH(bool, missing);
        QFETCH(bool, required);
        QFETCH(bool, valid);
        QCOMPARE(isValidPhoneNumber(missing ? std::nullopt : std::optional<QString>(text), required), valid);
    }

    void emailAddresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << QStringLiteral("an.operator@example.com") << true;
        QTest::newRow("plus and subdomain") << QStringLiteral("ops+alerts@plant.example.vn") << true;
        QTest::newRow("no at") << QStringLiteral("operator.example.com") << false;
        // The HTML form grammar: one domain label is enough, dots may stand anywhere in the
        // local part.
        QTest::newRow("single domain label") << QStringLiteral("a@localhost") << true;
        QTest::newRow("double dot in local part") << QStringLiteral("a..b@example.com") << true;
        QTest::newRow("leading dot in local part") << QStringLiteral(".a@example.com") << true;
        QTest::newRow("all local symbols") << QStringLiteral("!#$%&'*+/=?^_`{|}~-@example.com") << true;
        // The domain is read as dot-separated labels, and labels may consist of digits only, so
        // this address passes without any special handling of IP addresses.
        QTest::newRow("digit labels") << QStringLiteral("a@10.0.0.1") << true;
        // A label may have at most 63 characters; the next row is one over.
        QTest::newRow("63-character label") << (QStringLiteral("a@") + QString(63, u'x') + QStringLiteral(".com")) << true;
        QTest::newRow("64-character label") << (QStringLiteral("a@") + QString(64, u'x') + QStringLiteral(".com")) << false;
        QTest::newRow("hyphen label end") << QStringLiteral("a@ex-.com") << false;
        QTest::newRow("hyphen label start") << QStringLiteral("a@-ex.com") << false;
        QTest::newRow("empty label") << QStringLiteral("a@example..com") << false;
        QTest::newRow("trailing dot") << QStringLiteral("a@example.com.") << false;
        QTest::newRow("underscore in domain") << QStringLiteral("a@ex_ample.com") << false;
        QTest::newRow("no local part") << QStringLiteral("@example.com") << false;
        // In Perl-style regular expressions "$" also matches just before a final line feed, so a
        // pattern has to be anchored at the very end of the text to refuse this.
        QTest::newRow("trailing line feed") << QStringLiteral("a@example.com\n") << false;
        QTest::newRow("non-ASCII") << QStringLiteral("nhà@example.com") << false;
        QTest::newRow("space") << QStringLiteral("a b@example.com") << false;
        // Unlike an optional phone number, an empty address is never valid here, so an optional
        // email field has to test for emptiness before calling isValidEmail().
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("two ats") << QStringLiteral("a@b@example.com") << false;
    }
    void emailAddresses() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isValidEmail(text), valid);
    }

    // Two behaviours are covered. The decimal and phone filters keep the leading part of the new
    // text that fits, so "+84 91" becomes "+84" even though the old text was empty. The range,
    // address, port and IPv4 formatters take the new text whole or return the old text unchanged.
    void formatters_data() {
        QTest::addColumn<Formatter>("formatter");
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("kept");
        const Formatter decimal = signedDecimalInputFilter;
        const Formatter phone = phoneInputFilter;
        const Formatter byteRange = IntRangeInputFormatter{0, 255};
        const Formatter tenToTwenty = IntRangeInputFormatter{10, 20};
        const Formatter address = RegisterAddressInputFormatter{};
        const Formatter port = PortInputFormatter{};
        const Formatter ipv4 = Ipv4InputFormatter{};
        QTest::newRow("decimal letter cut") << decimal << "12" << "12a" << "12";
        QTest::newRow("decimal second point cut") << decimal << "1.2" << "1.2.3" << "1.2";
        QTest::newRow("decimal negative") << decimal << "" << "-0.5" << "-0.5";
        // Cutting starts at the first bad character, so a leading letter leaves nothing, even with
        // valid digits behind it.
        QTest::newRow("decimal pasted mess") << decimal << "" << "x12" << "";
        QTest::newRow("phone plus digits") << phone << "" << "+84 91" << "+84";
        QTest::newRow("phone second plus cut") << phone << "+8" << "+8+" << "+8";
        QTest::newRow("byte 25") << byteRange << "2" << "25" << "25";
        QTest::newRow("byte 256") << byteRange << "25" << "256" << "25";
        QTest::newRow("byte pasted 12ab") << byteRange << "7" << "12ab" << "7";
        // Empty text has to be accepted although it is no number, or the user could not clear the
        // field.
        QTest::newRow("byte empty") << byteRange << "7" << "" << "";
        // Below the minimum, the question is whether more digits can still reach the range.
        // Leading zeros keep that open, so "0" and "01" stand.
        QTest::newRow("10..20 zero") << tenToTwenty << "" << "0" << "0";
        QTest::newRow("10..20 01") << tenToTwenty << "0" << "01" << "01";
        // "1" is below 10 but can grow into 10 to 19, so it stands. "3" in the next row could only
        // become 30 or more, past the maximum of 20, and is refused at once.
        QTest::newRow("10..20 1") << tenToTwenty << "" << "1" << "1";
        QTest::newRow("10..20 3") << tenToTwenty << "" << "3" << "";
        QTest::newRow("10..20 25") << tenToTwenty << "2" << "25" << "2";
        QTest::newRow("10..20 minus") << tenToTwenty << "" << "-" << "";
        // Addresses may be decimal or hexadecimal with the same upper limit: 0xFFFF is 65535, and
        // both 0x10000 and 65536 are one too many.
        QTest::newRow("address 0xFFFF") << address << "0xFFF" << "0xFFFF" << "0xFFFF";
        QTest::newRow("address 65535") << address << "6553" << "65535" << "65535";
        QTest::newRow("address 0x10000") << address << "0x1000" << "0x10000" << "0x1000";
        QTest::newRow("address 65536") << address << "6553" << "65536" << "6553";
        QTest::newRow("address 0xG") << address << "0x" << "0xG" << "0x";
        // The bare prefix has no digits yet but must be accepted, or no hexadecimal address could
        // be typed.
        QTest::newRow("address 0x") << address << "0" << "0x" << "0x";
        // Far more digits than a 64-bit integer holds. The text must be refused, not wrapped round
        // into some small valid address.
        QTest::newRow("address long decimal") << address << "" << "99999999999999999999999" << "";
        QTest::newRow("port 65536") << port << "6553" << "65536" << "6553";
        QTest::newRow("port 65535") << port << "6553" << "65535" << "65535";
        QTest::newRow("port empty") << port << "1" << "" << "";
        QTest::newRow("port huge") << port << "" << "999999999999999999999" << "";
        // A trailing dot is a normal stage of typing. The limits that apply meanwhile are at most
        // 255 per group and at most four groups.
        QTest::newRow("ipv4 typing group") << ipv4 << "192.168" << "192.168." << "192.168.";
        QTest::newRow("ipv4 300") << ipv4 << "192.168.30" << "192.168.300" << "192.168.30";
        QTest::newRow("ipv4 five groups") << ipv4 << "1.2.3.4" << "1.2.3.4.5" << "1.2.3.4";
        QTest::newRow("ipv4 full") << ipv4 << "10.0.0." << "10.0.0.1" << "10.0.0.1";
        QTest::newRow("ipv4 four digits") << ipv4 << "192" << "1921" << "192";
    }
    void formatters() {
        QFETCH(Formatter, formatter);
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, kept);
        QCOMPARE(formatter(oldText, newText), kept);
    }

    // Negative minimums take a leading minus; long texts are judged without overflow.
    void intRangeEdges_data() {
        // Column types must match exactly, so the rows wrap their literals in qint64(); a plain
        // int would trip Qt Test's type check.
        QTest::addColumn<qint64>("minimum");
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        const qint64 top = std::numeric_limits<qint64>::max();
        const qint64 bottom = std::numeric_limits<qint64>::min();
        QTest::newRow("-100..100 -5") << qint64(-100) << qint64(100) << "-5" << true;
        QTest::newRow("-100..100 lone minus") << qint64(-100) << qint64(100) << "-" << true;
        QTest::newRow("-100..100 -100") << qint64(-100) << qint64(100) << "-100" << true;
        QTest::newRow("-100..100 -101") << qint64(-100) << qint64(100) << "-101" << false;
        QTest::newRow("-100..100 -1000") << qint64(-100) << qint64(100) << "-1000" << false;
        QTest::newRow("-100..100 100") << qint64(-100) << qint64(100) << "100" << true;
        // -1 lies above the maximum of -10, but one more digit gives -10 to -19, which is inside
        // the range.
        QTest::newRow("-50..-10 -1 grows to -10") << qint64(-50) << qint64(-10) << "-1" << true;
        // -6 is above the maximum too, but a further digit gives -60 to -69, all below -50, so no
        // continuation can succeed.
        QTest::newRow("-50..-10 -6 only -60 and below") << qint64(-50) << qint64(-10) << "-6" << false;
        QTest::newRow("-50..-10 positive") << qint64(-50) << qint64(-10) << "5" << false;
        // Zeros after the minus sign leave the value open, as "-010" would still be -10.
        QTest::newRow("-50..-10 -0") << qint64(-50) << qint64(-10) << "-0" << true;
        QTest::newRow("0..255 minus refused") << qint64(0) << qint64(255) << "-1" << false;
        QTest::newRow("full range max") << bottom << top << "9223372036854775807" << true;
        QTest::newRow("full range min") << bottom << top << "-9223372036854775808" << false;
        QTest::newRow("full range over") << bottom << top << "9223372036854775808" << false;
        QTest::newRow("full range 40 digits") << bottom << top << QString(40, u'9') << false;
        // Leading zeros do not count towards the size: 31 characters here still mean 7, so length
        // alone must not be used to refuse a text.
        QTest::newRow("full range leading zeros") << bottom << top << QString(30, u'0') + "7" << true;
        // Eighteen more zeros turn "1" into exactly the minimum, a 19-digit number.
        QTest::newRow("big minimum prefix") << qint64(1000000000000000000) << top << "1" << true;
        // Both ways of going on fail: 18 digits stay below the minimum of 5000000000000000000, and
        // 19 digits starting with 99 exceed the 64-bit maximum.
        QTest::newRow("big minimum short prefix of too big") << qint64(5000000000000000000) << top << "99" << false;
        // The maximum without its last two digits. Adding 00 to 07 still fits, so the prefix
        // stands; the next row ends in 9, and even with 00 added it gives 9223372036854775900,
        // which is too large.
        QTest::newRow("prefix of the maximum") << qint64(1000000000000000000) << top << "92233720368547758" << true;
        QTest::newRow("prefix past the maximum") << qint64(1000000000000000000) << top << "92233720368547759" << false;
    }
    void intRangeEdges() {
        QFETCH(qint64, minimum);
        QFETCH(qint64, maximum);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        // accepts() is asked directly, so no old text is involved and the result shows the range
        // rule alone.
        QCOMPARE((IntRangeInputFormatter{minimum, maximum}.accepts(text)), accepted);
    }
};

KORVANA_TEST(ValidatorsTest)
#include "ValidatorsTest.moc"
