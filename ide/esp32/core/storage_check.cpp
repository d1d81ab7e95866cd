/*
 * Estimates how much of the LittleFS storage partition a project's flash folder will take, and
 * turns that into the usage shown by the storage bar. EstimateLittleFSUsage opens the folder, or
 * duplicates a held descriptor, and hands it to usageIn. usageIn recurses through openat and
 * fstatat, so no path is resolved again once the top folder is open. CheckStorage runs its steps
 * in order under a BoardOperationGuard: boot configuration, flash size, partition table, the held
 * folders, then partition size and estimate, stopping at the first failure.
 */
#include "ide/esp32/core/storage_check.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ide/esp32/core/esp32_paths.h"
#include "ide/esp32/core/partition_csv.h"
#include "ide/esp32/core/partition_image.h"
#include "ide/esp32/core/project_folders.h"
#include "ide/shell/core/prompter.h"

namespace {

// Deeper folders than this are not counted: no project holds them, and the
// walk keeps one descriptor per level.
constexpr int kMaxUsageDepth = 64;

// Ceiling division with a floor of one block: 0 bytes give 1 block, 4096 give 1, and 4097 give 2.
int64_t blocksOf(int64_t size) { return std::max<int64_t>(1, (size + kLittleFSBlockSize - 1) / kLittleFSBlockSize); }

// Nearest integer, halves to the even neighbour.
int64_t roundEven(double value) { return static_cast<int64_t>(std::nearbyint(value)); }

void storageMessage(const QString& text) { GetPrompter().message(MessageKind::Error, QStringLiteral("ESP32"), text); }

// The estimate of the folder `at` (a descriptor it closes) whose path the
// log names `path`: walked through descriptors, never through a link.
int64_t usageIn(int at, const QString& path, const Esp32Log& log, int depth) {
  // On success fdopendir owns the descriptor, and closedir closes it at the end. On failure it is
  // closed here, so every path closes it exactly once.
  DIR* entries = ::fdopendir(at);
  if (entries == nullptr) {
    ::close(at);
    return 0;
  }
  // Names are collected and sorted first, so the walk and its log messages follow name order,
  // whatever order readdir yields.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  int64_t total = 0;
  for (const std::string& name : names) {
    struct stat info {};
    // An entry that cannot be stat'd, for instance one removed meanwhile, counts nothing.
    // AT_SYMLINK_NOFOLLOW makes a link report as a link, not as its target.
    if (::fstatat(::dirfd(entries), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const QString entryPath = path + QLatin1Char('/') + QFile::decodeName(QByteArray::fromStdString(name));
    if (S_ISLNK(info.st_mode)) {
      if (log) log(QStringLiteral("Skipped symbolic link: ") + entryPath, Esp32Colors::Warning, true);
    } else if (S_ISDIR(info.st_mode)) {
      total += kLittleFSBlockSize;
      // A folder at the depth limit still counts its own block but not its content. O_NOFOLLOW
      // makes the open fail if the entry became a link after the stat, so only that block is
      // counted.
      const int below = depth < kMaxUsageDepth
                            ? ::openat(::dirfd(entries), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                            : -1;
      if (below >= 0) total += usageIn(below, entryPath, log, depth + 1);
    } else {
      // Everything that is neither link nor folder is counted by its size, rounded up to whole
      // blocks.
      total += blocksOf(info.st_size) * kLittleFSBlockSize;
    }
  }
  ::closedir(entries);
  return total;
}

}  // namespace

int64_t EstimateLittleFSUsage(const QString& folder, const Esp32Log& log) {
  // A folder that cannot be opened gives 0, the same as an empty folder.
  const int at = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return at < 0 ? 0 : usageIn(at, folder, log, 0);
}

int64_t EstimateLittleFSUsage(const GuardedFolder& folder, const Esp32Log& log) {
  // The descriptor is duplicated because usageIn closes what it is given, while the GuardedFolder
  // keeps its own. A negative descriptor or a failed duplicate gives 0.
  const int own = folder.descriptor() >= 0 ? ::fcntl(folder.descriptor(), F_DUPFD_CLOEXEC, 0) : -1;
  return own < 0 ? 0 : usageIn(own, QFile::decodeName(QByteArray::fromStdString(folder.path())), log, 0);
}

int StorageUsage::UsedWidth(int barWidth) const {
  // Otherwise the width is rounded: a 200-wide bar at 45.3 % gives 90.6, drawn as 91.
  if (percent > 100) return barWidth;
  return static_cast<int>(roundEven(barWidth * percent / 100));
}

StorageUsage StorageUsageOf(int64_t total, int64_t used) {
  StorageUsage usage;
  usage.total = total;
  usage.used = used;
  // A total of 0 leaves percent at 0; any used bytes then still make it an error through total <
  // used.
  usage.percent = total > 0 ? static_cast<double>(used) / static_cast<double>(total) * 100 : 0;
  // The error test compares bytes, not percent. KB figures are integer divisions, so 1536 bytes
  // show as 1 KB. The warning covers percent above 90 and up to 100.
  if (total < used) {
    usage.state = StorageState::Error;
    usage.barColour = usage.labelColour = kStorageErrorColour;
    usage.text = QStringLiteral("ERROR: Capacity exceeded. Used: %1 KB / Total: %2 KB (Over by %3 KB)")
                     .arg(used / 1024)
                     .arg(total / 1024)
                     .arg((used - total) / 1024);
  } else if (usage.percent > 90) {
    usage.state = StorageState::Warning;
    usage.barColour = usage.labelColour = kStorageWarningColour;
    usage.text = QStringLiteral("WARNING: Low storage space. Used: %1 KB / Total: %2 KB (%3%)")
                     .arg(used / 1024)
                     .arg(total / 1024)
                     .arg(roundEven(usage.percent));
  } else {
    // The OK case keeps the default state and colours of StorageUsage.
    usage.text = QStringLiteral("OK. Used Space: %1 KB / Total: %2 KB (%3%)")
                     .arg(used / 1024)
                     .arg(total / 1024)
                     .arg(roundEven(usage.percent));
  }
  return usage;
}

bool CheckStorage(Esp32BoardAction& action, StorageUsage& usage) {
  // The guard is held for the whole check. When it cannot be acquired, the check returns false
  // without a message box here.
  const BoardOperationGuard guard(action.runner, action.log);
  if (!guard.acquired()) return false;
  if (!WriteBootConfigStep(action)) return false;
  bool detected = false;
  const int64_t flash = DetermineFlashSize(action, detected);
  // A flash size of 0 means it is unknown: no device answered and none was selected.
  if (flash == 0) {
    storageMessage(QStringLiteral("Cannot determine flash size. Please connect a device or select a size manually."));
    return false;
  }
  if (!GeneratePartitionTable(action, flash)) {
    storageMessage(QStringLiteral("Failed to generate partition table."));
    return false;
  }
  GuardedFolder deploy;
  GuardedFolder content;
  QString error;
  // The content folder is opened only after the deploy folder has opened; error holds the message
  // of whichever open failed.
  if (!action.openProjectFolder(deploy, kBuildDeployInProject, error) ||
      !action.openProjectFolder(content, kBuildFlashInProject, error)) {
    storageMessage(QStringLiteral("Error: ") + error);
    return false;
  }
  QString readError;
  // The estimate is made before the total is checked, and it is dropped when the total is not
  // positive.
  const int64_t total = HeldPartitionTableStorageSize(deploy, &readError);
  const int64_t used = EstimateLittleFSUsage(content, action.log);
  if (total <= 0) {
    storageMessage(QStringLiteral("Error: Failed to read partition size from partitions.csv") +
                   (readError.isEmpty() ? QString() : QStringLiteral(" (") + readError + QLatin1Char(')')));
    return false;
  }
  // usage is written only on success; on every failure the caller's value is left as it was.
  usage = StorageUsageOf(total, used);
  return true;
}
