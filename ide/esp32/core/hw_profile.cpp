/*
 * Writes the window's board settings to a hardware profile, reads profiles back, and scans and
 * summarises profile folders. Building commits the DSI edits and applies the preset first, then
 * assembles each section through shared writers, and the file is written staged. Reading goes
 * through readProfileFile, which separates a missing file from one the JSON reader refuses.
 * ApplyHWProfileJSON then applies sections in file order and returns at the first section error,
 * leaving earlier sections applied.
 */
#include "ide/esp32/core/hw_profile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>

#include "ide/esp32/core/audio_settings.h"
#include "ide/esp32/core/display_settings.h"
#include "ide/esp32/core/dsi_presets.h"
#include "ide/esp32/core/esp32_json.h"
#include "ide/esp32/core/settings_numbers.h"
#include "ide/shell/core/staged_write.h"

namespace {

const QString kOwner = QStringLiteral("Hardware profile");
constexpr int kIndent = 2;

// The file's JSON; nothing, with the reason in error, for a file that does
// not exist (fileMissing set) or one the JSON reader refuses (the reason
// names the file).
std::optional<OrderedJson> readProfileFile(const QString& path, QString& error, bool& fileMissing) {
  // Checked before reading so that a missing file sets fileMissing, which callers can tell apart
  // from a reader error.
  if (!QFileInfo::exists(path)) {
    error = QStringLiteral("Hardware profile file not found: ") + path;
    fileMissing = true;
    return std::nullopt;
  }
  OrderedJson root;
  if (!ReadJsonFileAt(path, root, error)) return std::nullopt;
  return root;
}

const QString kRootNotObject = QStringLiteral("Hardware profile root is not a JSON object.");

}  // namespace

OrderedJson BuildHWProfileJSON(Esp32Settings& settings) {
  // Settings changes here, before any member is written, so the tft section takes the committed
  // and preset values; this is why settings is taken by non-const reference.
  CommitDsiEdits(settings);
  ApplyDsiPreset(settings, false);

  OrderedJson root = OrderedJson::object();
  root["profile_version"] = "1.0";
  root["target_chip"] = settings.mcu.text().toStdString();
  OrderedJson bootConfig = OrderedJson::object();
  // Both the index and the text are written; reading prefers the text and falls back to the index.
  bootConfig["bootloader_index"] = settings.flashMode.index;
  bootConfig["bootloader_name"] = settings.flashMode.text().toStdString();
  bootConfig["baud_rate_index"] = settings.baudRate.index;
  root["boot_config"] = std::move(bootConfig);
  root["sdcard"] = BuildSdCardJSON(settings);
  OrderedJson tft = OrderedJson::object();
  WriteTftPanel(settings, tft);
  tft["spi_host_text"] = settings.spiHost.text().toStdString();
  tft["spi_mode_text"] = settings.spiMode.text().toStdString();
  tft["freq_write_text"] = settings.frequencyWrite.text().toStdString();
  tft["freq_read_text"] = settings.frequencyRead.text().toStdString();
  tft["dma_channel_text"] = settings.dmaChannel.text().toStdString();
  WriteTftPinsAndTiming(settings, tft);
  root["tft"] = std::move(tft);
  root["audio"] = BuildAudioJSON(settings);
  return root;
}

QString WriteHWProfileFile(Esp32Settings& settings, const QString& path) {
  // Output is indented by two spaces, non-ASCII is kept as is, and invalid UTF-8 is replaced so
  // that dump does not throw.
  const std::string text = BuildHWProfileJSON(settings).dump(kIndent, ' ', false, OrderedJson::error_handler_t::replace);
  QString error;
  if (WriteFileStaged(path, QByteArray::fromStdString(text), &error)) return QString();
  return QStringLiteral("Could not write ") + path + QStringLiteral(": ") + error;
}

