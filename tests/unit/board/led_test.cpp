// LED strips: objects, pixels, HSV, and what `show` puts into the block.
#include "tests/unit/board/board_fixture.h"

namespace {

// The fixture registers the LED module and maps the panel's view of the block. Strips are created
// through the module and their methods are found in each strip's properties.
class LedTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    led = Register(NativeModuleIndexOf_LED);
    panel = OpenPanelView();
    ASSERT_NE(panel.base, nullptr);
  }
  void TearDown() override {
    SharedMemoryClose(&panel);
    BoardTest::TearDown();
  }
  // A new strip, kept on the value stack.
  Value NewStrip(int pin, int count) {
    // Uses EXPECT rather than ASSERT because the helper returns a value; a failed creation still
    // gets pushed, and later checks report the failure.
    Value strip = Call(led, "new", {IntValue(pin), IntValue(count)});
    EXPECT_TRUE(IsObjKind(OBJ_ABSTRACT, strip)) << ExceptionMessage(strip);
    // Pushing keeps the strip reachable, so a collection during the test does not free it or
    // release its slot.
    Push(strip);
    return strip;
  }
  // Looks up the native in the strip's own properties table and calls it with the strip as
  // receiver.
  Value Method(Value strip, const char* name, std::initializer_list<Value> args) {
    Value method = NIL_VAL;
    Value key = ObjValue(CopyCString(name));
    EXPECT_TRUE(TableGet(&AsAbstract(strip)->properties, key, &method)) << name;
    return CallNative(method, strip, args);
  }
  std::vector<int> Pixel(Value strip, int index) {
    Value list = Method(strip, "getPixel", {IntValue(index)});
    std::vector<int> rgb;
    // A non-list result, such as an exception, gives an empty vector, so the comparison fails
    // instead of reading list items that are not there.
    if (!IsList(list)) return rgb;
    for (int i = 0; i < AsList(list)->count; i++) rgb.push_back(AsInt(AsList(list)->items[i]));
    return rgb;
  }
  uint8_t Byte(size_t offset) { return LoadU8(panel.base, offset); }
  uint8_t StripField(int slot, size_t field) { return Byte(SimStripOffset(slot) + field); }

  ObjModule* led = nullptr;
  SharedMemory panel;
};

// Checks the 1..1024 count range, the argument count, and how strips are placed in the pixel pool.
TEST_F(LedTest, CountLimitsAndPlacement) {
  for (int count : {0, 1025}) {
    std::string expected = "LED count must be between 1 and 1024. Got " + std::to_string(count) + ".";
    EXPECT_EQ(ExceptionMessage(Call(led, "new", {IntValue(3), IntValue(count)})), expected);
  }
  // A double count is reported as 0, so it is refused even though 5.0 is in range.
  EXPECT_EQ(ExceptionMessage(Call(led, "new", {IntValue(3), DoubleValue(5.0)})),
            "LED count must be between 1 and 1024. Got 0.");
  EXPECT_EQ(ExceptionMessage(Call(led, "new", {IntValue(3)})), "LED.new() expects 2 arguments: pin, count.");

  NewStrip(12, 1024);
  NewStrip(13, 1024);
  // The second 1024-LED strip starts at 3072 = 1024 LEDs * 3 bytes.
  EXPECT_EQ(LoadU16LE(panel.base, SimStripOffset(1) + kSimStripPixelOffset), 3072);
  EXPECT_EQ(StripField(1, kSimStripInUse), 1);
  EXPECT_EQ(StripField(1, kSimStripPin), 13);
  EXPECT_EQ(LoadU16LE(panel.base, SimStripOffset(1) + kSimStripCountField), 1024);
  // A new strip starts at full brightness.
  EXPECT_EQ(StripField(1, kSimStripBrightness), 255);
  // After the two full strips, even a 1-LED strip is refused, because they fill the pool.
  EXPECT_EQ(ExceptionMessage(Call(led, "new", {IntValue(14), IntValue(1)})),
            "Could not allocate LED strip (pin:14, count:1). No free slots or pixel pool full.");
}

