// GPIO natives against the shared block, and interrupts through the poller.
#include <algorithm>

#include "tests/unit/board/board_fixture.h"

namespace {

class GpioTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    gpio = Register(NativeModuleIndexOf_GPIO);
    panel = OpenPanelView();
    ASSERT_NE(panel.base, nullptr);
  }
  void TearDown() override {
    SharedMemoryClose(&panel);
    BoardTest::TearDown();
  }
  uint8_t Byte(size_t offset) { return LoadU8(panel.base, offset); }
  uint8_t PinField(int pin, size_t field) { return Byte(SimPinOffset(pin) + field); }
  void SetLevel(int pin, uint8_t level) { StoreU8(panel.base, SimPinOffset(pin) + kSimPinLevel, level); }

  ObjModule* gpio = nullptr;
  SharedMemory panel;
};

// Checks the header bytes and that every link byte starts at 255, read here as "no channel" on a
// pin and "no pin" on a channel. It then checks that the whole strip and pixel region starts
// zeroed and that a later registration keeps what is already in the block.
TEST_F(GpioTest, RegistrationCreatesTheBlock) {
  const uint8_t head[] = {0x56, 0x52, 0x4F, 0x5A, 0x01};
  // The index is streamed into the failure message so a mismatch names the header byte that
  // differs.
  for (size_t i = 0; i < sizeof head; i++) EXPECT_EQ(Byte(i), head[i]) << i;
  EXPECT_EQ(Byte(9), 255);    // pin 0's channel
  EXPECT_EQ(Byte(261), 255);  // channel 0's pin
  // Pin 48 is the last pin and channel 15 the last channel, so together with the first checks both
  // ends of each link array are covered.
  EXPECT_EQ(PinField(48, kSimPinChannel), 255);
  EXPECT_EQ(Byte(SimChannelOffset(15) + kSimChannelPin), 255);
  // ASSERT stops at the first non-zero byte instead of reporting one failure per byte of a large
  // region.
  for (size_t offset = kSimStripsOffset; offset < kSimBridgeSize; offset++) ASSERT_EQ(Byte(offset), 0) << offset;
  // A second registration (and the LED module's) finds the block open.
  StoreU8(panel.base, SimPinOffset(3) + kSimPinLevel, 1);
  // Both registrations happen after the panel's level write; the level still reading 1 shows
  // neither one re-initialized the block.
  Register(NativeModuleIndexOf_LED);
  Register(NativeModuleIndexOf_GPIO);
  EXPECT_EQ(PinField(3, kSimPinLevel), 1);
}

// The tests here write pin fields through the natives and then read the block bytes the panel
// would see.
TEST_F(GpioTest, PinModesAndLevels) {
  // Setting PULLUP stores mode byte 5 and also drives the level byte high, which read then reports
  // as 1.
  EXPECT_EQ(Call(gpio, "pinmode", {IntValue(4), Member(gpio, "PULLUP")}), TRUE_VAL);
  EXPECT_EQ(PinField(4, kSimPinMode), 5);
  EXPECT_EQ(PinField(4, kSimPinLevel), 1);
  EXPECT_EQ(Call(gpio, "read", {IntValue(4)}), IntValue(1));
  // read takes a double pin here; once mode 9 replaces PULLUP the level is no longer held high and
  // 0 is read.
  Call(gpio, "pinmode", {IntValue(4), IntValue(9)});
  EXPECT_EQ(Call(gpio, "read", {DoubleValue(4.7)}), IntValue(0));
  Call(gpio, "pinmode", {IntValue(4), IntValue(0x113)});  // low 8 bits: 19
  // The mode field is a single byte, so 0x113 (275) keeps only 275 & 0xFF = 19.
  EXPECT_EQ(PinField(4, kSimPinMode), 19);

  // Each case pairs a written value with the level byte it should produce: any non-zero number is
  // high, while false, 0 and nil are low.
  struct Case {
    Value value;
    int level;
  } writes[] = {{TRUE_VAL, 1}, {FALSE_VAL, 0}, {IntValue(7), 1}, {IntValue(0), 0}, {DoubleValue(0.5), 1}, {NIL_VAL, 0}};
  for (const Case& c : writes) {
    EXPECT_EQ(Call(gpio, "write", {IntValue(2), c.value}), TRUE_VAL);
    EXPECT_EQ(PinField(2, kSimPinLevel), c.level);
  }
  EXPECT_EQ(PinField(2, kSimPinMode), 0);  // write leaves the mode alone

  // The panel's inputs reach the script; pins outside 0..48 read 0 and change nothing.
  StoreU16LE(panel.base, SimPinOffset(34) + kSimPinAnalog, 4095);
  EXPECT_EQ(Call(gpio, "aread", {IntValue(34)}), IntValue(4095));
  // Pin 49 is one past the last pin; out-of-range reads return 0 rather than an error.
  EXPECT_EQ(Call(gpio, "read", {IntValue(49)}), IntValue(0));
  EXPECT_EQ(Call(gpio, "aread", {IntValue(-1)}), IntValue(0));
  // Out-of-range write and pinmode still return TRUE, but they must not touch the block.
  EXPECT_EQ(Call(gpio, "write", {IntValue(49), TRUE_VAL}), TRUE_VAL);
  EXPECT_EQ(Call(gpio, "pinmode", {IntValue(-3), IntValue(3)}), TRUE_VAL);
  // Pin records are 5 bytes each, so pin 49 would start 5 * 49 = 245 bytes into the pin area; that
  // byte staying 0 shows the pin-49 write stayed inside the block's pin records.
  EXPECT_EQ(Byte(kSimPinsOffset + 5 * 49), 0);  // the reserved bytes after pin 48
}

