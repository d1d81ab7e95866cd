// The dispatch loop.
#pragma once

#include <cstdint>

// Runs from the top frame until the last frame returns or EXIT runs (0), or an
// uncaught exception or a fatal condition ends the run (2). Needs one frame.
int32_t RunInterpreter();
