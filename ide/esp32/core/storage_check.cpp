#include "ide/esp32/core/storage_check.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

#include "ide/esp32/core/esp32_paths.h"
#include "ide/esp32/core/partition_csv.h"
#include "ide/esp32/core/partition_image.h"
#include "ide/shell/core/prompter.h"

namespace {

int64_t blocksOf(int64_t size) { return std::max<int64_t>(1, (size + kLittleFSBlockSize - 1) / kLittleFSBlockSize); }

// Nearest integer, halves to the even neighbour.
int64_t roundEven(double value) { return static_cast<int64_t>(std::nearbyint(value)); }

void storageMessage(const QString& text) { GetPrompter().message(MessageKind::Error, QStringLiteral("ESP32"), text); }

}  // namespace

int64_t EstimateLittleFSUsage(const QString& folder, const Esp32Log& log) {
  int64_t total = 0;
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo& entry : entries) {
    if (entry.isSymLink()) {
      if (log) log(QStringLiteral("Skipped symbolic link: ") + entry.filePath(), Esp32Colors::Warning, true);
    } else if (entry.isDir()) {
      total += kLittleFSBlockSize + EstimateLittleFSUsage(entry.filePath(), log);
    } else {
      total += blocksOf(entry.size()) * kLittleFSBlockSize;
    }
  }
  return total;
}

int StorageUsage::UsedWidth(int barWidth) const {
  if (percent > 100) return barWidth;
  return static_cast<int>(roundEven(barWidth * percent / 100));
}

StorageUsage StorageUsageOf(int64_t total, int64_t used) {
  StorageUsage usage;
  usage.total = total;
  usage.used = used;
  usage.percent = total > 0 ? static_cast<double>(used) / static_cast<double>(total) * 100 : 0;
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
    usage.text = QStringLiteral("OK. Used Space: %1 KB / Total: %2 KB (%3%)")
                     .arg(used / 1024)
                     .arg(total / 1024)
                     .arg(roundEven(usage.percent));
  }
  return usage;
}

bool CheckStorage(Esp32BoardAction& action, StorageUsage& usage) {
  const BoardOperationGuard guard(action.runner, action.log);
  if (!guard.acquired()) return false;
  if (!WriteBootConfigStep(action)) return false;
  bool detected = false;
  const int64_t flash = DetermineFlashSize(action, detected);
  if (flash == 0) {
    storageMessage(QStringLiteral("Cannot determine flash size. Please connect a device or select a size manually."));
    return false;
  }
  if (!GeneratePartitionTable(action, flash)) {
    storageMessage(QStringLiteral("Failed to generate partition table."));
    return false;
  }
  QString readError;
  const int64_t total = GetPartitionSizeFromCSV(GetPartitionsCsvPath(action.projectFolder), &readError);
  const int64_t used = EstimateLittleFSUsage(GetBuildFlashFolder(action.projectFolder), action.log);
  if (total <= 0) {
    storageMessage(QStringLiteral("Error: Failed to read partition size from partitions.csv") +
                   (readError.isEmpty() ? QString() : QStringLiteral(" (") + readError + QLatin1Char(')')));
    return false;
  }
  usage = StorageUsageOf(total, used);
  return true;
}
