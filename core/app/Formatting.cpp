/*
 * Turns numbers, durations and dates into text and rounds doubles as decimals. A date pattern is
 * first cut by datePatternTokens into field runs and literals. formatWallClock writes a date from
 * those tokens, while qtDateTimeFormat and spreadsheetDateFormat translate them into other format
 * languages, so one reading of the pattern serves all three. Fixed decimals are rounded on the
 * digits of the exact decimal expansion. roundToDigits reaches the same number by arithmetic while
 * the scaled value is small enough and reads that text back otherwise. No state that changes is
 * shared between calls.
 */
#include "core/app/Formatting.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

QString formatNumber(double value, std::optional<int> fractionDigits) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Zero is written by hand because negative zero also passes this test and would otherwise
    // print as "-0".
    if (std::fmod(value, 1.0) == 0.0) return value == 0 ? QStringLiteral("0") : QString::number(value, 'f', 0);
    if (fractionDigits) return fixedDigitsText(value, *fractionDigits);
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString boardValueText(double value, int digits) {
    digits = std::clamp(digits, 0, 20);
    // The scientific form starts at 1e15, the first value whose integer part has 16 digits.
    if (std::isfinite(value) && std::abs(value) >= 1e15) return QString::number(value, 'e', digits);
    return QString::number(value, 'f', digits);
}

// Splits the seconds by division and remainder, so 5400 gives 0 days, 1 hour, 30 minutes and 0
// seconds, and the zero parts are dropped. For a negative input each quotient and remainder is
// zero or negative, so the result is the empty text.
QString formatDuration(qint64 seconds, const KVLocalizations& language) {
    struct Unit {
        qint64 count;
        const char16_t* one;
        const char16_t* many;
        const char16_t* vi;
        const char16_t* zh;
    };
    const Unit units[] = {
        {seconds / 86400, u"day", u"days", u"ngày", u"天"},
        {seconds % 86400 / 3600, u"hour", u"hours", u"giờ", u"小時"},
        {seconds % 3600 / 60, u"minute", u"minutes", u"phút", u"分鐘"},
        {seconds % 60, u"second", u"seconds", u"giây", u"秒"},
    };
    QStringList parts;
    for (const Unit& u : units) {
        if (u.count <= 0) continue;
        const QString en = QString::fromUtf16(u.count == 1 ? u.one : u.many);
        parts << QString::number(u.count) + u' '
                     + localText(language, QString::fromUtf16(u.zh), QString::fromUtf16(u.vi), en);
    }
    return parts.join(u' ');
}

namespace {
// The width is a minimum: a longer value is kept whole, so the year 2024 in a pattern with a
// single "y" is still "2024".
QString padded(qint64 value, qsizetype width) { return QString::number(value).rightJustified(width, u'0'); }

// Writes one field run. The count is a minimum width for most numbers and picks the short or the
// full form for names.
QString field(const QDate& d, const QTime& time, QChar letter, qsizetype count) {
    static const QLocale names(QLocale::English, QLocale::UnitedStates);
    switch (letter.unicode()) {
    case u'y':
        return count == 2 ? padded(d.year() % 100, 2) : padded(d.year(), count);
    case u'M':
        if (count >= 4) return names.monthName(d.month(), QLocale::LongFormat);
        if (count == 3) return names.monthName(d.month(), QLocale::ShortFormat);
        return padded(d.month(), count);
    case u'L':
        return field(d, time, u'M', count);
    case u'd':
        return padded(d.day(), count);
    case u'E':
        return names.dayName(d.dayOfWeek(), count >= 4 ? QLocale::LongFormat : QLocale::ShortFormat);
    case u'H':
        return padded(time.hour(), count);
    // On the 12-hour clock both hour 0 and hour 12 are written as 12, and hour 13 as 1.
    case u'h':
        return padded(time.hour() % 12 == 0 ? 12 : time.hour() % 12, count);
    case u'a':
        return time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
    case u'm':
        return padded(time.minute(), count);
    case u's':
        return padded(time.second(), count);
    // 45 ms is padded to "045" first, because its leading zero is part of the fraction; a count of
    // 2 then gives "04" and a count of 5 gives "04500".
    case u'S':
        // Leading digits of the fraction of a second.
        return padded(time.msec(), 3).left(count).leftJustified(count, u'0');
    default:
        return QString(count, letter);
    }
}
}  // namespace

