// The board configuration: the JSON object a device profile stores (its
// config member) and, less the IDE-only keys, the board's boot.cfg
// (boot_config_file.h). Built from Esp32Settings and read back into them.
//
// Members in the order written (IDE-only keys marked *):
//   dev_id, file_version ("0.9.0"), flash_size*, chip_type*, com_port*,
//   baud_rate* (text), bootloader* (flash-mode text), zorv {zorv_app},
//   sdcard {enable, drive_master, miso, mosi, sclk, cs},
//   tft {type .. spi_host, spi_host_text*, spi_mode, spi_mode_text*,
//        freq_write, freq_read, dma_channel, freq_write_text*,
//        freq_read_text*, dma_channel_text*, use_lock, pins, panel-built
//        members, the twelve DSI values},
//   audio (audio_settings.h),
//   wifi {enable, ssid, password, ip_static, ipv4, subnet, gateway,
//         dns_primary, dns_secondary},
//   mqtt {enable, server, port, retain, qos, id, user, password,
//         clean_sessions, willTopic, willMessage, willQoS, willRetain,
//         time_send, time_interval, status_send},
//   ntp {enable, server}.
// Edit texts are written as decimal integers with a fallback each; list
// indexes and check states as integers and booleans. Passwords are stored in
// clear: the firmware reads them from boot.cfg.
#pragma once

#include <QString>
#include <QStringList>

#include "ide/esp32/core/device_profile_store.h"
#include "ide/esp32/core/esp32_settings.h"
#include "ide/shell/core/json_text.h"

// The sample device name of the defaults: "ESP32" + 12 hexadecimal digits.
inline constexpr const char* kSampleDeviceId = "ESP32A4CF12B3C4D5";
inline constexpr const char* kBoardConfigFileVersion = "0.9.0";
// The network servers of the defaults: public names a board uses only when
// the user enables Wi-Fi, MQTT or NTP (both stay disabled by default).
inline constexpr const char* kDefaultDnsPrimary = "8.8.8.8";
inline constexpr const char* kDefaultDnsSecondary = "8.8.4.4";
inline constexpr const char* kDefaultMqttBroker = "test.mosquitto.org";
inline constexpr const char* kDefaultNtpServer = "pool.ntp.org";

// What reading a configuration or hardware profile into the settings did
// besides changing them. An error stops the reading: the members read before
// it stay read.
struct Esp32ApplyResult {
  QStringList warnings;      // for the log, in yellow
  bool chipChanged = false;  // the MCU text changed: the project's active chip follows it
  QString error;             // empty: read completely
  bool fileMissing = false;  // ApplyHWProfileFile: the error is that the file is missing
  bool ok() const { return error.isEmpty(); }
};

// Every configuration value to its default. The MCU list keeps its text; the
// flash size is "32 MB" on the ESP32-P4, else "Auto detect". No default names
// a network host: the DNS, MQTT broker and NTP server texts are empty.
void ApplyDefaults(Esp32Settings& settings);

// The stored form of the configuration, IDE-only keys included.
OrderedJson BuildBootConfigJSON(const Esp32Settings& settings);

// A stored configuration into the settings. Members a configuration lacks
// keep the settings as they are, except audio, whose absence gives the audio
// defaults; without tft the DSI values stay too. A non-object root does
// nothing. A member that must be an object and is not gives the error.
Esp32ApplyResult ApplyBoardConfigJSON(Esp32Settings& settings, const OrderedJson& root);

// The profile into the settings as the window loads it: its name, its chip
// (the flash modes refilled), its configuration, then its port and flash size
// when set (they win over the configuration's). A configuration that is not
// JSON, or fails to apply, gives the warning "Warning: could not apply device
// profile config: " + why.
Esp32ApplyResult ApplyDeviceToSettings(Esp32Settings& settings, const TESP32Device& device);

// The profile record the settings make. selected is the profile chosen in the
// device list (nullptr: none, a new profile); its id is kept. The name falls
// back to the MCU text + " profile"; source_hw_profile is selectedHWProfile,
// else the selected profile's, else hwProfileListText.
TESP32Device BuildDeviceRecord(const Esp32Settings& settings, const TESP32Device* selected,
                               const QString& selectedHWProfile, const QString& hwProfileListText);

// The sdcard object (both writers) and its reader (both readers).
OrderedJson BuildSdCardJSON(const Esp32Settings& settings);
void ReadSdCardJSON(Esp32Settings& settings, const OrderedJson& sdcard);

// The member key of root when it is an object; nullptr when absent, and when
// it is no object, with result.error = owner + " member \"key\" is not a JSON
// object.".
const OrderedJson* ObjectMemberOrError(const OrderedJson& root, const char* key, const QString& owner,
                                       Esp32ApplyResult& result);
