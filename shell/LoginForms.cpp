/*
 * Answers, from the field values alone, whether each form may be submitted and which checks fail
 * with what message.
 */
#include "shell/LoginForms.h"

#include "core/app/Localization.h"
#include "shell/ui/Validators.h"

namespace {
// A field never edited counts as length 0, the same as one emptied again.
qsizetype lengthOf(const std::optional<QString>& text) { return text ? text->size() : 0; }
bool lengthAccepted(const std::optional<QString>& text) {
    const qsizetype n = lengthOf(text);
    return n >= SignUpFormState::kMinimum && n <= SignUpFormState::kMaximum;
}
}  // namespace

bool LoginFormState::canSubmit() const { return lengthOf(userName) > 0 && lengthOf(password) > 0; }

bool SignUpFormState::isValid() const {
    // An untouched confirmation would match an empty password, but the minimum of 4 has already
    // ruled that out.
    return lengthOf(userName) >= kMinimum && lengthOf(password) >= kMinimum &&
           confirmation.value_or(QString()) == password.value_or(QString());
}

bool SignUpFormState::userNameAccepted() const { return !submitted || lengthAccepted(userName); }
bool SignUpFormState::passwordAccepted() const { return !submitted || lengthAccepted(password); }
bool SignUpFormState::confirmationAccepted() const {
    return !submitted || confirmation.value_or(QString()) == password.value_or(QString());
}

LocalText SignUpFormState::userNameMessage() const {
    // The maximum goes before the minimum; both are ints, so a swap would compile unnoticed.
    return lengthMessage(userName, kMaximum, kMinimum);
}
LocalText SignUpFormState::passwordMessage() const {
    return lengthMessage(password, kMaximum, kMinimum);
}
LocalText SignUpFormState::confirmationMessage() {
    return tr3(QStringLiteral("密碼不一致"), QStringLiteral("Mật khẩu không khớp"), QStringLiteral("Password not match"));
}
