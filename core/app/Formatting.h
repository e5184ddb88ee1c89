#pragma once
// Number, duration and date-pattern formatting shared by every screen.

#include "core/app/Localization.h"

#include <QDateTime>
#include <QString>

#include <optional>

// A whole number without decimals (3.0 → "3", whatever fractionDigits says); otherwise exactly
// fractionDigits decimals, rounded, when given, else the shortest text that reads back as the
// same number. "." is the decimal separator, no grouping, in every language.
QString formatNumber(double value, std::optional<int> fractionDigits = std::nullopt);

// Seconds as words: the non-zero days, hours, minutes and seconds, e.g. "1 hour 30 minutes";
// the empty text for 0.
QString formatDuration(qint64 seconds, const KVLocalizations& language);

// The local date-time in a date pattern: y year, M month, d day, E weekday, H hour (0-23),
// h hour (1-12), a AM/PM, m minute, s second, S fraction of a second; the count of letters
// picks the form (MM two digits, MMM short name, MMMM full name, EEEE full weekday). Text in
// single quotes, and letters and characters that are no field, are copied as they stand.
// Month and weekday names are English ("Mon", "January") in every language.
QString formatWithPattern(const QDateTime& dateTime, const QString& pattern);
