/*
 * Converts between Esp32Settings and the board configuration JSON. ApplyDefaults resets every
 * page, BuildBootConfigJSON writes the settings as one ordered object, and ApplyBoardConfigJSON
 * reads such an object back section by section. ApplyDeviceToSettings applies a stored
 * TESP32Device, whose config text is such an object, and BuildDeviceRecord makes a record from the
 * current settings. Small member tables for the SD pins and the Wi-Fi addresses are shared by
 * readers and writers, so both use the same keys and fallbacks. Reading stops at the first section
 * that is present but not an object, keeping what was read before it.
 */
#include "ide/esp32/core/board_config.h"

#include <array>
#include <exception>

#include "ide/esp32/core/audio_settings.h"
#include "ide/esp32/core/display_settings.h"
#include "ide/esp32/core/dsi_presets.h"
#include "ide/esp32/core/esp32_json.h"
#include "ide/esp32/core/esp32_text.h"
#include "ide/esp32/core/settings_numbers.h"
#include "ide/esp32/core/spi_options.h"

namespace {

QString number(int32_t value) { return QString::number(value); }

// An SD pin edit with its key. The fallback is the default value, the value read for an absent
// member, and the number written for unreadable text.
struct SdPin {
  const char* key;
  QString Esp32Settings::*edit;
  int32_t fallback;
};
constexpr std::array<SdPin, 4> kSdPins{{
    {"miso", &Esp32Settings::sdMiso, 2},
    {"mosi", &Esp32Settings::sdMosi, 15},
    {"sclk", &Esp32Settings::sdSclk, 14},
    {"cs", &Esp32Settings::sdCs, 13},
}};

struct TextMember {
  const char* key;
  QString Esp32Settings::*edit;
};
struct FlagMember {
  const char* key;
  bool Esp32Settings::*box;
  bool fallback;  // read for an absent member
};

// The Wi-Fi texts after ip_static, in the order written.
constexpr std::array<TextMember, 5> kAddressTexts{{
    {"ipv4", &Esp32Settings::ipv4},
    {"subnet", &Esp32Settings::subnet},
    {"gateway", &Esp32Settings::gateway},
    {"dns_primary", &Esp32Settings::dnsPrimary},
    {"dns_secondary", &Esp32Settings::dnsSecondary},
}};

// The sample id's will topic: a six-letter word, the id, "status".
QString defaultWillTopic() { return QStringLiteral("boards/") + QLatin1String(kSampleDeviceId) + QStringLiteral("/status"); }

// The owner named in not-an-object errors, for example: Board configuration member "tft" is not a
// JSON object.
const QString kOwner = QStringLiteral("Board configuration");

void setChip(Esp32Settings& settings, const QString& chip, Esp32ApplyResult& result) {
  // An empty or unchanged chip does nothing, so chipChanged and LoadFlashModes only follow a
  // change that setText accepts.
  if (chip.isEmpty() || chip == settings.mcu.text()) return;
  if (!settings.mcu.setText(chip)) return;
  result.chipChanged = true;
  LoadFlashModes(settings);
}

// boot_config when it is an object (hardware profiles' member, read from a
// stored configuration too).
const OrderedJson* bootConfigObject(const OrderedJson& root) {
  const OrderedJson* bootConfig = ConfigMember(root, "boot_config");
  return bootConfig != nullptr && bootConfig->is_object() ? bootConfig : nullptr;
}

void readBaudRate(Esp32Settings& settings, const OrderedJson& root) {
  // A top-level baud_rate text wins. Only without it is boot_config's baud_rate_index used, and
  // the current index stays when that member is absent too.
  if (ConfigMember(root, "baud_rate") != nullptr) {
    settings.baudRate.setText(JsonText(root, "baud_rate"));
  } else if (const OrderedJson* bootConfig = bootConfigObject(root)) {
    settings.baudRate.setIndex(JsonInt(*bootConfig, "baud_rate_index", settings.baudRate.index));
  }
}

void readFlashMode(Esp32Settings& settings, const OrderedJson& root) {
  const OrderedJson* bootConfig = bootConfigObject(root);
  QString text;
  // Bootloader text comes from the top level first, then from boot_config's bootloader_name, then
  // from boot_config's bootloader_index (0 when absent) if the list has items.
  if (ConfigMember(root, "bootloader") != nullptr) {
    text = TrimControls(JsonText(root, "bootloader"));
  } else if (bootConfig != nullptr && ConfigMember(*bootConfig, "bootloader_name") != nullptr) {
    text = TrimControls(JsonText(*bootConfig, "bootloader_name"));
  } else if (bootConfig != nullptr && !settings.flashMode.items.isEmpty()) {
    settings.flashMode.setIndex(JsonInt(*bootConfig, "bootloader_index", 0));
    text = settings.flashMode.text();
  }
  // Empty text leaves the selection as it was.
  if (!text.isEmpty()) settings.flashMode.setText(text);
  // Whichever branch ran, a non-empty flash-mode list ends with an index of 0 or more.
  if (!settings.flashMode.items.isEmpty() && settings.flashMode.index < 0) settings.flashMode.setIndex(0);
}

void readWifi(Esp32Settings& settings, const OrderedJson& wifi) {
  settings.wifiEnable = JsonBool(wifi, "enable", false);
  settings.wifiSsid = JsonText(wifi, "ssid");
  settings.wifiPassword = JsonText(wifi, "password");
  settings.ipStatic = JsonBool(wifi, "ip_static", false);
  for (const TextMember& member : kAddressTexts) settings.*member.edit = JsonText(wifi, member.key);
}

void readMqtt(Esp32Settings& settings, const OrderedJson& mqtt) {
  settings.mqttEnable = JsonBool(mqtt, "enable", false);
  settings.mqttServer = JsonText(mqtt, "server");
  // The port is kept as decimal text, and buildMqtt parses it back with the same 1883 fallback.
  settings.mqttPort = number(JsonInt(mqtt, "port", 1883));
  settings.mqttRetain = JsonBool(mqtt, "retain", false);
  settings.mqttQos.setIndex(JsonInt(mqtt, "qos", 0));
  settings.mqttId = JsonText(mqtt, "id");
  settings.mqttUser = JsonText(mqtt, "user");
  settings.mqttPassword = JsonText(mqtt, "password");
  settings.mqttCleanSessions = JsonBool(mqtt, "clean_sessions", true);
  // The will members use camelCase keys, unlike the rest, and buildMqtt writes the same spelling.
  settings.mqttWillTopic = JsonText(mqtt, "willTopic");
  settings.mqttWillMessage = JsonText(mqtt, "willMessage");
  settings.mqttWillQos.setIndex(JsonInt(mqtt, "willQoS", 0));
  settings.mqttWillRetain = JsonBool(mqtt, "willRetain", false);
  settings.mqttTimeSend = JsonBool(mqtt, "time_send", true);
  // The interval is stored as a number, not as text like the port.
  settings.mqttInterval = JsonInt(mqtt, "time_interval", 60000);
  settings.mqttStatusSend = JsonBool(mqtt, "status_send", true);
}

OrderedJson buildTft(const Esp32Settings& settings) {
  OrderedJson tft = OrderedJson::object();
  // OrderedJson keeps insertion order, so the SPI members land between the panel members and the
  // pins and timing.
  WriteTftPanel(settings, tft);
  tft["spi_host_text"] = settings.spiHost.text().toStdString();
  // Each SPI choice is written twice: as its parsed value and as its list text.
  tft["spi_mode"] = SpiModeFromText(settings.spiMode.text());
  tft["spi_mode_text"] = settings.spiMode.text().toStdString();
  tft["freq_write"] = SpiFrequencyFromText(settings.frequencyWrite.text());
  tft["freq_read"] = SpiFrequencyFromText(settings.frequencyRead.text());
  tft["dma_channel"] = DmaChannelFromText(settings.dmaChannel.text());
  tft["freq_write_text"] = settings.frequencyWrite.text().toStdString();
  tft["freq_read_text"] = settings.frequencyRead.text().toStdString();
  tft["dma_channel_text"] = settings.dmaChannel.text().toStdString();
  WriteTftPinsAndTiming(settings, tft);
  return tft;
}

OrderedJson buildWifi(const Esp32Settings& settings) {
  OrderedJson wifi = OrderedJson::object();
  wifi["enable"] = settings.wifiEnable;
  wifi["ssid"] = settings.wifiSsid.toStdString();
  wifi["password"] = settings.wifiPassword.toStdString();
  wifi["ip_static"] = settings.ipStatic;
  for (const TextMember& member : kAddressTexts) wifi[member.key] = (settings.*member.edit).toStdString();
  return wifi;
}

OrderedJson buildMqtt(const Esp32Settings& settings) {
  OrderedJson mqtt = OrderedJson::object();
  mqtt["enable"] = settings.mqttEnable;
  mqtt["server"] = settings.mqttServer.toStdString();
  // Port text that is not a decimal number writes 1883.
  mqtt["port"] = ReadDecimalText(settings.mqttPort, 1883);
  mqtt["retain"] = settings.mqttRetain;
  // QoS is written as the list index.
  mqtt["qos"] = settings.mqttQos.index;
  mqtt["id"] = settings.mqttId.toStdString();
  mqtt["user"] = settings.mqttUser.toStdString();
  mqtt["password"] = settings.mqttPassword.toStdString();
  mqtt["clean_sessions"] = settings.mqttCleanSessions;
  mqtt["willTopic"] = settings.mqttWillTopic.toStdString();
  mqtt["willMessage"] = settings.mqttWillMessage.toStdString();
  mqtt["willQoS"] = settings.mqttWillQos.index;
  mqtt["willRetain"] = settings.mqttWillRetain;
  mqtt["time_send"] = settings.mqttTimeSend;
  mqtt["time_interval"] = settings.mqttInterval;
  mqtt["status_send"] = settings.mqttStatusSend;
  return mqtt;
}

}  // namespace

