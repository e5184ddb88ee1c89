/*
 * Hooks the three board pages and the chart board export into the shell.
 */
#include "boards/BoardsFeature.h"

#include "boards/BoardExport.h"
#include "boards/ControlPage.h"
#include "boards/DashboardPage.h"
#include "boards/DiagramPage.h"

void registerBoardsFeature() {
    registerDashboardPage();
    registerDiagramPage();
    registerControlPage();
    installBoardExport();
}
