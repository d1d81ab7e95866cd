// The driver cache in temporary library folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ide/esp32/core/esp32_json.h"
#include "ide/esp32/drivers/driver_cache.h"

namespace {

QByteArray driverText(const char* name, const char* chip, const char* category, const char* description) {
  return QByteArray("// @driver ") + name + "\n// @chip " + chip + "\n// @category " + category +
         "\n// @description " + description +
         "\n// @i2c_addr 0x76\n// @default_sda 21\n// @default_scl 22\nclass " + name +
         "\n  // @method readReg\n  // @param reg int Registro\n  // @desc Lee\n  def readReg(reg)\n  end\nend\n";
}

// Writes a file and dates it `age` seconds before now (negative: in the future).
void writeFile(const QString& path, const QByteArray& data, int age = 3600) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(data);
  ASSERT_TRUE(file.flush());  // else the write at close dates the file again
  // The age is subtracted from now, so the default 3600 dates the file an hour back, before any
  // cache written later in the test, while -5 dates it five seconds ahead, newer than a cache
  // written a moment earlier whatever the timing.
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime));
}

// EXPECT rather than ASSERT because gtest's ASSERT macros need a function returning void, and this
// one returns the parsed JSON.
OrderedJson readJson(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return ParseJsonText(file.readAll().toStdString());
}

void writeJson(const QString& path, const OrderedJson& json) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // Written with a two-space indent, the layout the manager's own cache file has; the file is
  // dated now, after the library files that writeFile dates an hour back.
  file.write(QByteArray::fromStdString(json.dump(2)));
}

// Each test gets its own temporary directory, and the library folder under it does not exist until
// a TDriverCacheManager is constructed on it.
class DriverCacheTest : public ::testing::Test {
 protected:
  QString library() const { return temp_.path() + "/config/DriversI2C"; }
  QString cacheFile() const { return library() + "/drivers.cache.json"; }

  // Two drivers: one at the top, one two folders down.
  void writeLibrary() {
    writeFile(library() + "/DRV_SSD1306.zrv", driverText("SSD1306", "ssd1306", "display", "OLED 128x64"));
    // The category is written "Sensor" here; the cache entry holds "sensor", and
    // GetByCategory("SENSOR") still finds it.
    writeFile(library() + "/drivers/sensor/DRV_BME280.zrv", driverText("BME280", "bme280", "Sensor", "Ambiente"));
    // A file with no tags is scanned but yields no driver, so the library holds three files and
    // two drivers.
    writeFile(library() + "/broken.zrv", "// no tags\n");
  }

  QTemporaryDir temp_;
};

TEST_F(DriverCacheTest, FirstStartMakesTheFolderAndAnEmptyCache) {
  ASSERT_FALSE(QFileInfo::exists(library()));
  TDriverCacheManager cache(library());
  EXPECT_TRUE(QFileInfo(library()).isDir());
  EXPECT_EQ(cache.DriversFolder(), library() + "/");
  // LastScan stays invalid after construction and becomes valid only once EnsureLoaded has run.
  EXPECT_FALSE(cache.LastScan().isValid());
  cache.EnsureLoaded();
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_TRUE(cache.LastScan().isValid());

  QFile file(cacheFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  // The raw text is checked as well as the parsed value: version is a string, at the two-space
  // indent.
  EXPECT_TRUE(text.contains("\n  \"version\": \"1.0\",\n")) << text.toStdString();
  const OrderedJson json = ParseJsonText(text.toStdString());
  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  // OrderedJson keeps members in file order, so this pins the order in which the manager writes
  // the root members.
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "generated", "driversPath", "count", "drivers"}));
  EXPECT_EQ(json["count"], 0);
  EXPECT_EQ(json["drivers"], OrderedJson::array());
  EXPECT_EQ(json["driversPath"], (library() + "/").toStdString());
  EXPECT_TRUE(QDateTime::fromString(QString::fromStdString(json["generated"].get<std::string>()),
                                    QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"))
                  .isValid());
}

