// A run that ends the process right after its one compile (the command line)
// leaves its large trees to the process exit: the system takes their memory
// back at once, far faster than freeing hundreds of thousands of nodes one by
// one. What is left stays reachable from here, so leak checkers see it as held.
#pragma once

bool treesLeftToExit();
void leaveTreesToExit(bool leave);
// Holds memory that is not freed before the exit.
void keepUntilExit(const void* memory);