const OrderedJson* ObjectMemberOrError(const OrderedJson& root, const char* key, const QString& owner,
                                       Esp32ApplyResult& result) {
  const OrderedJson* member = ConfigMember(root, key);
  // Absent gives nullptr with no error; an object gives the member; anything else gives nullptr
  // and sets the error. Callers tell absent from wrong by result.ok().
  if (member == nullptr || member->is_object()) return member;
  result.error = owner + QStringLiteral(" member \"") + QLatin1String(key) + QStringLiteral("\" is not a JSON object.");
  return nullptr;
}

OrderedJson BuildSdCardJSON(const Esp32Settings& settings) {
  OrderedJson sdcard = OrderedJson::object();
  sdcard["enable"] = settings.sdEnable;
  sdcard["drive_master"] = settings.sdDriveMaster.index;
  // Pin edits that are not decimal numbers are written as their fallback; for example, an empty cs
  // edit writes 13.
  for (const SdPin& pin : kSdPins) sdcard[pin.key] = ReadDecimalText(settings.*pin.edit, pin.fallback);
  return sdcard;
}

void ReadSdCardJSON(Esp32Settings& settings, const OrderedJson& sdcard) {
  settings.sdEnable = JsonBool(sdcard, "enable", false);
  settings.sdDriveMaster.setIndex(JsonInt(sdcard, "drive_master", 0));
  for (const SdPin& pin : kSdPins) settings.*pin.edit = number(JsonInt(sdcard, pin.key, pin.fallback));
}

