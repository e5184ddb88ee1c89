#pragma once
// The checks and messages that forms attach to their fields.

#include "core/app/Localization.h"

#include <QString>

#include <optional>

// "At least <minimum> characters" for a missing or too short text, "Exceeds the maximum length
// of <maximum> characters" for a too long one, empty otherwise. A field shows it in each language.
LocalText lengthMessage(const std::optional<QString>& text, int maximum, int minimum);

// An empty or missing text is valid exactly when not required. Otherwise "+" is put in front
// when missing and the text must parse as an international number that the phone-number
// library judges valid.
bool isValidPhoneNumber(const std::optional<QString>& text, bool required = true);

// The valid e-mail address grammar of HTML forms: a local part of letters, digits, dots and
// !#$%&'*+/=?^_`{|}~- ; "@"; one or more dot-separated labels of 1 to 63 letters, digits and
// hyphens, a hyphen never first or last. ASCII only; no length limit beyond the labels'.
bool isValidEmail(const QString& text);
// False for none or an empty text, else isValidEmail.
bool isValidEmailAddress(const std::optional<QString>& text);

// The shared part of the editors' form models: the name rule and the common messages.
class EditorForm {
public:
    static constexpr int kNameMinimum = 2;
    static constexpr int kNameMaximum = 20;

    std::optional<QString> name;

    static Tr3Text requiredMessage();
    static Tr3Text invalidPhoneMessage();
    static Tr3Text invalidEmailMessage();
    // Whether a name keeps to the rule: kNameMinimum to kNameMaximum characters (none is too
    // short). Every editor's name field judges its name by it.
    static bool isValidName(const std::optional<QString>& name);
    // lengthMessage for the name rule: "At least 2 characters", …, empty for a valid name.
    static LocalText nameLengthMessageOf(const std::optional<QString>& name);
    LocalText nameLengthMessage() const { return nameLengthMessageOf(name); }
    bool isNameValid() const { return isValidName(name); }
};
