#pragma once
// The checks and messages that forms attach to their fields.

#include "core/app/Localization.h"

#include <QString>

#include <optional>

// "At least <minimum> characters" for a missing or too short text, "Exceeds the maximum length
// of <maximum> characters" for a too long one, none otherwise (current language).
std::optional<QString> lengthMessage(const std::optional<QString>& text, int maximum, int minimum);
// The same message keeping its three wordings, for a view that shows it across language changes.
std::optional<Tr3Text> lengthWording(const std::optional<QString>& text, int maximum, int minimum);

// An empty or missing text is valid exactly when not required. Otherwise "+" is put in front
// when missing and the text must parse as an international number that the phone-number
// library judges valid.
bool isValidPhoneNumber(const std::optional<QString>& text, bool required = true);

// A plain address: local part, "@", a domain of at least two labels.
bool isValidEmail(const QString& text);

// The shared part of the editors' form models: the name rule and the common messages.
class EditorForm {
public:
    static constexpr int kNameMinimum = 2;
    static constexpr int kNameMaximum = 20;

    std::optional<QString> name;

    static Tr3Text requiredMessage();
    static Tr3Text invalidPhoneMessage();
    static Tr3Text invalidEmailMessage();
    std::optional<QString> nameLengthMessage() const { return lengthMessage(name, kNameMaximum, kNameMinimum); }
    bool isNameValid() const;
};
