// Writing to the board through esptool, run as a module of the Python
// interpreter: the VM firmware ("Flash Firmware") and the LittleFS image of
// the program ("Upload Program", and the Run command's deployment). Each
// action takes the one-operation guard, refuses a missing interpreter (a
// message box), a port that is no serial device and a flash mode the chip
// does not offer before anything starts, and logs every step.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

#include "ide/esp32/core/board_action.h"
#include "ide/esp32/core/flash_options.h"

// The bootloader's address: "0x1000" (esp32), "0x0" (esp32s3), "0x2000" (esp32p4).
QString BootloaderAddress(const QString& chip);
// "0x" and upper-case hexadecimal digits: 3145728 is "0x300000".
QString FlashAddressText(int64_t address);

struct EsptoolTarget {
  QString chip;  // normalised
  QString port;
  QString baud;
  TFlashConfig flash;
};

// esptool's arguments (after "-u -m esptool") for writing images, each an
// address and a file, in order.
QStringList EsptoolWriteArguments(const EsptoolTarget& target,
                                  const std::vector<std::pair<QString, QString>>& images);
// Bootloader, partition table and firmware: the VM package's files by their
// paths, partitionsBin as given (a run names it through the held
// Build/Deploy, a printed command line by its path).
QStringList FirmwareFlashArguments(const EsptoolTarget& target, const QString& vmPath, const QString& partitionsBin);
// Partition table and the LittleFS image at storageOffset, the files as given.
QStringList LittleFSUploadArguments(const EsptoolTarget& target, const QString& partitionsBin, const QString& image,
                                    int64_t storageOffset);

// The target of the action's settings; false, with "Error: Invalid
// configuration" logged in red, when the chip does not offer the flash mode.
bool ResolveEsptoolTarget(const Esp32BoardAction& action, EsptoolTarget& target);

// "Flash Firmware"; true when esptool wrote the firmware.
bool FlashVMFirmware(Esp32BoardAction& action);
// The firmware action's flash-size step: always reads the board.
bool ResolveFlashSizeForFlashing(Esp32BoardAction& action);
// Writes partitions.bin and littlefs.bin at the storage offset of
// partitions.csv. esptool is given the two files through the checked
// Build/Deploy (tool_process.h): a link as that folder, as Build or as one of
// the files is refused before it starts.
bool FlashLittleFSImage(Esp32BoardAction& action);
// "Upload Program" from writing boot.cfg on (the window refreshes the
// application field and asks about unsaved changes first). True when the
// image was built and written.
bool UploadProgram(Esp32BoardAction& action);
// The Run command's deployment from the port check on; true when the image
// was built and written.
bool DeployFromSavedConfiguration(Esp32BoardAction& action);