QList<DatePatternToken> datePatternTokens(const QString& pattern) {
    static const QString fieldLetters = QStringLiteral("yMLdEHhamsS");
    QList<DatePatternToken> tokens;
    // Neighbouring literals are joined into one token. qtDateTimeFormat relies on this: two quoted
    // pieces written side by side, 'at' and 'T', would meet as a doubled quote and be read as a
    // quote character.
    const auto addLiteral = [&tokens](const QString& text) {
        if (text.isEmpty()) return;
        if (!tokens.isEmpty() && tokens.last().letter.isNull()) tokens.last().literal += text;
        else tokens.push_back({QChar(), 0, text});
    };
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            // Quoted literal; '' is one quote, inside or outside quotes.
            if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                addLiteral(QStringLiteral("'"));
                i += 2;
                continue;
            }
            // Reads up to the closing quote, turning each doubled quote into one, so 'o''clock'
            // yields o'clock. When the closing quote is absent, the rest of the pattern is literal
            // and i ends past the size, which stops the outer loop.
            QString text;
            qsizetype j = i + 1;
            while (j < pattern.size()) {
                if (pattern[j] == u'\'') {
                    if (j + 1 < pattern.size() && pattern[j + 1] == u'\'') {
                        text += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += pattern[j++];
            }
            addLiteral(text);
            i = j + 1;
            continue;
        }
        // A run of the same character becomes one token: "yyyy-MM" gives y with count 4, the
        // literal "-", and M with count 2. The match is case-sensitive, as M and m, H and h, S and
        // s are different fields.
        qsizetype j = i;
        while (j < pattern.size() && pattern[j] == c) ++j;
        if (fieldLetters.contains(c)) tokens.push_back({c, j - i, QString()});
        else addLiteral(QString(j - i, c));
        i = j;
    }
    return tokens;
}

QString formatWithPattern(const QDateTime& dateTime, const QString& pattern) {
    const QDateTime t = dateTime.toLocalTime();
    return formatWallClock(t.date(), t.time(), datePatternTokens(pattern));
}

// Does no time zone conversion: the date and time are written as given, so a caller holding a
// QDateTime must convert it first, as formatWithPattern does.
QString formatWallClock(const QDate& date, const QTime& time, const QList<DatePatternToken>& tokens) {
    QString out;
    for (const DatePatternToken& token : tokens)
        out += token.letter.isNull() ? token.literal : field(date, time, token.letter, token.count);
    return out;
}

namespace {
// Literal text in a Qt format: a run holding letters or quotes is quoted whole, its quotes doubled.
QString qtLiteral(const QString& text) {
    // Letters must be quoted because Qt would read some of them as fields; text with only digits,
    // spaces or punctuation can stand unquoted.
    const bool needsQuotes = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter() || c == u'\''; });
    if (!needsQuotes) return text;
    QString inner = text;
    inner.replace(QStringLiteral("'"), QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

// Literal text in a spreadsheet number format: separators as they stand, anything else escaped.
QString spreadsheetLiteral(const QString& text) {
    static const QString plain = QStringLiteral(" -/:.,()");
    QString out;
    for (const QChar c : text) {
        if (!plain.contains(c)) out += u'\\';
        out += c;
    }
    return out;
}
}  // namespace

QString qtDateTimeFormat(const QString& pattern) {
    QString out;
    for (const DatePatternToken& t : datePatternTokens(pattern)) {
        const qsizetype n = t.count;
        switch (t.letter.unicode()) {
        // A null letter has code 0 and marks a literal token.
        case 0: out += qtLiteral(t.literal); break;
        case u'y': out += n == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
        case u'M':
        // Capped at four because a longer run would be read by Qt as "MMMM" followed by a further
        // month field.
        case u'L': out += QString(std::min<qsizetype>(n, 4), u'M'); break;
        case u'd': out += n >= 2 ? QStringLiteral("dd") : QStringLiteral("d"); break;
        // Qt has no E field; its weekday names are the three- and four-letter runs of d.
        case u'E': out += n >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd"); break;
        case u'H': out += n >= 2 ? QStringLiteral("HH") : QStringLiteral("H"); break;
        case u'h': out += n >= 2 ? QStringLiteral("hh") : QStringLiteral("h"); break;
        case u'a': out += QStringLiteral("AP"); break;
        case u'm': out += n >= 2 ? QStringLiteral("mm") : QStringLiteral("m"); break;
        case u's': out += n >= 2 ? QStringLiteral("ss") : QStringLiteral("s"); break;
        // The count is not carried over: a fraction is shown as three digits of milliseconds
        // whatever its length in the pattern.
        case u'S': out += QStringLiteral("zzz"); break;
        default: out += qtLiteral(QString(n, t.letter)); break;
        }
    }
    return out;
}

