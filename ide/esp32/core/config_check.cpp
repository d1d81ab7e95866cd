/*
 * Checks a set of ESP32 settings before deployment and produces a list of warnings plus summary
 * rows, each a text with a colour. ValidateConfiguration runs a temporary Check. Its run calls
 * CommitDsiEdits on the settings, then one check per area in a fixed order; each check sets its
 * row and may append warnings, so the warnings come out in that order. The context supplies what
 * the settings do not hold: the project folder or held project, the device store and active
 * profile id, and whether there are unsaved changes. SummaryCaptions, SummaryColourRgb and
 * warningsText turn the result into what is shown.
 */
#include "ide/esp32/core/config_check.h"

#include <QFileInfo>

#include "ide/esp32/core/board_config.h"
#include "ide/esp32/core/display_settings.h"
#include "ide/esp32/core/dsi_presets.h"
#include "ide/esp32/core/esp32_paths.h"
#include "ide/esp32/core/esp32_text.h"
#include "ide/esp32/core/partition_csv.h"
#include "ide/esp32/core/settings_numbers.h"
#include "ide/esp32/core/tool_process.h"
#include "platform/files.h"

namespace {

// Check holds references to the settings and the context, so it must not outlive the call that
// made it. ValidateConfiguration uses it only as a temporary.
class Check {
 public:
  Check(Esp32Settings& settings, const ConfigCheckContext& context) : settings_(settings), context_(context) {}

  ConfigCheckResult run() {
    // This runs before any check, so every row and warning reflects the settings as CommitDsiEdits
    // leaves them.
    CommitDsiEdits(settings_);
    set(SummaryRow::Chip, settings_.mcu.text());
    checkPort();
    set(SummaryRow::BaudRate, settings_.baudRate.text());
    set(SummaryRow::Bootloader, settings_.flashMode.text());
    checkFlashSize();
    checkApplication();
    checkLittleFS();
    checkDevice();
    checkDeviceId();
    checkConfig();
    checkDisplay();
    checkAudio();
    set(SummaryRow::SdCard, settings_.sdEnable ? QStringLiteral("Enabled") : QStringLiteral("Disabled"),
        settings_.sdEnable ? SummaryColour::Good : SummaryColour::Disabled);
    checkNetwork();
    // result_ is moved out, so run gives its full result only once per Check.
    return std::move(result_);
  }

 private:
  void set(SummaryRow id, const QString& text, SummaryColour colour = SummaryColour::Neutral) {
    // Rows are stored at the enum's value as an index. A row set twice keeps the last text.
    result_.rows[static_cast<int>(id)] = {text, colour};
  }
  void warn(const QString& text) { result_.warnings.append(text); }

  void checkPort() {
    // An empty port and the text "None" both count as no port, which is shown in the error colour
    // with a warning.
    const QString port = TrimControls(settings_.comPort);
    if (!port.isEmpty() && port != QLatin1String("None")) {
      set(SummaryRow::ComPort, port, SummaryColour::Good);
      return;
    }
    set(SummaryRow::ComPort, QStringLiteral("(not selected)"), SummaryColour::Error);
    warn(QStringLiteral("No COM port selected - cannot flash."));
  }

  void checkFlashSize() {
    const QString size = settings_.flashSize.text();
    // Any text containing "Auto" counts as auto-detect. Every other size is shown as it stands, in
    // the neutral colour.
    if (!size.contains(QLatin1String("Auto"))) {
      set(SummaryRow::FlashSize, size);
      return;
    }
    set(SummaryRow::FlashSize, QStringLiteral("Auto detect"), SummaryColour::Attention);
    warn(QStringLiteral("Flash size set to Auto - requires connected device."));
  }

  void checkApplication() {
    const QString app = TrimControls(settings_.zorvApp);
    if (!app.isEmpty()) {
      set(SummaryRow::ZorvApp, app + QStringLiteral(".zxr"), SummaryColour::Good);
      return;
    }
    set(SummaryRow::ZorvApp, QStringLiteral("(none)"), SummaryColour::Error);
    warn(QStringLiteral("No ZORV application specified."));
  }

