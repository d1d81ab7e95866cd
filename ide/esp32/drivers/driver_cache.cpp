/*
 * Keeps an in-memory list of library drivers in step with a JSON cache file in the library folder.
 * EnsureLoaded tries LoadCache first and falls back to Rescan, which parses every file found by
 * ListDriverFiles and then calls SaveCache. IsCacheStale compares the loaded list against the
 * folder's files and their write times. The anonymous helpers turn records into JSON objects for
 * writing and read typed members back, with a member of the wrong JSON type treated as absent.
 * SaveCache sets lastScan_ only on success, and Rescan and SaveCache both report through
 * lastError_.
 */
#include "ide/esp32/drivers/driver_cache.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <stdexcept>
#include <string>

#include "ide/esp32/core/esp32_json.h"
#include "ide/esp32/drivers/driver_text.h"
#include "ide/shell/core/project/project_paths.h"
#include "ide/shell/core/settings/ide_paths.h"
#include "ide/shell/core/staged_write.h"

namespace {

// Used both to write "generated" and "fileDate" and to read them back, so whole seconds are the
// finest step kept; a lastScan_ read back from the cache is cut to the second.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss");
// Prepended to each relative path on rescan and stripped again, ASCII case ignored, on load before
// the rest is joined onto driversFolder_.
const QByteArray kRelativePrefix = "drivers/";

// Copies the bytes unchanged, including any that are not UTF-8; SaveCache's dump replaces invalid
// sequences instead of throwing.
std::string bytes(const QByteArray& text) { return std::string(text.constData(), static_cast<size_t>(text.size())); }

// The member of that JSON type, or nothing (missing or of another type).
const OrderedJson* member(const OrderedJson& object, const char* name, OrderedJson::value_t type) {
  auto found = object.find(name);
  if (found == object.end()) return nullptr;
  // A non-negative integer parsed from JSON is stored as number_unsigned, so an exact type compare
  // would miss it; is_number_integer accepts both signed and unsigned.
  const bool integer = type == OrderedJson::value_t::number_integer;
  if (integer ? !found->is_number_integer() : found->type() != type) return nullptr;
  return &*found;
}

// Leaves the field untouched when the member is missing or not a string, so a default set
// beforehand survives, as LoadCache does for Version and Category.
void readText(const OrderedJson& object, const char* name, QByteArray& field) {
  if (const OrderedJson* value = member(object, name, OrderedJson::value_t::string)) {
    const auto& text = value->get_ref<const std::string&>();
    field = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
  }
}

QString readString(const OrderedJson& object, const char* name) {
  QByteArray text;
  readText(object, name, text);
  return QString::fromUtf8(text);
}

// The time of a cache text; throws for a text that is not one.
QDateTime readTime(const QString& text) {
  // Must match the format exactly; "2024-03-05T10:20:30" parses, while a value with a zone suffix
  // or milliseconds does not and throws, which LoadCache turns into false.
  QDateTime time = QDateTime::fromString(text, kTimeFormat);
  if (!time.isValid()) throw std::runtime_error("bad time " + text.toStdString());
  return time;
}

// A plain name of a file in its folder.
bool isBareFileName(const QString& name) {
  // Rejects ".", ".." and any separator, so the cached file name can only name an entry directly
  // inside a folder.
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

OrderedJson methodJson(const TMethodInfo& method) {
  OrderedJson json = OrderedJson::object();
  json["name"] = bytes(method.Name);
  json["params"] = bytes(method.ParamsText);
  json["returns"] = bytes(method.Returns);
  json["desc"] = bytes(method.Desc);
  // The detail list is written only when the parser found parameters; LoadCache never reads it
  // back.
  if (!method.Params.empty()) {
    OrderedJson details = OrderedJson::array();
    for (const TMethodParam& param : method.Params) {
      details.push_back({{"name", bytes(param.Name)}, {"type", bytes(param.ParamType)}, {"desc", bytes(param.Desc)}});
    }
    json["paramsDetail"] = std::move(details);
  }
  return json;
}

OrderedJson driverJson(const TDriverMetadata& driver) {
  OrderedJson json = OrderedJson::object();
  // The id is the lower-cased name, for example "BMP280" becomes "bmp280".
  json["id"] = bytes(AsciiLower(driver.DriverName));
  json["name"] = bytes(driver.DriverName);
  json["file"] = driver.FileName.toStdString();
  json["path"] = driver.RelativePath.toStdString();
  json["version"] = bytes(driver.Version);
  json["description"] = bytes(driver.Description);
  json["category"] = bytes(driver.Category);
  json["chip"] = bytes(driver.Chip);
  json["i2c_addr"] = bytes(driver.I2CAddrText);
  // The address parsed from the text, so "0x3C" is written as 60.
  json["i2c_addr_dec"] = driver.I2CAddress;
  json["author"] = bytes(driver.Author);
  // Icon and default instance are derived from the category at write time and are not read back by
  // LoadCache.
  json["icon"] = (CategoryToIcon(driver.Category)).toStdString();
  json["defaultInstance"] = bytes(DefaultInstanceName(driver.DriverName, driver.Category));
  if (!driver.Hardware.isEmpty()) json["hardware"] = bytes(driver.Hardware);
  if (!driver.Url.isEmpty()) json["url"] = bytes(driver.Url);
  if (!driver.Date.isEmpty()) json["dateCreated"] = bytes(driver.Date);
  // An invalid FileDate formats as an empty string, which LoadCache reads back as
  // 2000-01-01T00:00:00.
  json["fileDate"] = (driver.FileDate.toString(kTimeFormat)).toStdString();
  json["fileSize"] = driver.FileSize;
  OrderedJson methods = OrderedJson::array();
  for (const TMethodInfo& method : driver.Methods) methods.push_back(methodJson(method));
  json["methods"] = std::move(methods);
  if (!driver.ExampleTemplate.isEmpty()) json["exampleTemplate"] = bytes(driver.ExampleTemplate);
  return json;
}

}  // namespace

TDriverCacheManager::TDriverCacheManager(const QString& driversFolder) : driversFolder_(driversFolder) {
  // The trailing '/' lets plain concatenation build child paths: "/lib" becomes "/lib/", and the
  // cache file is "/lib/drivers.cache.json".
  if (!driversFolder_.endsWith(QLatin1Char('/'))) driversFolder_ += QLatin1Char('/');
  cacheFile_ = driversFolder_ + QStringLiteral("drivers.cache.json");
  EnsureFolder(driversFolder_);
}

void TDriverCacheManager::EnsureLoaded() {
  // A missing or unusable cache goes straight to Rescan; a usable one clears the last error and is
  // rescanned only when stale.
  if (QFileInfo::exists(cacheFile_) && LoadCache()) {
    lastError_.clear();
    if (IsCacheStale()) Rescan();
    return;
  }
  Rescan();
}

bool TDriverCacheManager::LoadCache() {
  try {
    OrderedJson root;
    QString error;
    // Any read failure or a non-object root returns before anything is changed, so the previous
    // list stays.
    if (!ReadJsonFileAt(cacheFile_, root, error) || !root.is_object()) return false;
    const OrderedJson* version = member(root, "version", OrderedJson::value_t::string);
    // Only the exact version "1.0" is accepted; any other value forces a rescan.
    if (version == nullptr || version->get<std::string>() != "1.0") return false;
    // Kept in a local copy and committed only at the end, so a failure leaves lastScan_ unchanged;
    // without "generated" the previous value stays, invalid when never scanned.
    QDateTime lastScan = lastScan_;
    const QString generated = readString(root, "generated");
    if (!generated.isEmpty()) lastScan = readTime(generated);

    // Built in a local array and moved into Drivers only after every entry passed, so one bad
    // entry rejects the whole file.
    TDriverMetadataArray drivers;
    if (const OrderedJson* list = member(root, "drivers", OrderedJson::value_t::array)) {
      for (const OrderedJson& entry : *list) {
        if (!entry.is_object()) return false;
        TDriverMetadata driver;
        readText(entry, "name", driver.DriverName);
        driver.FileName = readString(entry, "file");
        driver.RelativePath = readString(entry, "path");
        // Defaults are set before reading, because readText leaves the field as it is when the
        // member is absent.
        driver.Version = "1.0.0";
        readText(entry, "version", driver.Version);
        readText(entry, "description", driver.Description);
        driver.Category = "other";
        readText(entry, "category", driver.Category);
        readText(entry, "chip", driver.Chip);
        readText(entry, "i2c_addr", driver.I2CAddrText);
        if (const OrderedJson* address = member(entry, "i2c_addr_dec", OrderedJson::value_t::number_integer)) {
          driver.I2CAddress = address->get<int32_t>();
        }
        readText(entry, "author", driver.Author);
        readText(entry, "hardware", driver.Hardware);
        readText(entry, "url", driver.Url);
        readText(entry, "dateCreated", driver.Date);
        const QString fileDate = readString(entry, "fileDate");
        // A missing date becomes a fixed early time; a malformed one throws and rejects the file.
        driver.FileDate = readTime(fileDate.isEmpty() ? QStringLiteral("2000-01-01T00:00:00") : fileDate);
        if (const OrderedJson* size = member(entry, "fileSize", OrderedJson::value_t::number_integer)) {
          driver.FileSize = size->get<int64_t>();
        }
        if (const OrderedJson* methods = member(entry, "methods", OrderedJson::value_t::array)) {
          for (const OrderedJson& item : *methods) {
            TMethodInfo method;
            // A method item that is not an object still adds a method, empty except for Returns
            // "void".
            method.Returns = "void";
            if (item.is_object()) {
              readText(item, "name", method.Name);
              readText(item, "params", method.ParamsText);
              readText(item, "returns", method.Returns);
              readText(item, "desc", method.Desc);
            }
            driver.Methods.push_back(std::move(method));
          }
        }
        readText(entry, "exampleTemplate", driver.ExampleTemplate);

        // The cache is an ordinary file of the user's library: an entry that
        // names a file outside the library makes it unusable.
        QString relative = driver.RelativePath;
        // For example "drivers\sub\x.zrv" becomes "sub/x.zrv" and then driversFolder_ +
        // "sub/x.zrv", which must pass IsInsideFolder or the whole cache is refused.
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (StartsWithIgnoringAsciiCase(relative.toUtf8(), kRelativePrefix)) relative = relative.mid(kRelativePrefix.size());
        if (relative.isEmpty() || !isBareFileName(driver.FileName)) return false;
        driver.FilePath = driversFolder_ + relative;
        if (!IsInsideFolder(driver.FilePath, driversFolder_)) return false;
        // Validity here rests only on a non-empty name; the entry is not parsed again.
        driver.IsValid = !driver.DriverName.isEmpty();
        drivers.push_back(std::move(driver));
      }
    }
    Drivers = std::move(drivers);
    lastScan_ = lastScan;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TDriverCacheManager::IsCacheStale() const {
  if (!lastScan_.isValid()) return true;
  const QStringList files = ListDriverFiles(driversFolder_);
  // A different count catches driver files added or removed since the list was built.
  if (files.size() != Count()) return true;
  for (const QString& file : files) {
    // Any file written after the scan time makes the cache stale.
    if (QFileInfo(file).lastModified() > lastScan_) return true;
  }
  return false;
}

void TDriverCacheManager::Rescan() {
  lastError_.clear();
  const QString folderPath = QDir::cleanPath(driversFolder_);
  const QFileInfo folder(folderPath);
  // The error is recorded but the scan still runs; on a missing folder ListDriverFiles finds
  // nothing, so Drivers ends up empty and nothing is saved.
  if (!folder.isDir()) {
    lastError_ = (folder.exists() ? QStringLiteral("the driver library is not a folder: ")
                                  : QStringLiteral("the driver library folder does not exist: ")) +
                 folderPath;
  } else if (!folder.isReadable() || !folder.isExecutable()) {
    lastError_ = QStringLiteral("the driver library folder cannot be read: ") + folderPath;
  }
  Drivers.clear();
  const QDir library(driversFolder_);
  for (const QString& file : ListDriverFiles(driversFolder_)) {
    TDriverMetadata driver = DriverParser.ParseFile(file);
    if (!driver.IsValid) continue;
    // For "/lib/sensors/bmp.zrv" under "/lib/" this gives "drivers/sensors/bmp.zrv".
    driver.RelativePath = QString::fromUtf8(kRelativePrefix) + library.relativeFilePath(file);
    Drivers.push_back(std::move(driver));
  }
  // Nothing to write into a folder that is not there.
  if (lastError_.isEmpty()) SaveCache();
}

bool TDriverCacheManager::SaveCache() {
  try {
    // Taken before writing and stored in lastScan_ only once the write succeeded.
    const QDateTime now = QDateTime::currentDateTime();
    OrderedJson root = OrderedJson::object();
    root["version"] = "1.0";
    root["generated"] = (now.toString(kTimeFormat)).toStdString();
    root["driversPath"] = driversFolder_.toStdString();
    root["count"] = Drivers.size();
    OrderedJson list = OrderedJson::array();
    for (const TDriverMetadata& driver : Drivers) list.push_back(driverJson(driver));
    root["drivers"] = std::move(list);
    // Two-space indent, no ASCII escaping, and invalid UTF-8 replaced rather than raising an
    // exception.
    const std::string text = root.dump(2, ' ', false, OrderedJson::error_handler_t::replace);
    QString error;
    if (!WriteFileStaged(cacheFile_, QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error)) {
      lastError_ = QStringLiteral("the driver cache cannot be written: ") + cacheFile_ + QStringLiteral(": ") + error;
      return false;
    }
    lastScan_ = now;
    return true;
  } catch (const std::exception& failure) {
    lastError_ = QStringLiteral("the driver cache cannot be written: ") + cacheFile_ + QStringLiteral(": ") +
                 QString::fromUtf8(failure.what());
    return false;
  }
}

TDriverMetadata TDriverCacheManager::GetDriver(int index) const {
  // Out-of-range indexes return a default record whose IsValid is false.
  if (index < 0 || index >= Count()) return {};
  return Drivers[static_cast<size_t>(index)];
}

TDriverMetadata TDriverCacheManager::FindByName(const QByteArray& name) const {
  for (const TDriverMetadata& driver : Drivers) {
    // Returns the first match in scan order.
    if (EqualIgnoringAsciiCase(driver.DriverName, name)) return driver;
  }
  return {};
}

TDriverMetadataArray TDriverCacheManager::GetByCategory(const QByteArray& category) const {
  TDriverMetadataArray found;
  for (const TDriverMetadata& driver : Drivers) {
    if (EqualIgnoringAsciiCase(driver.Category, category)) found.push_back(driver);
  }
  return found;
}

TDriverMetadataArray TDriverCacheManager::Search(const QByteArray& text) const {
  const QByteArray wanted = AsciiLower(text);
  TDriverMetadataArray found;
  for (const TDriverMetadata& driver : Drivers) {
    if (AsciiLower(driver.DriverName).contains(wanted) || AsciiLower(driver.Description).contains(wanted) ||
        AsciiLower(driver.Chip).contains(wanted)) {
      found.push_back(driver);
    }
  }
  return found;
}

QStringList TDriverCacheManager::ListDriverFiles(const QString& folder) {
  QStringList files;
  const QDir dir(folder);
  // Files of this folder come first, sorted by name; then each subfolder is listed recursively,
  // which makes the order depth-first.
  for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*.zrv")}, QDir::Files, QDir::Name)) {
    files << file.filePath();
  }
  // NoSymLinks keeps linked folders out, so a link cannot make the recursion loop.
  for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
    files << ListDriverFiles(sub.filePath());
  }
  return files;
}
