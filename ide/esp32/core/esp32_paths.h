// Where the ESP32 files lie. Project paths take the project folder; tool
// paths take the ESP32 VM path (TProjectManager::PathESP32VM) and any chip
// text, which picks the chip's folder (ChipFolderName). Nothing here checks
// that a file exists.
//   <project>/Config/ESP32/device_profiles.json   the project's device profiles
//   <project>/Build/Flash/                        the LittleFS image's content, boot.cfg
//   <project>/Build/Deploy/                       partitions.csv, partitions.bin, littlefs.bin
//   <vm>/<chip>/partitions_template.csv
//   <vm>/<chip>/tools/gen_esp32part, mklittlefs
//   <vm>/<chip>/firmware/firmware.bin
//   <vm>/<chip>/boot/<bootloader file>
#pragma once

#include <QLatin1String>
#include <QString>

// The project's folders and boot.cfg relative to the project, as a run
// reaches them through the project folder it holds (project_folders.h).
inline constexpr QLatin1String kESP32ConfigInProject("Config/ESP32");
inline constexpr QLatin1String kDeviceProfilesInProject("Config/ESP32/device_profiles.json");
inline constexpr QLatin1String kBuildFlashInProject("Build/Flash");
inline constexpr QLatin1String kBootConfigInProject("Build/Flash/boot.cfg");
inline constexpr QLatin1String kBuildDeployInProject("Build/Deploy");

// The files of Build/Deploy, by name (the tools reach them through the
// folder they hold).
inline constexpr QLatin1String kPartitionsCsvName("partitions.csv");
inline constexpr QLatin1String kPartitionsBinName("partitions.bin");
inline constexpr QLatin1String kLittleFSImageName("littlefs.bin");

// A file of Build/Deploy relative to the project ("Build/Deploy/littlefs.bin").
QString BuildDeployFileInProject(const QString& name);

QString GetESP32ConfigFolder(const QString& projectFolder);
QString GetDeviceProfilesPath(const QString& projectFolder);
QString GetBuildFlashFolder(const QString& projectFolder);
QString GetBootConfigPath(const QString& projectFolder);
QString GetBuildDeployFolder(const QString& projectFolder);
QString GetPartitionsCsvPath(const QString& projectFolder);
QString GetPartitionsBinPath(const QString& projectFolder);
QString GetLittleFSImagePath(const QString& projectFolder);

QString GetChipFolder(const QString& vmPath, const QString& chip);
QString GetPartitionTemplatePath(const QString& vmPath, const QString& chip);
QString GetChipToolsFolder(const QString& vmPath, const QString& chip);
QString GetPartitionGeneratorPath(const QString& vmPath, const QString& chip);
QString GetMkLittleFSPath(const QString& vmPath, const QString& chip);
QString GetChipFirmwareFolder(const QString& vmPath, const QString& chip);
QString GetFirmwarePath(const QString& vmPath, const QString& chip);
QString GetBootloaderPath(const QString& vmPath, const QString& chip, const QString& bootloaderFile);

// The hardware profiles: ApplicationConfigFolder() + "HWProfiles/".
QString GetHWProfilesFolder();

// The Python interpreter esptool and the I2C agent run with. configured is
// the PathPython setting, ideFolder the folder of the IDE's executable.
//   - configured with a '/': that path;
//   - configured without one: that program on the search path;
//   - empty: <ide>/Compiler/Tools/runtime/python3 when it exists, else
//     python3 on the search path.
// Programs found on the search path are given as absolute paths. When nothing
// is found, the configured text (or "python3"), so a caller's "not found"
// message names what was looked for.
QString GetEmbeddedPythonPath(const QString& configured, const QString& ideFolder);

// Each creates its folder with the missing parents; false when the folder does
// not exist afterwards. The project's folders are made without following a
// link: a link between the project and the folder is refused, and error, when
// given, names it (project_folders.h).
bool EnsureESP32ConfigFolder(const QString& projectFolder, QString* error = nullptr);
bool EnsureBuildFlashFolder(const QString& projectFolder, QString* error = nullptr);
bool EnsureBuildDeployFolder(const QString& projectFolder, QString* error = nullptr);
bool EnsureHWProfilesFolder();
