// zorv-esp32: the ESP32 tools' core on the command line, for tests and for
// looking at what the ESP32 window would use. The commands, each with its
// lines of the usage, are kCommands below: `zorv-esp32 --help` prints the
// whole usage, `zorv-esp32 COMMAND --help` (or -h, anywhere after the
// command) the command's part of it.
// Results on standard output, errors on standard error; exit 0 or 1.
#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstdio>

#include "ide/esp32/tool/commands.h"
#include "ide/esp32/tool/console_output.h"
#include "ide/esp32/tool/ide_settings.h"

namespace {

// The paragraphs of the usage that a command's help adds to its lines.
enum class Notes {
  // A command with no notes gets only the header and its own lines as its help: printCommandUsage
  // returns before the settings paragraph and the settings-file line.
  None,
  IdeSettings,  // the command reads PathESP32VM, PathPython or PathI2CAgent: kSettingsUsage
  // Board implies the settings paragraph too: printCommandUsage puts kBoardUsage before the
  // command's lines and, because Board is not None, kSettingsUsage and the settings-file line
  // after them.
  Board,        // a board command (kBoardUsage); these read the IDE's settings too
};

// One row of the dispatch table: main compares the first word with name exactly, case included,
// and hands run the remaining words without the command name; the value run returns becomes the
// process's exit code.
struct Command {
  const char* name;
  // Gets the words after the command name, options and positional words mixed, and returns 0 or 1.
  int (*run)(const QStringList& words);
  Notes notes;
  const char* usage;  // the command's lines of the usage
};

// Printed first both by the whole usage and by one command's help, so each begins with the same
// line.
const char* const kUsageHeader = "usage: zorv-esp32 COMMAND ...\n";

// Ends with a colon, so the board commands' lines follow it directly; printUsage prints it once,
// right before the first Board entry of kCommands.
const char* const kBoardUsage =
    "The board commands take the chip, port, baud, flash mode and flash size of the project's active\n"
    "device profile; --port PORT overrides the port:\n";

// The leading blank line sets the settings paragraph apart from the command lines printed just
// before it.
const char* const kSettingsUsage =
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

// In the order of the usage; the board commands last.
constexpr std::array<Command, 20> kCommands{{
    {"paths", RunPaths, Notes::IdeSettings,
     "  paths --project DIR [--vm DIR] [--chip TEXT]   every ESP32 path of the project and chip\n"},
    {"flash-config", RunFlashConfig, Notes::None,
     "  flash-config MODE CHIP                         flash mode, frequency and bootloader file\n"},
    {"flash-size", RunFlashSize, Notes::None,
     "  flash-size TEXT                                a size text in bytes, or bytes as a size text\n"},
    {"profiles", RunProfiles, Notes::None,
     "  profiles list --project DIR                    the device profiles\n"
     "  profiles show ID --project DIR                 one stored profile, passwords masked\n"
     "  profiles add NAME --chip TEXT [--activate] --project DIR\n"
     "                                                 a new profile of the default settings; prints its id;\n"
     "                                                 --activate makes it the project's active profile\n"
     "  profiles activate ID --project DIR             makes a profile the project's active one\n"
     "  profiles delete ID --project DIR               removes a profile (the active one: none is active)\n"},
    {"sample-rate", RunSampleRate, Notes::None,
     "  sample-rate --project DIR --id ID [--default N]  the profile's audio sample rate\n"},
    {"chip-info", RunChipInfo, Notes::IdeSettings,
     "  chip-info --port PORT --chip CHIP              the board's chip information, read by esptool\n"},
    {"mac", RunMac, Notes::IdeSettings,
     "  mac --port PORT --chip CHIP                    the board's MAC address, read by esptool\n"},
    {"driver", RunDriver, Notes::IdeSettings,
     "  driver parse FILE                              a driver file's tags as JSON\n"
     "  driver scan FOLDER                             loads or rescans a driver library; its drivers\n"
     "  driver template --name N --chip C --addr A [--category INDEX] [--version V] [--description TEXT]\n"
     "                  [--date yyyy-MM-dd] [--read] [--write] [--read-word] [--set-bit]\n"
     "                                                 a new driver's source text\n"
     "  driver agent --name N --chip C [--addr A] [--category INDEX] [--datasheet TEXT] [--notes TEXT]\n"
     "               [--timeout MS]                    runs the I2C agent: its progress, then its response as JSON\n"},
    {"bootcfg", RunBootConfig, Notes::None,
     "  bootcfg --project DIR                          Build/Flash/boot.cfg from the active device profile\n"},
    {"defaults", RunDefaults, Notes::None,
     "  defaults                                       the default board configuration, passwords masked\n"},
    {"device-id", RunDeviceId, Notes::None,
     "  device-id MAC                                  the device name made from a MAC address\n"},
    {"zhp", RunHWProfiles, Notes::None,
     "  zhp summary FILE                               a hardware profile's one-line summary\n"
     "  zhp apply FILE --project DIR [--id ID]         a hardware profile into a device profile (default:\n"
     "                                                 the active one, else a new one), saved and made active\n"
     "  zhp export --project DIR --id ID OUT           a device profile's hardware as a .zhp file\n"},
    {"ports", RunPorts, Notes::None,
     "  ports                                          the serial ports, as Scan Ports lists them\n"},
    {"partitions", RunPartitions, Notes::Board,
     "  partitions --project DIR [--flash-size TEXT]   Build/Deploy/partitions.csv and partitions.bin\n"},
    {"image", RunImage, Notes::Board,
     "  image --project DIR                            Build/Deploy/littlefs.bin of Build/Flash\n"},
    {"storage", RunStorage, Notes::Board,
     "  storage --project DIR                          how full the storage partition will be\n"},
    {"flash-args", RunFlashArgs, Notes::Board,
     "  flash-args firmware|upload --project DIR       esptool's command line, one word a line; runs nothing\n"},
    {"firmware", RunFirmware, Notes::Board,
     "  firmware --project DIR                         writes the bootloader, partition table and VM firmware\n"},
    {"upload", RunUpload, Notes::Board,
     "  upload --project DIR                           boot.cfg, the image, then writes the table and image\n"},
    {"deploy", RunDeploy, Notes::Board,
     "  deploy --project DIR                           the Run command's deployment (as upload)\n"},
}};

// main tests the first word with this, then every later word through any_of, so a help word
// anywhere after the command shows its help instead of running it, even where it would be an
// option's value: `paths --project --help` prints the paths help.
bool isHelp(const QString& word) { return word == QLatin1String("--help") || word == QLatin1String("-h"); }

// Every command's lines, the board commands under their paragraph, then the settings.
void printUsage(FILE* out) {
  // The header goes to the same stream as the rest, which is standard error on a usage mistake and
  // standard output on a help request.
  std::fputs(kUsageHeader, out);
  // Guards the board paragraph to one printing. In kCommands the first Board entry is partitions,
  // so the paragraph falls between the ports line and the partitions line, and every board line
  // after it sits under it only because the table keeps the board commands last.
  bool boardSaid = false;
  for (const Command& command : kCommands) {
    if (command.notes == Notes::Board && !boardSaid) {
      std::fputs(kBoardUsage, out);
      boardSaid = true;
    }
    std::fputs(command.usage, out);
  }
  // The settings paragraph closes the whole usage whatever the commands, since some of them read
  // the IDE's settings.
  std::fputs(kSettingsUsage, out);
}

// Reads the settings only to learn which settings file this run would use, so the help shows the
// real path; " (not present)" is appended when no file is there, and the settings then come from
// the fallbacks the usage lists.
void printSettingsFile() {
  const ToolIdeSettings settings = ReadToolIdeSettings();
  PrintLine(QStringLiteral("This run's settings file: ") + settings.settingsFile +
            (QFileInfo::exists(settings.settingsFile) ? QString() : QStringLiteral(" (not present)")));
}

// Help goes to standard output in this order: header, board paragraph for Board commands, the
// command's lines, then for IdeSettings and Board commands the settings paragraph and the settings
// file.
void printCommandUsage(const Command& command) {
  std::fputs(kUsageHeader, stdout);
  if (command.notes == Notes::Board) std::fputs(kBoardUsage, stdout);
  std::fputs(command.usage, stdout);
  // A None command reads no IDE setting, so the settings paragraph and file would not apply to it.
  if (command.notes == Notes::None) return;
  std::fputs(kSettingsUsage, stdout);
  printSettingsFile();
}

}  // namespace

