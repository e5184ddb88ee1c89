#pragma once
// The shell's views wired to the running application: the root view's start-up, language and
// gate inputs, and the four gate pages.

#include "shell/RootApp.h"

// The gate's inputs read from the application globals (nothing is ready while they are unset).
GateInputs applicationGateInputs();
// The welcome, main-shell, login and sign-up pages.
QWidget* createGatePage(GatePage page, QWidget* parent);
// The root view's setup for the running application.
RootApp::Setup applicationRootSetup();
// Posts the Shift key state as "shiftPressNotification".
void postShiftState(bool pressed);
