/*
 * Holds the shared look-up rules for simulated devices: a kind table indexed by kind number (name,
 * accent colour, card height), a name-to-colour table for pin rows, and pure functions that turn
 * block records into colours, texts and levels for the device cards. Each function reads only its
 * arguments and the constant tables, so callers can use them in any order. Kind numbers outside
 * the table fall back to a generic entry instead of failing. Button and LED helpers read a pin's
 * mode and level or a channel's duty and resolution, as decoded by the snapshot.
 */
#include "ide/simulator/core/device_kinds.h"

#include <algorithm>
#include <cmath>

namespace {

// Name, accent colour and card height in pixels for one device kind.
struct KindInfo {
  const char* name;
  QRgb accent;
  int height;
};

// Row i serves kind number i, so rows must stay in DeviceKind order; row 0 is the fallback for any
// kind that is not listed.
constexpr KindInfo kKinds[] = {
    {"Device", 0xBEA8A8, 100},          {"Red LED", 0xFFA028, 100},       {"Green LED", 0xFFA028, 100},
    {"Blue LED", 0xFFA028, 100},        {"PushButton", 0x50A0FF, 110},    {"Switch", 0x50A0FF, 110},
    {"Potentiometer", 0xB450FF, 180},   {"Temperature", 0xB450FF, 120},   {"Oscilloscope", 0xFFDC28, 264},
    {"Phototransistor", 0xB450FF, 140}, {"Signal Generator", 0x50DC50, 300}, {"WS2812 Strip", 0xFF40FF, 280},
};
constexpr int kKindCount = (int)(sizeof kKinds / sizeof kKinds[0]);

// Any kind that is 0, negative or kKindCount or more reads row 0. For example, kind 12 gives
// "Device", accent 0xBEA8A8 and height 100.
const KindInfo& Info(int kind) { return kKinds[kind > 0 && kind < kKindCount ? kind : 0]; }

// Colour and type (−1 unchanged) of a device name, tested in this order.
struct NameStyle {
  const char* name;
  QRgb colour;
  int type;
};
// Tried in order and the first match wins. A name not listed here, such as "Phototransistor",
// falls through to grey.
constexpr NameStyle kNameStyles[] = {
    {"Red LED", 0xFF0000, -1},       {"Green LED", 0x00FF00, -1},
    {"Blue LED", 0x57C2FF, -1},      {"Pushbutton", 0xFFFF00, kPinTypeDigital},
    {"Switch", 0xFFFF00, kPinTypeDigital},
    {"Potentiometer", 0xFF00FF, kPinTypeAnalogInput},
    {"Temperature", 0xFF00FF, kPinTypeAnalogInput},
    {"Signal Generator", 0x00FF00, kPinTypeAnalogInput},
    {"Oscilloscope", 0xFFFF00, -1},  {"WS2812 Strip", 0xFF00FF, -1},
};

}  // namespace

int DeviceKindFromName(const QString& name) {
  // Starts at 1, so the fallback name "Device" never maps to a kind. With case ignored,
  // "pushbutton" gives kDevicePushButton.
  for (int kind = 1; kind < kKindCount; kind++) {
    if (name.compare(QLatin1String(kKinds[kind].name), Qt::CaseInsensitive) == 0) return kind;
  }
  return kDeviceNone;
}

QString DeviceKindDisplayName(int kind, int pin) {
  return QLatin1String(Info(kind).name) + QStringLiteral("  \u00B7  GP") + QString::number(pin);
}

QColor DeviceKindAccentColor(int kind) { return QColor(Info(kind).accent); }

int DeviceKindCardHeight(int kind) { return Info(kind).height; }

QStringList DeviceComboItems() {
  // An item's index equals its kind number: "-- Free --" is 0 and "WS2812 Strip" is 11.
  // DeviceKindFromName ignores case, so "Signal generator" still maps to kind 10.
  return {FreePinName(),          "Red LED",      "Green LED",       "Blue LED",
          "Pushbutton",           "Switch",       "Potentiometer",   "Temperature",
          "Oscilloscope",         "Phototransistor", "Signal generator", "WS2812 Strip"};
}

QColor PinColor(int direction, int type, uint8_t channel) {
  // Checked in this order, so a pin with a PWM channel is yellow whatever its type or direction.
  // The final fallback, blue, is a digital input.
  if (HasPwmChannel(channel)) return QColor(0xFF, 0xDC, 0x28);
  if (type == kPinTypeAnalogInput) return QColor(0xB4, 0x50, 0xFF);
  if (type == kPinTypePwm) return QColor(0x50, 0xDC, 0x50);
  if (direction == kPinDirectionOutput) return QColor(0xFF, 0xA0, 0x28);
  return QColor(0x50, 0xA0, 0xFF);
}

QColor ScaleColor(const QColor& colour, double factor) {
  // Each component is rounded and clamped to 0..255. For example, red 200 scaled by 1.5 gives 300,
  // which is clamped to 255.
  auto scale = [factor](int component) { return std::clamp((int)std::nearbyint(component * factor), 0, 255); };
  return QColor(scale(colour.red()), scale(colour.green()), scale(colour.blue()));
}