int main(int argc, char** argv) {
  // The application object has to exist before arguments() is called, which gives the words
  // decoded as strings.
  QCoreApplication application(argc, argv);
  // mid(1) drops the program's own path; what is left starts with the command name.
  QStringList words = application.arguments().mid(1);
  // No command at all is a usage mistake: the whole usage goes to standard error and the exit code
  // is 1, unlike an asked-for help.
  if (words.isEmpty()) {
    printUsage(stderr);
    return 1;
  }
  // takeFirst removes the command name, so run sees only the command's own words.
  const QString name = words.takeFirst();
  // "--help", "-h" or "help" as the first word asks for everything: the whole usage and the
  // settings file on standard output, exit 0.
  if (isHelp(name) || name == QLatin1String("help")) {
    printUsage(stdout);
    printSettingsFile();
    return 0;
  }
  // A linear search over the 20 entries; the names differ, so the match is the only one.
  const auto command = std::find_if(kCommands.begin(), kCommands.end(),
                                    [&name](const Command& entry) { return name == QLatin1String(entry.name); });
  // An unknown name gets its own error line, then the whole usage on standard error, and exit 1.
  if (command == kCommands.end()) {
    PrintError(QStringLiteral("unknown command ") + name);
    printUsage(stderr);
    return 1;
  }
  // Checked before the command runs, so help never touches the project, a board or the settings
  // beyond printSettingsFile.
  if (std::any_of(words.cbegin(), words.cend(), isHelp)) {
    printCommandUsage(*command);
    return 0;
  }
  // The sink is made only for a command that really runs and lives until main returns, that is,
  // for the whole of run.
  ConsoleLogSink log;
  return command->run(words);
}
