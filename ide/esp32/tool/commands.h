// The subcommands of zorv-esp32. Each takes the words after its name and
// returns the exit code: 0 done, 1 refused or failed (the reason on standard
// error).
#pragma once

#include <QStringList>

// paths --project DIR [--vm DIR] [--chip TEXT]: every ESP32 path, one a line.
int RunPaths(const QStringList& words);
// flash-config MODE CHIP: the flash mode, frequency and bootloader file.
int RunFlashConfig(const QStringList& words);
// flash-size TEXT: a size text as bytes, or a byte count as its text.
int RunFlashSize(const QStringList& words);
// profiles list|show ID|add NAME --chip TEXT [--activate]|activate ID|delete ID --project DIR
int RunProfiles(const QStringList& words);
// sample-rate --project DIR --id ID [--default N]
int RunSampleRate(const QStringList& words);
// chip-info --port PORT --chip CHIP: the board's chip information.
int RunChipInfo(const QStringList& words);
// mac --port PORT --chip CHIP: the board's MAC address.
int RunMac(const QStringList& words);
// driver parse FILE|scan FOLDER|template ...|agent ...: the I2C driver library.
int RunDriver(const QStringList& words);
// bootcfg --project DIR: boot.cfg from the project's active device profile.
int RunBootConfig(const QStringList& words);
// defaults: the stored configuration of the window's defaults, one line.
int RunDefaults(const QStringList& words);
// device-id MAC: the device name made from a MAC address.
int RunDeviceId(const QStringList& words);
// zhp summary FILE | apply FILE --project DIR [--id ID] | export --project DIR --id ID OUT
int RunHWProfiles(const QStringList& words);
// ports: the serial ports as "Scan Ports" lists them.
int RunPorts(const QStringList& words);
// partitions --project DIR [--port PORT] [--flash-size TEXT]: partitions.csv and partitions.bin.
int RunPartitions(const QStringList& words);
// image --project DIR [--port PORT]: the LittleFS image of Build/Flash.
int RunImage(const QStringList& words);
// storage --project DIR [--port PORT]: how full the storage partition will be.
int RunStorage(const QStringList& words);
// flash-args firmware|upload --project DIR [--port PORT]: esptool's argv, one a line; runs nothing.
int RunFlashArgs(const QStringList& words);
// firmware --project DIR [--port PORT]: "Flash Firmware".
int RunFirmware(const QStringList& words);
// upload --project DIR [--port PORT]: "Upload Program".
int RunUpload(const QStringList& words);
// deploy --project DIR [--port PORT]: the Run command's deployment.
int RunDeploy(const QStringList& words);