  // A file of Build/Deploy: in the project a run held, through its
  // descriptor, else by its path.
  QString deployFile(const QString& name) const {
    if (context_.heldProject == nullptr) return GetBuildDeployFolder(context_.projectFolder) + QLatin1Char('/') + name;
    return HeldFilePath(context_.heldProject->descriptor(), BuildDeployFileInProject(name));
  }

  void checkLittleFS() {
    // Without an application the image is not looked for, and no warning is given.
    if (TrimControls(settings_.zorvApp).isEmpty()) {
      set(SummaryRow::LittleFS, QStringLiteral("No app selected"), SummaryColour::Attention);
      return;
    }
    // An empty project folder counts as not built even when a held project is given. This test
    // comes before any path is built.
    if (context_.projectFolder.isEmpty() || !QFileInfo(deployFile(kLittleFSImageName)).isFile()) {
      set(SummaryRow::LittleFS, QStringLiteral("Not built"), SummaryColour::Attention);
      warn(QStringLiteral("LittleFS image has not been built yet."));
      return;
    }
    QString text = QStringLiteral("Image built");
    const QString csv = deployFile(kPartitionsCsvName);
    if (QFileInfo(csv).isFile()) {
      // The size is divided by 1024 with the remainder dropped: 1,572,864 gives "Image built /
      // 1536 KB". A size of zero or below, or a missing CSV, leaves plain "Image built".
      const int64_t size = GetPartitionSizeFromCSV(csv);
      if (size > 0) text = QStringLiteral("Image built / %1 KB").arg(size / 1024);
    }
    set(SummaryRow::LittleFS, text, SummaryColour::Good);
  }

  void checkDevice() {
    const QString activeId = TrimControls(context_.activeProfileId);
    TESP32Device active;
    // found stays false when there is no store.
    const bool found = context_.deviceStore != nullptr && context_.deviceStore->FindById(activeId, active);
    // An id that is set but not found is a missing profile. An empty id that is not found means no
    // profile at all.
    if (!activeId.isEmpty() && !found) {
      set(SummaryRow::Device, QStringLiteral("Missing profile"), SummaryColour::Attention);
      warn(QStringLiteral("Active ESP32 project profile was not found in device_profiles.json."));
      return;
    }
    if (!found) {
      set(SummaryRow::Device, QStringLiteral("No profile selected"), SummaryColour::Attention);
      warn(QStringLiteral("Save the current settings as an ESP32 project device profile."));
      return;
    }
    const QString name = TESP32DeviceStore::DeviceDisplayName(active);
    // The record is rebuilt from the live settings and compared with the stored one. Any
    // difference marks the row "(modified)".
    const TESP32Device current =
        BuildDeviceRecord(settings_, context_.selectedDevice ? &*context_.selectedDevice : nullptr,
                          context_.selectedHWProfileName, context_.hwProfileListText);
    if (TESP32DeviceStore::SameDevice(active, current)) {
      set(SummaryRow::Device, name, SummaryColour::Good);
      return;
    }
    set(SummaryRow::Device, name + QStringLiteral(" (modified)"), SummaryColour::Attention);
    warn(QStringLiteral("Current device settings have changes not saved to the device list."));
  }

  void checkDeviceId() {
    const QString id = TrimControls(settings_.devId);
    if (!id.isEmpty()) {
      set(SummaryRow::DeviceId, id);
      return;
    }
    set(SummaryRow::DeviceId, QStringLiteral("(not generated)"), SummaryColour::Attention);
    warn(QStringLiteral("Device ID not generated."));
  }

  void checkConfig() {
    if (!context_.hasUnsavedChanges) {
      set(SummaryRow::Config, QStringLiteral("Saved"), SummaryColour::Good);
      return;
    }
    set(SummaryRow::Config, QStringLiteral("Modified"), SummaryColour::Attention);
    // When a reason is given, it follows a colon.
    warn(context_.changeReason.isEmpty()
             ? QStringLiteral("ESP32 config has unsaved changes.")
             : QStringLiteral("ESP32 config has unsaved changes: ") + context_.changeReason);
  }

