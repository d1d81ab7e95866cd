/*
 * Turns a pin's and channel's records from the block into a TPinRow, and turns a row into the
 * texts and bar widths of the pin list. It also checks the add-pin dialog's input and converts
 * ratios to analog values. On each refresh DecodePinMode sets direction, type and pull from the
 * pin mode, then ReadPwmChannel overlays the channel's duty and may turn a slow PWM into a
 * blinking digital level. The column and bar helpers only read a row.
 */
#include "ide/simulator/core/pin_model.h"

#include <algorithm>
#include <cmath>

// Every field except gpio keeps its TPinRow default: input, digital, no pull, "-- Free --", grey,
// no channel.
TPinRow NewPinRow(int gpio) {
  TPinRow row;
  row.gpio = gpio;
  return row;
}

void DecodePinMode(const SimPinRecord& record, TPinRow& row) {
  switch (record.mode) {
    case 1:
    case 5:
    case 9:
      row.direction = kPinDirectionInput;
      row.type = kPinTypeDigital;
      row.pull = record.mode == 5 ? kPinPullUp : record.mode == 9 ? kPinPullDown : kPinPullNone;
      break;
    case 2:
    case 18:
    case 19:
      row.direction = kPinDirectionOutput;
      row.type = kPinTypeDigital;
      row.pull = kPinPullNone;
      break;
    case 3:
      row.direction = kPinDirectionOutput;
      if (record.channel < kSimChannelCount) {
        row.type = kPinTypePwm;
      } else {
        row.type = kPinTypeDigital;
        row.pull = kPinPullNone;
      }
      break;
    case 4:
      row.direction = kPinDirectionOutput;
      row.type = kPinTypePwm;
      break;
    // An unknown mode leaves direction, type and pull as they were. Mode 3 with a channel, and
    // mode 4, also keep the old pull.
    default:
      break;
  }
  row.status = record.level != 0;
  row.value = record.analog;
  row.channel = record.channel;
}

void ReadPwmChannel(const SimSnapshot* block, TPinRow& row, uint64_t nowMs) {
  // No snapshot, or no channel in range, clears bits and duty but leaves the record's value and
  // status from DecodePinMode.
  if (!block || row.channel >= kSimChannelCount) {
    row.bits = 0;
    row.duty = 0;
    return;
  }
  const SimChannelRecord channel = block->Channel(row.channel);
  row.bits = channel.resolution;
  row.duty = channel.duty;
  // With a channel, the row's value becomes the duty instead of the pin's analog reading.
  row.value = channel.duty;
  // Only 1..10 Hz channels blink. Any other frequency keeps the PWM type, so the Status column
  // shows the duty as a number.
  if (channel.frequency < 1 || channel.frequency > 10) return;
  const float periodF = std::nearbyint(1000.0f / (float)channel.frequency);
  const uint64_t period = std::max<uint64_t>(1, (uint64_t)periodF);
  // Resolutions past 31 bits are not the VM's (it clamps to 16).
  uint64_t max = row.bits == 0 ? 255 : row.bits >= 32 ? 0xFFFFFFFFull : (1ull << row.bits) - 1;
  if (max == 0) max = 1;
  // For example, at 2 Hz the period is 500 ms; with 8 bits (max 255) and duty 128 the on-time is
  // round(250.98) = 251. The pin then reads HIGH while nowMs % 500 < 251.
  const double onTime = std::nearbyint((double)period * channel.duty / (double)max);
  row.status = (double)(nowMs % period) < onTime;
  // Switching to digital makes the Status column show HIGH or LOW instead of a number.
  row.type = kPinTypeDigital;
}

QString PinColumnTitle(int column) {
  static const char* const titles[kPinColumnCount] = {"GPIO", "Direction", "Type", "Pull", "Status", "Connected to"};
  // A column out of range gives an empty title; PinColumnWidth likewise gives 0.
  return column >= 0 && column < kPinColumnCount ? QString::fromLatin1(titles[column]) : QString();
}

int PinColumnWidth(int column) {
  static const int widths[kPinColumnCount] = {80, 110, 110, 100, 140, 170};
  return column >= 0 && column < kPinColumnCount ? widths[column] : 0;
}

