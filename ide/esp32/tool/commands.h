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
// profiles list|show ID|add NAME --chip TEXT|delete ID --project DIR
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
