#pragma once
// The alarms feature as the application composes it.

// Registers the alarm page of the page tree and the alarm indicator of the main shell with the shell.
void registerAlarmsFeature();
