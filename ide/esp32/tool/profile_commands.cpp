// profiles and sample-rate: the project's device profile store.
#include <memory>

#include "ide/esp32/core/board_config.h"
#include "ide/esp32/core/chips.h"
#include "ide/esp32/core/device_profile_store.h"
#include "ide/esp32/core/esp32_json.h"
#include "ide/esp32/core/esp32_text.h"
#include "ide/esp32/core/flash_options.h"
#include "ide/esp32/tool/commands.h"
#include "ide/esp32/tool/console_output.h"
#include "ide/esp32/tool/tool_arguments.h"
#include "ide/esp32/tool/tool_project.h"

namespace {

const char* const kProfilesUsage =
    "profiles list|show ID|add NAME --chip TEXT [--activate]|activate ID|delete ID --project DIR";

// The store of the project, loaded; false (reported) when the file could not be read.
bool loadStore(TESP32DeviceStore& store) {
  store.Load();
  if (store.LastError().isEmpty()) return true;
  PrintError(store.FileName() + QStringLiteral(": ") + store.LastError());
  return false;
}

bool saveStore(TESP32DeviceStore& store) {
  QString error;
  if (store.Save(&error)) return true;
  PrintError(error);
  return false;
}

int indexOfOrReport(const TESP32DeviceStore& store, const QString& id) {
  const int index = store.IndexOfId(id);
  if (index < 0) PrintError(QStringLiteral("no profile has the id ") + id);
  return index;
}

int listProfiles(const TESP32DeviceStore& store) {
  for (int index = 0; index < store.Count(); ++index) {
    const TESP32Device device = store.GetDevice(index);
    PrintLine(TESP32DeviceStore::DeviceDisplayName(device) + QStringLiteral(" | ") +
              TESP32DeviceStore::DeviceSummary(device));
  }
  return 0;
}

// The stored element as it is in the file, passwords masked.
int showProfile(const TESP32DeviceStore& store, const QString& id) {
  const int index = indexOfOrReport(store, id);
  if (index < 0) return 1;
  OrderedJson profile = store.Document().at("profiles").at(static_cast<size_t>(index));
  MaskPasswordMembers(profile);
  PrintLine(QString::fromStdString(profile.dump(2, ' ', false, OrderedJson::error_handler_t::replace)));
  return 0;
}

// Makes the profile at index the project's active one, as choosing it in the
// window's device list does; the project file is saved.
int activateProfile(const TESP32DeviceStore& store, int index, ToolProject& project) {
  if (!project.OpenProjectFile(true)) return 1;
  const TESP32Device device = store.GetDevice(index);
  if (!MakeActiveProfile(*project.Project(), device)) return 1;
  PrintLine(QStringLiteral("Active device profile: ") + TESP32DeviceStore::DeviceDisplayName(device) +
            QStringLiteral(" (") + device.profile_id + QLatin1Char(')'));
  return 0;
}

// A new profile of the window's default settings for the chip, as "New" then
// "Save Device" stores it.
int addProfile(TESP32DeviceStore& store, const QString& name, const QString& chip, bool activate,
               ToolProject& project) {
  Esp32Settings settings;
  settings.mcu.setText(ChipDisplayName(chip));
  LoadFlashModes(settings);
  ApplyDefaults(settings);
  TESP32Device device = BuildDeviceRecord(settings, nullptr, QString(), QString());
  device.name = name;
  store.AddOrUpdate(device);
  if (!saveStore(store)) return 1;
  PrintLine(device.profile_id);
  return activate ? activateProfile(store, store.IndexOfId(device.profile_id), project) : 0;
}

// Removes the profile; when it was the active one, the project is left
// without one, as "Forget" in the window leaves it.
int deleteProfile(TESP32DeviceStore& store, const QString& id, ToolProject& project) {
  const int index = indexOfOrReport(store, id);
  if (index < 0) return 1;
  const QString removed = store.GetDevice(index).profile_id;
  store.Delete(index);
  if (!saveStore(store)) return 1;
  if (!project.OpenProjectFile(false)) return 1;
  if (project.Project() == nullptr) return 0;  // no project file: no active profile to clear
  TProjectManager& model = *project.Project();
  if (!SameTextIgnoringAsciiCase(TrimControls(model.ActiveEsp32ProfileId), removed)) return 0;
  TESP32Device none;
  none.chip = model.ActiveEsp32Chip;
  return MakeActiveProfile(model, none) ? 0 : 1;
}

}  // namespace

