// The driver library in memory, mirrored in <library>/drivers.cache.json so
// that opening the library does not parse every driver each time.
//
// The library is a folder of driver files (.zrv, any depth below it). The
// cache file, written pretty-printed (two blanks) through a staged write:
//   {"version": "1.0", "generated": "yyyy-MM-ddThh:mm:ss" (local time),
//    "driversPath": the folder with its trailing '/', "count": N,
//    "drivers": [{"id", "name", "file", "path", "version", "description",
//       "category", "chip", "i2c_addr", "i2c_addr_dec", "author", "icon",
//       "defaultInstance", "hardware"?, "url"?, "dateCreated"?, "fileDate",
//       "fileSize", "methods": [{"name", "params", "returns", "desc",
//       "paramsDetail"?: [{"name", "type", "desc"}]}], "exampleTemplate"?}]}
// ("?": only when not empty). "path" is "drivers/" + the file's path below
// the library folder with '/'. Readers take any JSON layout; a member of
// another JSON type counts as missing. Parameter details and default pins
// are not read back: a record loaded from the cache has neither.
//
// A cache that is missing, unreadable, of another version, older than a
// driver file, of another driver count, or that names a file outside the
// library folder, is replaced by a rescan. Nothing here shows a message; a
// failed write of the cache leaves the list in memory current, and LastError
// tells why (as it tells of a library folder that cannot be read).
//
// One thread at a time.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "ide/esp32/drivers/driver_metadata.h"
#include "ide/esp32/drivers/driver_parser.h"

class TDriverCacheManager {
 public:
  // Makes the folder (and its parents) when missing; reads nothing yet.
  explicit TDriverCacheManager(const QString& driversFolder);
  virtual ~TDriverCacheManager() = default;
  TDriverCacheManager(const TDriverCacheManager&) = delete;
  TDriverCacheManager& operator=(const TDriverCacheManager&) = delete;

  // Loads the cache when it is present, usable and current; else Rescan.
  void EnsureLoaded();
  // Replaces the list from the cache file; false (list unchanged) when the
  // file cannot be used.
  bool LoadCache();
  // True when never scanned, when the number of driver files differs from
  // Count, or when a driver file was written after LastScan.
  bool IsCacheStale() const;
  // Parses every driver file, keeps the valid ones and writes the cache.
  void Rescan();
  // Writes the list; false when the file could not be written.
  bool SaveCache();

  int Count() const { return static_cast<int>(Drivers.size()); }
  // A copy of the entry; an all-empty record outside 0 .. Count - 1.
  TDriverMetadata GetDriver(int index) const;
  // The first driver of that name, ASCII case ignored; an all-empty record when none.
  TDriverMetadata FindByName(const QByteArray& name) const;
  // The drivers of that category (ASCII case ignored), in list order.
  TDriverMetadataArray GetByCategory(const QByteArray& category) const;
  // The drivers whose name, description or chip holds the text (ASCII case
  // ignored), in list order; an empty text matches all.
  TDriverMetadataArray Search(const QByteArray& text) const;

  // The driver files below the folder, depth-first: a folder's .zrv files by
  // name, then its subfolders by name. Links to folders are not followed.
  static QStringList ListDriverFiles(const QString& folder);

  const QString& DriversFolder() const { return driversFolder_; }
  const QDateTime& LastScan() const { return lastScan_; }
  // Why the last EnsureLoaded or Rescan could not read the library folder or
  // write the cache file; empty when both went well.
  const QString& LastError() const { return lastError_; }

 private:
  QString driversFolder_;  // with a trailing '/'
  QString cacheFile_;
  QString lastError_;
  TDriverMetadataArray Drivers;  // the valid drivers, in scan order
  QDateTime lastScan_;           // invalid: never
  TDriverParser DriverParser;
};
