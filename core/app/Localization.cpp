/*
 * Picks the wording of a text for a language and holds the language in use. One static object
 * stands behind currentLanguage, setCurrentLanguage and languageOf. A LocalText is either a fixed
 * string or a function of the language, which text() calls with the current one, so the wording is
 * chosen at each call. Three-wording texts end in localText, which also feeds the recorder while
 * that is on.
 */
#include "core/app/Localization.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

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
    // Tested before plain "zh", which would otherwise take it. The script counts for "zh" alone:
    // "en" with "Hant" is still En.
    if (language == u"zh" && script == u"Hant") return KVLocalizations(Kind::ZhHant);
    if (language == u"en") return KVLocalizations(Kind::En);
    if (language == u"vi") return KVLocalizations(Kind::Vi);
    if (language == u"zh") return KVLocalizations(Kind::Zh);
    throw std::invalid_argument("unsupported language " + language.toStdString());
}

namespace {
struct WordingRecorder {
    bool on = false;
    QSet<QString> seen;
    QList<RecordedWording> wordings;
};
WordingRecorder& recorder() {
    static WordingRecorder r;
    return r;
}
}  // namespace

// Switching off drops what was gathered, so recordedWordings() has to be read first.
void recordWordings(bool on) {
    recorder().on = on;
    if (!on) {
        recorder().seen.clear();
        recorder().wordings.clear();
    }
}

QList<RecordedWording> recordedWordings() { return recorder().wordings; }

QString localText(const KVLocalizations& language, const QString& zhHant, const QString& vi, const QString& en) {
    if (recorder().on) {
        // The null character marks where a wording ends: without it "ab", "c" and "a", "bc" would
        // give the same key.
        const QString key = zhHant + QChar(0) + vi + QChar(0) + en;
        if (!recorder().seen.contains(key)) {
            recorder().seen.insert(key);
            recorder().wordings.append(RecordedWording{zhHant, vi, en});
        }
    }
    switch (language.kind()) {
    case KVLocalizations::Kind::ZhHant: return zhHant;
    case KVLocalizations::Kind::Vi: return vi;
    case KVLocalizations::Kind::En:
    case KVLocalizations::Kind::Zh: return en;
    }
    return en;
}

const KVLocalizations& currentLanguage() { return installedLanguage(); }

// Assigns into the shared object, so a reference taken earlier from currentLanguage() reads the
// new language too.
void setCurrentLanguage(const KVLocalizations& language) { installedLanguage() = language; }

const KVLocalizations& languageOf(const QWidget*) { return installedLanguage(); }

LocalText::LocalText(const QString& fixed) : m_fixed(fixed) {}

LocalText::LocalText(const Tr3Text& wording) : LocalText(wording.wordings()) {}

LocalText::LocalText(const QString& zhHant, const QString& vi, const QString& en)
    : m_compose([zhHant, vi, en](const KVLocalizations& language) { return localText(language, zhHant, vi, en); }) {}

LocalText::LocalText(Compose compose) : m_compose(std::move(compose)) {}

QString LocalText::in(const KVLocalizations& language) const { return m_compose ? m_compose(language) : m_fixed; }

QString LocalText::text() const { return in(currentLanguage()); }

// A fixed text is changed once, here; a composed one runs change again at each in(), so what
// change refers to must live as long as the result.
LocalText LocalText::mapped(std::function<QString(const QString&)> change) const {
    if (!m_compose) return LocalText(change(m_fixed));
    return LocalText([compose = m_compose, change = std::move(change)](const KVLocalizations& language) {
        return change(compose(language));
    });
}

LocalText LocalText::joined(QList<LocalText> parts, const QString& separator) {
    // Asked first, because the next statement moves parts away.
    const bool follows = std::any_of(parts.cbegin(), parts.cend(), [](const LocalText& part) { return part.followsLanguage(); });
    const auto compose = [parts = std::move(parts), separator](const KVLocalizations& language) {
        QStringList texts;
        texts.reserve(parts.size());
        for (const LocalText& part : parts) texts << part.in(language);
        return texts.join(separator);
    };
    // When no part follows the language, the default one serves to join them once into a fixed
    // text; an empty list gives an empty text.
    return follows ? LocalText(compose) : LocalText(compose(KVLocalizations()));
}

Tr3Text::Tr3Text(const QString& zhHant, const QString& vi, const QString& en) : m_zhHant(zhHant), m_vi(vi), m_en(en) {}