void ApplyDefaults(Esp32Settings& settings) {
  settings.devId = QLatin1String(kSampleDeviceId);
  // The flash size depends on the chip, so mcu must already be set when this runs.
  settings.flashSize.setText(settings.mcu.text() == QLatin1String("ESP32-P4") ? QStringLiteral("32 MB")
                                                                             : QStringLiteral("Auto detect"));

  settings.sdEnable = false;
  settings.sdDriveMaster.setIndex(0);
  for (const SdPin& pin : kSdPins) settings.*pin.edit = number(pin.fallback);

  settings.controller.setText(QStringLiteral("ILI9341"));
  settings.width = QStringLiteral("240");
  settings.height = QStringLiteral("320");
  settings.offsetX = settings.offsetY = QStringLiteral("0");
  settings.rotation.setText(QStringLiteral("0"));
  settings.invert = false;
  // The bus is set and the host list rebuilt before a host is selected from it.
  SetDisplayBusKey(settings, QStringLiteral("spi"));
  RefreshSpiHostList(settings);
  SelectSpiHost(settings, 2);
  settings.spiMode.setText(QStringLiteral("Mode 0"));
  settings.frequencyWrite.setText(QStringLiteral("40 Mhz"));
  settings.frequencyRead.setText(QStringLiteral("16 Mhz"));
  settings.dmaChannel.setText(QStringLiteral("Automatic"));
  settings.useLock = true;

  // The reader's defaults are the page's: an empty object reads as them.
  ReadTftExtras(settings, OrderedJson::object());
  settings.pinSclk = QStringLiteral("18");
  settings.pinMosi = QStringLiteral("23");
  settings.pinMiso = QStringLiteral("12");
  settings.pinDc = QStringLiteral("32");
  settings.pinCs = QStringLiteral("27");
  settings.pinRst = QStringLiteral("5");
  settings.pinBl = QStringLiteral("4");
  settings.pinWr = settings.pinRd = QStringLiteral("-1");
  settings.pinData.fill(QStringLiteral("-1"));
  settings.dsi = DsiValues{2, 480, 2500, 38, 20, 50, 50, 4, 20, 20, -1, 0};
  ShowDsiValues(settings);

  settings.wifiEnable = false;
  settings.wifiSsid.clear();
  settings.wifiPassword.clear();
  settings.ipStatic = false;
  settings.ipv4 = QStringLiteral("192.168.1.202");
  settings.subnet = QStringLiteral("255.255.255.0");
  settings.gateway = QStringLiteral("192.168.1.1");
  settings.dnsPrimary = QLatin1String(kDefaultDnsPrimary);
  settings.dnsSecondary = QLatin1String(kDefaultDnsSecondary);

  settings.mqttEnable = false;
  settings.mqttServer = QLatin1String(kDefaultMqttBroker);
  settings.mqttPort = QStringLiteral("1883");
  settings.mqttRetain = false;
  settings.mqttQos.setIndex(0);
  settings.mqttId = QLatin1String(kSampleDeviceId);
  settings.mqttUser.clear();
  settings.mqttPassword.clear();
  settings.mqttCleanSessions = true;
  settings.mqttWillTopic = defaultWillTopic();
  settings.mqttWillMessage = QStringLiteral("{\"connected\": false}");
  settings.mqttWillQos.setIndex(0);
  settings.mqttWillRetain = false;
  settings.mqttTimeSend = true;
  settings.mqttInterval = 60000;
  settings.mqttStatusSend = true;

  settings.ntpEnable = false;
  settings.ntpServer = QLatin1String(kDefaultNtpServer);

  // Audio defaults come from the audio page's own tables.
  ApplyAudioDefaults(settings);
}