// Eight 2-LED strips use only 48 bytes, so the ninth is refused for lack of a slot, not for lack
// of room.
TEST_F(LedTest, AtMostEightStrips) {
  for (int i = 0; i < 8; i++) NewStrip(i, 2);
  // Slot 7 starts at 7 strips * 2 LEDs * 3 bytes = 42.
  EXPECT_EQ(LoadU16LE(panel.base, SimStripOffset(7) + kSimStripPixelOffset), 42);
  EXPECT_EQ(ExceptionMessage(Call(led, "new", {IntValue(9), IntValue(2)})),
            "Could not allocate LED strip (pin:9, count:2). No free slots or pixel pool full.");
}

TEST_F(LedTest, PixelsReachTheBlockOnlyThroughShow) {
  Value strip = NewStrip(5, 10);
  EXPECT_EQ(ExceptionMessage(Method(strip, "setPixel", {IntValue(10), IntValue(1), IntValue(2), IntValue(3)})),
            "LED index out of range.");
  // Channel values are clamped to 0..255: 300 becomes 255 and -4 becomes 0.
  EXPECT_EQ(Method(strip, "setPixel", {IntValue(1), IntValue(300), IntValue(-4), IntValue(7)}), TRUE_VAL);
  EXPECT_EQ(Pixel(strip, 1), (std::vector<int>{255, 0, 7}));
  // Offset 3 is pixel 1's first byte; it stays 0 until show copies the pixels into the block.
  EXPECT_EQ(Byte(kSimPixelsOffset + 3), 0);

  // Brightness is also clamped: 300 is stored as 255.
  Method(strip, "setBrightness", {IntValue(300)});
  EXPECT_EQ(Method(strip, "show", {}), TRUE_VAL);
  EXPECT_EQ(Byte(kSimPixelsOffset + 3), 255);
  EXPECT_EQ(Byte(kSimPixelsOffset + 5), 7);
  EXPECT_EQ(StripField(0, kSimStripUpdated), 1);
  EXPECT_EQ(StripField(0, kSimStripBrightness), 255);

  // Clearing the updated flag as the panel would lets the next show be seen setting it again.
  StoreU8(panel.base, SimStripOffset(0) + kSimStripUpdated, 0);  // the panel drew them
  Method(strip, "fill", {IntValue(1), IntValue(2), IntValue(3)});
  Method(strip, "setBrightness", {IntValue(-1)});
  Method(strip, "show", {});
  // Pixel 9 starts at byte 27 and still holds 1 with brightness 0, so brightness goes to the block
  // as its own field and is not applied to the pixel bytes.
  EXPECT_EQ(Byte(kSimPixelsOffset + 27), 1);
  EXPECT_EQ(Byte(kSimPixelsOffset + 30), 0);  // past the strip's 10 LEDs
  EXPECT_EQ(StripField(0, kSimStripBrightness), 0);
  EXPECT_EQ(StripField(0, kSimStripUpdated), 1);

  // clear changes only the VM's pixels; the block keeps the old bytes until the next show.
  Method(strip, "clear", {});
  EXPECT_EQ(Pixel(strip, 9), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Byte(kSimPixelsOffset + 27), 1);
  EXPECT_EQ(Method(strip, "length", {}), IntValue(10));
}

