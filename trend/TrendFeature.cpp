/*
 * Sets up the trend feature by registering its page, then its item editor.
 */
#include "trend/TrendFeature.h"

#include "trend/TrendItemEditor.h"
#include "trend/TrendPage.h"

void registerTrendFeature() {
    registerTrendPage();
    installTrendItemEditor();
}
