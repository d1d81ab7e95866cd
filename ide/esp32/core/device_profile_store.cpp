/*
 * Keeps a project's device profiles as one JSON document in memory and moves it between memory and
 * disk. Load reads the file through a GuardedFolder opened on Config/ESP32, either below the held
 * project or at the file's own folder. It records the file's version, then either takes the
 * document or resets it and marks the store unreadable. Save and SaveReplacingUnreadable write it
 * back through the same folder. The profile accessors all work on the document's "profiles" array,
 * using the helpers below to convert elements to and from TESP32Device. A Save before any Load
 * writes the empty document the constructor holds.
 */
#include "ide/esp32/core/device_profile_store.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "ide/esp32/core/esp32_json.h"
#include "ide/esp32/core/esp32_paths.h"
#include "ide/esp32/core/esp32_text.h"
#include "ide/esp32/core/project_folders.h"
#include "ide/esp32/core/secret_files.h"
#include "ide/shell/core/staged_write.h"
#include "platform/files.h"

namespace {

// The file-system encoding of a path, as the GuardedFolder calls take it.
std::string encoded(const QString& text) { return QFile::encodeName(text).toStdString(); }

// The test seam kStopAfterStoreReadVariable.
void stopAfterReadForTests() {
  const char* value = std::getenv(kStopAfterStoreReadVariable);
  // An unset or empty variable does nothing; otherwise the process stops itself until it is
  // continued from outside.
  if (value != nullptr && *value != '\0') ::raise(SIGSTOP);
}

// Key i pairs with field i in deviceFromJson and jsonFromDevice, so the three lists must stay in
// the same order.
const char* const kTextKeys[] = {"profile_id", "name", "last_com_port", "chip", "flash_size", "source_hw_profile"};

// A missing member and a member that is not a string both read as empty, so a number stored under
// "chip" gives an empty chip.
QString stringMember(const OrderedJson& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return QString();
  return QString::fromStdString(found->get_ref<const std::string&>());
}

// Only profile_id is cleaned of control characters. The config member, whatever its JSON type, is
// written back as one line of text; an absent config leaves the text empty.
TESP32Device deviceFromJson(const OrderedJson& element) {
  TESP32Device device;
  QString* fields[] = {&device.profile_id, &device.name,       &device.last_com_port,
                       &device.chip,       &device.flash_size, &device.source_hw_profile};
  for (size_t i = 0; i < std::size(kTextKeys); ++i) *fields[i] = stringMember(element, kTextKeys[i]);
  device.profile_id = TrimControls(device.profile_id);
  const auto config = element.find("config");
  if (config != element.end()) device.config = QString::fromStdString(JsonLine(*config));
  return device;
}

// All six text keys are always written, empty ones included, with the id cleaned of control
// characters.
OrderedJson jsonFromDevice(const TESP32Device& device) {
  OrderedJson element = OrderedJson::object();
  const QString fields[] = {
      TrimControls(device.profile_id), device.name, device.last_com_port, device.chip, device.flash_size,
      device.source_hw_profile};
  for (size_t i = 0; i < std::size(kTextKeys); ++i) element[kTextKeys[i]] = fields[i].toStdString();
  // Empty configuration text is written as an empty object, {}, and so is text that fails to
  // parse.
  OrderedJson config = OrderedJson::object();
  const QString text = TrimControls(device.config);
  if (!text.isEmpty()) {
    try {
      config = ParseJsonText(text.toStdString());
    } catch (const std::exception&) {
      // A configuration that is not JSON is stored as none.
    }
  }
  element["config"] = std::move(config);
  return element;
}

// Works on the UTF-8 bytes of the name, and only the separators ' ', '-' and '_' start a '-'. For
// example, "Board  #1" gives "board", then one '-' for the two blanks, skips '#', and ends as
// "board-1".
QString profileSlug(const QString& name) {
  QString slug;
  for (char byte : name.toUtf8()) {
    // The bytes are plain char, so any byte of a multi-byte UTF-8 character falls outside every
    // range tested here and is dropped.
    const char c = (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte;
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) {
      slug += QLatin1Char(c);
    } else if ((c == ' ' || c == '-' || c == '_') && !slug.endsWith(QLatin1Char('-'))) {
      slug += QLatin1Char('-');
    }
  }
  while (slug.endsWith(QLatin1Char('-'))) slug.chop(1);
  return slug.isEmpty() ? QStringLiteral("profile") : slug;
}

}  // namespace

