// paths, flash-config and flash-size.
#include <QDir>
#include <QRegularExpression>

#include <utility>
#include <vector>

#include "ide/esp32/core/chips.h"
#include "ide/esp32/core/esp32_paths.h"
#include "ide/esp32/core/flash_options.h"
#include "ide/esp32/tool/commands.h"
#include "ide/esp32/tool/console_output.h"
#include "ide/esp32/tool/ide_settings.h"
#include "ide/esp32/tool/tool_arguments.h"

// Prints every path the ESP32 tools derive for a project folder and a chip, one name and path a
// line; exit 1 only for wrong arguments.
int RunPaths(const QStringList& words) {
  ToolArguments arguments;
  QString error;
  if (!arguments.parse(words, {QStringLiteral("project"), QStringLiteral("vm"), QStringLiteral("chip")}, &error) ||
      !arguments.require({QStringLiteral("project")}, &error) || !arguments.positional().isEmpty()) {
    // When parse and require both succeed, error stays empty, so the only failure left is a stray
    // positional word, which gets the fixed message.
    PrintError(error.isEmpty() ? QStringLiteral("paths takes no words besides its options") : error);
    return 1;
  }
  const ToolIdeSettings settings = ReadToolIdeSettings();
  const bool vmGiven = arguments.has(QStringLiteral("vm"));
  // With --vm given the PathESP32VM setting is not used, so only a missing Python setting is
  // reported; without it both are.
  if (vmGiven) {
    ReportMissingSettings(settings, {ToolSetting::Python});
  } else {
    ReportMissingSettings(settings, {ToolSetting::Esp32Vm, ToolSetting::Python});
  }
  // Relative folders are made absolute against the current folder, so every printed path is
  // absolute.
  const QString project = QDir(arguments.option(QStringLiteral("project"))).absolutePath();
  const QString vm = vmGiven ? QDir(arguments.option(QStringLiteral("vm"))).absolutePath() : settings.esp32VmPath;
  // Without --chip the first of ChipDisplayNames is taken, the same chip the other path functions
  // then get.
  const QString chip = arguments.option(QStringLiteral("chip"), ChipDisplayNames().first());
  TFlashConfig flash;
  // Only flash.BootloaderFile is used below, for GetBootloaderPath; the chip's first flash mode
  // picks that file.
  GetFlashConfig(FlashModeTexts(chip).first(), chip, flash);

  // A vector of pairs keeps this order in the output, and each label is the name of the function
  // that gave the path.
  const std::vector<std::pair<const char*, QString>> paths{
      {"GetESP32ConfigFolder", GetESP32ConfigFolder(project)},
      {"GetDeviceProfilesPath", GetDeviceProfilesPath(project)},
      {"GetBuildFlashFolder", GetBuildFlashFolder(project)},
      {"GetBootConfigPath", GetBootConfigPath(project)},
      {"GetBuildDeployFolder", GetBuildDeployFolder(project)},
      {"GetPartitionsCsvPath", GetPartitionsCsvPath(project)},
      {"GetPartitionsBinPath", GetPartitionsBinPath(project)},
      {"GetLittleFSImagePath", GetLittleFSImagePath(project)},
      {"GetChipFolder", GetChipFolder(vm, chip)},
      {"GetPartitionTemplatePath", GetPartitionTemplatePath(vm, chip)},
      {"GetChipToolsFolder", GetChipToolsFolder(vm, chip)},
      {"GetPartitionGeneratorPath", GetPartitionGeneratorPath(vm, chip)},
      {"GetMkLittleFSPath", GetMkLittleFSPath(vm, chip)},
      {"GetChipFirmwareFolder", GetChipFirmwareFolder(vm, chip)},
      {"GetFirmwarePath", GetFirmwarePath(vm, chip)},
      {"GetBootloaderPath", GetBootloaderPath(vm, chip, flash.BootloaderFile)},
      {"GetHWProfilesFolder", GetHWProfilesFolder()},
      {"GetEmbeddedPythonPath", settings.python()},
  };
  for (const auto& [name, path] : paths) PrintLine(QLatin1String(name) + QStringLiteral(": ") + path);
  return 0;
}

// Exactly two plain words, the mode and then the chip; any "--" word or another count is refused
// by CheckPlainWords.
int RunFlashConfig(const QStringList& words) {
  QString error;
  if (!CheckPlainWords(words, 2, QStringLiteral("flash-config takes a flash mode and a chip"), &error)) {
    PrintError(error);
    return 1;
  }
  const QString& mode = words[0];
  const QString& chip = words[1];
  TFlashConfig flash;
  if (!GetFlashConfig(mode, chip, flash)) {
    // The error names the chip and lists its flash modes joined by ", ", so a wrong mode shows the
    // ones it may take.
    PrintError(QStringLiteral("Invalid configuration: \"") + mode + QStringLiteral("\" is not a flash mode of ") +
               ChipDisplayName(chip) + QStringLiteral(" (") + FlashModeTexts(chip).join(QStringLiteral(", ")) +
               QLatin1Char(')'));
    return 1;
  }
  PrintLine(QStringLiteral("FlashMode: ") + flash.FlashMode);
  PrintLine(QStringLiteral("FlashFreq: ") + flash.FlashFreq);
  PrintLine(QStringLiteral("BootloaderFile: ") + flash.BootloaderFile);
  return 0;
}

// Converts either way: a byte count becomes a size text, and anything else is read as a size text
// and printed in bytes.
int RunFlashSize(const QStringList& words) {
  QString error;
  if (!CheckPlainWords(words, 1, QStringLiteral("flash-size takes one text"), &error)) {
    PrintError(error);
    return 1;
  }
  // At most 18 digits, with blanks around them allowed, counts as a byte count; 18 digits always
  // fit in a long long, so toLongLong cannot overflow. For example " 4194304 " goes to
  // FlashSizeText, while "4MB" or a 19-digit number goes to FlashSizeToBytes.
  static const QRegularExpression byteCount(QStringLiteral("^\\s*[0-9]{1,18}\\s*$"));
  if (byteCount.match(words[0]).hasMatch()) {
    PrintLine(FlashSizeText(words[0].trimmed().toLongLong()));
  } else {
    PrintLine(QString::number(FlashSizeToBytes(words[0])));
  }
  // Exit 0 whatever FlashSizeToBytes made of the text.
  return 0;
}
