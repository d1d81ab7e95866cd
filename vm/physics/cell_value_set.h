// A set of the 256 cell values of a grid map (solids, platforms, targets,
// passables, blocking). Shared by the tile collision and the grid-map searches.
#pragma once

#include <cstdint>

struct CellValueSet {
  uint64_t bits[4] = {0, 0, 0, 0};

  bool Has(uint8_t value) const { return (bits[value >> 6] >> (value & 63)) & 1; }
  // Values outside 0..255 are ignored.
  void Add(int64_t value) {
    if (value >= 0 && value <= 255) bits[value >> 6] |= (uint64_t)1 << (value & 63);
  }
  bool IsEmpty() const { return (bits[0] | bits[1] | bits[2] | bits[3]) == 0; }
  CellValueSet Complement() const {
    CellValueSet result;
    for (int i = 0; i < 4; i++) result.bits[i] = ~bits[i];
    return result;
  }
  static CellValueSet All() { return CellValueSet{}.Complement(); }
};
