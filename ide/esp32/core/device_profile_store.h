// A project's device profiles: the ESP32 boards it is deployed to, kept in
// <project>/Config/ESP32/device_profiles.json as
//   {"schema_version":1,"profiles":[{"profile_id":..,"name":..,"last_com_port":..,
//     "chip":..,"flash_size":..,"source_hw_profile":..,"config":{..}},..]}
// written as one line. The store holds the whole document in memory: root
// members it does not know are written back as found, and unknown members of
// a profile last until AddOrUpdate replaces that profile. Nothing reaches the
// disk before Save.
//
// The configurations hold Wi-Fi and MQTT passwords in clear, so the file is
// owner-only (0600 from its creation, WriteOwnerOnlyFileStaged): its folder
// is closed to group and others first, and neither the file nor its two
// folders below the project (Config, ESP32) may be links. It is read the
// way it is written: a link as the file, Config or ESP32 is refused, naming
// it (the store then loads as unreadable), and reading creates nothing. A
// file that exists but could not be loaded is never written over by Save:
// the caller has to ask for SaveReplacingUnreadable, which keeps the old
// file beside the new one.
//
// A store made on a project folder this process holds (project_folders.h)
// reads and writes the file through that folder's descriptor, never by the
// project's path again: a project swapped for a link meanwhile is not
// followed. Each Load and Save records what the file held (Version), so
// that a user can tell before its next write whether the file changed on
// disk meanwhile (zorv-esp32 profiles add while the ESP32 window is open).
//
// Main thread only; every user makes its own store on the file.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

#include "ide/shell/core/file_version.h"
#include "ide/shell/core/json_text.h"

class GuardedFolder;

// A test seam: set in the environment (to anything but the empty text), it
// makes every TESP32DeviceStore::Load stop its own process (SIGSTOP) right
// after the file was read, for a test to change the project folder there and
// let it go on.
inline constexpr char kStopAfterStoreReadVariable[] = "ZORV_TEST_STOP_AFTER_STORE_READ";

// One profile as the window shows it; config is the configuration object as
// one line of JSON (empty: none).
struct TESP32Device {
  QString profile_id;
  QString name;
  QString last_com_port;
  QString chip;
  QString flash_size;
  QString source_hw_profile;
  QString config;

  bool operator==(const TESP32Device&) const = default;
};

class TESP32DeviceStore {
 public:
  // The local time, and a number whose low 16 bits make an id's last part.
  using Clock = std::function<QDateTime()>;
  using RandomSource = std::function<uint32_t()>;

  // Holds the empty document; reads nothing.
  explicit TESP32DeviceStore(QString fileName);
  // The store of the held project folder: Config/ESP32/device_profiles.json
  // below it, reached through its descriptor. The folder is not owned and
  // must outlive the store.
  explicit TESP32DeviceStore(const GuardedFolder& project);

  // The file as messages name it (for a held project: its path as given,
  // then Config/ESP32/device_profiles.json).
  const QString& FileName() const { return fileName_; }
  // What the file held when this store last loaded or saved it; not
  // recorded before the first.
  const TFileVersion& Version() const { return version_; }
  // Empty after a successful Load; else why the last Load failed.
  const QString& LastError() const { return lastError_; }
  // True after a Load that found the file and could not take it, until a Load
  // succeeds or SaveReplacingUnreadable has put the file aside.
  bool HoldsUnreadableFile() const { return unreadable_; }

  // Replaces the document from the file. A missing file gives the empty
  // document and no error; a file that cannot be read, is not JSON, has a
  // root that is not an object or no "profiles" array gives the empty document
  // and LastError.
  void Load();
  // Writes the document. False with the reason (nothing written) after a
  // failed Load, or when the write fails (the old file stays whole).
  bool Save(QString* error = nullptr);
  // After a failed Load: renames the unreadable file to
  // device_profiles.json.broken-<yyyyMMdd-hhmmss> (never over another file),
  // then saves. Otherwise the same as Save.
  bool SaveReplacingUnreadable(QString* error = nullptr);
  // The name SaveReplacingUnreadable keeps the unreadable file under, at the
  // clock's present time.
  QString UnreadableAsideName() const;

  // Elements of "profiles", those that are not objects included.
  int Count() const;
  // The profile at index; a blank record when index is out of range or the
  // element is not an object.
  TESP32Device GetDevice(int index) const;
  // As GetDevice; true only for an object at an index in range.
  bool TryGetDevice(int index, TESP32Device& device) const;
  // The first profile whose id equals the trimmed id, ASCII case ignored; -1
  // when the trimmed id is empty or none has it.
  int IndexOfId(const QString& id) const;
  bool FindById(const QString& id, TESP32Device& device) const;
  // slug + "-" + local time as yyyyMMddhhmmsszzz + "-" + four upper-case hex
  // digits, drawn again until no profile has it. The slug keeps the name's
  // ASCII letters (lower-cased) and digits, turns runs of blanks, '-' and '_'
  // into one '-', drops trailing '-' and is "profile" when nothing is left.
  QString CreateDeviceProfileId(const QString& name) const;
  // Gives the device a new id when its trimmed id is blank; replaces the
  // element at indexHint (when in range) or the profile with the device's id,
  // and appends the device at the end. An updated profile so moves to the end.
  void AddOrUpdate(TESP32Device& device, int indexHint = -1);
  // Removes the element at index; nothing when out of range.
  void Delete(int index);

  // The trimmed name, else the trimmed id, else "(unnamed profile)".
  static QString DeviceDisplayName(const TESP32Device& device);
  // "Profile ID: %s | Chip: %s | Last COM: %s".
  static QString DeviceSummary(const TESP32Device& device);
  // Trimmed name and trimmed chip both given.
  static bool IsDeviceValid(const TESP32Device& device);
  // Ids compared ignoring ASCII case, the other texts exactly, configurations
  // as JSON values (member order free, 1 and 1.0 different).
  static bool SameDevice(const TESP32Device& a, const TESP32Device& b);

  // The whole document (read-only), e.g. to show a stored profile.
  const OrderedJson& Document() const { return document_; }

  void SetClock(Clock clock) { clock_ = std::move(clock); }
  void SetRandomSource(RandomSource random) { random_ = std::move(random); }

 private:
  enum class FileRead { Read, Missing, Failed };
  // The file's bytes, read the way Load reads it; Missing when it, or a
  // folder on the way, is not there; Failed with the reason.
  FileRead readFile(QByteArray& bytes, QString& error) const;
  // The file's folder, Config/ESP32, opened without creating it or
  // following a link.
  bool openFolder(GuardedFolder& folder) const;
  void resetDocument();
  bool writeDocument(QString* error);
  const OrderedJson* profiles() const;

  const GuardedFolder* project_ = nullptr;
  QString fileName_;
  QString lastError_;
  bool unreadable_ = false;
  TFileVersion version_;
  OrderedJson document_;
  Clock clock_;
  RandomSource random_;
};

// Compares two configuration texts: equal trimmed texts are equal; otherwise
// an empty one or one that is not JSON makes them unequal, and JSON values are
// compared with SameJsonValue.
bool SameConfigJson(const QString& a, const QString& b);

// The audio sample rate of a profile's configuration (audio.sample_rate, a
// number of value 22050 or 44100), or defaultRate when the project, the
// file, the profile or such a rate is missing. Reads the file on every call,
// through the project folder held for the read; a file that cannot be read
// (a link among them) also gives defaultRate, and the reason in error.
int GetDeviceProfileSampleRate(const QString& projectFolder, const QString& profileId, int defaultRate,
                               QString* error = nullptr);
