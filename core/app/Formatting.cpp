#include "core/app/Formatting.h"

#include <QLocale>

#include <cmath>

QString formatNumber(double value, std::optional<int> fractionDigits) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (std::fmod(value, 1.0) == 0.0) return value == 0 ? QStringLiteral("0") : QString::number(value, 'f', 0);
    if (fractionDigits) return QString::number(value, 'f', std::max(0, *fractionDigits));
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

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
QString padded(qint64 value, qsizetype width) { return QString::number(value).rightJustified(width, u'0'); }

QString field(const QDateTime& t, QChar letter, qsizetype count) {
    static const QLocale names(QLocale::English, QLocale::UnitedStates);
    const QDate d = t.date();
    const QTime time = t.time();
    switch (letter.unicode()) {
    case u'y':
        return count == 2 ? padded(d.year() % 100, 2) : padded(d.year(), count);
    case u'M':
        if (count >= 4) return names.monthName(d.month(), QLocale::LongFormat);
        if (count == 3) return names.monthName(d.month(), QLocale::ShortFormat);
        return padded(d.month(), count);
    case u'L':
        return field(t, u'M', count);
    case u'd':
        return padded(d.day(), count);
    case u'E':
        return names.dayName(d.dayOfWeek(), count >= 4 ? QLocale::LongFormat : QLocale::ShortFormat);
    case u'H':
        return padded(time.hour(), count);
    case u'h':
        return padded(time.hour() % 12 == 0 ? 12 : time.hour() % 12, count);
    case u'a':
        return time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
    case u'm':
        return padded(time.minute(), count);
    case u's':
        return padded(time.second(), count);
    case u'S':
        // Leading digits of the fraction of a second.
        return padded(time.msec(), 3).left(count).leftJustified(count, u'0');
    default:
        return QString(count, letter);
    }
}
}  // namespace

QString formatWithPattern(const QDateTime& dateTime, const QString& pattern) {
    const QDateTime t = dateTime.toLocalTime();
    QString out;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            // Quoted literal; '' is one quote.
            if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                out += u'\'';
                i += 2;
                continue;
            }
            qsizetype j = i + 1;
            while (j < pattern.size()) {
                if (pattern[j] == u'\'') {
                    if (j + 1 < pattern.size() && pattern[j + 1] == u'\'') {
                        out += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                out += pattern[j++];
            }
            i = j + 1;
            continue;
        }
        qsizetype j = i;
        while (j < pattern.size() && pattern[j] == c) ++j;
        out += field(t, c, j - i);
        i = j;
    }
    return out;
}
