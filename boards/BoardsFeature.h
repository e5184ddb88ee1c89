#pragma once
// The boards feature as the application composes it.

// Registers the dashboard, diagram and control pages of the page tree and the export of chart boards with the shell.
void registerBoardsFeature();
