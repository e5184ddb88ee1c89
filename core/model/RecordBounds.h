#pragma once
// The span of time a record from a service may carry: 1970-01-01 to the end of 9999, UTC. A
// record dated outside it (a corrupt or hostile time such as ±9.2e18 ms) has no place on a time
// axis or in a count of recent records, and converting it to a calendar date would overflow.

#include <QtGlobal>

#include <cmath>

// 1970-01-01T00:00:00.000Z and 9999-12-31T23:59:59.999Z in epoch milliseconds.
constexpr qint64 kEarliestRecordMs = 0;
constexpr qint64 kLatestRecordMs = 253'402'300'799'999;

constexpr bool isRecordTimeInBounds(qint64 epochMs) { return epochMs >= kEarliestRecordMs && epochMs <= kLatestRecordMs; }

// A value a chart can place: finite.
inline bool isPlottableValue(double value) { return std::isfinite(value); }
