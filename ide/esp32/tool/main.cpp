// zorv-esp32: the ESP32 tools' core on the command line, for tests and for
// looking at what the ESP32 window would use.
//   zorv-esp32 paths --project DIR [--vm DIR] [--chip TEXT]
//   zorv-esp32 flash-config MODE CHIP
//   zorv-esp32 flash-size TEXT
//   zorv-esp32 profiles list|show ID|add NAME --chip TEXT [--activate]|activate ID|delete ID --project DIR
//   zorv-esp32 sample-rate --project DIR --id ID [--default N]
//   zorv-esp32 chip-info --port PORT --chip CHIP
//   zorv-esp32 mac --port PORT --chip CHIP
//   zorv-esp32 driver parse FILE|scan FOLDER|template ...|agent ...
//   zorv-esp32 bootcfg --project DIR
//   zorv-esp32 defaults
//   zorv-esp32 device-id MAC
//   zorv-esp32 zhp summary FILE | apply FILE --project DIR [--id ID] | export --project DIR --id ID OUT
//   zorv-esp32 ports
//   zorv-esp32 partitions|image|storage|firmware|upload|deploy --project DIR [--port PORT]
//   zorv-esp32 flash-args firmware|upload --project DIR [--port PORT]
// Results on standard output, errors on standard error; exit 0 or 1.
#include <QCoreApplication>
#include <QFileInfo>

#include <array>
#include <cstdio>

#include "ide/esp32/tool/commands.h"
#include "ide/esp32/tool/console_output.h"
#include "ide/esp32/tool/ide_settings.h"

namespace {

struct Command {
  const char* name;
  int (*run)(const QStringList& words);
};

constexpr std::array<Command, 20> kCommands{{
    {"paths", RunPaths},
    {"flash-config", RunFlashConfig},
    {"flash-size", RunFlashSize},
    {"profiles", RunProfiles},
    {"sample-rate", RunSampleRate},
    {"chip-info", RunChipInfo},
    {"mac", RunMac},
    {"driver", RunDriver},
    {"bootcfg", RunBootConfig},
    {"defaults", RunDefaults},
    {"device-id", RunDeviceId},
    {"zhp", RunHWProfiles},
    {"ports", RunPorts},
    {"partitions", RunPartitions},
    {"image", RunImage},
    {"storage", RunStorage},
    {"flash-args", RunFlashArgs},
    {"firmware", RunFirmware},
    {"upload", RunUpload},
    {"deploy", RunDeploy},
}};

const char* const kUsage =
    "usage: zorv-esp32 COMMAND ...\n"
    "  paths --project DIR [--vm DIR] [--chip TEXT]   every ESP32 path of the project and chip\n"
    "  flash-config MODE CHIP                         flash mode, frequency and bootloader file\n"
    "  flash-size TEXT                                a size text in bytes, or bytes as a size text\n"
    "  profiles list --project DIR                    the device profiles\n"
    "  profiles show ID --project DIR                 one stored profile, passwords masked\n"
    "  profiles add NAME --chip TEXT [--activate] --project DIR\n"
    "                                                 a new profile of the default settings; prints its id;\n"
    "                                                 --activate makes it the project's active profile\n"
    "  profiles activate ID --project DIR             makes a profile the project's active one\n"
    "  profiles delete ID --project DIR               removes a profile (the active one: none is active)\n"
    "  sample-rate --project DIR --id ID [--default N]  the profile's audio sample rate\n"
    "  chip-info --port PORT --chip CHIP              the board's chip information, read by esptool\n"
    "  mac --port PORT --chip CHIP                    the board's MAC address, read by esptool\n"
    "  driver parse FILE                              a driver file's tags as JSON\n"
    "  driver scan FOLDER                             loads or rescans a driver library; its drivers\n"
    "  driver template --name N --chip C --addr A [--category INDEX] [--version V] [--description TEXT]\n"
    "                  [--date yyyy-MM-dd] [--read] [--write] [--read-word] [--set-bit]\n"
    "                                                 a new driver's source text\n"
    "  driver agent --name N --chip C [--addr A] [--category INDEX] [--datasheet TEXT] [--notes TEXT]\n"
    "               [--timeout MS]                    runs the I2C agent: its progress, then its response as JSON\n"
    "  bootcfg --project DIR                          Build/Flash/boot.cfg from the active device profile\n"
    "  defaults                                       the default board configuration, passwords masked\n"
    "  device-id MAC                                  the device name made from a MAC address\n"
    "  zhp summary FILE                               a hardware profile's one-line summary\n"
    "  zhp apply FILE --project DIR [--id ID]         a hardware profile into a device profile (default:\n"
    "                                                 the active one, else a new one), saved and made active\n"
    "  zhp export --project DIR --id ID OUT           a device profile's hardware as a .zhp file\n"
    "  ports                                          the serial ports, as Scan Ports lists them\n"
    "The board commands take the chip, port, baud, flash mode and flash size of the project's active\n"
    "device profile; --port PORT overrides the port:\n"
    "  partitions --project DIR [--flash-size TEXT]   Build/Deploy/partitions.csv and partitions.bin\n"
    "  image --project DIR                            Build/Deploy/littlefs.bin of Build/Flash\n"
    "  storage --project DIR                          how full the storage partition will be\n"
    "  flash-args firmware|upload --project DIR       esptool's command line, one word a line; runs nothing\n"
    "  firmware --project DIR                         writes the bootloader, partition table and VM firmware\n"
    "  upload --project DIR                           boot.cfg, the image, then writes the table and image\n"
    "  deploy --project DIR                           the Run command's deployment (as upload)\n"
    "\n"
    "The IDE's settings are read (never written) from its settings file, ide_config.xml in the IDE's\n"
    "configuration folder ($XDG_CONFIG_HOME/ZorvIDE/, else ~/.config/ZorvIDE/):\n"
    "  PathESP32VM   the ESP32 VM folder (chip folders with firmware, bootloaders, partition template\n"
    "                and tools); missing: the ESP32 folder beside zorv-esp32\n"
    "  PathPython    the Python interpreter that runs esptool and the I2C agent; missing:\n"
    "                Compiler/Tools/runtime/python3 beside zorv-esp32, else python3 on the search path\n"
    "  PathI2CAgent  the I2C agent's script; missing: Agents/zorv-i2c-agent/src/zorv_i2c_agent_main.py\n"
    "                beside zorv-esp32\n"
    "A command that uses a missing setting says on standard error which value it took and from where.\n";

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QStringList words = application.arguments().mid(1);
  if (words.isEmpty()) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  const QString name = words.takeFirst();
  if (name == QLatin1String("--help") || name == QLatin1String("help")) {
    std::fputs(kUsage, stdout);
    const ToolIdeSettings settings = ReadToolIdeSettings();
    PrintLine(QStringLiteral("This run's settings file: ") + settings.settingsFile +
              (QFileInfo::exists(settings.settingsFile) ? QString() : QStringLiteral(" (not present)")));
    return 0;
  }
  ConsoleLogSink log;
  for (const Command& command : kCommands) {
    if (name == QLatin1String(command.name)) return command.run(words);
  }
  PrintError(QStringLiteral("unknown command ") + name);
  std::fputs(kUsage, stderr);
  return 1;
}