  void checkDisplay() {
    const QString controller = settings_.controller.text();
    const QString bus = DisplayBusKey(settings_);
    const DsiValues& dsi = settings_.dsi;
    if (bus == QLatin1String("mipi_dsi")) {
      // The AUX part appears only for a channel of 0 or above. Example: ST7701, 480 by 800, 2
      // lanes, 500, 30, with channel 3 at 2500 mV, gives "ST7701  480x800  -  MIPI_DSI  -  2 lanes
      // -  500 Mbps  -  DPI 30 MHz  -  AUX VO3 2500 mV".
      const QString aux = dsi.aux_ldo_chan >= 0
                              ? QStringLiteral("  -  AUX VO%1 %2 mV").arg(dsi.aux_ldo_chan).arg(dsi.aux_ldo_mv)
                              : QString();
      set(SummaryRow::Display, QStringLiteral("%1  %2x%3  -  %4  -  %5 lanes  -  %6 Mbps  -  DPI %7 MHz%8")
                                   .arg(controller, settings_.width, settings_.height, bus.toUpper())
                                   .arg(dsi.dsi_lane_num)
                                   .arg(dsi.dsi_freq_mhz)
                                   .arg(dsi.dsi_dpi_freq_mhz)
                                   .arg(aux));
    } else {
      set(SummaryRow::Display, QStringLiteral("%1  %2x%3  \u00B7  %4")
                                   .arg(controller, settings_.width, settings_.height, bus.toUpper()));
    }

    // Each bus requires only its own pins. RST and BL are never required, MISO is not required for
    // SPI, and DC is not required for QSPI.
    if (bus == QLatin1String("i80")) {
      requirePins(QStringLiteral("i80"), {{"WR", settings_.pinWr},
                                          {"D0", settings_.pinData[0]},
                                          {"D1", settings_.pinData[1]},
                                          {"D2", settings_.pinData[2]},
                                          {"D3", settings_.pinData[3]},
                                          {"D4", settings_.pinData[4]},
                                          {"D5", settings_.pinData[5]},
                                          {"D6", settings_.pinData[6]},
                                          {"D7", settings_.pinData[7]},
                                          {"DC", settings_.pinDc},
                                          {"CS", settings_.pinCs}});
    } else if (bus == QLatin1String("spi")) {
      requirePins(QStringLiteral("SPI"), {{"SCLK", settings_.pinSclk},
                                          {"MOSI", settings_.pinMosi},
                                          {"DC", settings_.pinDc},
                                          {"CS", settings_.pinCs}});
    } else if (bus == QLatin1String("qspi")) {
      requirePins(QStringLiteral("QSPI"), {{"SCLK", settings_.pinSclk},
                                           {"IO0", settings_.pinQspi[0]},
                                           {"IO1", settings_.pinQspi[1]},
                                           {"IO2", settings_.pinQspi[2]},
                                           {"IO3", settings_.pinQspi[3]},
                                           {"CS", settings_.pinCs}});
    } else if (bus == QLatin1String("mipi_dsi")) {
      // MIPI-DSI has no pin list; its numeric values and its controller are checked instead.
      checkDsi(controller);
    }

    // This warning is given on every bus other than QSPI, MIPI-DSI included, in addition to any
    // pin warnings.
    if (bus != QLatin1String("qspi") && (SameTextIgnoringAsciiCase(controller, QStringLiteral("SH8601")) ||
                                         SameTextIgnoringAsciiCase(controller, QStringLiteral("SH8601Z")))) {
      warn(QStringLiteral("SH8601/SH8601Z support expects the QSPI display bus."));
    }
  }

