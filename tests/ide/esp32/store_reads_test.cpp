// How the device profile store reads its file: the way it is written, never
// through a link (as the file, as ESP32 or as Config) and creating nothing;
// through a held project folder, in that folder whatever took its path; and
// recording what it read and wrote, so that a change on disk meanwhile shows.
#include <sys/stat.h>

#include "ide/esp32/core/project_folders.h"
#include "ide/esp32/link_support.h"
#include "ide/esp32/store_support.h"

namespace {

constexpr char kTheirs[] =
    R"({"schema_version":1,"profiles":[{"profile_id":"board","name":"Theirs","last_com_port":"","chip":"ESP32",)"
    R"("flash_size":"","source_hw_profile":"","config":{"wifi":{"password":"their-secret"},)"
    R"("audio":{"sample_rate":44100}}}]})";

// The store of the project: by its path, or through the project folder held.
struct Reach {
  const char* name;
  bool held;
};
constexpr Reach kReaches[] = {{"by path", false}, {"through the held project", true}};

class StoreReadTest : public Esp32StoreTest {
 protected:
  QString outside() const { return project() + "/../outside"; }

  std::unique_ptr<TESP32DeviceStore> storeBy(const Reach& reach, GuardedFolder& held) {
    if (!reach.held) return makeStore();
    QString error;
    EXPECT_TRUE(OpenHeldProject(held, project(), error)) << Text(error);
    return std::make_unique<TESP32DeviceStore>(held);
  }
};

TEST_F(StoreReadTest, ALinkOnTheWayOrAsTheFileIsRefusedNamingIt) {
  const char* const links[] = {"Config", "Config/ESP32", "Config/ESP32/device_profiles.json"};
  for (const Reach& reach : kReaches) {
    for (const char* link : links) {
      SCOPED_TRACE(std::string(reach.name) + ", " + link + " a link");
      QDir(project()).removeRecursively();
      QDir(outside()).removeRecursively();
      // What the link leads to holds another project's profiles.
      const QString target = outside() + "/" + QString(link).section('/', 1);
      QDir().mkpath(outside() + "/ESP32");
      {
        QFile file(outside() + "/ESP32/device_profiles.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kTheirs);
      }
      QDir().mkpath(QFileInfo(project() + "/" + link).path());
      ASSERT_TRUE(QFile::link(QString(link) == QLatin1String("Config") ? outside() : target, project() + "/" + link));
      const auto before = Snapshot(outside());

      GuardedFolder held;
      auto store = storeBy(reach, held);
      store->Load();
      EXPECT_EQ(Text(store->LastError()), Text(project() + "/" + link + " is a symbolic link (refused)"));
      EXPECT_TRUE(store->HoldsUnreadableFile());
      EXPECT_EQ(store->Count(), 0);
      EXPECT_EQ(store->Version().state(), TFileVersion::State::Unreadable);
      QString error;
      EXPECT_EQ(GetDeviceProfileSampleRate(project(), "board", 11025, &error), 11025);
      EXPECT_EQ(Text(error), Text(project() + "/" + link + " is a symbolic link (refused)"));

      TESP32Device device = Device("mine", "Mine", "ESP32");
      store->AddOrUpdate(device);
      EXPECT_FALSE(store->Save());
      // Asked to replace it, the store puts a link as the file aside (the
      // link itself), never one on the way.
      const bool fileLink = QString(link).endsWith(".json");
      EXPECT_EQ(store->SaveReplacingUnreadable(), fileLink);
      if (fileLink) {
        EXPECT_FALSE(QFileInfo(file()).isSymLink());
        EXPECT_TRUE(readFile().contains("\"mine\""));
      }
      EXPECT_EQ(Snapshot(outside()), before);
    }
  }
}

TEST_F(StoreReadTest, ReadingCreatesNothing) {
  for (const Reach& reach : kReaches) {
    SCOPED_TRACE(reach.name);
    QDir(project()).removeRecursively();
    QDir().mkpath(project());
    GuardedFolder held;
    auto store = storeBy(reach, held);
    store->Load();
    EXPECT_EQ(Text(store->LastError()), "");
    EXPECT_EQ(store->Version().state(), TFileVersion::State::Missing);
    EXPECT_FALSE(QFileInfo::exists(project() + "/Config"));
  }
  QString error;
  EXPECT_EQ(GetDeviceProfileSampleRate(project() + "/absent", "board", 11025, &error), 11025);
  EXPECT_EQ(Text(error), "");
  EXPECT_FALSE(QFileInfo::exists(project() + "/absent"));
}

// What the file held when read or written: equal when the file is as it was,
// a change on disk meanwhile shows, a file that is not JSON compares by its
// bytes.
TEST_F(StoreReadTest, TheVersionRecordsWhatWasReadAndWritten) {
  writeFile(kTheirs);
  auto store = makeStore();
  store->Load();
  EXPECT_EQ(store->Version(), TFileVersion::Of(kTheirs));
  auto again = makeStore();
  again->Load();
  EXPECT_FALSE(store->Version().ChangedIn(again->Version()));

  TESP32Device device = Device("mine", "Mine", "ESP32");
  store->AddOrUpdate(device);
  ASSERT_TRUE(store->Save());
  EXPECT_EQ(store->Version(), TFileVersion::Of(readFile()));
  EXPECT_TRUE(again->Version().ChangedIn(store->Version()));

  writeFile("not JSON");
  store->Load();
  ASSERT_TRUE(store->HoldsUnreadableFile());
  EXPECT_EQ(store->Version(), TFileVersion::Of("not JSON"));
}

// A store of a held project reads and writes there, whatever has taken the
// project's path since it was held.
TEST_F(StoreReadTest, AHeldProjectSwappedForALinkIsNotFollowed) {
  writeFile(R"({"schema_version":1,"profiles":[]})");
  const QString another = project() + "/../Another";
  QDir().mkpath(another + "/Config/ESP32");
  {
    QFile file(GetDeviceProfilesPath(another));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kTheirs);
  }
  GuardedFolder held;
  QString error;
  ASSERT_TRUE(OpenHeldProject(held, project(), error)) << Text(error);
  ASSERT_TRUE(QDir().rename(project(), project() + ".old"));
  ASSERT_TRUE(QFile::link(another, project()));
  const auto before = Snapshot(another);

  TESP32DeviceStore store(held);
  EXPECT_EQ(Text(store.FileName()), Text(GetDeviceProfilesPath(project())));
  store.Load();
  EXPECT_EQ(store.Count(), 0);
  TESP32Device device = Device("mine", "Mine", "ESP32");
  store.AddOrUpdate(device);
  ASSERT_TRUE(store.Save(&error)) << Text(error);
  EXPECT_TRUE(readFile(GetDeviceProfilesPath(project() + ".old")).contains("\"mine\""));
  EXPECT_EQ(Snapshot(another), before);
}

}  // namespace
