// A device profile file that cannot be loaded is never written over unasked,
// a write that fails keeps the old file whole, and the file is the owner's
// only.
#include "ide/esp32/store_support.h"

#include <sys/stat.h>

#include "ide/esp32/core/esp32_json.h"
#include "ide/support/file_size_limit.h"

namespace {

// Returns only the permission bits (07777 drops the file-type bits), or 0 when stat fails, so a
// missing file fails the 0600 check instead of passing it.
unsigned FileMode(const QString& path) {
  struct stat info {};
  if (stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// Each case writes bytes the store cannot accept, then checks that Load empties the store and
// marks the file unreadable, and that a later Save refuses, leaving those bytes as they were and
// no other file beside them.
TEST_F(Esp32StoreTest, BrokenFilesLoadEmptyAndAreNotOverwritten) {
  struct Case {
    QByteArray content;
    const char* error;  // nullptr: the parser's message
  };
  // For the nullptr cases only a non-empty error is required, since the wording comes from the
  // parser; the last case nests 300 arrays and must still fail to load.
  const Case cases[] = {
      {"this is not JSON", nullptr},
      {R"({"profiles":[)", nullptr},
      {"[1, 2]", "device_profiles.json root is not a JSON object."},
      {R"({"schema_version":1})", "device_profiles.json does not contain a valid profiles array."},
      {R"({"profiles":{}})", "device_profiles.json does not contain a valid profiles array."},
      {QByteArray(300, '[') + QByteArray(300, ']'), nullptr},
  };
  for (const Case& c : cases) {
    writeFile(c.content);
    auto store = makeStore();
    TESP32Device device = Device("kept", "Kept", "ESP32");
    // The device is added before Load, so the expected Count of 0 shows that a failed Load drops
    // what was held in memory.
    store->AddOrUpdate(device);
    store->Load();
    ASSERT_FALSE(store->LastError().isEmpty()) << c.content.left(40).constData();
    if (c.error != nullptr) {
      EXPECT_EQ(Text(store->LastError()), c.error);
    }
    EXPECT_TRUE(store->HoldsUnreadableFile());
    EXPECT_EQ(store->Count(), 0);
    // Document still gives the empty schema_version 1 shape, not anything taken from the broken
    // bytes.
    EXPECT_EQ(JsonLine(store->Document()), R"({"schema_version":1,"profiles":[]})");

    // An edit after the failed load still does not reach the file.
    store->AddOrUpdate(device);
    QString error;
    EXPECT_FALSE(store->Save(&error));
    // The Save error must include LastError, so a caller who sees only Save's message still learns
    // why the file was kept.
    EXPECT_TRUE(error.contains(store->LastError())) << Text(error);
    EXPECT_EQ(readFile(), c.content);
    EXPECT_EQ(filesInFolder(), QStringList{"device_profiles.json"});
  }
}

// SaveReplacingUnreadable keeps the unreadable file under a name built from the store's clock and
// then writes; if that name is already taken, it refuses.
TEST_F(Esp32StoreTest, ReplacingAnUnreadableFileKeepsItBeside) {
  writeFile("[\"old\"]");
  auto store = makeStore();
  store->Load();
  ASSERT_TRUE(store->HoldsUnreadableFile());
  TESP32Device device = Device("new", "New", "ESP32");
  store->AddOrUpdate(device);

  // A file already under the name it would be kept as: nothing is replaced.
  const QString aside = file() + ".broken-20240102-030405";
  {
    QFile other(aside);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("earlier");
  }
  QString error;
  EXPECT_FALSE(store->SaveReplacingUnreadable(&error));
  EXPECT_TRUE(error.contains(aside)) << Text(error);
  EXPECT_EQ(readFile(), "[\"old\"]");
  EXPECT_EQ(readFile(aside), "earlier");
  // With the name freed, the same call can go ahead.
  ASSERT_TRUE(QFile::remove(aside));

  ASSERT_TRUE(store->SaveReplacingUnreadable(&error)) << Text(error);
  EXPECT_FALSE(store->HoldsUnreadableFile());
  // The old bytes now sit under the kept name, and the new file loads cleanly in a fresh store.
  EXPECT_EQ(readFile(aside), "[\"old\"]");
  auto again = makeStore();
  again->Load();
  EXPECT_EQ(Text(again->LastError()), "");
  EXPECT_EQ(again->GetDevice(0), store->GetDevice(0));
  EXPECT_TRUE(store->Save());  // an ordinary save from now on
}

TEST_F(Esp32StoreTest, AMissingFileIsNoError) {
  auto store = makeStore();
  store->Load();
  EXPECT_EQ(Text(store->LastError()), "");
  EXPECT_FALSE(store->HoldsUnreadableFile());
  EXPECT_TRUE(store->Save());  // creates the folders and the file
  EXPECT_EQ(readFile(), R"({"schema_version":1,"profiles":[]})");
}

TEST_F(Esp32StoreTest, TheFileIsTheOwnersOnly) {
  writeFile(R"({"profiles":[]})");
  // The file starts readable by group and others, so a save that kept the existing mode would fail
  // the 0600 check.
  ASSERT_TRUE(QFile::setPermissions(file(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther));
  auto store = makeStore();
  store->Load();
  TESP32Device device = Device("w", "W", "ESP32", R"({"wifi":{"password":"secret"}})");
  store->AddOrUpdate(device);
  ASSERT_TRUE(store->Save());
  EXPECT_EQ(FileMode(file()), 0600u);
}

// The 64 × 1024-character note makes the file larger than the limit set below, so that save has to
// fail partway.
TEST_F(Esp32StoreTest, AFailedWriteLeavesTheOldFileWhole) {
  auto store = makeStore();
  TESP32Device small = Device("small", "Small", "ESP32");
  store->AddOrUpdate(small);
  ASSERT_TRUE(store->Save());
  const QByteArray before = readFile();

  const QString big = QStringLiteral(R"({"note":"%1"})").arg(QString(64 * 1024, QLatin1Char('x')));
  TESP32Device large = Device("large", "Large", "ESP32", big.toUtf8().constData());
  store->AddOrUpdate(large);
  QString error;
  bool saved = true;
  {
    // The limit holds only inside this block, so the later Save runs without it.
    FileSizeLimit limit(16 * 1024);
    saved = store->Save(&error);
  }
  EXPECT_FALSE(saved);
  EXPECT_TRUE(error.startsWith("Could not write " + file())) << Text(error);
  EXPECT_EQ(readFile(), before);
  // Hidden files are listed too, so a leftover temporary file would show here.
  EXPECT_EQ(filesInFolder(), QStringList{"device_profiles.json"});  // no temporary file left

  // The same in-memory store saves once the limit is gone, and both devices load back.
  ASSERT_TRUE(store->Save(&error)) << Text(error);
  auto again = makeStore();
  again->Load();
  EXPECT_EQ(again->Count(), 2);
}

}  // namespace