OrderedJson BuildBootConfigJSON(const Esp32Settings& settings) {
  OrderedJson root = OrderedJson::object();
  root["dev_id"] = settings.devId.toStdString();
  // Member order in the file follows these assignments, since OrderedJson keeps insertion order.
  root["file_version"] = kBoardConfigFileVersion;
  root["flash_size"] = settings.flashSize.text().toStdString();
  root["chip_type"] = settings.mcu.text().toStdString();
  root["com_port"] = settings.comPort.toStdString();
  root["baud_rate"] = settings.baudRate.text().toStdString();
  root["bootloader"] = settings.flashMode.text().toStdString();
  // zorv is an object with the single member zorv_app.
  root["zorv"] = OrderedJson{{"zorv_app", settings.zorvApp.toStdString()}};
  root["sdcard"] = BuildSdCardJSON(settings);
  root["tft"] = buildTft(settings);
  root["audio"] = BuildAudioJSON(settings);
  root["wifi"] = buildWifi(settings);
  root["mqtt"] = buildMqtt(settings);
  OrderedJson ntp = OrderedJson::object();
  ntp["enable"] = settings.ntpEnable;
  ntp["server"] = settings.ntpServer.toStdString();
  root["ntp"] = std::move(ntp);
  return root;
}

Esp32ApplyResult ApplyBoardConfigJSON(Esp32Settings& settings, const OrderedJson& root) {
  Esp32ApplyResult result;
  // A non-object root changes nothing and returns a result with no error.
  if (!root.is_object()) return result;
  if (ConfigMember(root, "dev_id") != nullptr) settings.devId = JsonText(root, "dev_id");
  // chip_type is preferred; target_chip is read only when chip_type is absent.
  const char* chipKey = ConfigMember(root, "chip_type") != nullptr ? "chip_type" : "target_chip";
  setChip(settings, JsonText(root, chipKey), result);
  // Top-level members are applied only when present; absent ones keep the current settings.
  if (ConfigMember(root, "flash_size") != nullptr) settings.flashSize.setText(JsonText(root, "flash_size"));
  if (ConfigMember(root, "com_port") != nullptr) settings.comPort = JsonText(root, "com_port");
  readBaudRate(settings, root);
  readFlashMode(settings, root);

  if (const OrderedJson* zorv = ObjectMemberOrError(root, "zorv", kOwner, result)) {
    settings.zorvApp = JsonText(*zorv, "zorv_app");
  }
  // Each section is checked right after it is read. A non-object section stops reading here with
  // its error, leaving earlier sections applied and later ones untouched.
  if (!result.ok()) return result;
  if (const OrderedJson* sdcard = ObjectMemberOrError(root, "sdcard", kOwner, result)) ReadSdCardJSON(settings, *sdcard);
  if (!result.ok()) return result;
  if (const OrderedJson* tft = ObjectMemberOrError(root, "tft", kOwner, result)) {
    // The TFT reader's warnings are collected and do not stop reading.
    result.warnings << ReadTftMembers(settings, *tft, TftReadForm::StoredConfiguration);
  }
  if (!result.ok()) return result;
  const OrderedJson* audio = ObjectMemberOrError(root, "audio", kOwner, result);
  if (!result.ok()) return result;
  // Unlike the other sections, audio is loaded even when absent. LoadAudioFromJSON(nullptr) resets
  // it to the page defaults, so a configuration without "audio" turns audio off.
  LoadAudioFromJSON(settings, audio);
  if (const OrderedJson* wifi = ObjectMemberOrError(root, "wifi", kOwner, result)) readWifi(settings, *wifi);
  if (!result.ok()) return result;
  if (const OrderedJson* mqtt = ObjectMemberOrError(root, "mqtt", kOwner, result)) readMqtt(settings, *mqtt);
  if (!result.ok()) return result;
  if (const OrderedJson* ntp = ObjectMemberOrError(root, "ntp", kOwner, result)) {
    settings.ntpEnable = JsonBool(*ntp, "enable", false);
    settings.ntpServer = JsonText(*ntp, "server");
  }
  return result;
}

