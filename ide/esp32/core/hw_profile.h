// Hardware profiles: one kind of board (chip, flash mode and baud choice, SD
// card, display and audio) in a .zhp file, independent of any project, kept
// in the user's HWProfiles folder. A .zhp is one JSON object written indented
// by two spaces, members in this order:
//   profile_version ("1.0", not read back), target_chip,
//   boot_config {bootloader_index, bootloader_name, baud_rate_index},
//   sdcard {enable, drive_master, miso, mosi, sclk, cs},
//   tft {type .. spi_host, spi_host_text, spi_mode_text, freq_write_text,
//        freq_read_text, dma_channel_text, use_lock, pins, panel-built
//        members, the twelve DSI values},
//   audio (audio_settings.h).
// Unlike a stored configuration it names the SPI mode, frequencies and DMA
// channel by their list texts only, and holds no device name, port or network.
#pragma once

#include <QString>

#include <vector>

#include "ide/esp32/core/board_config.h"
#include "ide/esp32/core/esp32_settings.h"
#include "ide/shell/core/json_text.h"

// Commits the DSI edits and applies the DSI preset without force (so the
// settings change), then builds the profile.
OrderedJson BuildHWProfileJSON(Esp32Settings& settings);
// BuildHWProfileJSON written to path (staged). Empty, or why it failed.
QString WriteHWProfileFile(Esp32Settings& settings, const QString& path);

struct HWProfileEntry {
  QString name;  // the file name without ".zhp"
  QString path;  // folder + file name
  bool operator==(const HWProfileEntry&) const = default;
};
// The regular files named *.zhp (extension in any case) directly in the
// folder, by name ignoring case (then exactly). A missing folder has none.
std::vector<HWProfileEntry> ScanHWProfiles(const QString& folder);

// "chip | Display: type WxH BUS | SD: on/off | Audio: backend/off", e.g.
// "ESP32-P4 | Display: ST7701 480x800 MIPI_DSI | SD: off | Audio: i2s".
// Empty for a missing or unreadable file, one that is not JSON, or a root
// that is not an object; then *problem (when given) says why and names the
// file: "Hardware profile file not found: PATH", the JSON reader's reason,
// or "PATH: Hardware profile root is not a JSON object.".
QString HWProfileSummary(const QString& path, QString* problem = nullptr);

// A profile into the settings: target_chip (the flash modes refilled when the
// MCU changes), boot_config (without it the flash mode and baud rate stay),
// sdcard, tft (hardware-profile form), audio (the defaults when absent). A
// boot_config, sdcard, tft or audio that is not an object gives the error;
// what was read before stays read.
Esp32ApplyResult ApplyHWProfileJSON(Esp32Settings& settings, const OrderedJson& root);
// The file read and applied. Errors: "Hardware profile file not found: " +
// path (fileMissing), the file unreadable or not JSON, "Hardware profile root
// is not a JSON object.", and those of ApplyHWProfileJSON.
Esp32ApplyResult ApplyHWProfileFile(Esp32Settings& settings, const QString& path);
