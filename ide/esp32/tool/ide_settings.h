// The IDE settings zorv-esp32 uses: those of ide_config.xml in the IDE's
// configuration folder when that file exists (it is only read), else the
// defaults of an IDE installed beside the tool.
#pragma once

#include <QString>

struct ToolIdeSettings {
  QString ideFolder;    // the folder of the tool (and of ZorvIDE)
  QString esp32VmPath;  // PathESP32VM
  QString pythonPath;   // PathPython (empty: the default interpreter)
};

// A file that cannot be read is reported on standard error; the defaults are used.
ToolIdeSettings ReadToolIdeSettings();
