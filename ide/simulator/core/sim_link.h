// The panel's connection to the VM's block and its status texts. Tick() is
// what the window's 30 ms timer runs: while disconnected it looks for the
// block (by name, on every tick); while connected it copies the block into
// the snapshot. Once `alive` reads 0 (or the block can no longer be read) it
// lets the descriptor go and the snapshot keeps the last values shown.
#pragma once

#include <QColor>
#include <QString>

#include "ide/simulator/core/sim_block.h"

enum class SimStatus { Disconnected, Connected, VmClosed };

QString SimStatusText(SimStatus status);
QColor SimStatusColor(SimStatus status);

class SimLink {
 public:
  // VmClosed: `alive` read 0 and the link let go (show the closing status,
  // then Status()).
  enum class TickResult { Idle, Connected, Refreshed, VmClosed, Disconnected };

  TickResult Tick();
  bool IsConnected() const { return file_.IsOpen(); }
  SimStatus Status() const { return status_; }
  // The last block read while the VM was alive (zeros before the first one).
  const SimSnapshot& Snapshot() const { return snapshot_; }
  SimSnapshot& Snapshot() { return snapshot_; }

  // Writes into the block and into the snapshot; the block only while
  // connected. False when nothing reached the block.
  bool WriteU8(size_t offset, uint8_t value);
  bool WriteU16(size_t offset, uint16_t value);

  void Disconnect();

 private:
  bool Connect();
  SimBlockFile file_;
  SimSnapshot snapshot_;
  SimSnapshot incoming_;
  SimStatus status_ = SimStatus::Disconnected;
};