// Checks that awrite on an unattached pin attaches the first free channel with defaults of 5000 Hz
// and 8 bits, sets mode 3 and links pin and channel both ways. The duty is stored in the channel
// and also copied into the pin's analog field.
TEST_F(GpioTest, PwmChannels) {
  EXPECT_EQ(Call(gpio, "awrite", {IntValue(2), IntValue(300)}), TRUE_VAL);
  size_t channel0 = SimChannelOffset(0);
  EXPECT_EQ(PinField(2, kSimPinMode), 3);
  EXPECT_EQ(PinField(2, kSimPinChannel), 0);
  EXPECT_EQ(LoadU32LE(panel.base, channel0 + kSimChannelFrequency), 5000u);
  EXPECT_EQ(Byte(channel0 + kSimChannelResolution), 8);
  EXPECT_EQ(LoadU16LE(panel.base, channel0 + kSimChannelDuty), 300);
  EXPECT_EQ(Byte(channel0 + kSimChannelPin), 2);
  EXPECT_EQ(LoadU16LE(panel.base, SimPinOffset(2) + kSimPinAnalog), 300);
  EXPECT_EQ(Call(gpio, "getduty", {IntValue(2)}), IntValue(300));

  // Values beyond the duty range saturate however far beyond they are, in
  // every build type (a wrapping conversion would turn 3e9 into a negative duty).
  struct Duty {
    // The value passed to awrite.
    Value given;
    // The duty getduty should report afterwards.
    int stored;
  } duties[] = {{IntValue(70000), 65535},    {DoubleValue(3e9), 65535}, {DoubleValue(1e300), 65535},
                {DoubleValue(-5.0), 0},      {DoubleValue(-3e9), 0},    {DoubleValue(65535.9), 65535},
                {DoubleValue(4294967596.0), 65535}};
  // The pin is given as 2.9 but getduty(2) sees each result, so the pin number is truncated toward
  // zero. 4294967596.0 is 2^32 + 300: a wrapping conversion would store 300, and saturation gives
  // 65535 instead.
  for (const Duty& d : duties) {
    Call(gpio, "awrite", {DoubleValue(2.9), d.given});
    EXPECT_EQ(Call(gpio, "getduty", {IntValue(2)}), IntValue(d.stored)) << AsNumber(d.given);
  }

  // Resolution is clamped to 1..16: 0 becomes 1 and 20 becomes 16. 259 stores 3, which is its low
  // byte.
  struct Bits {
    int given;
    int stored;
  } bits[] = {{0, 1}, {20, 16}, {12, 12}, {256 + 3, 3}};
  for (const Bits& b : bits) {
    Call(gpio, "resolution", {IntValue(2), IntValue(b.given)});
    EXPECT_EQ(Byte(channel0 + kSimChannelResolution), b.stored) << b.given;
  }
  Call(gpio, "frequency", {IntValue(2), DoubleValue(2.9)});
  // The 2.9 frequency is truncated to 2 Hz.
  EXPECT_EQ(LoadU32LE(panel.base, channel0 + kSimChannelFrequency), 2u);
  // Pin 7 has no channel yet, so frequency attaches one as awrite would, taking channel 1 because
  // channel 0 is still held by pin 2.
  Call(gpio, "frequency", {IntValue(7), IntValue(440)});  // attaches channel 1 with 8 bits
  EXPECT_EQ(LoadU32LE(panel.base, SimChannelOffset(1) + kSimChannelFrequency), 440u);
  EXPECT_EQ(Byte(SimChannelOffset(1) + kSimChannelResolution), 8);
  Call(gpio, "resolution", {IntValue(8), IntValue(10)});  // channel 2 at 5000 Hz
  EXPECT_EQ(LoadU32LE(panel.base, SimChannelOffset(2) + kSimChannelFrequency), 5000u);
  EXPECT_EQ(Byte(SimChannelOffset(2) + kSimChannelResolution), 10);

  // Detach breaks both links and zeroes the channel's frequency, but leaves the pin's mode at 3.
  EXPECT_EQ(Call(gpio, "detach", {IntValue(2)}), TRUE_VAL);
  EXPECT_EQ(PinField(2, kSimPinChannel), 255);
  EXPECT_EQ(PinField(2, kSimPinMode), 3);
  EXPECT_EQ(Byte(channel0 + kSimChannelPin), 255);
  EXPECT_EQ(LoadU32LE(panel.base, channel0 + kSimChannelFrequency), 0u);
  // With no channel linked, getduty has nothing to read and reports 0.
  EXPECT_EQ(Call(gpio, "getduty", {IntValue(2)}), IntValue(0));
  // A freed channel is the first one taken again.
  Call(gpio, "awrite", {IntValue(30), IntValue(1)});
  // Channel 0 is chosen even though channels 1 and 2 are still attached, so the search for a
  // channel starts from the lowest index.
  EXPECT_EQ(PinField(30, kSimPinChannel), 0);
}

