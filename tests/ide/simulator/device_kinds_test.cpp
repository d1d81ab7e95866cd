// Device kinds, the pin colour code, what a device name does to a row and
// the card rules taken from the block.
#include <gtest/gtest.h>

#include "ide/simulator/core/device_kinds.h"
#include "ide/support/qt_text.h"

namespace {

// Each case pairs a name with the kind number DeviceKindFromName must return. Case does not matter
// ("green led", "POTENTIOMETER"), but the rest of the text must match exactly. A trailing space,
// an unknown name, the empty string and the free entry all give 0.
TEST(SimDeviceKinds, KindFromName) {
  struct Case {
    const char* name;
    int kind;
  };
  const Case cases[] = {
      {"Red LED", 1},       {"green led", 2},        {"Blue LED", 3},         {"Pushbutton", 4},
      {"Switch", 5},        {"POTENTIOMETER", 6},    {"Temperature", 7},      {"Oscilloscope", 8},
      {"Phototransistor", 9}, {"Signal generator", 10}, {"WS2812 Strip", 11}, {"-- Free --", 0},
      {"Laser", 0},         {"", 0},                 {"Red LED ", 0},
  };
  // Streaming c.name into the failure message shows which case failed, because the loop alone
  // would not show it.
  for (const Case& c : cases) EXPECT_EQ(DeviceKindFromName(QString::fromUtf8(c.name)), c.kind) << c.name;
  // Every item the combo offers, except the free one, names a kind.
  const QStringList items = DeviceComboItems();
  // This is an ASSERT and not an EXPECT: with a different count, the index loop below would
  // compare items against the wrong kinds.
  ASSERT_EQ(items.size(), 12);
  // Starting at 1 skips item 0, the free entry. Item i must map to kind i, so the combo order and
  // the kind numbers have to stay in step.
  for (int i = 1; i < items.size(); i++) EXPECT_EQ(DeviceKindFromName(items[i]), i) << Text(items[i]);
}

// DeviceKindDisplayName joins the kind's name and "GP" plus the GPIO, with a middle dot padded by
// two spaces on each side. An unknown kind such as 42 falls back to "Device", and an unknown
// kind's card height falls back to 100.
TEST(SimDeviceKinds, DisplayNameAccentAndHeight) {
  EXPECT_EQ(Text(DeviceKindDisplayName(1, 2)), "Red LED  \u00B7  GP2");
  EXPECT_EQ(Text(DeviceKindDisplayName(42, 7)), "Device  \u00B7  GP7");
  EXPECT_EQ(DeviceKindAccentColor(10), QColor(0x50, 0xDC, 0x50));
  EXPECT_EQ(DeviceKindAccentColor(0), QColor(0xBE, 0xA8, 0xA8));
  EXPECT_EQ(DeviceKindCardHeight(8), 264);
  EXPECT_EQ(DeviceKindCardHeight(99), 100);
  // The accents of the LED, button and analog kinds are pin colours.
  EXPECT_EQ(DeviceKindAccentColor(1), PinColor(kPinDirectionOutput, kPinTypeDigital, 255));
  EXPECT_EQ(DeviceKindAccentColor(4), PinColor(kPinDirectionInput, kPinTypeDigital, 255));
  EXPECT_EQ(DeviceKindAccentColor(9), PinColor(kPinDirectionInput, kPinTypeAnalogInput, 255));
}

// The cases follow the order in which PinColor tests its conditions: a channel below 128 wins,
// then the analog type, then PWM, then output, then input. Each case passes every earlier test, so
// it only reaches its own branch.
TEST(SimDeviceKinds, PinColorInTestOrder) {
  struct Case {
    int direction, type;
    uint8_t channel;
    QRgb colour;
  };
  const Case cases[] = {
      {kPinDirectionInput, kPinTypeAnalogInput, 0, 0xFFDC28},  // a channel wins over everything
      {kPinDirectionOutput, kPinTypeDigital, 127, 0xFFDC28},
      {kPinDirectionOutput, kPinTypeAnalogInput, 128, 0xB450FF},  // top bit set: none
      {kPinDirectionOutput, kPinTypePwm, 255, 0x50DC50},
      {kPinDirectionOutput, kPinTypeDigital, 255, 0xFFA028},
      {kPinDirectionInput, kPinTypeDigital, 255, 0x50A0FF},
  };
  // rgb() carries an opaque alpha byte, so each expected RGB value is ORed with 0xFF000000 before
  // the comparison.
  for (const Case& c : cases) EXPECT_EQ(PinColor(c.direction, c.type, c.channel).rgb(), 0xFF000000 | c.colour);
  // ScaleColor multiplies each component and rounds: 0xFF × 0.2 = 51, 0xA0 × 0.2 = 32, 0x28 × 0.2
  // = 8.
  EXPECT_EQ(ScaleColor(QColor(0xFF, 0xA0, 0x28), 0.2), QColor(51, 32, 8));
  EXPECT_EQ(ScaleColor(QColor(0x0A, 0x0F, 0x19), 0.5), QColor(5, 8, 12));  // 7.5 → 8, 12.5 → 12
}

// ApplyDeviceName sets the colour and, for input devices, the type. The match is a case-sensitive
// substring test, so "Big Pushbutton 2" counts. Oscilloscope and strip set a colour but keep the
// row's type. Phototransistor and the free entry leave the row grey and unchanged.
TEST(SimDeviceKinds, DeviceNameColourAndType) {
  struct Case {
    const char* name;
    QRgb colour;
    int type;  // the row starts as PWM
  };
  const Case cases[] = {
      {"Red LED", 0xFF0000, kPinTypePwm},
      {"GREEN LED", 0x00FF00, kPinTypePwm},
      {"Blue LED", 0x57C2FF, kPinTypePwm},
      {"Pushbutton", 0xFFFF00, kPinTypeDigital},
      {"Big Pushbutton 2", 0xFFFF00, kPinTypeDigital},
      {"pushbutton", 0x808080, kPinTypePwm},  // the substring test keeps case
      {"PushButton", 0x808080, kPinTypePwm},
      {"switch", 0xFFFF00, kPinTypeDigital},
      {"Potentiometer", 0xFF00FF, kPinTypeAnalogInput},
      {"Temperature", 0xFF00FF, kPinTypeAnalogInput},
      {"Signal generator", 0x00FF00, kPinTypeAnalogInput},
      {"Oscilloscope", 0xFFFF00, kPinTypePwm},
      {"WS2812 Strip", 0xFF00FF, kPinTypePwm},
      {"Phototransistor", 0x808080, kPinTypePwm},
      {"-- Free --", 0x808080, kPinTypePwm},
  };
  for (const Case& c : cases) {
    TPinRow row = NewPinRow(3);
    // The row starts as white and PWM. A result that is still PWM shows the name left the type
    // alone, and grey shows a colour was actively set.
    row.type = kPinTypePwm;
    row.colour = Qt::white;
    ApplyDeviceName(row, QString::fromUtf8(c.name));
    EXPECT_EQ(row.colour.rgb(), 0xFF000000 | c.colour) << c.name;
    EXPECT_EQ(row.type, c.type) << c.name;
  }
}

// For the potentiometer and the phototransistor, the kind decides the frame colour whatever the
// mode. For the red LED, mode and channel decide: mode 2 gives output, mode 3 with channel 0 gives
// the channel colour, mode 3 with no channel falls back to output, and mode 4 gives PWM.
TEST(SimDeviceKinds, CardFrameColourByMode) {
  struct Case {
    int kind;
    uint8_t mode, channel;
    QRgb colour;
  };
  const Case cases[] = {
      {kDevicePushButton, 1, 255, 0x50A0FF}, {kDevicePotentiometer, 5, 255, 0xB450FF},
      {kDevicePhototransistor, 9, 255, 0xB450FF}, {kDeviceRedLed, 2, 255, 0xFFA028},
      {kDeviceRedLed, 3, 0, 0xFFDC28},       {kDeviceRedLed, 3, 255, 0xFFA028},
      {kDeviceRedLed, 4, 255, 0x50DC50},     {kDeviceWs2812Strip, 0, 255, 0xFF40FF},
  };
  for (const Case& c : cases) {
    SimPinRecord pin;
    pin.mode = c.mode;
    pin.channel = c.channel;
    // The mode is cast to int because a uint8_t would stream as a character.
    EXPECT_EQ(CardFrameColor(c.kind, pin).rgb(), 0xFF000000 | c.colour) << int(c.mode);
  }
}

TEST(SimDeviceKinds, LedOnPwm) {
  SimChannelRecord channel;
  channel.resolution = 8;
  channel.duty = 255;
  LedPwmLook look = LedPwmLookFor(channel);
  // With 8 bits, max is 255, so a duty of 255 is full level and 100 percent.
  EXPECT_EQ(look.level, 255);
  EXPECT_EQ(look.max, 255);
  EXPECT_EQ(look.percent, 100);
  channel.duty = 0;
  // A duty of 0 still gives level 20, not 0.
  EXPECT_EQ(LedPwmLookFor(channel).level, 20);
  // A resolution of 0 is treated as max 255. Level is clamped at 255, but percent is not: 300 /
  // 255 = 117.6, which rounds to 118.
  channel.resolution = 0;
  channel.duty = 300;  // past max: clamped to full
  look = LedPwmLookFor(channel);
  EXPECT_EQ(look.level, 255);
  EXPECT_EQ(look.percent, 118);
  // ChannelMax(bits) is 2^bits − 1: 65535 for 16 bits.
  EXPECT_EQ(ChannelMax(16), 65535);
}

// Mode 5 is a pull-up input, so a low level reads as pressed. Modes 1 and 0 read a high level as
// pressed. ButtonLevel is the inverse: it gives the level a press or release writes for each mode.
TEST(SimDeviceKinds, ButtonTextsAndLevels) {
  struct Case {
    uint8_t mode, level;
    const char* text;
  };
  const Case cases[] = {{5, 0, "PRESSED (LOW)"},
                        {5, 1, "Released (HIGH)"},
                        {1, 1, "PRESSED (HIGH)"},
                        {1, 0, "Released (LOW)"},
                        {0, 0, "Released (LOW)"}};
  for (const Case& c : cases) {
    SimPinRecord pin;
    pin.mode = c.mode;
    pin.level = c.level;
    EXPECT_EQ(Text(ButtonStateText(pin)), c.text);
  }
  EXPECT_EQ(ButtonLevel(true, 5), 0);
  EXPECT_EQ(ButtonLevel(false, 5), 1);
  EXPECT_EQ(ButtonLevel(true, 1), 1);
  EXPECT_EQ(ButtonLevel(false, 1), 0);
}

// StripLayoutItems must list its entries in this order. The first entry gives 0 by 0. Text such as
// "32 x 8" gives width 32 and height 8, width first.
TEST(SimDeviceKinds, LayoutSizes) {
  const QStringList items = StripLayoutItems();
  const MatrixSize sizes[] = {{0, 0}, {8, 8}, {16, 16}, {32, 8}, {8, 32}, {4, 4}};
  ASSERT_EQ(items.size(), 6);
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(MatrixSizeForLayout(items[i]).width, sizes[i].width);
    EXPECT_EQ(MatrixSizeForLayout(items[i]).height, sizes[i].height);
  }
}

}  // namespace
