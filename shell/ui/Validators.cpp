/*
 * Judges text lengths, phone numbers and e-mail addresses, and builds the matching messages in
 * three languages. The name check and the name message use the same two limits, so the message is
 * empty exactly when the name is valid. Apart from the e-mail pattern, compiled on first use,
 * nothing is kept between calls.
 */
#include "shell/ui/Validators.h"

#include "core/app/Localization.h"

#include <phonenumbers/phonenumberutil.h>

#include <QRegularExpression>

LocalText lengthMessage(const std::optional<QString>& text, int maximum, int minimum) {
    // QString counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // counts as two.
    const qsizetype length = text ? text->size() : 0;
    // A missing text fails even with a minimum of 0, where an empty one passes.
    if (!text || length < minimum) {
        const QString n = QString::number(minimum);
        return tr3(QStringLiteral("至少") + n + QStringLiteral("個字符"), QStringLiteral("Ít nhất ") + n + QStringLiteral(" ký tự"),
                   QStringLiteral("At least ") + n + QStringLiteral(" characters"));
    }
    if (length > maximum) {
        const QString n = QString::number(maximum);
        return tr3(QStringLiteral("超過") + n + QStringLiteral("字符的最大長度"),
                   QStringLiteral("Vượt quá độ dài tối đa ") + n + QStringLiteral(" ký tự"),
                   QStringLiteral("Exceeds the maximum length of ") + n + QStringLiteral(" characters"));
    }
    return {};
}

bool isValidPhoneNumber(const std::optional<QString>& text, bool required) {
    if (!text || text->isEmpty()) return !required;
    const QString international = text->startsWith(u'+') ? *text : QStringLiteral("+") + *text;
    using i18n::phonenumbers::PhoneNumber;
    using i18n::phonenumbers::PhoneNumberUtil;
    const PhoneNumberUtil* util = PhoneNumberUtil::GetInstance();
    PhoneNumber number;
    // "ZZ" is the library's unknown region, so no country is assumed and the number must carry its
    // own code. A text starting with 84 is therefore read as +84.
    if (util->Parse(international.toStdString(), "ZZ", &number) != PhoneNumberUtil::NO_PARSING_ERROR) return false;
    return util->IsValidNumber(number);
}

// The pattern is anchored, so the whole text must match. The dotted part may be absent: "a@b"
// passes, while "a@b-.c" fails on the hyphen that ends a label.
bool isValidEmail(const QString& text) {
    // The valid e-mail address of HTML forms: one or more of the listed local-part characters
    // (dots anywhere), "@", then dot-separated labels of 1 to 63 letters, digits and inner hyphens.
    static const QRegularExpression address(QRegularExpression::anchoredPattern(QStringLiteral(
        R"([a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?(?:\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*)")));
    return address.match(text).hasMatch();
}

bool isValidEmailAddress(const std::optional<QString>& text) { return text && !text->isEmpty() && isValidEmail(*text); }

Tr3Text EditorForm::requiredMessage() {
    return tr3(QStringLiteral("必填"), QStringLiteral("Bắt buộc"), QStringLiteral("Required"));
}

Tr3Text EditorForm::invalidPhoneMessage() {
    return tr3(QStringLiteral("無效的電話號碼"), QStringLiteral("Số điện thoại không hợp lệ"), QStringLiteral("Invalid phone number"));
}

Tr3Text EditorForm::invalidEmailMessage() {
    return tr3(QStringLiteral("無效的電子郵件地址"), QStringLiteral("Địa chỉ email không hợp lệ"),
               QStringLiteral("Invalid email address"));
}

// Both limits are included: 2 and 20 pass, 1 and 21 fail. Nothing is trimmed, so spaces count.
bool EditorForm::isValidName(const std::optional<QString>& name) {
    return name && name->size() >= kNameMinimum && name->size() <= kNameMaximum;
}

LocalText EditorForm::nameLengthMessageOf(const std::optional<QString>& name) {
    return lengthMessage(name, kNameMaximum, kNameMinimum);
}