// Starts from the empty document, so Count is 0 until a Load. Clock and random source default to
// the real ones, and tests can replace them with SetClock and SetRandomSource.
TESP32DeviceStore::TESP32DeviceStore(QString fileName)
    : fileName_(std::move(fileName)),
      clock_([] { return QDateTime::currentDateTime(); }),
      random_([] { return QRandomGenerator::global()->generate(); }) {
  resetDocument();
}

// The delegated constructor keeps the path only for messages. Setting project_ makes openFolder
// and writeDocument go through the held folder's descriptor.
TESP32DeviceStore::TESP32DeviceStore(const GuardedFolder& project)
    : TESP32DeviceStore(EntryPath(project, kDeviceProfilesInProject)) {
  project_ = &project;
}

// The document every missing or failed load falls back to: schema_version 1 and an empty profiles
// array.
void TESP32DeviceStore::resetDocument() {
  document_ = OrderedJson::object();
  document_["schema_version"] = 1;
  document_["profiles"] = OrderedJson::array();
}

// With a held project, Config/ESP32 is opened below that project's descriptor; otherwise the
// file's own parent path is opened as given.
bool TESP32DeviceStore::openFolder(GuardedFolder& folder) const {
  if (project_ != nullptr) return folder.openExistingBelow(*project_, encoded(kESP32ConfigInProject));
  return folder.openExisting(encoded(QFileInfo(fileName_).path()), kProjectSecretFolders);
}

// The read is capped at JsonLimits().maxBytes. When it fails, folder.missing() decides between
// Missing and Failed, and only Failed writes error, taken from the folder's own message.
TESP32DeviceStore::FileRead TESP32DeviceStore::readFile(QByteArray& bytes, QString& error) const {
  GuardedFolder folder;
  std::string content;
  if (openFolder(folder) &&
      folder.readEntry(encoded(QFileInfo(fileName_).fileName()), JsonLimits().maxBytes, content, "JSON file")) {
    bytes = QByteArray::fromStdString(content);
    return FileRead::Read;
  }
  if (folder.missing()) return FileRead::Missing;
  error = QFile::decodeName(QByteArray::fromStdString(folder.error()));
  return FileRead::Failed;
}

// Clears the error and the unreadable flag first, so one good reload undoes an earlier failure.
void TESP32DeviceStore::Load() {
  lastError_.clear();
  unreadable_ = false;
  QByteArray bytes;
  const FileRead read = readFile(bytes, lastError_);
  // The test seam sits between reading and parsing, so a test can change the project while the
  // bytes are already in hand.
  stopAfterReadForTests();
  if (read == FileRead::Missing) {
    version_ = TFileVersion::Missing();
    resetDocument();
    return;
  }
  // The version is taken from the bytes read, before they are parsed, so a file that reads but is
  // not valid JSON still records what it held. A failed read is recorded as Unreadable.
  version_ = read == FileRead::Read ? TFileVersion::Of(bytes) : TFileVersion::Unreadable();
  OrderedJson parsed;
  QString parseError;
  if (read == FileRead::Read && !ReadJsonBytes(bytes, parsed, &parseError)) {
    lastError_ = fileName_ + QStringLiteral(": ") + parseError;
  } else if (read == FileRead::Read) {
    const auto profiles = parsed.is_object() ? parsed.find("profiles") : parsed.end();
    if (!parsed.is_object()) {
      lastError_ = QStringLiteral("device_profiles.json root is not a JSON object.");
    } else if (profiles == parsed.end() || !profiles->is_array()) {
      lastError_ = QStringLiteral("device_profiles.json does not contain a valid profiles array.");
    } else {
      // The parsed document is kept whole, so root members other than profiles survive until the
      // next write.
      document_ = std::move(parsed);
    }
  }
  // This also catches a Failed read, because readFile already wrote its reason into lastError_.
  if (!lastError_.isEmpty()) {
    resetDocument();
    unreadable_ = true;
  }
}

// Refuses while unreadable_ is set, so a file that could not be loaded is never replaced by the
// empty document.
bool TESP32DeviceStore::Save(QString* error) {
  if (unreadable_) {
    if (error != nullptr) {
      *error = fileName_ + QStringLiteral(" could not be read (") + lastError_ +
               QStringLiteral("); it is kept and not overwritten.");
    }
    return false;
  }
  return writeDocument(error);
}