Esp32ApplyResult ApplyDeviceToSettings(Esp32Settings& settings, const TESP32Device& device) {
  Esp32ApplyResult result;
  settings.deviceName = device.name;
  // The chip is set directly, not through setChip, and LoadFlashModes runs whenever the record
  // names a chip, changed or not.
  if (!device.chip.isEmpty()) {
    const QString before = settings.mcu.text();
    settings.mcu.setText(device.chip);
    result.chipChanged = settings.mcu.text() != before;
    LoadFlashModes(settings);
  }
  const QString config = TrimControls(device.config);
  if (!config.isEmpty()) {
    QString failure;
    try {
      // Parse failures and anything else thrown while applying become a warning; result.error is
      // never set in this function.
      const OrderedJson root = ParseJsonText(config.toStdString());
      const Esp32ApplyResult applied = ApplyBoardConfigJSON(settings, root);
      result.warnings << applied.warnings;
      result.chipChanged = result.chipChanged || applied.chipChanged;
      // An apply error becomes a warning, and sections read before it stay applied.
      failure = applied.error;
    } catch (const std::exception& error) {
      failure = QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty()) result.warnings << QStringLiteral("Warning: could not apply device profile config: ") + failure;
  }
  // The record's port and flash size are applied after the config text, so they override its
  // com_port and flash_size: a config of "4 MB" with a record of "8 MB" ends at "8 MB".
  if (!device.last_com_port.isEmpty()) settings.comPort = device.last_com_port;
  if (!device.flash_size.isEmpty()) settings.flashSize.setText(device.flash_size);
  return result;
}

TESP32Device BuildDeviceRecord(const Esp32Settings& settings, const TESP32Device* selected,
                               const QString& selectedHWProfile, const QString& hwProfileListText) {
  TESP32Device device;
  device.name = TrimControls(settings.deviceName);
  // A blank name becomes the chip text plus " profile", for example "ESP32-P4 profile".
  if (device.name.isEmpty()) device.name = settings.mcu.text() + QStringLiteral(" profile");
  QString rememberedHWProfile;
  if (selected != nullptr) {
    // The selected record's profile_id carries over; without a selection it keeps TESP32Device's
    // default.
    device.profile_id = selected->profile_id;
    rememberedHWProfile = selected->source_hw_profile;
  }
  device.last_com_port = TrimControls(settings.comPort);
  device.chip = settings.mcu.text();
  device.flash_size = settings.flashSize.text();
  // The source hardware profile is the one chosen now, else the one the selected record
  // remembered, else the list's text.
  device.source_hw_profile = !selectedHWProfile.isEmpty()     ? selectedHWProfile
                             : !rememberedHWProfile.isEmpty() ? rememberedHWProfile
                                                              : hwProfileListText;
  // config holds the full boot configuration from BuildBootConfigJSON, passed through JsonLine;
  // ApplyDeviceToSettings parses this text back.
  device.config = QString::fromStdString(JsonLine(BuildBootConfigJSON(settings)));
  return device;
}
