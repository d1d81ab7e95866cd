// A new driver: its options, the category keys, the file-name rule and the
// source text of the built-in template (UTF-8, CR LF line ends), which the
// parser reads back as a valid driver.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>

// The options of a new driver, as the new-driver dialog fills them.
struct TDriverInfo {
  QString Name;  // the class name
  QString Version;
  QString Description;
  int32_t CategoryIndex = 6;  // see CategoryName
  QString Chip;
  QString I2CAddrText;
  int32_t I2CAddress = 0;
  QString Author;
  bool IncludeRead = false;
  bool IncludeWrite = false;
  bool IncludeReadWord = false;
  bool IncludeSetBit = false;
};

// 0 "pmu", 1 "rtc", 2 "sensor", 3 "display", 4 "radio", 5 "audio", 6 "misc",
// any other index "other".
QString CategoryName(int32_t index);
// "DRV_" + the name with ASCII letters in upper case + ".zrv" (Bme280 ->
// DRV_BME280.zrv).
QString DriverFileName(const QString& name);
// The template's source text; today is written in its @date line.
QByteArray BuildNewDriverTemplate(const TDriverInfo& info, const QDate& today = QDate::currentDate());
