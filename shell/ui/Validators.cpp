#include "shell/ui/Validators.h"

#include "core/app/Localization.h"

#include <phonenumbers/phonenumberutil.h>

#include <QRegularExpression>

std::optional<Tr3Text> lengthWording(const std::optional<QString>& text, int maximum, int minimum) {
    const qsizetype length = text ? text->size() : 0;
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
    return std::nullopt;
}

std::optional<QString> lengthMessage(const std::optional<QString>& text, int maximum, int minimum) {
    return lengthWording(text, maximum, minimum);
}

bool isValidPhoneNumber(const std::optional<QString>& text, bool required) {
    if (!text || text->isEmpty()) return !required;
    const QString international = text->startsWith(u'+') ? *text : QStringLiteral("+") + *text;
    using i18n::phonenumbers::PhoneNumber;
    using i18n::phonenumbers::PhoneNumberUtil;
    const PhoneNumberUtil* util = PhoneNumberUtil::GetInstance();
    PhoneNumber number;
    if (util->Parse(international.toStdString(), "ZZ", &number) != PhoneNumberUtil::NO_PARSING_ERROR) return false;
    return util->IsValidNumber(number);
}

bool isValidEmail(const QString& text) {
    if (text.size() > 254) return false;
    const qsizetype at = text.lastIndexOf(u'@');
    if (at <= 0 || at > 64) return false;
    const QString local = text.left(at);
    const QString domain = text.mid(at + 1);
    static const QRegularExpression localPart(
        QStringLiteral(R"(^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*$)"));
    static const QRegularExpression domainPart(
        QStringLiteral(R"(^([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?\.)+[A-Za-z]{2,63}$)"));
    return localPart.match(local).hasMatch() && domain.size() <= 253 && domainPart.match(domain).hasMatch();
}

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

bool EditorForm::isNameValid() const {
    return name && name->size() >= kNameMinimum && name->size() <= kNameMaximum;
}