void ApplyDeviceName(TPinRow& row, const QString& name) {
  for (const NameStyle& style : kNameStyles) {
    const QLatin1String styleName(style.name);
    const bool pushButton = styleName == QLatin1String("Pushbutton");
    // Only "Pushbutton" is a case-sensitive substring test, so "Pushbutton 2" matches but
    // "pushbutton" does not. Every other name must equal the style name, with case ignored.
    const bool match = pushButton ? name.contains(styleName, Qt::CaseSensitive)
                                  : name.compare(styleName, Qt::CaseInsensitive) == 0;
    if (!match) continue;
    row.colour = QColor(style.colour);
    // A type of −1 keeps the row's current type.
    if (style.type >= 0) row.type = style.type;
    return;
  }
  // When nothing matched, the row gets the same grey as a new TPinRow.
  row.colour = QColor(0x80, 0x80, 0x80);
}

QColor CardFrameColor(int kind, const SimPinRecord& pin) {
  // The mode groups are the same as in DecodePinMode: 1, 5 and 9 are inputs, 2, 18 and 19 are
  // digital outputs, 3 is PWM when a channel is attached, and 4 is PWM type.
  switch (pin.mode) {
    case 1:
    case 5:
    case 9: {
      // Sensor kinds that give analog readings take the analog-input purple on an input pin; other
      // kinds take the digital-input blue.
      const bool analog = kind == kDevicePotentiometer || kind == kDeviceTemperature || kind == kDevicePhototransistor;
      return PinColor(kPinDirectionInput, analog ? kPinTypeAnalogInput : kPinTypeDigital, kSimNone);
    }
    case 2:
    case 18:
    case 19: return QColor(0xFF, 0xA0, 0x28);
    case 3:
      // Mode 3 with a channel below kSimChannelCount goes through PinColor with that channel.
      // Otherwise it is coloured like a plain digital output.
      return pin.channel < kSimChannelCount ? PinColor(kPinDirectionOutput, kPinTypePwm, pin.channel)
                                            : QColor(0xFF, 0xA0, 0x28);
    case 4: return QColor(0x50, 0xDC, 0x50);
    default: return DeviceKindAccentColor(kind);
  }
}

int ChannelMax(uint8_t resolution) {
  if (resolution == 0) return 255;
  // For example, resolution 8 gives 255, resolution 1 gives 1, and resolution 31 or more is capped
  // at INT_MAX so the shift cannot overflow an int.
  const int max = resolution >= 31 ? 0x7FFFFFFF : (1 << resolution) - 1;
  return max == 0 ? 1 : max;
}

LedPwmLook LedPwmLookFor(const SimChannelRecord& channel) {
  LedPwmLook look;
  look.max = ChannelMax(channel.resolution);
  // For example, at resolution 8 with duty 128, the ratio is about 0.502 and the intensity is 128.
  const double ratio = (double)channel.duty / look.max;
  const int intensity = std::clamp((int)std::nearbyint(ratio * 255), 0, 255);
  // Maps intensity 0..255 onto 20..255, so an LED at duty 0 is still drawn dimly. Duty 128 at 8
  // bits gives round(117.96) + 20 = 138.
  look.level = (int)std::nearbyint(intensity / 255.0 * 235) + 20;
  // Unlike level, percent is not clamped: at resolution 4 (max 15), duty 30 gives 200.
  look.percent = (int)std::nearbyint(ratio * 100);
  return look;
}

QString ButtonStateText(const SimPinRecord& pin) {
  // On mode 5 (pull-up input) a press reads as level 0; on any other mode a press reads as a
  // non-zero level.
  const bool pressed = pin.mode == 5 ? pin.level == 0 : pin.level != 0;
  const QString level = pin.level != 0 ? QStringLiteral("(HIGH)") : QStringLiteral("(LOW)");
  return (pressed ? QStringLiteral("PRESSED ") : QStringLiteral("Released ")) + level;
}

uint8_t ButtonLevel(bool pressed, uint8_t mode) {
  // This is the inverse of ButtonStateText's rule: on mode 5 a press writes 0 and a release writes
  // 1.
  const bool high = mode == 5 ? !pressed : pressed;
  return high ? 1 : 0;
}

MatrixSize MatrixSizeForLayout(const QString& item) {
  // Exact, case-sensitive matches of StripLayoutItems' entries. "Strip" and any unknown text fall
  // through to 0 x 0.
  if (item == QLatin1String("8 x 8")) return {8, 8};
  if (item == QLatin1String("16 x 16")) return {16, 16};
  if (item == QLatin1String("32 x 8")) return {32, 8};
  if (item == QLatin1String("8 x 32")) return {8, 32};
  if (item == QLatin1String("4 x 4")) return {4, 4};
  return {0, 0};
}

QStringList StripLayoutItems() { return {"Strip", "8 x 8", "16 x 16", "32 x 8", "8 x 32", "4 x 4"}; }
