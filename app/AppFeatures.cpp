/*
 * Runs the features' registrations in a fixed order; a new feature needs its call added here,
 * since nothing registers itself.
 */
#include "app/AppFeatures.h"

#include "alarms/AlarmsFeature.h"
#include "boards/BoardsFeature.h"
#include "reports/ReportsFeature.h"
#include "settings/SettingsFeature.h"
#include "trend/TrendFeature.h"

void registerAppFeatures() {
    registerBoardsFeature();  // dashboards, diagrams, control pages
    registerReportsFeature();
    registerTrendFeature();
    registerAlarmsFeature();
    registerSettingsFeature();
}
