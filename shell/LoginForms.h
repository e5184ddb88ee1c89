#pragma once

#include "core/app/Localization.h"
// The state of the login and sign-up forms, apart from their views.

#include <QString>

#include <optional>

struct LoginFormState {
    std::optional<QString> userName;
    std::optional<QString> password;
    // Both hold at least one character.
    bool canSubmit() const;
};

struct SignUpFormState {
    static constexpr int kMinimum = 4;
    static constexpr int kMaximum = 20;

    std::optional<QString> userName;
    std::optional<QString> password;
    std::optional<QString> confirmation;
    // Set by the first rejected Submit, kept for the life of the page.
    bool submitted = false;

    // A user name and a password of at least 4 characters and a matching confirmation; no upper
    // limit here (the limit of 20 shows only in the field messages).
    bool isValid() const;
    // The field checks: every check passes until submitted is set.
    bool userNameAccepted() const;
    bool passwordAccepted() const;
    bool confirmationAccepted() const;
    // The messages the fields show when their check fails (current language).
    LocalText userNameMessage() const;
    LocalText passwordMessage() const;
    static LocalText confirmationMessage();
};