// Pins 0 to 15 use up all 16 channels. After that, each native that can attach a channel must
// refuse pin 16 with the same message.
TEST_F(GpioTest, SixteenChannelsAtMost) {
  for (int pin = 0; pin < 16; pin++) ASSERT_EQ(Call(gpio, "awrite", {IntValue(pin), IntValue(pin)}), TRUE_VAL);
  for (const char* native : {"awrite", "resolution", "frequency"}) {
    // Each native is given the same arguments (pin 16 and 8), which are valid for all three, so
    // only the missing channel causes the exception.
    Value result = Call(gpio, native, {IntValue(16), IntValue(8)});
    EXPECT_EQ(ExceptionMessage(result), "No free LEDC channels.") << native;
  }
  // A pin outside 0..48 attaches nothing, and needs a free channel all the same.
  EXPECT_EQ(ExceptionMessage(Call(gpio, "awrite", {IntValue(60), IntValue(1)})), "No free LEDC channels.");
  Call(gpio, "detach", {IntValue(3)});
  // Freeing channel 3 lets the pin-60 call succeed, but because pin 60 is off the board, channel 3
  // is left with no pin linked.
  EXPECT_EQ(Call(gpio, "awrite", {IntValue(60), IntValue(1)}), TRUE_VAL);
  EXPECT_EQ(Byte(SimChannelOffset(3) + kSimChannelPin), 255);
}

// A pin's channel byte of 200 is not a valid channel index (0..15), so getduty returns 0 and
// awrite treats the pin as unattached, linking it to channel 0.
TEST_F(GpioTest, CorruptChannelBytesAreNotFollowed) {
  // Another process may write anything into the block.
  StoreU8(panel.base, SimPinOffset(5) + kSimPinChannel, 200);
  EXPECT_EQ(Call(gpio, "getduty", {IntValue(5)}), IntValue(0));
  EXPECT_EQ(Call(gpio, "awrite", {IntValue(5), IntValue(9)}), TRUE_VAL);
  EXPECT_EQ(PinField(5, kSimPinChannel), 0);
  // The channel's pin byte now names pin 99, so channel 0 no longer points back at pin 5. awrite
  // must still succeed, and detach must not clear a link it does not own.
  StoreU8(panel.base, SimChannelOffset(0) + kSimChannelPin, 99);
  EXPECT_EQ(Call(gpio, "awrite", {IntValue(5), IntValue(10)}), TRUE_VAL);
  EXPECT_EQ(Call(gpio, "detach", {IntValue(5)}), TRUE_VAL);
  EXPECT_EQ(Byte(SimChannelOffset(0) + kSimChannelPin), 99);  // not ours: left alone
}

