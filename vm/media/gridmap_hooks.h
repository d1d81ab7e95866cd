// What the GridMap module offers the other media modules.
#pragma once

#include <cstdint>

#include "vm/media/engine/grid_map.h"
#include "vm/object.h"

// A new grid map object of width x height zeroed cells with the values of a
// new map (*made its payload), or the raised size failure. Needs nothing on
// the value stack; the result is reachable only through the return value.
Value NewGridMapObject(uint32_t width, uint32_t height, GridMapData** made);
