#include "ide/esp32/core/boot_config_file.h"

#include <array>
#include <exception>

#include "ide/esp32/core/esp32_json.h"
#include "ide/esp32/core/esp32_paths.h"
#include "ide/esp32/core/esp32_text.h"
#include "ide/esp32/core/secret_files.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/staged_write.h"

namespace {

constexpr std::array<const char*, 5> kIdeOnlyKeys{"flash_size", "chip_type", "com_port", "baud_rate", "bootloader"};
constexpr std::array<const char*, 5> kIdeOnlyTftKeys{"spi_host_text", "spi_mode_text", "freq_write_text",
                                                     "freq_read_text", "dma_channel_text"};

bool fail(const QString& message) {
  LogOutput(message, LogColors::Red);
  return false;
}

}  // namespace

void RemoveIdeOnlyKeys(OrderedJson& config) {
  if (!config.is_object()) return;
  for (const char* key : kIdeOnlyKeys) config.erase(key);
  const auto tft = config.find("tft");
  if (tft == config.end() || !tft->is_object()) return;
  for (const char* key : kIdeOnlyTftKeys) tft->erase(key);
}

bool WriteBootConfigFromActiveProfile(const QString& projectFolder, const QString& activeId,
                                      const TESP32DeviceStore& store) {
  const QString id = TrimControls(activeId);
  if (id.isEmpty()) return fail(QStringLiteral("Error: no active ESP32 device profile selected."));
  TESP32Device device;
  if (!store.FindById(id, device)) return fail(QStringLiteral("Error: active ESP32 device profile not found: ") + id);
  const QString text = TrimControls(device.config);
  if (text.isEmpty()) {
    return fail(QStringLiteral("Error: active ESP32 device profile has no stored config: ") + device.name);
  }
  OrderedJson config;
  try {
    config = ParseJsonText(text.toStdString());
  } catch (const std::exception&) {
    config = nullptr;
  }
  if (!config.is_object()) {
    return fail(QStringLiteral("Error: active ESP32 device profile config is not a JSON object: ") + device.name);
  }
  RemoveIdeOnlyKeys(config);

  const QString path = GetBootConfigPath(projectFolder);
  QString error;
  // The file holds the Wi-Fi and MQTT passwords: Build and Flash are made
  // here, never through a link.
  if (!WriteOwnerOnlyFileStaged(path, QByteArray::fromStdString(JsonLine(config)), kProjectSecretFolders, &error)) {
    return fail(QStringLiteral("Error: could not write ") + path + QStringLiteral(": ") + error);
  }
  LogOutput(QStringLiteral("Deployment configuration generated from active device profile: ") + path,
            LogColors::BrightGreen);
  return true;
}