bool TESP32DeviceStore::SaveReplacingUnreadable(QString* error) {
  if (unreadable_) {
    // Put aside in the folder it lies in, reached as Load reached it: a
    // link on the way is not followed, and one as the file is moved itself.
    GuardedFolder folder;
    const QString name = QFileInfo(fileName_).fileName();
    // If the folder does not exist, there is nothing to put aside and the write goes ahead. Any
    // other failure to open the folder stops the save before anything is written.
    if (openFolder(folder)) {
      const QString aside = UnreadableAsideName();
      // The rename runs only when the entry still exists, and it stays inside the same folder
      // descriptor. It takes just the file-name part of the aside name and does not replace an
      // existing file.
      if (KindOfEntry(folder, name) != EntryKind::Missing &&
          !RenameNoReplaceAt(folder.descriptor(), encoded(name).c_str(), folder.descriptor(),
                             encoded(QFileInfo(aside).fileName()).c_str())) {
        // errno is copied at once, before building the message can overwrite it.
        const int cause = errno;
        if (error != nullptr) {
          *error = QStringLiteral("Could not keep the unreadable file as ") + aside + QStringLiteral(": ") +
                   QString::fromLocal8Bit(std::strerror(cause));
        }
        return false;
      }
    } else if (!folder.missing()) {
      if (error != nullptr) {
        *error = QStringLiteral("Could not write ") + fileName_ + QStringLiteral(": ") +
                 QFile::decodeName(QByteArray::fromStdString(folder.error()));
      }
      return false;
    }
    // Cleared once the old file has been moved out of the way, before the write is attempted.
    unreadable_ = false;
  }
  return writeDocument(error);
}

// The time has a resolution of seconds, so two calls in the same second give the same name, and
// then the no-replace rename fails instead of overwriting.
QString TESP32DeviceStore::UnreadableAsideName() const {
  return fileName_ + QStringLiteral(".broken-") + clock_().toString(QStringLiteral("yyyyMMdd-hhmmss"));
}

// The whole document is written as one JSON line. The version is updated only after a successful
// write, so Version always matches what was last read or written.
bool TESP32DeviceStore::writeDocument(QString* error) {
  const QByteArray bytes = QByteArray::fromStdString(JsonLine(document_));
  QString writeError;
  const bool written =
      project_ != nullptr
          ? WriteFileInHeldFolder(*project_, kDeviceProfilesInProject, bytes, FolderGuard::OwnerOnly, writeError)
          : WriteOwnerOnlyFileStaged(fileName_, bytes, kProjectSecretFolders, &writeError);
  if (written) {
    version_ = TFileVersion::Of(bytes);
    return true;
  }
  if (error != nullptr) *error = QStringLiteral("Could not write ") + fileName_ + QStringLiteral(": ") + writeError;
  return false;
}

// Null when the document has no "profiles" member or it is not an array; Count then gives 0.
const OrderedJson* TESP32DeviceStore::profiles() const {
  const auto found = document_.find("profiles");
  return found != document_.end() && found->is_array() ? &*found : nullptr;
}

int TESP32DeviceStore::Count() const {
  const OrderedJson* list = profiles();
  return list == nullptr ? 0 : static_cast<int>(list->size());
}

TESP32Device TESP32DeviceStore::GetDevice(int index) const {
  TESP32Device device;
  TryGetDevice(index, device);
  return device;
}

// The device is reset first, so every false return leaves a blank record behind.
bool TESP32DeviceStore::TryGetDevice(int index, TESP32Device& device) const {
  device = TESP32Device();
  if (index < 0 || index >= Count()) return false;
  const OrderedJson& element = (*profiles())[static_cast<size_t>(index)];
  if (!element.is_object()) return false;
  device = deviceFromJson(element);
  return true;
}

// A linear scan that skips non-object elements and compares both ids after TrimControls.
int TESP32DeviceStore::IndexOfId(const QString& id) const {
  const QString wanted = TrimControls(id);
  if (wanted.isEmpty()) return -1;
  for (int index = 0; index < Count(); ++index) {
    const OrderedJson& element = (*profiles())[static_cast<size_t>(index)];
    if (!element.is_object()) continue;
    if (SameTextIgnoringAsciiCase(TrimControls(stringMember(element, "profile_id")), wanted)) return index;
  }
  return -1;
}

bool TESP32DeviceStore::FindById(const QString& id, TESP32Device& device) const {
  device = TESP32Device();
  const int index = IndexOfId(id);
  return index >= 0 && TryGetDevice(index, device);
}