QString spreadsheetDateFormat(const QString& pattern) {
    QString out;
    for (const DatePatternToken& t : datePatternTokens(pattern)) {
        const qsizetype n = t.count;
        switch (t.letter.unicode()) {
        case 0: out += spreadsheetLiteral(t.literal); break;
        case u'y': out += n == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
        case u'M':
        // Month and minute share the letter m in spreadsheet formats, where the program tells them
        // apart by position: next to hours or seconds it means minutes.
        case u'L': out += QString(std::min<qsizetype>(n, 4), u'm'); break;
        case u'd': out += n >= 2 ? QStringLiteral("dd") : QStringLiteral("d"); break;
        case u'E': out += n >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd"); break;
        // Both hour letters become h, since in a spreadsheet format it is the presence of AM/PM
        // that selects the 12-hour clock.
        case u'H':
        case u'h': out += n >= 2 ? QStringLiteral("hh") : QStringLiteral("h"); break;
        case u'a': out += QStringLiteral("AM/PM"); break;
        case u'm': out += n >= 2 ? QStringLiteral("mm") : QStringLiteral("m"); break;
        case u's': out += n >= 2 ? QStringLiteral("ss") : QStringLiteral("s"); break;
        case u'S': out += QString(std::min<qsizetype>(n, 3), u'0'); break;
        default: out += spreadsheetLiteral(QString(n, t.letter)); break;
        }
    }
    return out;
}

// ---- Fixed decimals and the shortest real text ------------------------------------------------

namespace {
std::optional<QString> nonFiniteText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return std::nullopt;
}

// "1.5e-07" → "1.5e-7", "1e+21" kept.
std::string trimExponent(std::string text) {
    // std::to_chars writes at least two exponent digits, so the leading zeros are removed here,
    // with the last digit kept.
    const auto e = text.find('e');
    if (e == std::string::npos) return text;
    std::size_t digits = e + 2;  // after the sign
    while (digits + 1 < text.size() && text[digits] == '0') text.erase(digits, 1);
    return text;
}

std::string shortestExponentText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return trimExponent(std::string(buffer, result.ptr));
}

// The exact decimal expansion of a finite double, without sign: every binary fraction has a
// finite one, with at most as many digits after the point as the binary exponent is negative.
std::string exactDecimal(double magnitude) {
    // frexp gives magnitude = f × 2^exponent with f in [0.5, 1), so the lowest of the 53 bits is
    // worth 2^(exponent - 53) and needs at most 53 - exponent decimals. For 0.125 the exponent is
    // -2 and 56 decimals are asked for.
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    const int fractionDigits = std::max(0, 53 - exponent + 1);
    // The extra 400 characters hold the integer part, at most 309 digits, and the point. The cap
    // of 1100 decimals below loses nothing, as the smallest double, 2^-1074, ends after 1074.
    std::string buffer(std::size_t(fractionDigits) + 400, '\0');
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::fixed,
                                      std::min(fractionDigits, 1100));
    buffer.resize(std::size_t(result.ptr - buffer.data()));
    return buffer;
}
}  // namespace

