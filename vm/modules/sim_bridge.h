// The VM's side of the simulated board's shared block (layout in
// platform/sim_block_layout.h): creation, the end of a run, the GPIO poller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sim_block_layout.h"

// Name of the block: "/ZorvEsp32SimMem", or $ZORV_SIM_MEM_NAME when it starts
// with '/' (lets tests that run side by side use blocks of their own).
const char* SimBridgeName();

// Creates (or takes over and resets) the block: magic, alive 1, no channels.
// True when the block is open. Installs the SIGINT/SIGTERM/SIGHUP handler that
// clears `alive` before the process ends.
bool SimBridgeOpen();
// Normal end: stops the GPIO poller, clears `alive`, flushes, unmaps and
// unlinks. Safe to call more than once; also runs at exit.
void SimBridgeClose();
// The mapped block, or null when there is none (the board is then absent:
// reads give 0, writes do nothing).
uint8_t* SimBridgeView();
// Incremented each time the block is created or reset.
uint32_t SimBridgeGeneration();

// GPIO module: stops the interrupt poller and frees the interrupt table. Also
// run by the event ring's teardown (StopEventProducers).
void StopGpioPoller();
