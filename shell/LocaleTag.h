#pragma once
// Language codes as the settings store them ("en", "vi", "zh_Hant").

#include <QString>

#include <optional>

struct LocaleTag {
    QString language;
    QString script;
    QString country;
};

// Splits the code at "_": one part → the language; two parts → the language and, when the
// second part has 4 characters, that script, otherwise that country; three parts → language,
// script and country; any other count → none.
std::optional<LocaleTag> parseLocaleTag(const QString& code);

// The language menu's title of a code: "ENG", "VN", "繁體中文"; another code that parses as a
// locale gives its language part in capitals; otherwise the code as it is.
QString languageMenuLabel(const QString& code);
