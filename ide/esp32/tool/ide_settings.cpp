/*
 * Finds the IDE settings the tool uses: defaults derived from the tool's own folder, replaced by
 * the values of an existing settings file read through TProjectManager. For each setting a command
 * needs that falls back to its default, it says on standard error which value is used instead.
 */
#include "ide/esp32/tool/ide_settings.h"

#include <QDir>
#include <QFileInfo>

#include "ide/esp32/core/esp32_paths.h"
#include "ide/esp32/tool/console_output.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/settings/ide_paths.h"

namespace {

// For example, an ideFolder of /opt/zorv gives /opt/zorv/ESP32.
QString defaultVmFolder(const QString& ideFolder) { return QDir(ideFolder).filePath(QStringLiteral("ESP32")); }

// Where the interpreter used without a PathPython comes from.
QString pythonOrigin(const QString& python, const QString& ideFolder) {
  // A path under <ide folder>/Compiler/ counts as the bundled interpreter. Any other absolute path
  // counts as resolved on the search path, and a relative one such as "python3" as not found
  // there.
  if (python.startsWith(QDir(ideFolder).filePath(QStringLiteral("Compiler/")))) {
    return QStringLiteral("the interpreter bundled with the IDE");
  }
  return QFileInfo(python).isAbsolute() ? QStringLiteral("found on the search path")
                                        : QStringLiteral("not found on the search path");
}

}  // namespace

QString ToolIdeSettings::python() const { return GetEmbeddedPythonPath(pythonSetting, ideFolder); }

TI2CAgentSettings ToolIdeSettings::agent() const {
  TI2CAgentSettings agent;
  agent.IdeFolder = ideFolder;
  agent.AgentScript = agentSetting;
  agent.Python = pythonSetting;
  agent.ConfigFolder = configFolder;
  return agent;
}

ToolIdeSettings ReadToolIdeSettings() {
  ToolIdeSettings settings;
  settings.configFolder = ApplicationConfigFolder();
  // Relies on configFolder ending in a separator, since the file name is appended directly.
  settings.settingsFile = settings.configFolder + QStringLiteral("ide_config.xml");
  settings.ideFolder = ApplicationExecutableFolder();
  settings.esp32VmPath = defaultVmFolder(settings.ideFolder);
  // TProjectManager writes a missing configuration file: only an existing
  // one is read.
  if (!QFileInfo::exists(settings.settingsFile)) return settings;
  const TProjectManager model(settings.configFolder, settings.ideFolder);
  // An unreadable file leaves every field at its default; only the error is printed.
  if (!model.ConfigError().isEmpty()) {
    PrintError(model.ConfigError() + QStringLiteral("; the default settings are used"));
    return settings;
  }
  // A blank or whitespace-only PathESP32VM keeps the default folder. A set one is used as written,
  // untrimmed.
  settings.esp32VmSetting = model.PathESP32VM.trimmed();
  if (!settings.esp32VmSetting.isEmpty()) settings.esp32VmPath = model.PathESP32VM;
  // These two are kept as written; ReportMissingSettings trims them before checking whether they
  // are empty.
  settings.pythonSetting = model.PathPython;
  settings.agentSetting = model.PathI2CAgent;
  return settings;
}

void ReportMissingSettings(const ToolIdeSettings& settings, const QList<ToolSetting>& used) {
  const bool fileExists = QFileInfo::exists(settings.settingsFile);
  // Builds the sentence's opening from whether the file exists: "X is not set in FILE: " or "X is
  // not set (there is no FILE): ".
  auto missing = [&](const char* name) {
    return (fileExists ? QLatin1String(name) + QStringLiteral(" is not set in ")
                       : QLatin1String(name) + QStringLiteral(" is not set (there is no ")) +
           settings.settingsFile + (fileExists ? QStringLiteral(": ") : QStringLiteral("): "));
  };
  // Prints one line per missing setting, in the order the command lists them.
  for (ToolSetting setting : used) {
    switch (setting) {
      case ToolSetting::Esp32Vm:
        if (settings.esp32VmSetting.isEmpty()) {
          PrintError(missing("PathESP32VM") + QStringLiteral("the ESP32 VM folder is ") + settings.esp32VmPath +
                     QStringLiteral(", beside zorv-esp32"));
        }
        break;
      case ToolSetting::Python:
        if (settings.pythonSetting.trimmed().isEmpty()) {
          const QString python = settings.python();
          PrintError(missing("PathPython") + QStringLiteral("the Python interpreter is ") + python +
                     QStringLiteral(", ") + pythonOrigin(python, settings.ideFolder));
        }
        break;
      case ToolSetting::I2CAgent:
        if (settings.agentSetting.trimmed().isEmpty()) {
          PrintError(missing("PathI2CAgent") + QStringLiteral("the I2C agent is ") +
                     InstalledI2CAgentPath(settings.ideFolder) + QStringLiteral(", installed with the IDE"));
        }
        break;
    }
  }
}
