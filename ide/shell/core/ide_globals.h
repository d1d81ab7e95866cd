// The IDE's single objects, reached from every window. The main window makes
// them when it is created and clears them when it goes; each is null before.
#pragma once

class TDebugManager;
class TErrorManager;
class TProjectManager;

// The project model; lives as long as the main window (a project is open
// when its ProjectName is not empty).
extern TProjectManager* ProjectManager;
// The diagnostics store.
extern TErrorManager* ErrorManager;
// The debug manager (breakpoints, the debugging run).
extern TDebugManager* DebugManager;
