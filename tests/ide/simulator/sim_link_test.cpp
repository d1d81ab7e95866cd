// The panel's link to the block: which objects it opens, the snapshot and the
// writes, and the ways a connection ends.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>

#include "block_support.h"
#include "ide/simulator/core/sim_link.h"

namespace {

using Tick = SimLink::TickResult;

// The name points at a block that does not exist, so every Tick stays Idle.
TEST(SimLink, NoBlockStaysDisconnected) {
  setenv("ZORV_SIM_MEM_NAME", "/ZorvSimTest_missing_block", 1);
  SimLink link;
  EXPECT_EQ(link.Tick(), Tick::Idle);
  EXPECT_FALSE(link.IsConnected());
  EXPECT_EQ(link.Status(), SimStatus::Disconnected);
  EXPECT_EQ(SimStatusText(link.Status()).toStdString(), "Status: Disconnected");
  EXPECT_EQ(SimStatusColor(link.Status()), QColor(0xFF, 0, 0));
  // A write while disconnected returns false.
  EXPECT_FALSE(link.WriteU8(SimPinOffset(1) + kSimPinLevel, 1));
  EXPECT_EQ(link.Snapshot().Pin(1).level, 1);  // the snapshot follows anyway
}

// The link finds TestBlock's block on its first Tick. SetPin(4, 5, 1) gives pin 4 mode 5 and level
// 1.
TEST(SimLink, ConnectsRefreshesWritesAndLetsGoWhenTheVmEnds) {
  TestBlock block;
  ASSERT_TRUE(block.ok());
  block.SetPin(4, 5, 1);
  SimLink link;
  EXPECT_EQ(link.Tick(), Tick::Connected);
  EXPECT_EQ(SimStatusText(link.Status()).toStdString(), "Status: CONNECTED TO VM");
  EXPECT_EQ(SimStatusColor(link.Status()), QColor(0, 0x80, 0));
  EXPECT_EQ(link.Snapshot().Pin(4).mode, 5);

  block.SetPin(4, 5, 0, 321);
  EXPECT_EQ(link.Tick(), Tick::Refreshed);
  EXPECT_EQ(link.Snapshot().Pin(4).level, 0);
  EXPECT_EQ(link.Snapshot().Pin(4).analog, 321);

  EXPECT_TRUE(link.WriteU8(SimPinOffset(4) + kSimPinLevel, 1));
  EXPECT_TRUE(link.WriteU16(SimPinOffset(7) + kSimPinAnalog, 0xABCD));
  EXPECT_EQ(block.U8(SimPinOffset(4) + kSimPinLevel), 1);
  EXPECT_EQ(block.U16(SimPinOffset(7) + kSimPinAnalog), 0xABCD);
  // The low byte is stored first.
  EXPECT_EQ(block.U8(SimPinOffset(7) + kSimPinAnalog), 0xCD);  // little-endian
  // A two-byte write starting at the last byte would run past the block, so it is refused.
  EXPECT_FALSE(link.WriteU16(kSimBridgeSize - 1, 1));

  // Clearing the alive byte makes the next Tick report VmClosed and drop the link. The snapshot
  // stays as it was before the write of 999. After that the status reads Disconnected.
  StoreU8(block.base(), kSimAliveOffset, 0);
  block.SetPin(4, 1, 1, 999);
  EXPECT_EQ(link.Tick(), Tick::VmClosed);
  EXPECT_EQ(SimStatusText(SimStatus::VmClosed).toStdString(), "Status: VM CLOSED (Disconnecting...)");
  EXPECT_EQ(SimStatusColor(SimStatus::VmClosed), QColor(0xFF, 0, 0));
  EXPECT_FALSE(link.IsConnected());
  EXPECT_EQ(link.Snapshot().Pin(4).analog, 321);  // the last values stay
  EXPECT_EQ(link.Status(), SimStatus::Disconnected);
  EXPECT_EQ(link.Tick(), Tick::Idle);  // alive 0: not taken again

  block.Reset();  // the next run
  EXPECT_EQ(link.Tick(), Tick::Connected);
}

// A block must be exactly kSimBridgeSize bytes and carry the expected magic. Each block goes out
// of scope before the next one is made.
TEST(SimLink, RefusesBlocksItMustNotOpen) {
  {
    TestBlock small(kSimBridgeSize - 1);
    ASSERT_TRUE(small.ok());
    SimLink link;
    EXPECT_EQ(link.Tick(), Tick::Idle);
  }
  {
    TestBlock large(kSimBridgeSize + 1);
    ASSERT_TRUE(large.ok());
    SimLink link;
    EXPECT_EQ(link.Tick(), Tick::Idle);
  }
  {
    TestBlock wrongMagic;
    ASSERT_TRUE(wrongMagic.ok());
    StoreU32LE(wrongMagic.base(), kSimMagicOffset, 0x12345678);
    SimLink link;
    EXPECT_EQ(link.Tick(), Tick::Idle);
    EXPECT_EQ(link.Status(), SimStatus::Disconnected);
  }
}

TEST(SimLink, ShrunkOrUnlinkedBlockDisconnects) {
  TestBlock block;
  ASSERT_TRUE(block.ok());
  SimLink link;
  ASSERT_EQ(link.Tick(), Tick::Connected);
  // Shrinking the open block makes the next Tick report Disconnected. After that the wrong-sized
  // block is not opened again, so Tick is Idle.
  ASSERT_EQ(ftruncate(block.fd(), 100), 0);
  EXPECT_EQ(link.Tick(), Tick::Disconnected);
  EXPECT_FALSE(link.IsConnected());
  EXPECT_EQ(link.Tick(), Tick::Idle);

  TestBlock second;
  ASSERT_TRUE(second.ok());
  ASSERT_EQ(link.Tick(), Tick::Connected);
  // A VM killed without clearing alive: its name is gone.
  SharedMemoryUnlink(second.name().c_str());
  EXPECT_EQ(link.Tick(), Tick::Disconnected);
}

// This needs root. A block owned by another user is refused. Once it is handed back to uid 0, the
// test's own user, it connects.
TEST(SimLink, BlockOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the block to another user";
  const passwd* nobody = getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "no user nobody";
  TestBlock block;
  ASSERT_TRUE(block.ok());
  ASSERT_EQ(fchown(block.fd(), nobody->pw_uid, nobody->pw_gid), 0);
  SimLink link;
  EXPECT_EQ(link.Tick(), Tick::Idle);
  ASSERT_EQ(fchown(block.fd(), 0, 0), 0);
  EXPECT_EQ(link.Tick(), Tick::Connected);
}

// The cases imply a pixel area of 6144 bytes. Offsets are in bytes, and counts are in pixels
// capped at 1024. Only whole pixels that fit are returned: 6000 gives (6144 − 6000) / 3 = 48
// pixels, 4000 gives 714, and 6142 leaves 2 bytes, so none.
TEST(SimSnapshot, StripPixelsStayInsideThePixelArea) {
  struct Case {
    uint16_t offset, count;
    size_t bytes;
  };
  const Case cases[] = {
      {0, 64, 192},        {6000, 1024, 48 * 3},    {6141, 5, 3},  {6142, 5, 0},
      {6144, 1, 0},        {65535, 1024, 0},        {0, 0, 0},     {0, 65535, 1024 * 3},
      {3000, 65535, 1024 * 3}, {4000, 65535, 714 * 3},
  };
  for (const Case& c : cases) {
    SimSnapshot snapshot;
    const size_t at = SimStripOffset(2);
    snapshot.SetU16(at + kSimStripCountField, c.count);
    snapshot.SetU16(at + kSimStripPixelOffset, c.offset);
    const std::span<const uint8_t> pixels = snapshot.StripPixels(snapshot.Strip(2));
    EXPECT_EQ(pixels.size(), c.bytes) << c.offset << " " << c.count;
    if (!pixels.empty()) {
      EXPECT_GE(pixels.data(), snapshot.data() + kSimPixelsOffset);
      EXPECT_LE(pixels.data() + pixels.size(), snapshot.data() + kSimBridgeSize);
    }
  }
  SimSnapshot snapshot;
  // Indexes past the end, such as pin 49, channel 16 and strip 8, return an empty record instead
  // of reading outside the block.
  EXPECT_EQ(snapshot.Pin(49).channel, kSimNone);  // out of range: an empty record
  EXPECT_EQ(snapshot.Channel(16).pin, kSimNone);
  EXPECT_EQ(snapshot.Strip(8).inUse, 0);
}

}  // namespace
