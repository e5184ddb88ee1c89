#pragma once
// The settings feature as the application composes it.

// Registers the settings page, its panes and its backup and restore actions with the shell.
void registerSettingsFeature();
