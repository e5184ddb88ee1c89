#pragma once
// The wordings of the alarm page, its editors, histories and export, in the current language.

#include "core/app/Localization.h"

namespace alarmText {
Tr3Text device();
Tr3Text parameter();
Tr3Text fractionDigits();
Tr3Text minValue();
Tr3Text maxValue();
Tr3Text done();
Tr3Text type();
Tr3Text from();
Tr3Text to();
Tr3Text cancel();
Tr3Text deleteText();
Tr3Text close();
Tr3Text time();
Tr3Text value();
Tr3Text message();
Tr3Text unknown();
Tr3Text rangeAlarm();
Tr3Text usageAlarm();
Tr3Text notSet();
Tr3Text min();
Tr3Text max();
Tr3Text alarmLevel();
Tr3Text fromValue();
Tr3Text toValue();
Tr3Text total();
Tr3Text deviceConnectionError();
Tr3Text nothingToExport();
Tr3Text pleaseSetup();
Tr3Text addAlarm();
Tr3Text addRangeAlarm();
Tr3Text addUsageLimitAlarm();
Tr3Text updateRangeAlarm();
Tr3Text deleteAlarm();
Tr3Text configConflict();
}  // namespace alarmText
