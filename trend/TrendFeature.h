#pragma once
// The trend feature as the application composes it.

// Registers the trend page of the page tree and its item editor with the shell.
void registerTrendFeature();
