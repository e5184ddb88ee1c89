#pragma once
// The language a view shows its texts in. One language object is current for the whole view
// tree; the root view installs it and rebuilds the views when it changes.

#include <QList>
#include <QString>

#include <functional>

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

class Tr3Text;

// A text a view shows in the current language. It holds its wordings (the three of tr3, or a
// function that composes the text for a language), or one fixed text that reads the same in
// every language (names, values). Views keep texts as LocalText and ask for them again after a
// language change, so nothing they show stays in the former language.
class LocalText {
public:
    using Compose = std::function<QString(const KVLocalizations&)>;

    LocalText() = default;
    // A fixed text.
    LocalText(const QString& fixed);  // NOLINT(google-explicit-constructor)
    // The three wordings that tr3 picked from.
    LocalText(const Tr3Text& wording);  // NOLINT(google-explicit-constructor)
    LocalText(const QString& zhHant, const QString& vi, const QString& en);
    // A text composed for each language (from other texts, numbers, the current state).
    explicit LocalText(Compose compose);

    QString in(const KVLocalizations& language) const;
    // In the current language.
    QString text() const;
    bool isEmpty() const { return text().isEmpty(); }
    // Whether the text differs between languages (false for a fixed text).
    bool followsLanguage() const { return bool(m_compose); }
    // The text with a change applied to its wording in each language (a suffix, an argument).
    LocalText mapped(std::function<QString(const QString&)> change) const;
    // The parts in each language, joined by the separator ("Username" and a name joined by ": ").
    static LocalText joined(QList<LocalText> parts, const QString& separator);

private:
    QString m_fixed;
    Compose m_compose;
};

// What tr3 gives: the three wordings of a text. A view takes it as a LocalText, so it shows the
// text again in the next language. It never turns into a QString by itself (a sum such as
// tr3(…) + ": " would freeze the text in today's language): texts with values in them are
// composed with arg() or as a LocalText, and text() is asked for explicitly where the wording of
// the current language is used once and not kept (a file written now, a modal question).
class Tr3Text {
public:
    Tr3Text(const QString& zhHant, const QString& vi, const QString& en);
    // A text that reads the same in every language.
    explicit Tr3Text(const QString& fixed) : Tr3Text(fixed, fixed, fixed) {}
    LocalText wordings() const { return LocalText(m_zhHant, m_vi, m_en); }

    QString in(const KVLocalizations& language) const { return localText(language, m_zhHant, m_vi, m_en); }
    // In the current language.
    QString text() const { return in(currentLanguage()); }

    // Each wording with its %1, %2, … filled in (as QString::arg does).
    template <typename... Args>
    Tr3Text arg(const Args&... args) const {
        return Tr3Text(m_zhHant.arg(args...), m_vi.arg(args...), m_en.arg(args...));
    }

private:
    QString m_zhHant, m_vi, m_en;
};

// The wording for the current language; it keeps all three for views that take a LocalText.
inline Tr3Text tr3(const QString& zhHant, const QString& vi, const QString& en) { return Tr3Text(zhHant, vi, en); }

// Tests: while on, every wording picked through localText or tr3 is remembered, so a test can
// tell the texts of one language from those of another.
struct RecordedWording {
    QString zhHant, vi, en;
    QString in(const KVLocalizations& language) const { return localText(language, zhHant, vi, en); }
    bool operator==(const RecordedWording&) const = default;
};
void recordWordings(bool on);
QList<RecordedWording> recordedWordings();
