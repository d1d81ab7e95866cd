// A device profile store in a temporary project, with a fixed clock and a
// scripted random source, for the store's tests.
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <deque>
#include <memory>

#include "ide/esp32/core/device_profile_store.h"
#include "ide/esp32/core/esp32_paths.h"
#include "ide/support/qt_text.h"

// With a fixed time, names the store derives from its clock, such as the suffix of a file put
// aside, are known in advance.
inline QDateTime FixedTime() { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6)); }

// Each test gets its own temporary folder, with the project at Demo inside it.
class Esp32StoreTest : public ::testing::Test {
 protected:
  QString project() const { return temp_.path() + "/Demo"; }
  QString file() const { return GetDeviceProfilesPath(project()); }

  // A new store on the project's file, its clock and random source scripted.
  std::unique_ptr<TESP32DeviceStore> makeStore() {
    auto store = std::make_unique<TESP32DeviceStore>(file());
    // clockReads and randomDraws count calls, so tests can check how often the store consulted
    // each source.
    store->SetClock([this] {
      ++clockReads;
      return FixedTime();
    });
    store->SetRandomSource([this] {
      ++randomDraws;
      // Once the scripted values run out, every draw returns the same fixed value instead of
      // reading past the end of the queue.
      if (randoms.empty()) return 0xFFFFu;
      const uint32_t next = randoms.front();
      randoms.pop_front();
      return next;
    });
    return store;
  }

  void writeFile(const QByteArray& content) const {
    QDir().mkpath(QFileInfo(file()).absolutePath());
    QFile out(file());
    // Truncate makes shorter content replace a longer file entirely, with no tail left over.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(content);
  }
  QByteArray readFile(const QString& path = QString()) const {
    QFile in(path.isEmpty() ? file() : path);
    // A sentinel that no expected content equals, so a missing file fails comparisons instead of
    // reading as empty.
    if (!in.open(QIODevice::ReadOnly)) return "<missing>";
    return in.readAll();
  }
  QStringList filesInFolder() const {
    // Sorted by name so the list compares as a whole; hidden files are included so dot-named
    // leftovers count.
    return QDir(QFileInfo(file()).absolutePath()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }

  std::deque<uint32_t> randoms;
  int clockReads = 0;
  int randomDraws = 0;

 private:
  // Removed together with the fixture, so no test sees another's files.
  QTemporaryDir temp_;
};

inline TESP32Device Device(const char* id, const char* name, const char* chip, const char* config = "") {
  TESP32Device device;
  device.profile_id = QString::fromUtf8(id);
  device.name = QString::fromUtf8(name);
  device.chip = QString::fromUtf8(chip);
  device.config = QString::fromUtf8(config);
  return device;
}