// Each case calls the native's C function directly with a bad argument list. The expected
// exception gives both the message text and the error name taken from the ErrorCode.
TEST_F(GpioTest, ArgumentErrors) {
  Value callback = PinnedString("onEdge");
  struct Case {
    const char* native;
    std::vector<Value> args;
    ErrorCode code;
    const char* message;
  };
  const Case cases[] = {
      {"write", {IntValue(1)}, ERR_INVALID_ARG_NUMBER, "write() expects 2 arguments (pin, value)."},
      {"awrite", {IntValue(1)}, ERR_INVALID_ARG_NUMBER, "awrite() expects 2 arguments (pin, value)."},
      {"awrite", {NIL_VAL, IntValue(1)}, ERR_TYPE_MISMATCH, "Argument 1 (pin) must be an integer."},
      {"awrite", {IntValue(1), TRUE_VAL}, ERR_TYPE_MISMATCH, "Argument 2 (value) must be a number."},
      {"aread", {}, ERR_INVALID_ARG_NUMBER, "aread() expects 1 argument (pin)."},
      {"aread", {DoubleValue(1.0)}, ERR_TYPE_MISMATCH, "Argument (pin) must be a number."},
      {"resolution", {IntValue(1)}, ERR_INVALID_ARG_NUMBER, "resolution() expects 2 arguments (pin, bits)."},
      {"resolution", {DoubleValue(1.0), IntValue(8)}, ERR_TYPE_MISMATCH, "Argument 1 (pin) must be a number."},
      {"resolution", {IntValue(1), DoubleValue(2.5)}, ERR_TYPE_MISMATCH, "Argument 2 (bits) must be a number."},
      {"frequency", {}, ERR_INVALID_ARG_NUMBER, "frequency() expects 2 arguments (pin, freq)."},
      {"frequency", {IntValue(1), NIL_VAL}, ERR_TYPE_MISMATCH, "Argument 2 (frequency) must be a number."},
      {"getduty", {}, ERR_INVALID_ARG_NUMBER, "getduty() expects 1 argument (pin)."},
      {"getduty", {DoubleValue(2.0)}, ERR_TYPE_MISMATCH, "Argument (pin) must be a number."},
      {"detach", {IntValue(1), IntValue(2)}, ERR_INVALID_ARG_NUMBER, "detach() expects 1 argument (pin)."},
      {"onInterrupt", {IntValue(1), IntValue(1)}, ERR_INVALID_ARG_NUMBER,
       "onInterrupt() espera 3 argumentos (pin, mode, callback)."},
      {"onInterrupt", {DoubleValue(1.0), IntValue(1), callback}, ERR_TYPE_MISMATCH, "Argument 1 (pin) must be an integer."},
      {"onInterrupt", {IntValue(1), NIL_VAL, callback}, ERR_TYPE_MISMATCH, "Argument 2 (mode) must be an integer."},
      {"onInterrupt", {IntValue(1), IntValue(0), callback}, ERR_INVALID_VALUE, "Invalid interrupt mode."},
      {"onInterrupt", {IntValue(1), IntValue(6), callback}, ERR_INVALID_VALUE, "Invalid interrupt mode."},
      {"onInterrupt", {IntValue(1), IntValue(1), IntValue(3)}, ERR_TYPE_MISMATCH,
       "Argument 3 (callback) must be a function, method or string."},
      {"offInterrupt", {}, ERR_INVALID_ARG_NUMBER, "offInterrupt() espera 1 argumento (pin)."},
      {"offInterrupt", {NIL_VAL}, ERR_TYPE_MISMATCH, "Argument (pin) must be an integer."},
  };
  for (const Case& c : cases) {
    // Slot 0 holds the module as receiver, and the count passed is the number of script arguments
    // only, so a case with an empty list passes 0.
    std::vector<Value> all{ObjValue(gpio)};
    all.insert(all.end(), c.args.begin(), c.args.end());
    Value result = AsNative(Member(gpio, c.native))->function((int)c.args.size(), all.data());
    // ASSERT stops this case if no exception came back, because the next two lines read exception
    // fields.
    ASSERT_TRUE(IsObjKind(OBJ_EXCEPTION, result)) << c.message;
    EXPECT_EQ(ExceptionMessage(result), c.message);
    EXPECT_STREQ(AsException(result)->name->chars, ErrorCodeName(c.code)) << c.message;
  }
}