QString PinColumnText(const TPinRow& row, int column) {
  switch (column) {
    case kColumnGpio: return QStringLiteral("GP") + QString::number(row.gpio);
    case kColumnDirection:
      return QStringLiteral("      ") +
             (row.direction == kPinDirectionOutput ? QStringLiteral("OUTPUT") : QStringLiteral("INPUT"));
    case kColumnType:
      if (row.type == kPinTypeAnalogInput) return QStringLiteral("ADC_IN");
      // Mode 4 sets the PWM type without a channel, so that case reads "DAC_OUT" instead of a
      // channel number.
      if (row.type == kPinTypePwm) {
        return HasPwmChannel(row.channel) ? QStringLiteral("PWM Ch.") + QString::number(row.channel)
                                          : QStringLiteral("DAC_OUT");
      }
      return QStringLiteral("DIGITAL");
    case kColumnPull:
      return row.pull == kPinPullUp     ? QStringLiteral("PULLUP")
             : row.pull == kPinPullDown ? QStringLiteral("PULLDOWN")
                                        : QStringLiteral("NONE");
    case kColumnStatus:
      if (row.type == kPinTypeDigital) {
        // Only a digital row shows HIGH or LOW; analog and PWM rows show their value.
        return QStringLiteral("      ") + (row.status ? QStringLiteral("HIGH") : QStringLiteral("LOW"));
      }
      return QString::number(row.value);
    case kColumnConnectedTo: return row.connectedTo;
    default: return QString();
  }
}

int LevelBarFullScale(const TPinRow& row) {
  int fullScale;
  // A PWM channel with a known resolution uses 2^bits − 1; otherwise an analog input uses 4095 and
  // anything else uses 255.
  if (HasPwmChannel(row.channel) && row.bits != 0) {
    fullScale = row.bits >= 31 ? 0x7FFFFFFF : (1 << row.bits) - 1;
  } else {
    fullScale = row.type == kPinTypeAnalogInput ? kAnalogMax : 255;
  }
  // Never below the value, so the bar cannot overrun its track. For example, a value of 300
  // against a scale of 255 uses a scale of 300.
  return std::max(fullScale, row.value);
}

int LevelBarWidth(const TPinRow& row, int trackWidth) {
  if (row.value <= 0 || trackWidth <= 0) return 0;
  const int fullScale = std::max(1, LevelBarFullScale(row));
  const int width = (int)std::nearbyint((double)row.value / fullScale * trackWidth);
  // Any positive value gets at least 3 px. For example, analog 1 on a 100 px track is 0.02, which
  // rounds to 0 and is then raised to 3; 2048 gives 50.
  return std::min(trackWidth, std::max(3, width));
}

NewPinCheck CheckNewPin(const QString& text, const std::vector<TPinRow>& rows) {
  NewPinCheck check;
  bool ok = false;
  // Surrounding spaces are ignored, so " 12 " gives 12. On error, gpio stays −1.
  const int gpio = text.trimmed().toInt(&ok);
  if (!ok) {
    // The message quotes the text as typed, not the trimmed form.
    check.error = QStringLiteral("Error: \"") + text + QStringLiteral("\" is not a valid number.");
    return check;
  }
  if (gpio < 0 || gpio > kMaxGpio) {
    check.error = QStringLiteral("Error: GPIO must be between 0 and 48");
    return check;
  }
  for (const TPinRow& row : rows) {
    if (row.gpio == gpio) {
      check.error = QStringLiteral("GPIO ") + QString::number(gpio) + QStringLiteral(" already exists in the list.");
      return check;
    }
  }
  check.gpio = gpio;
  return check;
}

int AnalogFromRatio(double ratio) {
  // NaN or infinity gives 0. Finite values are clamped, so a negative ratio gives 0 and a ratio
  // above 1 gives 4095.
  if (!std::isfinite(ratio)) return 0;
  return (int)std::clamp(std::nearbyint(ratio * kAnalogMax), 0.0, (double)kAnalogMax);
}
