/*
 * Keeps the panel's link to the VM's block and the status shown for it. Each Tick either tries to
 * connect or re-reads the block into a scratch snapshot. Only a read that passes the magic and
 * alive checks is copied into the snapshot the panel displays, so a failed or dead read never
 * replaces the last good values. Writes go to both the displayed snapshot and, when open, the
 * block.
 */
#include "ide/simulator/core/sim_link.h"

QString SimStatusText(SimStatus status) {
  switch (status) {
    case SimStatus::Connected: return QStringLiteral("Status: CONNECTED TO VM");
    case SimStatus::VmClosed: return QStringLiteral("Status: VM CLOSED (Disconnecting...)");
    case SimStatus::Disconnected: break;
  }
  return QStringLiteral("Status: Disconnected");
}

QColor SimStatusColor(SimStatus status) {
  // Only Connected is green; VmClosed and Disconnected are both red.
  return status == SimStatus::Connected ? QColor(0x00, 0x80, 0x00) : QColor(0xFF, 0x00, 0x00);
}

bool SimLink::Connect() {
  if (!file_.Open(SimBlockName())) return false;
  // A block that reads short or has the wrong magic is let go at once, which leaves status
  // Disconnected.
  if (!file_.Read(&incoming_) || incoming_.Magic() != kSimBridgeMagic) {
    Disconnect();
    return false;
  }
  status_ = SimStatus::Connected;
  return true;
}

void SimLink::Disconnect() {
  file_.Close();
  status_ = SimStatus::Disconnected;
}

SimLink::TickResult SimLink::Tick() {
  if (!file_.IsOpen()) {
    if (!Connect()) return TickResult::Idle;
    // A block left behind by a VM that has stopped is dropped straight away, so the panel stays
    // idle instead of showing stale values.
    if (incoming_.Alive() == 0) {
      Disconnect();
      return TickResult::Idle;
    }
    snapshot_ = incoming_;
    return TickResult::Connected;
  }
  // Reads into incoming_ first so a partial copy never reaches snapshot_.
  if (!file_.Read(&incoming_) || incoming_.Magic() != kSimBridgeMagic) {
    Disconnect();
    return TickResult::Disconnected;
  }
  if (incoming_.Alive() == 0) {
    // Disconnect sets the status back to Disconnected; VmClosed is reported only through the tick
    // result.
    Disconnect();
    return TickResult::VmClosed;
  }
  snapshot_ = incoming_;
  return TickResult::Refreshed;
}

bool SimLink::WriteU8(size_t offset, uint8_t value) {
  // The snapshot setters do no bounds check, so the range is checked here first. The snapshot is
  // updated even while disconnected, in which case the function returns false.
  if (offset >= kSimBridgeSize) return false;
  snapshot_.SetU8(offset, value);
  return file_.IsOpen() && file_.WriteU8(offset, value);
}

bool SimLink::WriteU16(size_t offset, uint16_t value) {
  if (offset + 1 >= kSimBridgeSize) return false;
  snapshot_.SetU16(offset, value);
  return file_.IsOpen() && file_.WriteU16(offset, value);
}
