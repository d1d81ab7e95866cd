// zhp: hardware profiles. apply and export go the way the ESP32 window does:
// a device profile loaded into the settings, the hardware profile applied,
// the device saved and made the project's active one; or a device profile's
// settings exported as a .zhp.
#include <QFileInfo>

#include <exception>

#include "ide/esp32/core/board_config.h"
#include "ide/esp32/core/hw_profile.h"
#include "ide/esp32/tool/commands.h"
#include "ide/esp32/tool/console_output.h"
#include "ide/esp32/tool/tool_arguments.h"
#include "ide/esp32/tool/tool_project.h"
#include "ide/shell/core/log_output.h"

namespace {

const char* const kZhpUsage =
    "zhp summary FILE | zhp apply FILE --project DIR [--id ID] | zhp export --project DIR --id ID OUT";

void logWarnings(const QStringList& warnings) {
  // Warnings go through the log in yellow, so they land on standard output, not standard error.
  for (const QString& warning : warnings) LogOutput(warning, LogColors::Yellow);
}

int summary(const QString& file) {
  QString problem;
  // An empty summary means failure; problem then holds the reason.
  const QString line = HWProfileSummary(file, &problem);
  if (line.isEmpty()) {
    PrintError(QStringLiteral("Unable to read profile summary: ") + problem);
    return 1;
  }
  PrintLine(line);
  return 0;
}

// The profile id names in the store, loaded into settings over the defaults;
// -1 (reported) when the store does not hold it.
int loadDevice(const TESP32DeviceStore& store, const QString& id, Esp32Settings& settings, TESP32Device& device) {
  // The index is returned so the edited record replaces this one in AddOrUpdate. A missing id and
  // a failed TryGetDevice are reported the same way.
  const int index = store.IndexOfId(id);
  if (index < 0 || !store.TryGetDevice(index, device)) {
    PrintError(QStringLiteral("no profile has the id ") + id);
    return -1;
  }
  logWarnings(ApplyDeviceToSettings(settings, device).warnings);
  return index;
}

int apply(const QString& file, const ToolArguments& arguments) {
  ToolProject held;
  if (!OpenToolProject(arguments.option(QStringLiteral("project")), held)) return 1;
  TProjectManager* const project = held.Project();
  const std::unique_ptr<TESP32DeviceStore> store = held.LoadStore();
  Esp32Settings settings;
  ApplyDefaults(settings);

  // Takes --id when given, else the project's active profile id, trimmed.
  const QString id = arguments.option(QStringLiteral("id"), project->ActiveEsp32ProfileId).trimmed();
  TESP32Device selected;
  int index = -1;
  // An explicit --id must exist in the store. Without one, an active id the store lacks only
  // warns, and the hardware profile is applied over the defaults and the project's chip.
  if (arguments.has(QStringLiteral("id")) || store->IndexOfId(id) >= 0) {
    index = loadDevice(*store, id, settings, selected);
    if (index < 0) return 1;
  } else {
    if (!id.isEmpty()) {
      LogOutput(QStringLiteral("Warning: active ESP32 device profile not found in this project: ") + id,
                LogColors::Yellow);
    }
    settings.mcu.setText(project->ActiveEsp32Chip);
    LoadFlashModes(settings);
  }

  const Esp32ApplyResult applied = ApplyHWProfileFile(settings, file);
  logWarnings(applied.warnings);
  if (!applied.ok()) {
    // The missing-file error is printed as it stands; every other error gets the "Error reading
    // the profile: " prefix.
    PrintError(applied.fileMissing ? applied.error : QStringLiteral("Error reading the profile: ") + applied.error);
    return 1;
  }
  // completeBaseName drops only the last suffix, so "board.v2.zhp" gives "board.v2", which is used
  // as both names for the record.
  const QString hwProfileName = QFileInfo(file).completeBaseName();
  LogOutput(QStringLiteral("Selected hardware profile applied: ") + QFileInfo(file).fileName(), LogColors::BrightGreen);

  // The loaded record is passed only when one was found; otherwise nullptr is passed with index
  // -1.
  TESP32Device device = BuildDeviceRecord(settings, index >= 0 ? &selected : nullptr, hwProfileName, hwProfileName);
  if (!TESP32DeviceStore::IsDeviceValid(device)) {
    PrintError(QStringLiteral("The active ESP32 device profile is not valid."));
    return 1;
  }
  // The store is saved before the profile is made active, so a failed save leaves the project's
  // active profile unchanged.
  store->AddOrUpdate(device, index);
  QString error;
  if (!store->Save(&error)) {
    PrintError(error);
    return 1;
  }
  LogOutput(QStringLiteral("Device profile saved: ") + TESP32DeviceStore::DeviceDisplayName(device),
            LogColors::BrightGreen);
  if (!MakeActiveProfile(*project, device)) return 1;
  // The saved profile's id is the command's result on standard output.
  PrintLine(device.profile_id);
  return 0;
}

int exportProfile(const QString& out, const ToolArguments& arguments) {
  ToolProject held;
  if (!OpenToolProject(arguments.option(QStringLiteral("project")), held)) return 1;
  const std::unique_ptr<TESP32DeviceStore> store = held.LoadStore();
  Esp32Settings settings;
  ApplyDefaults(settings);
  TESP32Device device;
  // Export needs --id, which RunHWProfiles checks; the project's active profile is not used here.
  if (loadDevice(*store, arguments.option(QStringLiteral("id")), settings, device) < 0) return 1;
  const QString error = WriteHWProfileFile(settings, out);
  if (!error.isEmpty()) {
    PrintError(error);
    return 1;
  }
  LogOutput(QStringLiteral("Hardware profile exported to: ") + QFileInfo(out).fileName(), LogColors::BrightGreen);
  return 0;
}

}  // namespace

int RunHWProfiles(const QStringList& words) {
  ToolArguments arguments;
  QString error;
  if (!arguments.parse(words, {QStringLiteral("project"), QStringLiteral("id")}, &error)) {
    PrintError(error + QStringLiteral("\nusage: zorv-esp32 ") + QLatin1String(kZhpUsage));
    return 1;
  }
  const QStringList& positional = arguments.positional();
  const QString action = positional.value(0);
  const bool project = arguments.has(QStringLiteral("project"));
  const bool id = arguments.has(QStringLiteral("id"));
  // Only these three exact shapes are accepted. summary takes no options, apply needs --project,
  // and export needs both --project and --id; anything else prints the usage text.
  if (positional.size() == 2 && action == QLatin1String("summary") && !project && !id) return summary(positional[1]);
  if (positional.size() == 2 && action == QLatin1String("apply") && project) return apply(positional[1], arguments);
  if (positional.size() == 2 && action == QLatin1String("export") && project && id) {
    return exportProfile(positional[1], arguments);
  }
  PrintError(QStringLiteral("usage: zorv-esp32 ") + QLatin1String(kZhpUsage));
  return 1;
}
