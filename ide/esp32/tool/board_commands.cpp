// bootcfg, defaults and device-id: the board configuration and identity.
#include "ide/esp32/core/board_config.h"
#include "ide/esp32/core/boot_config_file.h"
#include "ide/esp32/core/device_identity.h"
#include "ide/esp32/core/esp32_json.h"
#include "ide/esp32/tool/commands.h"
#include "ide/esp32/tool/console_output.h"
#include "ide/esp32/tool/tool_arguments.h"
#include "ide/esp32/tool/tool_project.h"

int RunBootConfig(const QStringList& words) {
  ToolArguments arguments;
  QString error;
  // Needs --project and no other words; the fixed message covers failures that leave no error
  // text, such as stray positional words.
  if (!arguments.parse(words, {QStringLiteral("project")}, &error) ||
      !arguments.require({QStringLiteral("project")}, &error) || !arguments.positional().isEmpty()) {
    PrintError(error.isEmpty() ? QStringLiteral("bootcfg takes only --project DIR") : error);
    return 1;
  }
  ToolProject project;
  if (!OpenToolProject(arguments.option(QStringLiteral("project")), project)) return 1;
  // The profiles are read, and boot.cfg written, in the folder held from the start.
  const std::unique_ptr<TESP32DeviceStore> store = project.LoadStore();
  return WriteBootConfigFromActiveProfile(*project.Folder(), project.Project()->ActiveEsp32ProfileId, *store) ? 0 : 1;
}

int RunDefaults(const QStringList& words) {
  QString error;
  if (!CheckPlainWords(words, 0, QStringLiteral("defaults takes no words"), &error)) {
    PrintError(error);
    return 1;
  }
  Esp32Settings settings;
  // The defaults are printed as boot config JSON with password members masked, so no default
  // password appears on the console.
  ApplyDefaults(settings);
  OrderedJson config = BuildBootConfigJSON(settings);
  MaskPasswordMembers(config);
  PrintLine(QString::fromStdString(JsonLine(config)));
  return 0;
}

int RunDeviceId(const QStringList& words) {
  QString error;
  // Exactly one word, the MAC address.
  if (!CheckPlainWords(words, 1, QStringLiteral("device-id takes one MAC address"), &error)) {
    PrintError(error);
    return 1;
  }
  const std::optional<uint64_t> mac = ParseMacAddress(words[0], &error);
  // On failure ParseMacAddress has filled error, which is printed as it is.
  if (!mac) {
    PrintError(error);
    return 1;
  }
  PrintLine(MakeDeviceId(*mac));
  return 0;
}
