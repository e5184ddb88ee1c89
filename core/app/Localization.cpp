#include "core/app/Localization.h"

#include <stdexcept>

namespace {
KVLocalizations& installedLanguage() {
    static KVLocalizations language(KVLocalizations::Kind::En);
    return language;
}
}  // namespace

QString KVLocalizations::localeName() const {
    switch (m_kind) {
    case Kind::En: return QStringLiteral("en");
    case Kind::Vi: return QStringLiteral("vi");
    case Kind::Zh: return QStringLiteral("zh");
    case Kind::ZhHant: return QStringLiteral("zh_Hant");
    }
    return QStringLiteral("en");
}

KVLocalizations KVLocalizations::forLocale(const QString& language, const QString& script) {
    if (language == u"zh" && script == u"Hant") return KVLocalizations(Kind::ZhHant);
    if (language == u"en") return KVLocalizations(Kind::En);
    if (language == u"vi") return KVLocalizations(Kind::Vi);
    if (language == u"zh") return KVLocalizations(Kind::Zh);
    throw std::invalid_argument("unsupported language " + language.toStdString());
}

QString localText(const KVLocalizations& language, const QString& zhHant, const QString& vi, const QString& en) {
    switch (language.kind()) {
    case KVLocalizations::Kind::ZhHant: return zhHant;
    case KVLocalizations::Kind::Vi: return vi;
    case KVLocalizations::Kind::En:
    case KVLocalizations::Kind::Zh: return en;
    }
    return en;
}

const KVLocalizations& currentLanguage() { return installedLanguage(); }

void setCurrentLanguage(const KVLocalizations& language) { installedLanguage() = language; }

const KVLocalizations& languageOf(const QWidget*) { return installedLanguage(); }
