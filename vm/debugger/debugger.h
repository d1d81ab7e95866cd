// The VM's debugger client, attached when ZorvVM runs with --debug.
#pragma once

// Fills the core's debugger hooks (vm/launch.h, vm/debug_hooks.h).
void InstallDebuggerClient();
