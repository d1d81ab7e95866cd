// The partition table and the LittleFS image of a board: the flash size
// (detected or configured), partitions.csv from the chip's template with the
// storage partition filling the flash, partitions.bin from the partition
// generator and littlefs.bin of <project>/Build/Flash from mklittlefs. Both
// programs come with the ESP32 VM package (<vm>/<chip>/tools/). Every step
// reaches the project through the folder the action holds
// (Esp32BoardAction::holdProject), logs what it did or why it failed and
// returns false on failure; files written by earlier steps stay.
#pragma once

#include <QString>

#include <cstdint>

#include "ide/esp32/core/board_action.h"
#include "ide/esp32/core/chip_reader.h"

class GuardedFolder;

inline constexpr int64_t kLittleFSBlockSize = 4096;
inline constexpr int64_t kMinLittleFSSize = 0x10000;
inline constexpr const char* kLittleFSSizePlaceholder = "{LITTLEFS_SIZE}";

// The flash size esptool reported ("4MB": the number before "MB", any case),
// in bytes; 0 when it is none.
int64_t DetectedFlashBytes(const TESP32ChipInfo& info);

// The board's flash size in bytes: read from the board when the port is not
// "None" (detected is then true and the size goes into the flash-size list),
// else the configured size; 0 when neither is known.
int64_t DetermineFlashSize(Esp32BoardAction& action, bool& detected);
// partitions.csv for a flash of flashBytes: every placeholder of the
// template replaced by the storage size in hexadecimal; written in the held
// project without following a link (a link as the file is replaced, one as
// Build or Build/Deploy refused).
bool GeneratePartitionTable(Esp32BoardAction& action, int64_t flashBytes);
// Why a storage partition at offset leaves too little of a flash of
// flashBytes; for an offset past the end of the flash, by how much.
QString LittleFSSizeTooSmallMessage(int64_t flashBytes, int64_t offset);
// partitions.bin from partitions.csv through the partition generator, both
// named through the checked Build/Deploy. The table of an earlier run is
// removed first: a run that writes none fails.
bool GeneratePartitionBinary(Esp32BoardAction& action);
// Flash size, partitions.csv, partitions.bin, then littlefs.bin of
// Build/Flash (its .zxd files deleted first), as large as the storage
// partition. Build/Flash and Build/Deploy are held (project_folders.h): a
// link as either, or as Build, is refused before anything is deleted or
// packed, and mklittlefs reads and writes the folders that were checked. The
// image packs boot.cfg, so it is owner-only (secret_files.h): Build/Deploy is
// closed to others and the earlier image removed before mklittlefs runs with
// the umask 077, and the image it leaves, no link, is set to exactly 0600. A
// run that fails, writes no image or leaves one whose mode cannot be set
// fails, and its image is removed.
bool BuildLittleFSImage(Esp32BoardAction& action);

// partitions.csv of the held Build/Deploy, read through the folder's
// descriptor: the image's size (GetPartitionSizeFromCSV) and a partition's
// offset (GetPartitionOffsetFromCSV). readError names the file by its path.
int64_t HeldPartitionTableStorageSize(const GuardedFolder& deploy, QString* readError);
int64_t HeldPartitionTableOffset(const GuardedFolder& deploy, const QString& partition, QString* readError);

// The mklittlefs arguments of an image of folder, size bytes, written to image.
QStringList MkLittleFSArguments(const QString& folder, int64_t size, const QString& image);

// Deletes the .zxd files directly in the checked folder, relative to its
// descriptor (a link so named goes, what it names stays), logging each; a
// file that cannot be deleted is logged and the others are still deleted.
void DeleteDebugFiles(const Esp32BoardAction& action, GuardedFolder& folder);