// Sixteen pins fill the interrupt table. Registering pin 5 again replaces its entry instead of
// taking a new slot, so a 17th pin is refused until a slot is freed.
TEST_F(GpioTest, InterruptTableHolds16PinsAndReplacesByPin) {
  Value callback = PinnedString("onEdge");
  for (int pin = 0; pin < 16; pin++) ASSERT_EQ(Call(gpio, "onInterrupt", {IntValue(pin), IntValue(3), callback}), TRUE_VAL);
  EXPECT_EQ(Call(gpio, "onInterrupt", {IntValue(5), IntValue(1), callback}), TRUE_VAL);  // replaces
  EXPECT_EQ(ExceptionMessage(Call(gpio, "onInterrupt", {IntValue(16), IntValue(1), callback})),
            "Maximo de interrupciones GPIO alcanzado.");
  // offInterrupt on pin 40, which has no entry, still returns TRUE and frees nothing. Only
  // removing pin 7 makes room for pin 16.
  EXPECT_EQ(Call(gpio, "offInterrupt", {IntValue(40)}), TRUE_VAL);
  EXPECT_EQ(Call(gpio, "offInterrupt", {IntValue(7)}), TRUE_VAL);
  EXPECT_EQ(Call(gpio, "onInterrupt", {IntValue(16), IntValue(1), callback}), TRUE_VAL);
  // The table alone keeps its callbacks.
  Pop();
  // After the callback string is popped from the value stack, a full collection still leaves it
  // interned in vm.strings, so the interrupt table is what keeps it reachable.
  CollectGarbage();
  EXPECT_EQ(TableFindString(&vm.strings, "onEdge", 6, HashString("onEdge", 6)), AsString(callback));
}

// Interrupt events in the order the poller pushes them. A CHANGE interrupt on a
// probe pin, registered last, is scanned last. A scan that sees the probe's
// first change may have read the other pins before they were written; the scan
// that sees its second change, written once the first was seen, started later:
// every edge of the written levels lies before that second probe event.
class InterruptTest : public GpioTest {
 protected:
  // Probe pin, watched in CHANGE mode and toggled by Edges to mark the end of each scan.
  static constexpr int kProbe = 40;
  void SetUp() override {
    GpioTest::SetUp();
    // A new callback string for each test; every watched pin uses the same one.
    callback = PinnedString("onEdge");
  }
  // The mode is looked up by its member name on the module, such as "RISING".
  void Watch(int pin, const char* mode) {
    ASSERT_EQ(Call(gpio, "onInterrupt", {IntValue(pin), Member(gpio, mode), callback}), TRUE_VAL);
  }
  // Levels written by the panel, then the edges (pin, level) seen up to the probe's.
  std::vector<std::pair<int, int>> Edges(std::initializer_list<std::pair<int, int>> levels) {
    // The probe is registered on the first call, after the test's own Watch calls, which is what
    // makes it the last entry scanned.
    if (!probing) {
      Watch(kProbe, "CHANGE");
      probing = true;
    }
    // Every level is written before the probe toggles, so all of them come before the second probe
    // event.
    for (auto [pin, level] : levels) SetLevel(pin, (uint8_t)level);
    std::vector<std::pair<int, int>> edges;
    for (int change = 0; change < 2; change++) {
      // probeLevel flips on every toggle and carries over between calls, so each toggle is a real
      // change: 0 to 1, then 1 to 0, and so on.
      probeLevel ^= 1;
      SetLevel(kProbe, probeLevel);
      PendingEvent event;
      for (;;) {
        // If the wait fails, the edges collected so far are returned along with a recorded
        // failure, so the caller's comparison also reports the mismatch.
        if (!WaitForEvent(EVENT_GPIO_INTERRUPT, &event)) {
          ADD_FAILURE() << "no probe event";
          return edges;
        }
        // The probe's own event ends this round; every other event is recorded as (pin, level)
        // from its a and b fields.
        if (event.a == kProbe) break;
        edges.emplace_back((int)event.a, (int)event.b);
      }
    }
    std::sort(edges.begin(), edges.end());  // two scans may share the writes
    return edges;
  }
  using Edgelist = std::vector<std::pair<int, int>>;
  // Pinned callback name shared by every Watch.
  Value callback = NIL_VAL;
  // Whether the probe's CHANGE interrupt has been registered yet.
  bool probing = false;
  // Last level written to the probe; the next toggle writes its inverse.
  uint8_t probeLevel = 0;
};

