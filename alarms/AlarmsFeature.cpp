/*
 * Registers the alarm page first, then installs the indicator.
 */
#include "alarms/AlarmsFeature.h"

#include "alarms/AlarmIndicator.h"
#include "alarms/AlarmNodePage.h"

void registerAlarmsFeature() {
    registerAlarmNodePage();
    installAlarmIndicator();
}
