// The device-kind vocabulary shared by the pin list and the device cards:
// kind numbers and names, accent colours and card heights, the pin colour
// code, the colour and type a device name gives a row, and the widget-free
// rules the cards show the block by.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include "ide/simulator/core/pin_model.h"

enum DeviceKind {
  kDeviceNone = 0,
  kDeviceRedLed = 1,
  kDeviceGreenLed = 2,
  kDeviceBlueLed = 3,
  kDevicePushButton = 4,
  kDeviceSwitch = 5,
  kDevicePotentiometer = 6,
  kDeviceTemperature = 7,
  kDeviceOscilloscope = 8,
  kDevicePhototransistor = 9,
  kDeviceSignalGenerator = 10,
  kDeviceWs2812Strip = 11,
};

// Case-insensitive match against the eleven kind names; 0 for anything else.
int DeviceKindFromName(const QString& name);
// "Red LED  ·  GP2"; "Device" for kinds outside the table.
QString DeviceKindDisplayName(int kind, int pin);
QColor DeviceKindAccentColor(int kind);
int DeviceKindCardHeight(int kind);
// The items of the device combo, "-- Free --" first.
QStringList DeviceComboItems();

QColor PinColor(int direction, int type, uint8_t channel);
QColor ScaleColor(const QColor& colour, double factor);

// What a device name makes of a row: colour and, for some, the type.
void ApplyDeviceName(TPinRow& row, const QString& name);

// The card frame's colour by the pin's mode.
QColor CardFrameColor(int kind, const SimPinRecord& pin);

// The LED card on a PWM pin.
struct LedPwmLook {
  int level = 0;      // 20..255 in the kind's primary
  int max = 255;
  int percent = 0;
};
LedPwmLook LedPwmLookFor(const SimChannelRecord& channel);
// 2^resolution − 1; 255 for resolution 0 and 1 when that comes out 0.
int ChannelMax(uint8_t resolution);

// The push button card's text: pressed is a low level on a pull-up pin.
QString ButtonStateText(const SimPinRecord& pin);
// The level a button press (true) or release writes on a pin of that mode.
uint8_t ButtonLevel(bool pressed, uint8_t mode);

// Matrix size of the strip card's layout item ("Strip" 0 x 0).
struct MatrixSize {
  int width = 0;
  int height = 0;
};
MatrixSize MatrixSizeForLayout(const QString& item);
QStringList StripLayoutItems();
