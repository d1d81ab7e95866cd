// The IDE settings zorv-esp32 uses, from the IDE's settings file
// <configuration folder>/ide_config.xml ($XDG_CONFIG_HOME/ZorvIDE/, else
// ~/.config/ZorvIDE/), which the tool only reads:
//   PathESP32VM   the ESP32 VM folder; missing: <tool folder>/ESP32
//   PathPython    the Python interpreter (esptool, the I2C agent); missing:
//                 <tool folder>/Compiler/Tools/runtime/python3, else python3
//                 on the search path
//   PathI2CAgent  the I2C agent's script; missing: the agent installed in
//                 <tool folder>/Agents/zorv-i2c-agent/src/
// A setting is missing when the file does not exist or holds no value for it.
#pragma once

#include <QString>
#include <QList>

#include "ide/esp32/drivers/i2c_agent_runner.h"

struct ToolIdeSettings {
  QString settingsFile;   // <configuration folder>/ide_config.xml
  QString configFolder;   // the IDE's configuration folder
  QString ideFolder;      // the folder of the tool (and of ZorvIDE)
  QString esp32VmSetting; // PathESP32VM as set (empty: the default folder)
  QString esp32VmPath;    // PathESP32VM, or its default
  QString pythonSetting;  // PathPython as set (empty: the default interpreter)
  QString agentSetting;   // PathI2CAgent as set (empty: the installed agent)

  // The interpreter the tools run (GetEmbeddedPythonPath).
  QString python() const;
  // Where the I2C agent is looked for and what runs it.
  TI2CAgentSettings agent() const;
};

enum class ToolSetting { Esp32Vm, Python, I2CAgent };

// Reads the settings file when it exists; one that cannot be read is
// reported on standard error and the defaults are used.
ToolIdeSettings ReadToolIdeSettings();
// Says on standard error, for each of the settings a command uses that is
// missing, the value used instead and where it comes from ("PathPython is not
// set in FILE: the Python interpreter is X, found on the search path").
void ReportMissingSettings(const ToolIdeSettings& settings, const QList<ToolSetting>& used);
