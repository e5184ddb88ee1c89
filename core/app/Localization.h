#pragma once
// The language a view shows its texts in. One language object is current for the whole view
// tree; the root view installs it and rebuilds the views when it changes.

#include <QString>

class QWidget;

class KVLocalizations {
public:
    enum class Kind { En, Vi, Zh, ZhHant };

    constexpr explicit KVLocalizations(Kind kind = Kind::En) : m_kind(kind) {}
    constexpr Kind kind() const { return m_kind; }
    // "en", "vi", "zh" or "zh_Hant".
    QString localeName() const;
    bool operator==(const KVLocalizations&) const = default;

    // The language object of a locale ("zh_Hant" → Traditional Chinese, "en", "vi", "zh" →
    // English texts); throws std::invalid_argument for an unsupported language.
    static KVLocalizations forLocale(const QString& language, const QString& script = {});

private:
    Kind m_kind;
};

// The second language family; only the time-range labels use it. Same kinds, same choice rule.
using CoreLocalizations = KVLocalizations;

// The wording for the language: Traditional Chinese, Vietnamese, otherwise English.
QString localText(const KVLocalizations& language, const QString& zhHant, const QString& vi, const QString& en);

// The current language object, as the root view installed it (English until then).
const KVLocalizations& currentLanguage();
void setCurrentLanguage(const KVLocalizations& language);

// The language object of a view: the one installed for the whole view tree.
const KVLocalizations& languageOf(const QWidget* view);

// Shorthand for texts picked outside a view (toasts, messages built in controllers).
inline QString tr3(const QString& zhHant, const QString& vi, const QString& en) {
    return localText(currentLanguage(), zhHant, vi, en);
}