TEST_F(DriverCacheTest, RescanWritesEveryValidDriverAndAReloadKeepsItsPath) {
  writeLibrary();
  TDriverCacheManager scanned(library());
  scanned.Rescan();
  ASSERT_EQ(scanned.Count(), 2);  // the file without tags is left out
  // A folder's files come before its subfolders.
  EXPECT_EQ(scanned.GetDriver(0).DriverName, "SSD1306");
  const TDriverMetadata fresh = scanned.GetDriver(1);
  // The relative path is "drivers/" followed by the path inside the library, hence the doubled
  // folder for library/drivers/sensor/DRV_BME280.zrv.
  EXPECT_EQ(fresh.RelativePath, QStringLiteral("drivers/drivers/sensor/DRV_BME280.zrv"));
  // The scanned path is compared after cleanPath, while the path rebuilt from the cache on reload
  // is compared as it stands.
  EXPECT_EQ(QDir::cleanPath(fresh.FilePath), library() + "/drivers/sensor/DRV_BME280.zrv");
  EXPECT_TRUE(fresh.HasDefaultPins);
  ASSERT_EQ(fresh.Methods.size(), 1u);
  ASSERT_EQ(fresh.Methods[0].Params.size(), 1u);

  const OrderedJson json = readJson(cacheFile());
  EXPECT_EQ(json["count"], 2);
  const OrderedJson& entry = json["drivers"][1];
  std::vector<std::string> keys;
  for (const auto& item : entry.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "file", "path", "version", "description", "category",
                                            "chip", "i2c_addr", "i2c_addr_dec", "author", "icon", "defaultInstance",
                                            "fileDate", "fileSize", "methods"}));
  EXPECT_EQ(entry["id"], "bme280");
  EXPECT_EQ(entry["path"], "drivers/drivers/sensor/DRV_BME280.zrv");
  EXPECT_EQ(entry["category"], "sensor");
  // The @i2c_addr tag 0x76 from driverText is stored as 7*16+6 = 118.
  EXPECT_EQ(entry["i2c_addr_dec"], 118);
  // Icon and default instance are not tags in driverText; they follow from the driver's category.
  EXPECT_EQ(entry["icon"], "thermometer");
  EXPECT_EQ(entry["defaultInstance"], "sensor");
  // The detail keeps the whole @param text after the tag, type and description included, whereas a
  // reload keeps only the name.
  EXPECT_EQ(entry["methods"][0]["paramsDetail"][0]["desc"], "reg int Registro");

  // A second manager reads the file the first one wrote, with no scan of its own.
  TDriverCacheManager loaded(library());
  ASSERT_TRUE(loaded.LoadCache());
  ASSERT_EQ(loaded.Count(), 2);
  const TDriverMetadata cached = loaded.GetDriver(1);
  EXPECT_TRUE(cached.IsValid);
  EXPECT_EQ(cached.RelativePath, fresh.RelativePath);
  EXPECT_EQ(cached.FilePath, library() + "/drivers/sensor/DRV_BME280.zrv");
  EXPECT_EQ(cached.FileName, QStringLiteral("DRV_BME280.zrv"));
  EXPECT_EQ(cached.FileSize, fresh.FileSize);
  // Compared as ISO strings, which carry whole seconds only, so parts of a second in the file time
  // do not count.
  EXPECT_EQ(cached.FileDate.toString(Qt::ISODate), fresh.FileDate.toString(Qt::ISODate));
  EXPECT_EQ(cached.Description, "Ambiente");
  // Neither parameter details nor default pins are kept in the cache.
  EXPECT_EQ(cached.DefaultSDA, 0);
  EXPECT_EQ(cached.DefaultSCL, 0);
  EXPECT_FALSE(cached.HasDefaultPins);
  ASSERT_EQ(cached.Methods.size(), 1u);
  EXPECT_TRUE(cached.Methods[0].Params.empty());
  EXPECT_EQ(cached.Methods[0].ParamsText, "reg");
  EXPECT_EQ(cached.Methods[0].Desc, "Lee");
}

TEST_F(DriverCacheTest, QueriesAndRecordsOutsideTheList) {
  writeLibrary();
  TDriverCacheManager cache(library());
  cache.EnsureLoaded();
  ASSERT_EQ(cache.Count(), 2);
  // Both -1 and Count() fall just outside 0..Count()-1 and give default metadata.
  EXPECT_EQ(cache.GetDriver(-1), TDriverMetadata{});
  EXPECT_EQ(cache.GetDriver(cache.Count()), TDriverMetadata{});
  // The name is matched without regard to case.
  EXPECT_EQ(cache.FindByName("bme280").DriverName, "BME280");
  EXPECT_EQ(cache.FindByName("nothing"), TDriverMetadata{});
  ASSERT_EQ(cache.Search("BME").size(), 1u);  // the chip is written bme280
  EXPECT_EQ(cache.Search("BME")[0].Chip, "bme280");
  EXPECT_EQ(cache.Search("oled").size(), 1u);  // the description
  // An empty query matches every driver.
  EXPECT_EQ(cache.Search("").size(), 2u);
  EXPECT_TRUE(cache.Search("zzz").empty());
  ASSERT_EQ(cache.GetByCategory("SENSOR").size(), 1u);
  EXPECT_EQ(cache.GetByCategory("SENSOR")[0].DriverName, "BME280");
}

