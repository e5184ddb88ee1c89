/*
 * Delegates to two registration functions, the page's first; keeps no state.
 */
#include "reports/ReportsFeature.h"

#include "reports/ReportItemEditor.h"
#include "reports/ReportPage.h"

void registerReportsFeature() {
    registerReportPage();
    installReportItemEditor();
}
