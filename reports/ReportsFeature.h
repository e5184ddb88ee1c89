#pragma once
// The reports feature as the application composes it.

// Registers the report page of the page tree and its item editor with the shell.
void registerReportsFeature();
