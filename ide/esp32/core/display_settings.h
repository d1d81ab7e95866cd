// The display page's rules over Esp32Settings: the controller list, the bus
// keys, the SPI host list, and the tft members of a configuration read into
// the settings and written from them.
//
// Bus keys: "MIPI-DSI" -> "mipi_dsi", "i80" -> "i80", "QSPI" -> "qspi",
// anything else -> "spi" (texts trimmed, ASCII case ignored); back: "mipi_dsi"
// or "MIPI-DSI" -> "MIPI-DSI", "i80" -> "i80", "qspi" -> "QSPI", any other ->
// "SPI".
#pragma once

#include <QString>
#include <QStringList>

#include "ide/esp32/core/esp32_settings.h"
#include "ide/shell/core/json_text.h"

// "ILI9341", "ST7789", "ST7796", "SH8601", "SH8601Z", "ST7701", "ST7703", "JD9365".
const QStringList& ControllerModels();
// "SPI", "QSPI", "i80", "MIPI-DSI".
const QStringList& DisplayBusTexts();
// "0" .. "7".
const QStringList& RotationTexts();

QString DisplayBusKeyFromText(const QString& text);
QString DisplayBusTextFromKey(const QString& key);
// The bus key of the bus list.
QString DisplayBusKey(const Esp32Settings& settings);
// Sets the bus list to the key's text.
void SetDisplayBusKey(Esp32Settings& settings, const QString& key);

// Selects the controller of that name (ASCII case ignored). When the list
// does not hold it, selects the first controller and returns the warning
// the window logs in yellow; otherwise returns an empty text.
QString SelectControllerModel(Esp32Settings& settings, const QString& name);

// Refills the host list with "SPI1".."SPI3", keeping the host its text names
// (SpiHostFromText).
void RefreshSpiHostList(Esp32Settings& settings);
// Selects SpiHostText(host), adding it to the list when missing.
void SelectSpiHost(Esp32Settings& settings, int host);
// spi_host when present (2 when it is no number), else SpiHostFromText of
// spi_host_text when present, else 2.
int ReadSpiHost(const OrderedJson& tft);

// The panel-built members, qspi_io0 .. pen, appended to a tft object, and
// read back (each absent member takes its default).
void WriteTftExtras(const Esp32Settings& settings, OrderedJson& tft);
void ReadTftExtras(Esp32Settings& settings, const OrderedJson& tft);

// The members both writers begin with: type .. spi_host.
void WriteTftPanel(const Esp32Settings& settings, OrderedJson& tft);
// The members both writers end with: use_lock, the pins, the panel-built
// members and the twelve DSI values.
void WriteTftPinsAndTiming(const Esp32Settings& settings, OrderedJson& tft);

// A stored configuration names the SPI mode, frequencies and DMA channel by
// number when their *_text members are absent and gives the plain DSI
// defaults; a hardware profile carries list texts only and gives the ST7701
// values for absent DSI members when the controller is the ST7701.
enum class TftReadForm { StoredConfiguration, HardwareProfile };

// Reads a tft object into the settings, ending with the non-forced DSI preset
// and the DSI edits shown. Returns the warnings to log (an unknown
// controller). The caller lays out the display page afterwards.
QStringList ReadTftMembers(Esp32Settings& settings, const OrderedJson& tft, TftReadForm form);
