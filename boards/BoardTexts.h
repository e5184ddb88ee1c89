#pragma once
// The wordings of the board editors, in the current language.

#include "core/app/Localization.h"

#include <QString>

namespace boardText {
Tr3Text name();
Tr3Text style();
Tr3Text device();
Tr3Text parameter();
Tr3Text icon();
Tr3Text showUnit();
Tr3Text monitoring();
Tr3Text control();
Tr3Text fontSize();
Tr3Text fontStyle();
Tr3Text fontWeight();
Tr3Text color();
Tr3Text backgroundColor();
Tr3Text borderColor();
Tr3Text borderWidth();
Tr3Text borderRadius();
Tr3Text empty();
Tr3Text graphType();
Tr3Text monitorType();
Tr3Text heightPercent();
Tr3Text widthPercent();
Tr3Text fractionDigits();
Tr3Text layout();
Tr3Text readInterval();
Tr3Text onValue();
Tr3Text offValue();
Tr3Text minValue();
Tr3Text maxValue();
Tr3Text stepValue();
Tr3Text minBelowMax();      // "Min value must be less than max value"
Tr3Text numberTooLarge();   // a whole number that does not fit 64 bits
Tr3Text done();
Tr3Text addBoard();
Tr3Text updateBoard();
}  // namespace boardText