std::vector<HWProfileEntry> ScanHWProfiles(const QString& folder) {
  std::vector<HWProfileEntry> entries;
  const QDir dir(folder);
  if (folder.isEmpty() || !dir.exists()) return entries;
  const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.zhp")}, QDir::Files, QDir::NoSort);
  for (const QFileInfo& file : files) {
    const QString name = file.fileName();
    // Drops the four characters of the extension: "Board.zhp" becomes "Board".
    entries.push_back({name.left(name.size() - 4), dir.filePath(name)});
  }
  std::sort(entries.begin(), entries.end(), [](const HWProfileEntry& a, const HWProfileEntry& b) {
    // Ties in the folded order fall back to exact comparison, so "a" and "A" always sort the same
    // way, with "A" first.
    const int folded = a.name.compare(b.name, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a.name < b.name;
  });
  return entries;
}

QString HWProfileSummary(const QString& path, QString* problem) {
  QString error;
  bool fileMissing = false;
  const std::optional<OrderedJson> root = readProfileFile(path, error, fileMissing);
  if (!root || !root->is_object()) {
    // The reader's error already names the file; the root-not-object text gets the path added
    // here.
    if (problem != nullptr) *problem = root ? path + QStringLiteral(": ") + kRootNotObject : error;
    return QString();
  }

  const QString chip = JsonText(*root, "target_chip", QStringLiteral("Unknown chip"));
  QString display = QStringLiteral("Display: not configured");
  const OrderedJson* tft = ConfigMember(*root, "tft");
  if (tft != nullptr && tft->is_object()) {
    display = QStringLiteral("Display: %1 %2x%3 %4")
                  .arg(JsonText(*tft, "type", QStringLiteral("Unknown")))
                  .arg(JsonInt(*tft, "width", 0))
                  .arg(JsonInt(*tft, "height", 0))
                  .arg(JsonText(*tft, "bus", QStringLiteral("spi")).toUpper());
  }
  const OrderedJson* sdcard = ConfigMember(*root, "sdcard");
  const bool sdOn = sdcard != nullptr && JsonBool(*sdcard, "enable", false);
  QString audioText = QStringLiteral("Audio: off");
  const OrderedJson* audio = ConfigMember(*root, "audio");
  if (audio != nullptr && JsonBool(*audio, "enable", false)) {
    audioText = QStringLiteral("Audio: ") + JsonText(*audio, "backend", QStringLiteral("on"));
  }
  return QStringList{chip, display, sdOn ? QStringLiteral("SD: on") : QStringLiteral("SD: off"), audioText}.join(
      QStringLiteral(" | "));
}

Esp32ApplyResult ApplyHWProfileJSON(Esp32Settings& settings, const OrderedJson& root) {
  Esp32ApplyResult result;
  const QString chip = JsonText(root, "target_chip");
  // The chip is taken only when the MCU list holds it. A change refills the flash modes before
  // boot_config is read, so bootloader_name is looked up among the new chip's modes.
  if (!chip.isEmpty() && chip != settings.mcu.text() && settings.mcu.setText(chip)) {
    result.chipChanged = true;
    LoadFlashModes(settings);
  }
  if (const OrderedJson* bootConfig = ObjectMemberOrError(root, "boot_config", kOwner, result)) {
    if (ConfigMember(*bootConfig, "bootloader_name") != nullptr) {
      // A name not in the list leaves the current flash mode selected, which after a chip change
      // is its first mode.
      settings.flashMode.setText(JsonText(*bootConfig, "bootloader_name"));
    } else {
      settings.flashMode.setIndex(JsonInt(*bootConfig, "bootloader_index", 0));
    }
    // Index 4 of the baud list is 115200; an index outside the list selects nothing.
    settings.baudRate.setIndex(JsonInt(*bootConfig, "baud_rate_index", 4));
  }
  // Each section's error returns at once, so later sections are not read.
  if (!result.ok()) return result;
  if (const OrderedJson* sdcard = ObjectMemberOrError(root, "sdcard", kOwner, result)) ReadSdCardJSON(settings, *sdcard);
  if (!result.ok()) return result;
  if (const OrderedJson* tft = ObjectMemberOrError(root, "tft", kOwner, result)) {
    result.warnings << ReadTftMembers(settings, *tft, TftReadForm::HardwareProfile);
  }
  if (!result.ok()) return result;
  const OrderedJson* audio = ObjectMemberOrError(root, "audio", kOwner, result);
  if (!result.ok()) return result;
  // Called even when audio is absent, in which case audio is null.
  LoadAudioFromJSON(settings, audio);
  return result;
}

Esp32ApplyResult ApplyHWProfileFile(Esp32Settings& settings, const QString& path) {
  Esp32ApplyResult result;
  const std::optional<OrderedJson> root = readProfileFile(path, result.error, result.fileMissing);
  if (!root) return result;
  if (!root->is_object()) {
    result.error = kRootNotObject;
    return result;
  }
  return ApplyHWProfileJSON(settings, *root);
}
