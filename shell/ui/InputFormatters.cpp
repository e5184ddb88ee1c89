/*
 * Turns each proposed edit of a text box into the text it keeps: the proposal, its leading part,
 * or the old text. The formatters judge half-typed text, so what they accept may not be a finished
 * value yet. applyInputFormatters chains them, and FormatterValidator turns the outcome into a
 * QValidator state. The validator compares with the text last given to setAcceptedText, which
 * validate does not update.
 */
#include "shell/ui/InputFormatters.h"

#include "core/model/DeviceRecords.h"

#include <QRegularExpression>

namespace {
// The patterns passed here are wholly optional, so they match any text, if only with an empty
// part: signedDecimalInputFilter turns "abc" into "".
QString leadingMatch(const QRegularExpression& re, const QString& text) {
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(0) : QString();
}

// ASCII digits only; an empty text passes, so callers handle it themselves.
bool allDigits(QStringView text) {
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Whether some text that starts with the given digits (sign applied) reads as a value within
// [minimum, maximum]. Appending k digits to a magnitude v gives the magnitudes
// v·10^k … v·10^k + 10^k − 1, so at most 20 lengths need a look.
bool canReach(bool negative, quint64 magnitude, qint64 minimum, qint64 maximum) {
    using Wide = __int128;
    Wide scale = 1;
    // With [100, 200], a typed 2 covers 2, 20–29, then 200–299, which meets the range; a typed 3
    // gets to 300 and stops. A nonzero magnitude leaves by k = 19, where low is at least 10^19,
    // beyond any qint64 but well within 128 bits.
    for (int k = 0; k <= 20; ++k, scale *= 10) {
        const Wide low = Wide(magnitude) * scale;
        const Wide high = low + scale - 1;
        const Wide from = negative ? -high : low;
        const Wide to = negative ? -low : high;
        if (from <= Wide(maximum) && to >= Wide(minimum)) return true;
        // Further digits only move away from the range.
        if (!negative && low > Wide(maximum)) return false;
        if (negative && -low < Wide(minimum)) return false;
    }
    return false;
}
}  // namespace

QString signedDecimalInputFilter(const QString&, const QString& newText) {
    static const QRegularExpression re(QStringLiteral(R"(^-?\d*\.?\d*)"));
    return leadingMatch(re, newText);
}

QString unsignedDecimalInputFilter(const QString& oldText, const QString& newText) {
    // A sign or a letter typed anywhere is refused as a whole, so it never empties the box.
    for (QChar c : newText)
        if ((c < u'0' || c > u'9') && c != u'.') return oldText;
    static const QRegularExpression re(QStringLiteral(R"(^\d*\.?\d*)"));
    return leadingMatch(re, newText);
}

QString phoneInputFilter(const QString&, const QString& newText) {
    static const QRegularExpression re(QStringLiteral(R"(^\+?\d*)"));
    return leadingMatch(re, newText);
}

bool IntRangeInputFormatter::accepts(const QString& text) const {
    if (text.isEmpty()) return true;
    const bool negative = text.startsWith(u'-');
    if (negative && minimum >= 0) return false;
    const QStringView digits = QStringView(text).mid(negative ? 1 : 0);
    if (!allDigits(digits)) return false;
    if (digits.isEmpty()) return true;  // a lone "-", still being typed
    bool ok = false;
    const quint64 magnitude = digits.toULongLong(&ok);
    if (!ok || magnitude > quint64(std::numeric_limits<qint64>::max())) return false;
    // Covers "-0" and "000" and skips the range, so 0 can be typed even with a minimum of 5.
    if (magnitude == 0) return true;
    return canReach(negative, magnitude, minimum, maximum);
}

QString IntRangeInputFormatter::operator()(const QString& oldText, const QString& newText) const {
    return accepts(newText) ? newText : oldText;
}

QString RegisterAddressInputFormatter::operator()(const QString& oldText, const QString& newText) const {
    static const QRegularExpression re(QStringLiteral(R"(^(0x[a-fA-F0-9]{0,4}|[0-9]*)$)"));
    if (!re.match(newText).hasMatch()) return oldText;
    const std::optional<qint64> value = parseIntOrHex(newText);
    if (!value) {
        // No value yet ("", "0x"); a decimal text too long to read is out of range.
        return newText.startsWith(u"0x") || newText.isEmpty() ? newText : oldText;
    }
    // Four hexadecimal digits cannot exceed 65535, so the upper bound matters for decimal text:
    // 65536 keeps the old text.
    return *value >= 0 && *value <= 65535 ? newText : oldText;
}

QString PortInputFormatter::operator()(const QString& oldText, const QString& newText) const {
    if (newText.isEmpty()) return newText;
    if (!allDigits(newText)) return oldText;
    bool ok = false;
    const quint64 value = newText.toULongLong(&ok);
    return ok && value <= 65535 ? newText : oldText;
}

QString Ipv4InputFormatter::operator()(const QString& oldText, const QString& newText) const {
    // A dot needs one to three digits before it, so "192.168." passes while "1..2" and a fourth
    // dot do not.
    static const QRegularExpression re(QStringLiteral(R"(^(\d{1,3}\.){0,3}\d{0,3}$)"));
    if (!re.match(newText).hasMatch()) return oldText;
    for (const QString& group : newText.split(u'.'))
        if (!group.isEmpty() && group.toInt() > 255) return oldText;
    return newText;
}

QString applyInputFormatters(const QList<InputFormatter>& formatters, const QString& oldText, const QString& newText) {
    QString text = newText;
    // Each formatter sees the previous one's result but the same old text, so one that rejects
    // also drops earlier cuts.
    for (const InputFormatter& f : formatters) text = f(oldText, text);
    return text;
}

FormatterValidator::FormatterValidator(QList<InputFormatter> formatters, QObject* parent)
    : QValidator(parent), m_formatters(std::move(formatters)) {}

QValidator::State FormatterValidator::validate(QString& input, int& pos) const {
    const QString kept = applyInputFormatters(m_formatters, m_accepted, input);
    if (kept == input) return Acceptable;
    if (kept == m_accepted && input != m_accepted) return Invalid;
    // A partial cut is written back: pasting "12a" into an empty box with signedDecimalInputFilter
    // leaves "12", and the cursor goes from 3 to 2 to stay inside the text.
    input = kept;
    pos = std::min<int>(pos, int(kept.size()));
    return Acceptable;
}