// Both the time stamp and the suffix are drawn again on every pass until the id is unused. For
// example, a random value of 0x1A2B3C4D is masked to 0x3C4D and gives "3C4D", while 0xF gives
// "000F".
QString TESP32DeviceStore::CreateDeviceProfileId(const QString& name) const {
  const QString slug = profileSlug(name);
  QString id;
  do {
    const QString stamp = clock_().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    const QString suffix = QString::number(random_() & 0xFFFFu, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    id = slug + QLatin1Char('-') + stamp + QLatin1Char('-') + suffix;
  } while (IndexOfId(id) != -1);
  return id;
}

// Does nothing when the document has no profiles array. The device is taken by reference so the
// caller receives any id generated here. A valid indexHint is used instead of looking up the id;
// with neither, the device is only appended.
void TESP32DeviceStore::AddOrUpdate(TESP32Device& device, int indexHint) {
  if (profiles() == nullptr) return;
  if (TrimControls(device.profile_id).isEmpty()) device.profile_id = CreateDeviceProfileId(device.name);
  const int index = indexHint >= 0 && indexHint < Count() ? indexHint : IndexOfId(device.profile_id);
  OrderedJson& list = document_["profiles"];
  if (index >= 0) list.erase(static_cast<size_t>(index));
  list.push_back(jsonFromDevice(device));
}

void TESP32DeviceStore::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  document_["profiles"].erase(static_cast<size_t>(index));
}

QString TESP32DeviceStore::DeviceDisplayName(const TESP32Device& device) {
  const QString name = TrimControls(device.name);
  if (!name.isEmpty()) return name;
  const QString id = TrimControls(device.profile_id);
  return id.isEmpty() ? QStringLiteral("(unnamed profile)") : id;
}

QString TESP32DeviceStore::DeviceSummary(const TESP32Device& device) {
  return QStringLiteral("Profile ID: %1 | Chip: %2 | Last COM: %3")
      .arg(device.profile_id, device.chip, device.last_com_port);
}

bool TESP32DeviceStore::IsDeviceValid(const TESP32Device& device) {
  return !TrimControls(device.name).isEmpty() && !TrimControls(device.chip).isEmpty();
}

bool TESP32DeviceStore::SameDevice(const TESP32Device& a, const TESP32Device& b) {
  return SameTextIgnoringAsciiCase(a.profile_id, b.profile_id) && a.name == b.name &&
         a.last_com_port == b.last_com_port && a.chip == b.chip && a.flash_size == b.flash_size &&
         a.source_hw_profile == b.source_hw_profile && SameConfigJson(a.config, b.config);
}

// Equal trimmed texts are equal even when they are not JSON, and two empty texts are equal. Only
// texts that differ are parsed, and a parse failure counts as unequal.
bool SameConfigJson(const QString& a, const QString& b) {
  const QString left = TrimControls(a);
  const QString right = TrimControls(b);
  if (left == right) return true;
  if (left.isEmpty() || right.isEmpty()) return false;
  try {
    return SameJsonValue(ParseJsonText(left.toStdString()), ParseJsonText(right.toStdString()));
  } catch (const std::exception&) {
    return false;
  }
}

// A blank folder or profile id returns defaultRate without touching error. A project folder that
// does not exist is not an error either.
int GetDeviceProfileSampleRate(const QString& projectFolder, const QString& profileId, int defaultRate,
                               QString* error) {
  if (projectFolder.trimmed().isEmpty() || TrimControls(profileId).isEmpty()) return defaultRate;
  // Held for the read, never created: a project that is not there has no rate.
  GuardedFolder project;
  if (!project.openExisting(encoded(projectFolder), 0)) {
    if (error != nullptr && !project.missing()) *error = QFile::decodeName(QByteArray::fromStdString(project.error()));
    return defaultRate;
  }
  // The store works through the local project folder, which outlives it within this call.
  TESP32DeviceStore store(project);
  store.Load();
  // error is always overwritten with the load's LastError, which is empty after a good load.
  if (error != nullptr) *error = store.LastError();
  TESP32Device device;
  if (!store.FindById(profileId, device)) return defaultRate;
  const QString config = TrimControls(device.config);
  if (config.isEmpty()) return defaultRate;
  OrderedJson parsed;
  try {
    parsed = ParseJsonText(config.toStdString());
  } catch (const std::exception&) {
    return defaultRate;
  }
  if (!parsed.is_object()) return defaultRate;
  const auto audio = parsed.find("audio");
  if (audio == parsed.end() || !audio->is_object()) return defaultRate;
  const auto rate = audio->find("sample_rate");
  if (rate == audio->end() || !rate->is_number()) return defaultRate;
  const double value = rate->get<double>();
  // The comparison is exact: 48000, 44100.5 or the string "44100" all give defaultRate.
  return value == 22050.0 || value == 44100.0 ? static_cast<int>(value) : defaultRate;
}