TEST_F(DriverCacheTest, TouchedAddedAndDeletedFilesCauseARescan) {
  writeLibrary();
  // An invalid driver file counts among the files but not the drivers, so
  // it would make every load rescan.
  ASSERT_TRUE(QFile::remove(library() + "/broken.zrv"));
  // A short-lived manager writes the cache, newer than the hour-old driver files.
  TDriverCacheManager(library()).EnsureLoaded();
  const QString bme = library() + "/drivers/sensor/DRV_BME280.zrv";

  // An edit dated before the cache: the cache is used as it is.
  writeFile(bme, driverText("BME280", "bme280", "sensor", "Edited"));
  {
    TDriverCacheManager cache(library());
    cache.EnsureLoaded();
    EXPECT_EQ(cache.FindByName("BME280").Description, "Ambiente");
  }
  // Touched: newer than the cache.
  writeFile(bme, driverText("BME280", "bme280", "sensor", "Edited"), -5);
  {
    TDriverCacheManager cache(library());
    cache.EnsureLoaded();
    EXPECT_EQ(cache.FindByName("BME280").Description, "Edited");
  }
  // Dated back an hour again, so that the next rescan can only come from the added file.
  writeFile(bme, driverText("BME280", "bme280", "sensor", "Edited"));
  // Added, with an old date.
  writeFile(library() + "/rtc/DRV_DS3231.zrv", driverText("DS3231", "ds3231", "rtc", "Reloj"));
  {
    // The added file is older than the cache, so only the changed number of files can trigger this
    // rescan.
    TDriverCacheManager cache(library());
    cache.EnsureLoaded();
    EXPECT_EQ(cache.Count(), 3);
    EXPECT_EQ(cache.FindByName("DS3231").Category, "rtc");
  }
  // Deleted.
  ASSERT_TRUE(QFile::remove(bme));
  {
    // Deletion likewise leaves no newer file, only one file fewer than the cache lists.
    TDriverCacheManager cache(library());
    cache.EnsureLoaded();
    EXPECT_EQ(cache.Count(), 2);
    EXPECT_EQ(cache.FindByName("BME280"), TDriverMetadata{});
  }
}

// A cache that could be used but is not: the library is rescanned and the
// file rewritten.
TEST_F(DriverCacheTest, UnusableCachesAreReplacedByARescan) {
  writeLibrary();
  // A valid driver just outside the library, in its parent folder, which the hostile paths below
  // point at.
  writeFile(temp_.path() + "/config/outside.zrv", driverText("Outside", "outside", "misc", "Not in the library"));
  TDriverCacheManager(library()).EnsureLoaded();
  const OrderedJson good = readJson(cacheFile());
  const std::string future = QDateTime::currentDateTime().addSecs(3600).toString("yyyy-MM-dd'T'HH:mm:ss").toStdString();

  const struct {
    const char* what;
    const char* member;  // of the first driver entry; empty: of the root
    OrderedJson value;
  } cases[] = {
      {"version 1.1", "", {{"version", "1.1"}}},
      {"version as a number", "", {{"version", 1.0}}},
      {"bad generated time", "", {{"generated", "yesterday"}}},
      {"path leaving the folder", "path", "drivers/../../outside.zrv"},
      {"path that is the folder's parent", "path", "../outside.zrv"},
      {"file with a folder", "file", "../outside.zrv"},
      {"file that is a path", "file", "sub/DRV_SSD1306.zrv"},
      {"bad file date", "fileDate", "31/01/2025"},
  };
  for (const auto& item : cases) {
    OrderedJson hostile = good;
    // An hour ahead, the generated time makes the cache newer than every file, so only the content
    // checks can reject it; the "Ghost" name shows whether entries were taken from this file.
    hostile["generated"] = future;
    hostile["drivers"][0]["name"] = "Ghost";
    // An empty member means the change applies to root members, merged over the good file's root.
    if (std::string(item.member).empty()) {
      for (const auto& change : item.value.items()) hostile[change.key()] = change.value();
    } else {
      hostile["drivers"][0][item.member] = item.value;
    }
    writeJson(cacheFile(), hostile);

    TDriverCacheManager cache(library());
    cache.EnsureLoaded();
    EXPECT_EQ(cache.Count(), 2) << item.what;
    EXPECT_EQ(cache.FindByName("Ghost"), TDriverMetadata{}) << item.what;
    // Neither the renamed entry nor the driver outside the library may appear: the library was
    // rescanned instead.
    EXPECT_EQ(cache.FindByName("Outside"), TDriverMetadata{}) << item.what;
    for (int index = 0; index < cache.Count(); ++index) {
      EXPECT_TRUE(cache.GetDriver(index).FilePath.startsWith(library() + "/")) << item.what;
    }
    const OrderedJson rewritten = readJson(cacheFile());
    // The rescan rewrites the file, restoring version "1.0" and the scanned first driver's name.
    EXPECT_EQ(rewritten["version"], "1.0") << item.what;
    EXPECT_EQ(rewritten["drivers"][0]["name"], "SSD1306") << item.what;
  }
}

