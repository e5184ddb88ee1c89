#pragma once
// Number, duration and date-pattern formatting shared by every screen.

#include "core/app/Localization.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A whole number without decimals (3.0 → "3", whatever fractionDigits says); otherwise exactly
// fractionDigits decimals, rounded, when given, else the shortest text that reads back as the
// same number. "." is the decimal separator, no grouping, in every language.
QString formatNumber(double value, std::optional<int> fractionDigits = std::nullopt);

// The value written with exactly `digits` digits after the point (0 to 20; others are clamped),
// rounded from the exact binary value of the double, an exact tie away from zero (0.125 → "0.13",
// 2.5 → "3", -2.5 → "-3"). "NaN", "Infinity" and "-Infinity" for those values; from 1e21 in
// magnitude the shortest exponent text ("1e+21"), as no fixed text is written for them.
QString fixedDigitsText(double value, int digits);
// A measured value on a board: fixed-point with `digits` digits after the point while its
// integer part has at most 15 digits, else scientific notation with `digits` digits after the
// point ("1.70e+308"), so a huge reading never becomes hundreds of digits.
QString boardValueText(double value, int digits);
// The number that fixedDigitsText writes, read back: the double nearest to the rounded decimal.
double roundToDigits(double value, int digits);
// The shortest text that reads back as the same double, with ".0" on whole numbers ("100.0",
// "0.1", "-2.5"); exponent form from 1e21 upwards and below 1e-6 in magnitude ("1e+21",
// "1.5e-7"). "NaN", "Infinity", "-Infinity".
QString shortestRealText(double value);

// Seconds as words: the non-zero days, hours, minutes and seconds, e.g. "1 hour 30 minutes";
// the empty text for 0.
QString formatDuration(qint64 seconds, const KVLocalizations& language);

// The local date-time in a date pattern: y year, M month, d day, E weekday, H hour (0-23),
// h hour (1-12), a AM/PM, m minute, s second, S fraction of a second; the count of letters
// picks the form (MM two digits, MMM short name, MMMM full name, EEEE full weekday). Text in
// single quotes, and letters and characters that are no field, are copied as they stand.
// Month and weekday names are English ("Mon", "January") in every language.
QString formatWithPattern(const QDateTime& dateTime, const QString& pattern);

// One piece of a date pattern: a run of one field letter, or literal text (quotes resolved).
struct DatePatternToken {
    QChar letter;  // null for literal text
    qsizetype count = 0;
    QString literal;
};
// The pattern cut into field runs and literal text. Letters that are no field of formatWithPattern
// come out as literal text, so every converter copies them rather than reading them as a field.
QList<DatePatternToken> datePatternTokens(const QString& pattern);
// A local date and time in a pattern already cut into tokens, as formatWithPattern writes them
// (for writers of many dates: nothing converted, the pattern cut once).
QString formatWallClock(const QDate& date, const QTime& time, const QList<DatePatternToken>& tokens);

// The same pattern as a QDateTime::toString / QDateTimeEdit / chart-axis format (English names,
// as formatWithPattern writes them). A 12-hour "h" without "a" shows 0-23, as Qt has no other way.
QString qtDateTimeFormat(const QString& pattern);
// The same pattern as a spreadsheet number format ("yyyy-MM-dd HH:mm" → "yyyy-mm-dd hh:mm").
QString spreadsheetDateFormat(const QString& pattern);
