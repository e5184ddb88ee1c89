#pragma once
// The wordings of the board editors, in the current language.

#include <QString>

namespace boardText {
QString name();
QString style();
QString device();
QString parameter();
QString icon();
QString showUnit();
QString monitoring();
QString control();
QString fontSize();
QString fontStyle();
QString fontWeight();
QString color();
QString backgroundColor();
QString borderColor();
QString borderWidth();
QString borderRadius();
QString empty();
QString graphType();
QString monitorType();
QString heightPercent();
QString widthPercent();
QString fractionDigits();
QString layout();
QString readInterval();
QString onValue();
QString offValue();
QString minValue();
QString maxValue();
QString stepValue();
QString minBelowMax();      // "Min value must be less than max value"
QString numberTooLarge();   // a whole number that does not fit 64 bits
QString done();
QString addBoard();
QString updateBoard();
}  // namespace boardText
