// The pin rows: what a pin record's mode makes of a row, the PWM blink, the
// column texts, the level bar and the add-pin checks.
#include <gtest/gtest.h>

#include "ide/simulator/core/device_kinds.h"
#include "ide/simulator/core/pin_model.h"
#include "platform/shared_memory.h"
#include "ide/support/qt_text.h"

namespace {

// A new row is a plain digital input with no pull, low, free and grey, with channel 255 (none) and
// no PWM bits or duty.
TEST(SimPinModel, NewRowDefaults) {
  const TPinRow row = NewPinRow(7);
  EXPECT_EQ(row.gpio, 7);
  EXPECT_EQ(row.direction, kPinDirectionInput);
  EXPECT_EQ(row.type, kPinTypeDigital);
  EXPECT_EQ(row.pull, kPinPullNone);
  EXPECT_FALSE(row.status);
  EXPECT_EQ(row.value, 0);
  EXPECT_EQ(Text(row.connectedTo), "-- Free --");
  EXPECT_EQ(row.colour, QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(row.channel, 255);
  EXPECT_EQ(row.bits, 0);
  EXPECT_EQ(row.duty, 0);
}

TEST(SimPinModel, DecodePinModeTable) {
  // The row starts as an output PWM pin with pull-down, so "unchanged" shows.
  struct Case {
    uint8_t mode;
    uint8_t channel;
    int direction, type, pull;
  };
  const int kIn = kPinDirectionInput, kOut = kPinDirectionOutput;
  // Modes 1, 5 and 9 make an input with no pull, pull-up and pull-down. Modes 2, 18 and 19 make a
  // digital output without pull. Mode 3 keeps PWM and the old pull only for channels 0 to 15;
  // channel 16 or 255 gives a digital output without pull. Mode 4 keeps PWM and the pull. Modes 0
  // and 7 give an analog input and leave the pull alone.
  const Case cases[] = {
      {1, 255, kIn, kPinTypeDigital, kPinPullNone},   {5, 255, kIn, kPinTypeDigital, kPinPullUp},
      {9, 255, kIn, kPinTypeDigital, kPinPullDown},   {2, 255, kOut, kPinTypeDigital, kPinPullNone},
      {18, 255, kOut, kPinTypeDigital, kPinPullNone}, {19, 255, kOut, kPinTypeDigital, kPinPullNone},
      {3, 0, kOut, kPinTypePwm, kPinPullDown},        {3, 15, kOut, kPinTypePwm, kPinPullDown},
      {3, 16, kOut, kPinTypeDigital, kPinPullNone},   {3, 255, kOut, kPinTypeDigital, kPinPullNone},
      {4, 255, kOut, kPinTypePwm, kPinPullDown},      {0, 255, kIn, kPinTypeAnalogInput, kPinPullDown},
      {7, 255, kIn, kPinTypeAnalogInput, kPinPullDown},
  };
  for (const Case& c : cases) {
    TPinRow row = NewPinRow(4);
    // Modes 0 and 7 start as an analog input, so their expected direction and type differ from the
    // other cases' output PWM start.
    const bool unchangedStart = c.mode == 0 || c.mode == 7;
    row.direction = unchangedStart ? kPinDirectionInput : kPinDirectionOutput;
    row.type = unchangedStart ? kPinTypeAnalogInput : kPinTypePwm;
    row.pull = kPinPullDown;
    SimPinRecord record;
    record.mode = c.mode;
    record.level = 1;
    record.analog = 1234;
    record.channel = c.channel;
    DecodePinMode(record, row);
    EXPECT_EQ(row.direction, c.direction) << int(c.mode);
    EXPECT_EQ(row.type, c.type) << int(c.mode);
    EXPECT_EQ(row.pull, c.pull) << int(c.mode);
    // Every mode copies level into status and analog into value. The channel is copied as it
    // stands, even 16.
    EXPECT_TRUE(row.status) << int(c.mode);
    EXPECT_EQ(row.value, 1234) << int(c.mode);
    EXPECT_EQ(row.channel, c.channel) << int(c.mode);
  }
}

// Only the three channel fields that ReadPwmChannel reads are filled; the rest of the block stays
// at the snapshot's defaults.
SimSnapshot BlockWithChannel(int channel, uint32_t frequency, uint8_t resolution, uint16_t duty) {
  SimSnapshot block;
  const size_t at = SimChannelOffset(channel);
  StoreU32LE(block.data(), at + kSimChannelFrequency, frequency);
  block.SetU8(at + kSimChannelResolution, resolution);
  block.SetU16(at + kSimChannelDuty, duty);
  return block;
}

TEST(SimPinModel, SlowPwmBlinksWithTheInjectedClock) {
  // 2 Hz, duty 128 of 8 bits: period 500 ms, on-time round(500 × 128 / 255) = 251.
  const SimSnapshot block = BlockWithChannel(3, 2, 8, 128);
  struct Case {
    uint64_t now;
    bool high;
  };
  // The row is high while now mod 500 is below 251. For 1750, 1750 mod 500 = 250, so it is high;
  // for 1751 the remainder is 251, so it is low.
  const Case cases[] = {{0, true}, {250, true}, {251, false}, {499, false}, {500, true}, {1750, true}, {1751, false}};
  for (const Case& c : cases) {
    TPinRow row = NewPinRow(2);
    row.type = kPinTypePwm;
    row.channel = 3;
    ReadPwmChannel(&block, row, c.now);
    EXPECT_EQ(row.status, c.high) << c.now;
    // A slow channel turns the row digital, so its Status column shows HIGH or LOW instead of the
    // duty number.
    EXPECT_EQ(row.type, kPinTypeDigital);
    EXPECT_EQ(row.bits, 8);
    EXPECT_EQ(row.duty, 128);
    EXPECT_EQ(row.value, 128);
  }
}

TEST(SimPinModel, FastPwmAndNoChannel) {
  const SimSnapshot block = BlockWithChannel(0, 1000, 10, 512);
  TPinRow row = NewPinRow(2);
  row.type = kPinTypePwm;
  row.channel = 0;
  row.status = true;
  // At 1000 Hz the row stays PWM, and the status set beforehand is left as it was.
  ReadPwmChannel(&block, row, 12345);
  EXPECT_EQ(row.type, kPinTypePwm);
  EXPECT_TRUE(row.status);
  EXPECT_EQ(row.bits, 10);
  EXPECT_EQ(row.value, 512);

  // 3 Hz: period round(333.33) = 333; a resolution of 0 counts as 255.
  const SimSnapshot third = BlockWithChannel(1, 3, 0, 255);
  row.channel = 1;
  ReadPwmChannel(&third, row, 332);
  EXPECT_TRUE(row.status);
  // 333 mod 333 = 0, the start of a new period.
  ReadPwmChannel(&third, row, 333);
  EXPECT_TRUE(row.status);  // duty = max: always on

  // Channel 255 (the new row's default) clears bits and duty but leaves value as it was.
  TPinRow none = NewPinRow(2);
  none.bits = 8;
  none.duty = 9;
  none.value = 77;
  ReadPwmChannel(&block, none, 0);
  EXPECT_EQ(none.bits, 0);
  EXPECT_EQ(none.duty, 0);
  EXPECT_EQ(none.value, 77);
  row.channel = 0;
  // A null snapshot also clears the bits.
  ReadPwmChannel(nullptr, row, 0);
  EXPECT_EQ(row.bits, 0);
}

// Direction and status texts carry six leading spaces. A PWM row shows its channel as the type and
// its value as the status. A PWM row with channel 255 reads DAC_OUT.
TEST(SimPinModel, ColumnTexts) {
  TPinRow row = NewPinRow(13);
  EXPECT_EQ(Text(PinColumnText(row, kColumnGpio)), "GP13");
  EXPECT_EQ(Text(PinColumnText(row, kColumnDirection)), "      INPUT");
  EXPECT_EQ(Text(PinColumnText(row, kColumnType)), "DIGITAL");
  EXPECT_EQ(Text(PinColumnText(row, kColumnPull)), "NONE");
  EXPECT_EQ(Text(PinColumnText(row, kColumnStatus)), "      LOW");
  EXPECT_EQ(Text(PinColumnText(row, kColumnConnectedTo)), "-- Free --");
  row.direction = kPinDirectionOutput;
  row.status = true;
  row.pull = kPinPullUp;
  EXPECT_EQ(Text(PinColumnText(row, kColumnDirection)), "      OUTPUT");
  EXPECT_EQ(Text(PinColumnText(row, kColumnStatus)), "      HIGH");
  EXPECT_EQ(Text(PinColumnText(row, kColumnPull)), "PULLUP");
  row.pull = kPinPullDown;
  EXPECT_EQ(Text(PinColumnText(row, kColumnPull)), "PULLDOWN");
  row.type = kPinTypePwm;
  row.channel = 4;
  row.value = 200;
  EXPECT_EQ(Text(PinColumnText(row, kColumnType)), "PWM Ch.4");
  EXPECT_EQ(Text(PinColumnText(row, kColumnStatus)), "200");
  row.channel = 255;
  EXPECT_EQ(Text(PinColumnText(row, kColumnType)), "DAC_OUT");
  row.type = kPinTypeAnalogInput;
  EXPECT_EQ(Text(PinColumnText(row, kColumnType)), "ADC_IN");
  EXPECT_EQ(Text(PinColumnTitle(kColumnConnectedTo)), "Connected to");
  EXPECT_EQ(PinColumnWidth(kColumnStatus), 140);
}

// The width is value × track / max, rounded. An analog max is 4095, so 2048 gives 29. A PWM
// channel with no channel uses 255. A channel with 10 bits uses 1023, so 512 gives 50 on a
// 100-pixel track. A value of 1 still gets 3 pixels.
TEST(SimPinModel, LevelBarScale) {
  struct Case {
    int type;
    uint8_t channel, bits;
    int value, track, width;
  };
  const Case cases[] = {
      {kPinTypeAnalogInput, 255, 0, 4095, 58, 58}, {kPinTypeAnalogInput, 255, 0, 2048, 58, 29},
      {kPinTypeAnalogInput, 255, 0, 1, 58, 3},     {kPinTypeAnalogInput, 255, 0, 0, 58, 0},
      {kPinTypePwm, 255, 0, 255, 58, 58},          {kPinTypePwm, 2, 10, 1023, 100, 100},
      {kPinTypePwm, 2, 10, 512, 100, 50},          {kPinTypePwm, 255, 0, 9000, 58, 58},  // raised to the value
  };
  for (const Case& c : cases) {
    TPinRow row = NewPinRow(1);
    row.type = c.type;
    row.channel = c.channel;
    row.bits = c.bits;
    row.value = c.value;
    EXPECT_EQ(LevelBarWidth(row, c.track), c.width) << c.value;
  }
}

// GPIO 0 through 48 is accepted. Any failure sets gpio to −1. A non-number, including the empty
// string, is quoted in the error. A duplicate's message has no "Error:" prefix.
TEST(SimPinModel, AddPinChecks) {
  std::vector<TPinRow> rows = {NewPinRow(5)};
  struct Case {
    const char* text;
    int gpio;
    const char* error;
  };
  const Case cases[] = {
      {"48", 48, ""},
      {"0", 0, ""},
      {"49", -1, "Error: GPIO must be between 0 and 48"},
      {"-1", -1, "Error: GPIO must be between 0 and 48"},
      {"abc", -1, "Error: \"abc\" is not a valid number."},
      {"", -1, "Error: \"\" is not a valid number."},
      {"5", -1, "GPIO 5 already exists in the list."},
  };
  for (const Case& c : cases) {
    const NewPinCheck check = CheckNewPin(QString::fromUtf8(c.text), rows);
    EXPECT_EQ(check.gpio, c.gpio) << c.text;
    EXPECT_EQ(Text(check.error), c.error) << c.text;
  }
}

TEST(SimPinModel, AnalogFromRatioRoundsHalvesToEven) {
  // Here 0.5 × 4095 = 2047.5. The nearest even integer is 2048, so half-to-even and half-up agree
  // on this case.
  EXPECT_EQ(AnalogFromRatio(0.5), 2048);  // 2047.5
  EXPECT_EQ(AnalogFromRatio(0), 0);
  EXPECT_EQ(AnalogFromRatio(1), 4095);
  // Ratios outside 0 to 1 are clamped, and NaN gives 0.
  EXPECT_EQ(AnalogFromRatio(2), 4095);
  EXPECT_EQ(AnalogFromRatio(-1), 0);
  EXPECT_EQ(AnalogFromRatio(std::nan("")), 0);
}

}  // namespace
