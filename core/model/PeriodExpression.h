#pragma once
// Period expressions: the recurring windows of usage-limit alarms and time-of-use prices.
//
//     "None"                          always
//     "Hourly"                        each clock hour
//     "Daily 08:00-17:30"             a window of each day
//     "Weekly Mon|08:00-Fri|18:00"    a window of each Monday-based week
//
// Weekday names are always the English three-letter names, whatever the interface language,
// so a text written under one language reads under any other. Windows are placed in local
// time with calendar days: a daylight-saving change moves neither the date nor the wall-clock
// time of a boundary.

#include "core/model/Enums.h"

#include <QDateTime>
#include <QString>

#include <optional>

struct PeriodExpression {
    TimeRangeMode kind = TimeRangeMode::none;
    std::optional<QString> start;  // "HH:mm" (daily) or "Ddd|HH:mm" (weekly)
    std::optional<QString> end;

    // The boundary ("HH:mm", or "Ddd|HH:mm" for weekly) placed on the reference's day or
    // Monday-based week, in local time; none for the kinds none and hourly or a bad boundary.
    std::optional<QDateTime> boundaryOn(const QDateTime& reference, const QString& boundary) const;
    // Start and end of the period whose start lies on the reference's day (daily), in its week
    // (weekly) or hour (hourly); an end not after the start moves to the next day or week.
    std::optional<QDateTime> currentPeriodStart(const QDateTime& reference = QDateTime::currentDateTime()) const;
    std::optional<QDateTime> currentPeriodEnd(const QDateTime& reference = QDateTime::currentDateTime()) const;
    // Length in milliseconds of the period placed at the reference (now by default).
    std::optional<qint64> currentLength(const QDateTime& reference = QDateTime::currentDateTime()) const;

    bool operator==(const PeriodExpression&) const = default;
};

// The parsed expression, or none (logged "Invalid expression: " + text) for any other text.
std::optional<PeriodExpression> parsePeriodExpression(const QString& text);

// The text of a period: "None", "Hourly", "Daily HH:mm-HH:mm" or "Weekly Ddd|HH:mm-Ddd|HH:mm";
// none for daily or weekly without a start or an end.
std::optional<QString> formatPeriodExpression(const std::optional<QDateTime>& start, TimeRangeMode kind,
                                              const std::optional<QDateTime>& end);

// "Mon" 1 … "Sun" 7; any other text throws std::invalid_argument ("Unknown weekday " + text).
int weekdayNumber(const QString& name);
// The English three-letter name of a weekday number 1..7 (Monday first).
QString weekdayName(int number);

// "$", "€", "£" before the amount; "₫" after it.
QString formatCurrencyAmount(Currency currency, const QString& amount);
// The same with the amount's shortest decimal text, which always has a decimal point (12.0).
QString formatCurrencyAmount(Currency currency, double amount);