int RunProfiles(const QStringList& words) {
  ToolArguments arguments;
  QString error;
  QStringList rest;
  bool activate = false;
  for (const QString& word : words) {
    if (word == QLatin1String("--activate")) activate = true;
    else rest << word;
  }
  if (!arguments.parse(rest, {QStringLiteral("project"), QStringLiteral("chip")}, &error) ||
      !arguments.require({QStringLiteral("project")}, &error)) {
    PrintError(error + QStringLiteral("\nusage: zorv-esp32 ") + QLatin1String(kProfilesUsage));
    return 1;
  }
  const QStringList& positional = arguments.positional();
  const QString action = positional.value(0);
  const bool add = action == QLatin1String("add");
  const qsizetype wordsNeeded = action == QLatin1String("list") ? 1 : 2;
  if ((action != QLatin1String("list") && action != QLatin1String("show") && !add &&
       action != QLatin1String("activate") && action != QLatin1String("delete")) ||
      positional.size() != wordsNeeded || arguments.has(QStringLiteral("chip")) != add || (activate && !add)) {
    PrintError(QStringLiteral("usage: zorv-esp32 ") + QLatin1String(kProfilesUsage));
    return 1;
  }
  // The project folder is held from here to the end: the store is read and
  // written, and the project file read and written, in this one folder.
  ToolProject project;
  if (!project.Hold(arguments.option(QStringLiteral("project")), add)) return 1;
  const std::unique_ptr<TESP32DeviceStore> store = project.NewStore();
  if (project.Folder() != nullptr && !loadStore(*store)) return 1;
  if (action == QLatin1String("list")) return listProfiles(*store);
  if (action == QLatin1String("show")) return showProfile(*store, positional[1]);
  if (add) return addProfile(*store, positional[1], arguments.option(QStringLiteral("chip")), activate, project);
  if (action == QLatin1String("activate")) {
    const int index = indexOfOrReport(*store, positional[1]);
    return index < 0 ? 1 : activateProfile(*store, index, project);
  }
  return deleteProfile(*store, positional[1], project);
}

int RunSampleRate(const QStringList& words) {
  ToolArguments arguments;
  QString error;
  if (!arguments.parse(words, {QStringLiteral("project"), QStringLiteral("id"), QStringLiteral("default")}, &error) ||
      !arguments.require({QStringLiteral("project"), QStringLiteral("id")}, &error) ||
      !arguments.positional().isEmpty()) {
    PrintError(error.isEmpty() ? QStringLiteral("sample-rate takes no words besides its options") : error);
    return 1;
  }
  bool number = true;
  const int defaultRate = arguments.option(QStringLiteral("default"), QStringLiteral("22050")).trimmed().toInt(&number);
  if (!number) {
    PrintError(QStringLiteral("--default needs a whole number"));
    return 1;
  }
  QString problem;
  const int rate = GetDeviceProfileSampleRate(arguments.option(QStringLiteral("project")),
                                              arguments.option(QStringLiteral("id")), defaultRate, &problem);
  // The default stands in for a store that could not be read, as the music
  // editor takes it; the reason goes to standard error.
  if (!problem.isEmpty()) PrintError(QStringLiteral("Warning: could not load project device profiles: ") + problem);
  PrintLine(QString::number(rate));
  return 0;
}
