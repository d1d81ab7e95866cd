// The ESP32 tools' readers of outside files and replies: hardware profiles,
// device profiles, the driver cache and driver files, partition tables, and
// the I2C agent's reply. Each is handed JSON nested 200,000 deep, an object
// of 100,000 members (1.1 MB), a FIFO and a link to /dev/zero: it answers,
// without hanging, and refuses what it cannot use with the reason. How fast
// the reader is, bench/ measures.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "ide/esp32/core/device_profile_store.h"
#include "ide/esp32/core/esp32_settings.h"
#include "ide/esp32/core/hw_profile.h"
#include "ide/esp32/core/partition_csv.h"
#include "ide/esp32/drivers/driver_cache.h"
#include "ide/esp32/drivers/driver_parser.h"
#include "ide/esp32/drivers/i2c_agent_protocol.h"
#include "ide/shell/core/staged_write.h"
#include "support/hostile_files.h"
#include "temp_folder.h"

namespace esp32_readers {

// What a reader made of a file: whether it took it, and the problem it told.
struct Outcome {
  bool read = false;
  QString problem;
};

// What a reader must make of each kind of file: nothing expected (the kind
// does not apply), or whether it is taken and a text its problem holds.
struct Expected {
  bool applies = true;
  bool read = false;
  const char* problem = nullptr;
};

constexpr Expected kNotApplicable{false, false, nullptr};
constexpr const char* kTooDeep = "JSON nested deeper than 256 levels";

struct Reader {
  const char* name;
  const char* fileName;  // where the hostile file goes, below the test's folder
  std::function<Outcome(const QString& folder, const QString& path)> read;
  Expected expected[std::size(kHostileFiles)];  // in the order of kHostileFiles
};

const Reader kReaders[] = {
    {"hardware profile (Apply, Import)",
     "HWProfiles/board.zhp",
     [](const QString&, const QString& path) {
       Esp32Settings settings;
       const Esp32ApplyResult result = ApplyHWProfileFile(settings, path);
       return Outcome{result.ok(), result.error};
     },
     {{true, false, kTooDeep},
      {true, true, nullptr},  // unknown members: the defaults
      {true, false, "is not a regular file"},
      {true, false, "is not a regular file"}}},
    {"hardware profile summary",
     "HWProfiles/board.zhp",
     [](const QString&, const QString& path) {
       const QString summary = HWProfileSummary(path);
       return Outcome{!summary.isEmpty(), summary};
     },
     {{true, false, nullptr},
      {true, true, "Unknown chip | Display: not configured | SD: off | Audio: off"},
      {true, false, nullptr},
      {true, false, nullptr}}},
    {"device profiles",
     "Config/ESP32/device_profiles.json",
     [](const QString&, const QString& path) {
       TESP32DeviceStore store(path);
       store.Load();
       return Outcome{store.LastError().isEmpty(), store.LastError()};
     },
     {{true, false, kTooDeep},
      {true, false, "does not contain a valid profiles array"},
      {true, false, "is not a regular file"},
      {true, false, "device_profiles.json is a symbolic link (refused)"}}},  // read as it is written: never through a link
    {"driver cache",
     "DriversI2C/drivers.cache.json",
     [](const QString& folder, const QString&) {
       // Not usable: rescanned and written anew, unless it cannot be replaced.
       TDriverCacheManager cache(folder + "/DriversI2C");
       cache.EnsureLoaded();
       return Outcome{cache.LastError().isEmpty() && cache.LastScan().isValid(), cache.LastError()};
     },
     {{true, true, nullptr},
      {true, true, nullptr},
      {true, false, "drivers.cache.json: not a regular file"},
      {true, false, "drivers.cache.json: not a regular file"}}},
    {"driver file",
     "DriversI2C/sensor/DRV_HOSTILE.zrv",
     [](const QString&, const QString& path) {
       TDriverParser parser;
       const TDriverMetadata driver = parser.ParseFile(path);
       return Outcome{driver.IsValid, driver.ErrorMessage};
     },
     {{true, false, "Falta tag @driver"},
      {true, false, "Falta tag @driver"},
      {true, false, "Error al leer archivo: not a regular file"},
      {true, false, "Error al leer archivo: not a regular file"}}},
    {"driver library scan",
     "DriversI2C/sensor/DRV_HOSTILE.zrv",
     [](const QString& folder, const QString&) {
       TDriverCacheManager cache(folder + "/DriversI2C");
       cache.Rescan();
       return Outcome{cache.LastError().isEmpty() && cache.Count() == 0, cache.LastError()};
     },
     {{true, true, nullptr}, {true, true, nullptr}, {true, true, nullptr}, {true, true, nullptr}}},
    {"partition table",
     "Build/Deploy/partitions.csv",
     [](const QString&, const QString& path) {
       QString error;
       const int64_t offset = GetPartitionOffsetFromCSV(path, QStringLiteral("storage"), &error);
       return Outcome{error.isEmpty() && offset == 0, error};
     },
     {{true, true, nullptr},
      {true, false, "partition table is too large: "},  // 1.1 MB: no table is that long
      {true, false, "partition table is not a regular file: "},
      {true, false, "partition table is not a regular file: "}}},
    {"I2C agent reply",
     "agent/reply.txt",
     [](const QString&, const QString& path) {
       QByteArray line;
       EXPECT_TRUE(ReadWholeFile(path, &line));
       TZorvI2CAgentResponse response;
       QString error;
       const bool read = ReadI2CAgentReply(line, response, &error);
       return Outcome{read, read ? response.ErrorMessage : error};
     },
     {{true, false, kTooDeep},
      {true, true, "Agent returned ok=false without an error object."},
      kNotApplicable,
      kNotApplicable}},
};

TEST(Esp32Readers, HostileFilesAreRefusedOrReadQuickly) {
  for (const Reader& reader : kReaders) {
    for (size_t index = 0; index < std::size(kHostileFiles); ++index) {
      const HostileFile kind = kHostileFiles[index];
      const Expected& expected = reader.expected[index];
      if (!expected.applies) continue;
      const std::string what = std::string(reader.name) + " / " + HostileFileName(kind);
      TestTempFolder temp("esp32-readers");
      const QString folder = QString::fromStdString(temp.str());
      const QString path = folder + QLatin1Char('/') + QLatin1String(reader.fileName);
      MakeHostileFile(kind, path.toStdString());
      std::optional<Outcome> outcome;
      ASSERT_TRUE(FinishesWithin(kHangSeconds, [&] { outcome = reader.read(folder, path); })) << what << " hangs";
      EXPECT_EQ(outcome->read, expected.read) << what << ": " << outcome->problem.toStdString();
      if (expected.problem != nullptr) {
        EXPECT_TRUE(outcome->problem.contains(QLatin1String(expected.problem)))
            << what << ": " << outcome->problem.toStdString();
      }
    }
  }
}

}  // namespace esp32_readers