  // edit refers into the settings, and a Pin lives only for one requirePins call.
  struct Pin {
    const char* name;
    const QString& edit;
  };
  void requirePins(const QString& busName, std::initializer_list<Pin> pins) {
    for (const Pin& pin : pins) {
      // A pin counts as unconfigured when its text reads as a negative number. That includes
      // whatever ReadDecimalText answers with its -1 fallback.
      if (ReadDecimalText(pin.edit, -1) < 0) {
        warn(QStringLiteral("Display bus is %1 but %2 is not configured.").arg(busName, QLatin1String(pin.name)));
      }
    }
  }

  void checkDsi(const QString& controller) {
    const DsiValues& dsi = settings_.dsi;
    const auto missing = [this](bool condition, const char* what) {
      if (condition) warn(QStringLiteral("Display bus is MIPI-DSI but %1 is not configured.").arg(QLatin1String(what)));
    };
    // For each of these values, zero counts as missing.
    missing(dsi.dsi_lane_num < 1, "lane count");
    missing(dsi.dsi_freq_mhz < 1, "lane bitrate");
    missing(dsi.dsi_dpi_freq_mhz < 1, "DPI frequency");
    missing(dsi.dsi_hsync_pulse_width < 1, "HSync pulse");
    missing(dsi.dsi_vsync_pulse_width < 1, "VSync pulse");
    // Only these three controllers, compared ignoring ASCII case, count as DSI panels.
    const bool dsiPanel = SameTextIgnoringAsciiCase(controller, QStringLiteral("ST7703")) ||
                          SameTextIgnoringAsciiCase(controller, QStringLiteral("ST7701")) ||
                          SameTextIgnoringAsciiCase(controller, QStringLiteral("JD9365"));
    if (!dsiPanel) warn(QStringLiteral("Display bus is MIPI-DSI but the selected controller is not a DSI panel."));
    // The two LDO checks exclude each other. A channel of 0 or above needs at least 1 mV, and a
    // disabled channel must have no voltage above zero.
    if (dsi.aux_ldo_chan >= 0 && dsi.aux_ldo_mv < 1) {
      warn(QStringLiteral("Auxiliary panel LDO channel is configured but voltage is not configured."));
    }
    if (dsi.aux_ldo_chan < 0 && dsi.aux_ldo_mv > 0) {
      warn(QStringLiteral("Auxiliary panel LDO voltage is configured but channel is disabled."));
    }
  }

  void checkAudio() {
    if (!settings_.audioEnable) {
      set(SummaryRow::Audio, QStringLiteral("Disabled"), SummaryColour::Disabled);
      return;
    }
    const QString backend = settings_.audioBackend.text();
    set(SummaryRow::Audio, QStringLiteral("%1 / %2 Hz").arg(backend, TrimControls(settings_.audioSampleRate.text())),
        SummaryColour::Good);
    // Audio pins are read with ReadAudioNumberText and a -1 fallback; a negative result counts as
    // unset.
    const auto pin = [](const QString& edit) { return ReadAudioNumberText(edit, -1); };
    // Backends are compared ignoring ASCII case. Any backend other than i2s and buzzer gets no pin
    // checks.
    if (SameTextIgnoringAsciiCase(backend, QStringLiteral("i2s"))) {
      if (pin(settings_.audioBclk) < 0) warn(QStringLiteral("Audio I2S is enabled but BCLK is not configured."));
      if (pin(settings_.audioWs) < 0) warn(QStringLiteral("Audio I2S is enabled but WS/LRCK is not configured."));
      if (pin(settings_.audioDout) < 0) warn(QStringLiteral("Audio I2S is enabled but DOUT is not configured."));
    } else if (SameTextIgnoringAsciiCase(backend, QStringLiteral("buzzer"))) {
      // The buzzer may use the DOUT pin.
      if (pin(settings_.audioBuzzerPin) < 0 && pin(settings_.audioDout) < 0) {
        warn(QStringLiteral("Audio buzzer is enabled but buzzer pin is not configured."));
      }
    }
  }