TEST_F(DriverCacheTest, MembersOfAnotherTypeGiveTheirDefaults) {
  // An hour-ahead generated time keeps the hand-made cache from being stale, so the typed defaults
  // are seen through LoadCache rather than a rescan.
  const std::string future = QDateTime::currentDateTime().addSecs(3600).toString("yyyy-MM-dd'T'HH:mm:ss").toStdString();
  writeFile(library() + "/DRV_X.zrv", driverText("X", "x", "misc", "d"));
  OrderedJson method = {{"name", "m"}, {"returns", false}};
  // Version as a number gives "1.0.0", a null category gives "other", the decimal address as a
  // string gives 0, a fractional size gives 0, and the missing fileDate gives 2000-01-01.
  OrderedJson entry = {{"name", "X"},          {"file", "DRV_X.zrv"},  {"path", "drivers/DRV_X.zrv"},
                       {"version", 2},         {"category", nullptr},  {"i2c_addr_dec", "118"},
                       {"fileSize", 1.5}};
  entry["methods"] = OrderedJson::array({method});
  // No driversPath member; FilePath is still rebuilt from the library folder and the file name.
  OrderedJson cache = {{"version", "1.0"}, {"generated", future}, {"count", 1}};
  cache["drivers"] = OrderedJson::array({entry});
  writeJson(cacheFile(), cache);
  TDriverCacheManager manager(library());
  ASSERT_TRUE(manager.LoadCache());
  const TDriverMetadata driver = manager.GetDriver(0);
  EXPECT_TRUE(driver.IsValid);
  EXPECT_EQ(driver.Version, "1.0.0");
  EXPECT_EQ(driver.Category, "other");
  EXPECT_EQ(driver.I2CAddress, 0);
  EXPECT_EQ(driver.FileSize, 0);
  EXPECT_EQ(driver.FileDate.toString(Qt::ISODate), QStringLiteral("2000-01-01T00:00:00"));
  ASSERT_EQ(driver.Methods.size(), 1u);
  EXPECT_EQ(driver.Methods[0].Returns, "void");
  EXPECT_EQ(driver.FilePath, library() + "/DRV_X.zrv");
  // One file, one entry and a generated time ahead of the file leave nothing to make the cache
  // stale.
  EXPECT_FALSE(manager.IsCacheStale());
}

TEST_F(DriverCacheTest, LinksToFoldersAreNotFollowed) {
  writeLibrary();
  writeFile(temp_.path() + "/elsewhere/DRV_FAR.zrv", driverText("Far", "far", "misc", "x"));
  // QFile::link makes a symbolic link to a folder outside the library holding one more driver.
  ASSERT_TRUE(QFile::link(temp_.path() + "/elsewhere", library() + "/linked"));
  TDriverCacheManager cache(library());
  cache.Rescan();
  // Only the library's own two drivers: the linked folder's driver is not reached.
  EXPECT_EQ(cache.Count(), 2);
  EXPECT_EQ(cache.FindByName("Far"), TDriverMetadata{});
}

}  // namespace
