#include "ide/esp32/tool/ide_settings.h"

#include <QFileInfo>

#include "ide/esp32/tool/console_output.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/settings/ide_paths.h"

ToolIdeSettings ReadToolIdeSettings() {
  ToolIdeSettings settings;
  settings.ideFolder = ApplicationExecutableFolder();
  settings.esp32VmPath = settings.ideFolder + QStringLiteral("/ESP32");
  // TProjectManager writes a missing configuration file: only an existing
  // one is read.
  if (!QFileInfo::exists(ApplicationConfigFolder() + QStringLiteral("ide_config.xml"))) return settings;
  const TProjectManager model(ApplicationConfigFolder(), settings.ideFolder);
  if (!model.ConfigError().isEmpty()) {
    PrintError(model.ConfigError() + QStringLiteral("; the default settings are used"));
    return settings;
  }
  settings.esp32VmPath = model.PathESP32VM;
  settings.pythonPath = model.PathPython;
  return settings;
}
