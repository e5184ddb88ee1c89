#pragma once
// The composition root: the one list of the application's features. The shell knows the page
// kinds only through the factories that the features register here; nothing registers itself.

// Lets every feature register its pages, editors and hooks, in the order of the page tree's
// kinds (dashboards, diagrams and control pages, reports, trends, alarms); the settings come
// last. Called once, before the shell is shown: by the host's entry and by the test executables'
// main.
void registerAppFeatures();
