/*
 * Turns the active device profile's stored configuration into boot.cfg inside the project. The
 * configuration is first parsed and stripped of IDE-only keys. Only then is the project opened and
 * the single JSON line written. Every failure is logged in red and returns false.
 */
#include "ide/esp32/core/boot_config_file.h"

#include <array>
#include <exception>

#include "ide/esp32/core/esp32_json.h"
#include "ide/esp32/core/esp32_paths.h"
#include "ide/esp32/core/esp32_text.h"
#include "ide/esp32/core/project_folders.h"
#include "ide/shell/core/log_output.h"

namespace {

// Top-level keys kept only for the IDE; nested tft keys have their own list.
constexpr std::array<const char*, 5> kIdeOnlyKeys{"flash_size", "chip_type", "com_port", "baud_rate", "bootloader"};
constexpr std::array<const char*, 5> kIdeOnlyTftKeys{"spi_host_text", "spi_mode_text", "freq_write_text",
                                                     "freq_read_text", "dma_channel_text"};

bool fail(const QString& message) {
  LogOutput(message, LogColors::Red);
  return false;
}

}  // namespace

// A non-object is left as is; erasing a key that is absent changes nothing, and a tft that is
// missing or not an object keeps its keys.
void RemoveIdeOnlyKeys(OrderedJson& config) {
  if (!config.is_object()) return;
  for (const char* key : kIdeOnlyKeys) config.erase(key);
  const auto tft = config.find("tft");
  if (tft == config.end() || !tft->is_object()) return;
  for (const char* key : kIdeOnlyTftKeys) tft->erase(key);
}

namespace {

// The boot.cfg line of the active profile; false (logged) when there is none.
bool activeBootConfig(const QString& activeId, const TESP32DeviceStore& store, QByteArray& line) {
  // Control characters are trimmed, so an id that holds only them counts as empty.
  const QString id = TrimControls(activeId);
  if (id.isEmpty()) return fail(QStringLiteral("Error: no active ESP32 device profile selected."));
  TESP32Device device;
  if (!store.FindById(id, device)) return fail(QStringLiteral("Error: active ESP32 device profile not found: ") + id);
  const QString text = TrimControls(device.config);
  if (text.isEmpty()) {
    return fail(QStringLiteral("Error: active ESP32 device profile has no stored config: ") + device.name);
  }
  OrderedJson config;
  // A parse exception becomes null, so the non-object check below reports both bad text and
  // non-object JSON with one message.
  try {
    config = ParseJsonText(text.toStdString());
  } catch (const std::exception&) {
    config = nullptr;
  }
  if (!config.is_object()) {
    return fail(QStringLiteral("Error: active ESP32 device profile config is not a JSON object: ") + device.name);
  }
  // Keys are stripped from this parsed copy only; the stored profile text is not changed.
  RemoveIdeOnlyKeys(config);
  line = QByteArray::fromStdString(JsonLine(config));
  return true;
}

bool writeBootConfig(const GuardedFolder& project, const QByteArray& line) {
  const QString path = EntryPath(project, kBootConfigInProject);
  QString error;
  // The file holds the Wi-Fi and MQTT passwords: Build and Flash are made
  // here, never through a link.
  if (!WriteFileInHeldFolder(project, kBootConfigInProject, line, FolderGuard::OwnerOnly, error)) {
    return fail(QStringLiteral("Error: could not write ") + path + QStringLiteral(": ") + error);
  }
  LogOutput(QStringLiteral("Deployment configuration generated from active device profile: ") + path,
            LogColors::BrightGreen);
  return true;
}

}  // namespace

// The profile is resolved before the project is opened, so a missing or bad profile never touches
// the folder.
bool WriteBootConfigFromActiveProfile(const QString& projectFolder, const QString& activeId,
                                      const TESP32DeviceStore& store) {
  QByteArray line;
  if (!activeBootConfig(activeId, store, line)) return false;
  GuardedFolder project;
  QString error;
  if (!OpenHeldProject(project, projectFolder, error)) {
    return fail(QStringLiteral("Error: could not write ") + GetBootConfigPath(projectFolder) + QStringLiteral(": ") +
                error);
  }
  return writeBootConfig(project, line);
}

// For callers that already hold the project folder; it skips opening it again.
bool WriteBootConfigFromActiveProfile(const GuardedFolder& project, const QString& activeId,
                                      const TESP32DeviceStore& store) {
  QByteArray line;
  return activeBootConfig(activeId, store, line) && writeBootConfig(project, line);
}