  void checkNetwork() {
    const bool wifi = settings_.wifiEnable;
    // The Wi-Fi flag is kept in wifi because the MQTT and NTP checks below also depend on it.
    if (!wifi) {
      set(SummaryRow::WiFi, QStringLiteral("Disabled"), SummaryColour::Disabled);
    } else if (const QString ssid = TrimControls(settings_.wifiSsid); !ssid.isEmpty()) {
      set(SummaryRow::WiFi, QStringLiteral("Enabled - ") + ssid, SummaryColour::Good);
    } else {
      set(SummaryRow::WiFi, QStringLiteral("Enabled (no SSID!)"), SummaryColour::Attention);
      warn(QStringLiteral("WiFi enabled but SSID is empty."));
    }

    if (!settings_.mqttEnable) {
      set(SummaryRow::Mqtt, QStringLiteral("Disabled"), SummaryColour::Disabled);
    } else {
      if (const QString server = TrimControls(settings_.mqttServer); !server.isEmpty()) {
        set(SummaryRow::Mqtt, QStringLiteral("Enabled - ") + server + QLatin1Char(':') + settings_.mqttPort,
            SummaryColour::Good);
      } else {
        set(SummaryRow::Mqtt, QStringLiteral("Enabled (no server!)"), SummaryColour::Attention);
        warn(QStringLiteral("MQTT enabled but server is empty."));
      }
      // MQTT and NTP still show as enabled when Wi-Fi is off; the dependency appears only as a
      // warning.
      if (!wifi) warn(QStringLiteral("MQTT is enabled but WiFi is disabled - MQTT requires network."));
    }

    if (!settings_.ntpEnable) {
      set(SummaryRow::Ntp, QStringLiteral("Disabled"), SummaryColour::Disabled);
    } else {
      set(SummaryRow::Ntp, QStringLiteral("Enabled - ") + settings_.ntpServer, SummaryColour::Good);
      if (!wifi) warn(QStringLiteral("NTP is enabled but WiFi is disabled - NTP requires network."));
    }
  }

  Esp32Settings& settings_;
  const ConfigCheckContext& context_;
  ConfigCheckResult result_;
};

}  // namespace

// A row's caption is the entry at the row's enum value, the same index its result is stored at.
const std::array<QString, kSummaryRowCount>& SummaryCaptions() {
  static const std::array<QString, kSummaryRowCount> captions{
      QStringLiteral("Chip:"),       QStringLiteral("COM Port:"), QStringLiteral("Baud Rate:"),
      QStringLiteral("Bootloader:"), QStringLiteral("Flash Size:"), QStringLiteral("ZORV App:"),
      QStringLiteral("LittleFS:"),   QStringLiteral("Device:"),   QStringLiteral("Device ID:"),
      QStringLiteral("Config:"),     QStringLiteral("Display:"),  QStringLiteral("Audio:"),
      QStringLiteral("SD Card:"),    QStringLiteral("WiFi:"),     QStringLiteral("MQTT:"),
      QStringLiteral("NTP:")};
  return captions;
}

// Neutral, and any value not listed, fall through to the last return.
LogColor SummaryColourRgb(SummaryColour colour) {
  switch (colour) {
    case SummaryColour::Good: return 0x80D860;
    case SummaryColour::Attention: return 0xFFB000;
    case SummaryColour::Error: return 0xFF4E4E;
    case SummaryColour::Disabled: return 0x808080;
    case SummaryColour::Neutral: break;
  }
  return 0xFFFFFF;
}

QString ConfigCheckResult::warningsText() const {
  // When there are warnings, the first follows "Warnings: " on the same line, and each one, the
  // last included, ends with a newline.
  if (warnings.isEmpty()) return QStringLiteral("Configuration looks ready for deployment.");
  QString text = QStringLiteral("Warnings: ");
  for (const QString& warning : warnings) text += warning + QLatin1Char('\n');
  return text;
}

SummaryColour ConfigCheckResult::warningsColour() const {
  return warnings.isEmpty() ? SummaryColour::Good : SummaryColour::Attention;
}

// settings is taken by non-const reference because run calls CommitDsiEdits on it.
ConfigCheckResult ValidateConfiguration(Esp32Settings& settings, const ConfigCheckContext& context) {
  return Check(settings, context).run();
}
