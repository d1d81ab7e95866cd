// profiles and sample-rate: the project's device profile store.
#include <QDir>

#include "ide/esp32/core/chips.h"
#include "ide/esp32/core/device_profile_store.h"
#include "ide/esp32/core/esp32_json.h"
#include "ide/esp32/core/esp32_paths.h"
#include "ide/esp32/tool/commands.h"
#include "ide/esp32/tool/console_output.h"
#include "ide/esp32/tool/tool_arguments.h"

namespace {

const char* const kProfilesUsage = "profiles list|show ID|add NAME --chip TEXT|delete ID --project DIR";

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

int addProfile(TESP32DeviceStore& store, const QString& name, const QString& chip) {
  TESP32Device device;
  device.name = name;
  device.chip = ChipDisplayName(chip);
  store.AddOrUpdate(device);
  if (!saveStore(store)) return 1;
  PrintLine(device.profile_id);
  return 0;
}

int deleteProfile(TESP32DeviceStore& store, const QString& id) {
  const int index = indexOfOrReport(store, id);
  if (index < 0) return 1;
  store.Delete(index);
  return saveStore(store) ? 0 : 1;
}

}  // namespace

int RunProfiles(const QStringList& words) {
  ToolArguments arguments;
  QString error;
  if (!arguments.parse(words, {QStringLiteral("project"), QStringLiteral("chip")}, &error) ||
      !arguments.require({QStringLiteral("project")}, &error)) {
    PrintError(error + QStringLiteral("\nusage: zorv-esp32 ") + QLatin1String(kProfilesUsage));
    return 1;
  }
  const QStringList& positional = arguments.positional();
  const QString action = positional.value(0);
  const bool add = action == QLatin1String("add");
  const qsizetype wordsNeeded = action == QLatin1String("list") ? 1 : 2;
  if ((action != QLatin1String("list") && action != QLatin1String("show") && !add &&
       action != QLatin1String("delete")) ||
      positional.size() != wordsNeeded || arguments.has(QStringLiteral("chip")) != add) {
    PrintError(QStringLiteral("usage: zorv-esp32 ") + QLatin1String(kProfilesUsage));
    return 1;
  }
  TESP32DeviceStore store(GetDeviceProfilesPath(QDir(arguments.option(QStringLiteral("project"))).absolutePath()));
  if (!loadStore(store)) return 1;
  if (action == QLatin1String("list")) return listProfiles(store);
  if (action == QLatin1String("show")) return showProfile(store, positional[1]);
  if (add) return addProfile(store, positional[1], arguments.option(QStringLiteral("chip")));
  return deleteProfile(store, positional[1]);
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
  PrintLine(QString::number(GetDeviceProfileSampleRate(arguments.option(QStringLiteral("project")),
                                                       arguments.option(QStringLiteral("id")), defaultRate)));
  return 0;
}