// Pin 5 starts high, so registering RISING fires nothing, and going low fires nothing either. Only
// the 0 to 1 transition adds (5, 1).
TEST_F(InterruptTest, RisingFiresOnlyOnLowToHigh) {
  SetLevel(5, 1);
  Watch(5, "RISING");
  EXPECT_EQ(Edges({}), Edgelist{});
  EXPECT_EQ(Edges({{5, 0}}), Edgelist{});
  EXPECT_EQ(Edges({{5, 1}}), (Edgelist{{5, 1}}));
  EXPECT_EQ(Edges({{5, 7}}), Edgelist{});  // any non-zero byte is high
}

// Pin 7 is low when ONLOW is registered, so it fires once on the first scan and not again while it
// stays low. Raising it fires nothing; lowering it again fires once more. ONHIGH fires when pin 8
// goes high, and CHANGE on pin 9 fires in both directions.
TEST_F(InterruptTest, FallingChangeAndLevelModes) {
  SetLevel(6, 1);
  Watch(6, "FALLING");
  Watch(7, "ONLOW");    // low now: fires at the next scan, once
  Watch(8, "ONHIGH");
  Watch(9, "CHANGE");
  EXPECT_EQ(Edges({}), (Edgelist{{7, 0}}));
  EXPECT_EQ(Edges({{6, 0}, {9, 1}}), (Edgelist{{6, 0}, {9, 1}}));
  // No level changed and the level-mode pins are still in their states, so nothing fires.
  EXPECT_EQ(Edges({}), Edgelist{});
  EXPECT_EQ(Edges({{7, 1}, {8, 1}, {9, 0}}), (Edgelist{{8, 1}, {9, 0}}));
  EXPECT_EQ(Edges({{7, 0}}), (Edgelist{{7, 0}}));
  // Once pin 7's entry is removed, neither its rise nor its later fall produces an event. Pin 6
  // rising is ignored because it is in FALLING mode.
  EXPECT_EQ(Call(gpio, "offInterrupt", {IntValue(7)}), TRUE_VAL);
  EXPECT_EQ(Edges({{7, 1}, {6, 1}}), Edgelist{});
  EXPECT_EQ(Edges({{7, 0}}), Edgelist{});
}

TEST_F(InterruptTest, PinsOutsideTheBoardNeverFireNorAlias) {
  Watch(300, "CHANGE");  // 300 & 0xFF = 44: must not watch pin 44
  // Both out-of-range pins are accepted by onInterrupt (Watch asserts TRUE) but are never scanned.
  Watch(-2, "ONLOW");
  EXPECT_EQ(Edges({{44, 1}}), Edgelist{});
  EXPECT_EQ(Edges({{44, 0}}), Edgelist{});
}

// Two events are pushed directly, bypassing the poller. Neither leads to a started callback, and
// dispatch must still return to idle.
TEST_F(InterruptTest, EventsWithoutAStartedCallbackLeaveDispatchIdle) {
  Watch(5, "CHANGE");
  PushEvent(PendingEvent{EVENT_GPIO_INTERRUPT, 0, 0, 33, 1});  // no slot for pin 33
  PushEvent(PendingEvent{EVENT_GPIO_INTERRUPT, 0, 0, 5, 1});   // "onEdge" is no global function
  while (HasPendingEvents()) {
    // The state is set to DISPATCHING before each dispatch so that every event must itself reset
    // it to idle.
    vm.dispatchState = DISPATCH_DISPATCHING;
    DispatchPendingEvent();
    EXPECT_EQ(vm.dispatchState, DISPATCH_IDLE);
  }
}

// Stopping the poller twice must be harmless. Once the table is freed, an event for pin 5 finds no
// entry and leaves dispatch idle. Registering again restarts the poller, and onInterrupt works
// once more.
TEST_F(GpioTest, StoppingThePollerFreesTheTable) {
  Value callback = PinnedString("onEdge");
  Call(gpio, "onInterrupt", {IntValue(5), IntValue(3), callback});
  StopGpioPoller();
  StopGpioPoller();
  SetLevel(5, 1);
  PushEvent(PendingEvent{EVENT_GPIO_INTERRUPT, 0, 0, 5, 1});
  vm.dispatchState = DISPATCH_DISPATCHING;
  DispatchPendingEvent();
  EXPECT_EQ(vm.dispatchState, DISPATCH_IDLE);
  Register(NativeModuleIndexOf_GPIO);  // starts it again
  EXPECT_EQ(Call(gpio, "onInterrupt", {IntValue(5), IntValue(1), callback}), TRUE_VAL);
}

}  // namespace
