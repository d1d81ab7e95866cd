// The debugger's view of the media objects (vm/abstract_debug_view.h).
#pragma once

// Registers the property rows of sprites, scenes and grid maps (InitVM clears
// them: once per VM, with the tracers).
void RegisterMediaDebugViews();
