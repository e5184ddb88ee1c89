#pragma once
// Record ids: random version-4 UUIDs in lower-case hexadecimal, drawn again while taken.

#include <QString>

#include <functional>

// 36 characters, groups of 8-4-4-4-12 hexadecimal digits, version nibble 4, variant 8..b.
QString randomUuid();

// Draws randomUuid until `isTaken` answers false for it.
QString newUniqueId(const std::function<bool(const QString&)>& isTaken);
