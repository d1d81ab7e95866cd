/*
 * Defines the three shared manager pointers, each starting as null.
 */
#include "ide/shell/core/ide_globals.h"

TProjectManager* ProjectManager = nullptr;
TErrorManager* ErrorManager = nullptr;
TDebugManager* DebugManager = nullptr;