// Each case sets pixel 2 from HSV and compares the RGB result. A hue of -120 gives the same blue
// as 240, and zero saturation gives a gray equal to the value.
TEST_F(LedTest, HsvConversion) {
  Value strip = NewStrip(5, 4);
  struct Case {
    int h, s, v;
    std::vector<int> rgb;
  } cases[] = {
      {0, 255, 255, {255, 0, 0}},   {120, 255, 255, {0, 255, 0}}, {240, 255, 255, {0, 0, 255}},
      {-120, 255, 255, {0, 0, 255}}, {0, 0, 77, {77, 77, 77}},    {60, 255, 255, {254, 255, 0}},
      {30, 128, 200, {200, 149, 99}},
  };
  for (const Case& c : cases) {
    // Every case writes the same pixel, so each check sees only its own result.
    Method(strip, "setHSV", {IntValue(2), IntValue(c.h), IntValue(c.s), IntValue(c.v)});
    EXPECT_EQ(Pixel(strip, 2), c.rgb) << c.h << " " << c.s << " " << c.v;
  }
  Method(strip, "fillHSV", {IntValue(120), IntValue(255), IntValue(255)});
  EXPECT_EQ(Pixel(strip, 3), (std::vector<int>{0, 255, 0}));
  // Extreme saturations and values are computed without overflow.
  Method(strip, "fillHSV", {IntValue(INT32_MIN), IntValue(INT32_MAX), IntValue(INT32_MIN)});
  // These two calls have no expected result; they need only to return.
  Method(strip, "fillHSV", {IntValue(359), IntValue(INT32_MIN), IntValue(-1)});
}

// Calls each strip method's C function directly with the strip as receiver. The error name is
// checked only when an exception came back, so a non-exception result fails only on the message.
TEST_F(LedTest, ArgumentErrors) {
  Value strip = NewStrip(5, 4);
  struct Case {
    const char* method;
    std::vector<Value> args;
    ErrorCode code;
    const char* message;
  };
  const Case cases[] = {
      {"setPixel", {IntValue(1)}, ERR_INVALID_ARG_NUMBER, "setPixel() expects 4 args."},
      {"setHSV", {}, ERR_INVALID_ARG_NUMBER, "setHSV() expects 4 args."},
      {"setHSV", {IntValue(-1), IntValue(0), IntValue(0), IntValue(0)}, ERR_INDEX_OUT_OF_RANGE, "LED index out of range."},
      {"getPixel", {}, ERR_INVALID_ARG_NUMBER, "getPixel() expects 1 arg."},
      {"getPixel", {DoubleValue(1.0)}, ERR_INDEX_OUT_OF_RANGE, "LED index out of range."},
      {"fill", {IntValue(1)}, ERR_INVALID_ARG_NUMBER, "fill() expects 3 args."},
      {"fillHSV", {IntValue(1)}, ERR_INVALID_ARG_NUMBER, "fillHSV() expects 3 args."},
      {"setBrightness", {}, ERR_INVALID_ARG_NUMBER, "setBrightness() expects 1 arg."},
      {"setOrder", {}, ERR_INVALID_ARG_NUMBER, "setOrder() expects 1 arg."},
      {"setOrder", {IntValue(6)}, ERR_INVALID_VALUE, "Invalid color order constant."},
      {"setOrder", {NIL_VAL}, ERR_INVALID_VALUE, "Invalid color order constant."},
  };
  for (const Case& c : cases) {
    Value method = NIL_VAL;
    TableGet(&AsAbstract(strip)->properties, ObjValue(CopyCString(c.method)), &method);
    std::vector<Value> all{strip};
    all.insert(all.end(), c.args.begin(), c.args.end());
    Value result = AsNative(method)->function((int)c.args.size(), all.data());
    EXPECT_EQ(ExceptionMessage(result), c.message) << c.method;
    if (IsObjKind(OBJ_EXCEPTION, result)) {
      EXPECT_STREQ(AsException(result)->name->chars, ErrorCodeName(c.code));
    }
  }
  // A real order constant from the module is accepted.
  EXPECT_EQ(Method(strip, "setOrder", {Member(led, "BGR")}), TRUE_VAL);
}

