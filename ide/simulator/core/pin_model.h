// One listed pin of the simulator panel (TPinRow), what the VM's block says
// of it (DecodePinMode, ReadPwmChannel), its texts in the six columns of the
// pin list, and the checks of the add-pin dialog.
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <vector>

#include "ide/simulator/core/sim_block.h"

constexpr int kPinDirectionInput = 0;
constexpr int kPinDirectionOutput = 1;
constexpr int kPinTypeDigital = 0;
constexpr int kPinTypeAnalogInput = 1;
constexpr int kPinTypePwm = 2;
constexpr int kPinPullNone = 0;
constexpr int kPinPullUp = 1;
constexpr int kPinPullDown = 2;
constexpr int kMaxGpio = 48;
constexpr int kAnalogMax = 4095;

inline QString FreePinName() { return QStringLiteral("-- Free --"); }

struct TPinRow {
  int32_t gpio = 0;
  int32_t direction = kPinDirectionInput;
  int32_t type = kPinTypeDigital;
  int32_t pull = kPinPullNone;
  bool status = false;
  int32_t value = 0;
  QString connectedTo = FreePinName();
  QColor colour = QColor(0x80, 0x80, 0x80);
  uint8_t channel = kSimNone;
  uint8_t bits = 0;
  uint16_t duty = 0;
};

TPinRow NewPinRow(int gpio);
inline bool HasPwmChannel(uint8_t channel) { return (channel & 0x80) == 0; }

// Direction, type and pull from the record's mode; status, value and channel
// from the record whatever the mode.
void DecodePinMode(const SimPinRecord& record, TPinRow& row);
// Bits, duty and value from the row's channel record; a channel of 1..10 Hz
// shows as a blinking digital level at `nowMs` (milliseconds of a steady clock).
void ReadPwmChannel(const SimSnapshot* block, TPinRow& row, uint64_t nowMs);

enum PinColumn { kColumnGpio, kColumnDirection, kColumnType, kColumnPull, kColumnStatus, kColumnConnectedTo };
constexpr int kPinColumnCount = 6;
QString PinColumnTitle(int column);
int PinColumnWidth(int column);
QString PinColumnText(const TPinRow& row, int column);

// The level bar of the Status column: its full scale, and the width of the
// bar in a track `trackWidth` wide (0 for no bar).
int LevelBarFullScale(const TPinRow& row);
int LevelBarWidth(const TPinRow& row, int trackWidth);

// The add-pin dialog's input: the pin, or an error message for the user.
struct NewPinCheck {
  int gpio = -1;
  QString error;
};
NewPinCheck CheckNewPin(const QString& text, const std::vector<TPinRow>& rows);

// An analog value from a ratio of full scale: round(ratio × 4095), halves to
// even, clamped to 0..4095.
int AnalogFromRatio(double ratio);