// Rounds on the text. For 0.125 and 2 digits, the digit after "0.12" is 5, so the kept digits
// "012" become "013" and the result is "0.13". 1.005 gives "1.00", because the double lies just
// below that decimal.
QString fixedDigitsText(double value, int digits) {
    if (const auto special = nonFiniteText(value)) return *special;
    digits = std::clamp(digits, 0, 20);
    if (std::fabs(value) >= 1e21) return QString::fromStdString(shortestExponentText(value));
    std::string exact = exactDecimal(std::fabs(value));
    auto point = exact.find('.');
    // Large values come back from exactDecimal without a point; one is added so that the index
    // arithmetic below holds for them too.
    if (point == std::string::npos) {
        point = exact.size();
        exact += '.';
    }
    // Enough digits to look one past the last kept one.
    while (exact.size() < point + 1 + std::size_t(digits) + 1) exact += '0';
    const bool up = exact[point + 1 + std::size_t(digits)] >= '5';  // the expansion is exact: 5 means at least a tie
    std::string kept = exact.substr(0, point) + exact.substr(point + 1, std::size_t(digits));
    if (up) {
        // Carries through the nines from the right. 9.99 to 1 digit keeps "99", which becomes "00"
        // and then gains a leading 1.
        std::size_t i = kept.size();
        while (i > 0) {
            --i;
            if (kept[i] == '9') {
                kept[i] = '0';
            } else {
                ++kept[i];
                break;
            }
            if (i == 0) kept.insert(kept.begin(), '1');
        }
    }
    // Counted from the end, since a carry may have lengthened the integer part: "100" with 1 digit
    // splits into "10" and ".0".
    const std::size_t intDigits = kept.size() - std::size_t(digits);
    std::string text = kept.substr(0, intDigits);
    if (digits > 0) text += '.' + kept.substr(intDigits);
    // The sign follows the original value, not the rounded one, so -0.001 to 2 digits is "-0.00",
    // while negative zero has no sign.
    if (std::signbit(value) && value != 0) text.insert(text.begin(), '-');
    return QString::fromStdString(text);
}

namespace {
// The powers of ten that a double holds exactly (every one up to 10^22).
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10,
                                   1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};

// roundToDigits without decimal text while |value| × 10^digits < 2^52: the exact product is
// prod + error (error from a fused multiply-add, exact as 10^digits is), so the integer it
// rounds to (a tie away from zero) is found exactly; dividing that integer by 10^digits gives
// the double nearest to the rounded decimal, as reading its text back does. None when the
// product is too large for the integer to be exact.
std::optional<double> roundToDigitsExactly(double value, int digits) {
    // digits indexes the table directly and must already lie in 0 to 20; roundToDigits clamps it
    // before the call.
    const double scale = kPowersOfTen[digits];
    const double magnitude = std::fabs(value);
    const double product = magnitude * scale;
    if (!(product < 0x1p52)) return std::nullopt;
    const double error = std::fma(magnitude, scale, -product);
    const double whole = std::floor(product);
    const double fraction = product - whole;  // exact below 2^52
    double integer = whole;
    // Below a quarter the error (at most half an ulp of the product) cannot reach the tie.
    if (fraction >= 0.25) {
        // The error decides ties that the product only seems to hit. 1.45 to 1 digit has the
        // product 14.5, but the double is slightly below 1.45, so the error is negative and the
        // result is 1.4. For 0.125 to 2 digits the error is 0, a real tie, and 12 becomes 13.
        const double fromTie = (fraction - 0.5) + error;  // fraction - 0.5 is exact here; the sum keeps its sign
        if (fromTie >= 0) integer += 1;
    }
    // Matches the text path, where -0.001 gives "-0.00" and reads back as negative zero.
    if (integer == 0) return value < 0 ? -0.0 : 0.0;
    const double rounded = integer / scale;
    return value < 0 ? -rounded : rounded;
}
}  // namespace

double roundToDigits(double value, int digits) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e21) return value;
    digits = std::clamp(digits, 0, 20);
    if (const auto exact = roundToDigitsExactly(value, digits)) return *exact;
    // Reached when the scaled value is 2^52 or more. The text is plain digits here, because
    // non-finite values and those from 1e21 have already been returned unchanged.
    const std::string text = fixedDigitsText(value, digits).toStdString();
    double rounded = 0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return rounded;
}

QString shortestRealText(double value) {
    if (const auto special = nonFiniteText(value)) return *special;
    const double magnitude = std::fabs(value);
    // Zero is excluded from the small range so that it is written as "0.0" and not in exponent
    // form.
    if (magnitude >= 1e21 || (magnitude != 0 && magnitude < 1e-6))
        return QString::fromStdString(shortestExponentText(value));
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (text.find('.') == std::string::npos) text += ".0";
    return QString::fromStdString(text);
}