// Closing a strip blanks its pixels in the block, clears in-use and sets updated so the panel
// redraws. The strip object itself stays usable for fields that need no pixel area.
TEST_F(LedTest, CloseBlanksAndReleasesTheArea) {
  Value first = NewStrip(5, 4);
  Value second = NewStrip(6, 2);
  Method(first, "fill", {IntValue(9), IntValue(9), IntValue(9)});
  Method(first, "show", {});
  StoreU8(panel.base, SimStripOffset(0) + kSimStripUpdated, 0);
  EXPECT_EQ(Method(first, "close", {}), TRUE_VAL);
  EXPECT_EQ(Byte(kSimPixelsOffset), 0);
  EXPECT_EQ(StripField(0, kSimStripInUse), 0);
  EXPECT_EQ(StripField(0, kSimStripUpdated), 1);
  EXPECT_EQ(ExceptionMessage(Method(first, "setPixel", {IntValue(0), IntValue(1), IntValue(1), IntValue(1)})),
            "Strip closed.");
  EXPECT_EQ(ExceptionMessage(Method(first, "show", {})), "Strip closed.");
  // setBrightness and length still work after close, and a second close still returns TRUE.
  EXPECT_EQ(Method(first, "setBrightness", {IntValue(3)}), TRUE_VAL);  // the record is still there
  EXPECT_EQ(Method(first, "length", {}), IntValue(4));
  EXPECT_EQ(Method(first, "close", {}), TRUE_VAL);
  // describe returns a heap string, which the caller frees.
  char* text = AsAbstract(first)->describe(AsAbstract(first));
  EXPECT_STREQ(text, "<ledstrip pin:5 leds:4>");
  std::free(text);

  // The freed slot is reused; the area behind the highest strip in use is taken.
  NewStrip(7, 1);
  // The new strip takes freed slot 0. It is placed after the second strip, which sits at offset 12
  // with 2 LEDs * 3 bytes, so it starts at 12 + 6 = 18.
  EXPECT_EQ(StripField(0, kSimStripInUse), 1);
  EXPECT_EQ(LoadU16LE(panel.base, SimStripOffset(0) + kSimStripPixelOffset), 18);
  (void)second;
}

// The strip's only reference is popped, so the collection frees it and releases its slot. The next
// strip then starts at offset 0.
TEST_F(LedTest, CollectedStripReleasesItsSlot) {
  NewStrip(5, 4);
  Pop();
  CollectGarbage();
  EXPECT_EQ(StripField(0, kSimStripInUse), 0);
  NewStrip(6, 1);
  EXPECT_EQ(LoadU16LE(panel.base, SimStripOffset(0) + kSimStripPixelOffset), 0);
}

// Two full strips fill the pool. The other process's records, including slot 2 marked in use at
// offset 6000, must not change where show writes or where new places a strip.
TEST_F(LedTest, BlockFieldsWrittenByAnotherProcessAreNeverFollowed) {
  Value first = NewStrip(5, 1024);
  Value second = NewStrip(6, 1024);
  // Another process rewrites both records: offsets past the area, huge counts.
  for (int slot : {0, 1}) {
    StoreU16LE(panel.base, SimStripOffset(slot) + kSimStripPixelOffset, 0xFFFF);
    StoreU16LE(panel.base, SimStripOffset(slot) + kSimStripCountField, 0xFFFF);
  }
  StoreU8(panel.base, SimStripOffset(2) + kSimStripInUse, 1);
  StoreU16LE(panel.base, SimStripOffset(2) + kSimStripPixelOffset, 6000);
  // show writes the second strip from the VM's own record: 3072 through 3072 + 3 * 1024 - 1 =
  // 6143.
  Method(second, "fill", {IntValue(1), IntValue(2), IntValue(3)});
  Method(second, "show", {});
  EXPECT_EQ(Byte(kSimPixelsOffset + 3072), 1);
  EXPECT_EQ(Byte(kSimPixelsOffset + 6143), 3);
  // Byte 3071, the end of the first strip's area, is untouched by the second strip's show.
  EXPECT_EQ(Byte(kSimPixelsOffset + 3071), 0);
  // Closing the first strip blanks only 0..3071, so the second strip's byte at 3072 survives.
  Method(first, "close", {});
  EXPECT_EQ(Byte(kSimPixelsOffset + 3072), 1);
  // Placement comes from the VM's own records: the area after `second` is full.
  EXPECT_EQ(ExceptionMessage(Call(led, "new", {IntValue(7), IntValue(1)})),
            "Could not allocate LED strip (pin:7, count:1). No free slots or pixel pool full.");
}

}  // namespace
