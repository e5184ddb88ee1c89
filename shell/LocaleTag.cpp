/*
 * Splits stored language codes at underscores and derives menu titles from them, trying three
 * fixed titles before the parser.
 */
#include "shell/LocaleTag.h"

#include <QStringList>

std::optional<LocaleTag> parseLocaleTag(const QString& code) {
    const QStringList parts = code.split(u'_');
    switch (parts.size()) {
    case 1: return LocaleTag{parts[0], {}, {}};
    case 2:
        // Length alone decides: "zh_Hant" gives the script "Hant", while "zh_TW" gives the country
        // "TW".
        if (parts[1].size() == 4) return LocaleTag{parts[0], parts[1], {}};
        return LocaleTag{parts[0], {}, parts[1]};
    case 3: return LocaleTag{parts[0], parts[1], parts[2]};
    default: return std::nullopt;
    }
}

QString languageMenuLabel(const QString& code) {
    if (code == u"en") return QStringLiteral("ENG");
    if (code == u"vi") return QStringLiteral("VN");
    if (code == u"zh_Hant") return QStringLiteral("繁體中文");
    if (const auto tag = parseLocaleTag(code)) return tag->language.toUpper();
    return code;
}
