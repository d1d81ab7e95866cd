/*
 * Keeps the Windows VM's settings, a device id and MQTT connection options, in memory, loads and
 * saves them as Config/windows.cfg in a project, and copies that file to boot.cfg in the build's
 * flash folder. MqttDefaults supplies server, user, password and device name from
 * mqtt_defaults.json in the configuration folder, writing that file with built-in values when
 * absent; ApplyDefaults resets every field from them before each load. LoadConfig records the
 * file's version and the JSON it produced, which SaveConfig uses to notice a change on disk and to
 * reread, ask or overwrite. All three files are written owner-only through the staged writer.
 */
#include "ide/shell/core/build/windows_vm_config.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <nlohmann/json.hpp>

#include "ide/shell/core/settings/ide_paths.h"
#include "ide/shell/core/json_text.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/build/resource_builder.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/staged_write.h"

namespace {

using ordered_json = nlohmann::ordered_json;

// The files hold the MQTT password: owner-only. windows.cfg's folder Config
// and mqtt_defaults.json's, the configuration folder, may not be links; nor
// Build and Flash above boot.cfg.
constexpr int kFolderSecretFolders = 1;
constexpr int kBootConfigSecretFolders = 2;

// Adds a slash only when missing, so "proj" and "proj/" both give "proj/".
QString slashed(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

std::string text(const QString& value) { return value.toStdString(); }

// Each reader changes the field only when the key holds the matching JSON type, so a missing or
// mistyped member keeps the value set before; readInt takes only JSON integers, so 1883.0 is
// ignored, and narrows to int32_t with a plain cast.
void readString(const ordered_json& object, const char* key, QString* field) {
  auto found = object.find(key);
  if (found != object.end() && found->is_string()) *field = QString::fromStdString(found->get<std::string>());
}

void readBool(const ordered_json& object, const char* key, bool* field) {
  auto found = object.find(key);
  if (found != object.end() && found->is_boolean()) *field = found->get<bool>();
}

void readInt(const ordered_json& object, const char* key, int32_t* field) {
  auto found = object.find(key);
  if (found != object.end() && found->is_number_integer()) *field = static_cast<int32_t>(found->get<int64_t>());
}

}  // namespace

// An empty configFolder means the application's configuration folder.
MqttDefaults MqttDefaults::Load(const QString& configFolder, QString* writeError) {
  MqttDefaults defaults;
  QString path = slashed(configFolder.isEmpty() ? ApplicationConfigFolder() : configFolder) +
                 QStringLiteral("mqtt_defaults.json");
  // A missing file is created from the built-in defaults, which are returned; a failed write only
  // warns and reports through writeError, and the defaults still apply.
  if (!QFileInfo::exists(path)) {
    ordered_json file = {{"server", text(defaults.server)},
                         {"user", text(defaults.user)},
                         {"password", text(defaults.password)},
                         {"device_name", text(defaults.deviceName)}};
    QString error;
    if (!WriteOwnerOnlyFileStaged(path, QByteArray::fromStdString(file.dump(2)), kFolderSecretFolders, &error)) {
      LogOutput(QStringLiteral("Warning: could not write ") + path + QStringLiteral(": ") + error, LogColors::Yellow,
                true);
      if (writeError != nullptr) *writeError = error;
    }
    return defaults;
  }
  ordered_json file;
  // A file that cannot be read or is not an object gives the built-in defaults without a message;
  // present keys override them one by one.
  if (ReadJsonFromFile(path, file) != JsonFileStatus::Ok || !file.is_object()) return defaults;
  readString(file, "server", &defaults.server);
  readString(file, "user", &defaults.user);
  readString(file, "password", &defaults.password);
  readString(file, "device_name", &defaults.deviceName);
  return defaults;
}

// Cut to at most 15 characters: a 20-character host name keeps its first 15.
QString GetComputerNameText() { return QSysInfo::machineHostName().left(15); }

// The defaults file is read once per manager; ApplyDefaults later reuses defaults_ without reading
// it again.
TWindowsVMConfigManager::TWindowsVMConfigManager(const QString& configFolder) : defaults_(MqttDefaults::Load(configFolder)) {
  ApplyDefaults();
}

void TWindowsVMConfigManager::ApplyDefaults() {
  DevID = GetComputerNameText();
  MQTTEnable = false;
  MQTTServer = defaults_.server;
  MQTTPort = 1883;
  MQTTRetain = false;
  MQTTQoS = 0;
  MQTTClientID = QStringLiteral("ZORVWin11_01");
  MQTTUser = defaults_.user;
  MQTTPassword = defaults_.password;
  MQTTCleanSessions = true;
  // The will topic is built as user/deviceName/status from the defaults, e.g. user "u" and device
  // "d" give u/d/status.
  MQTTWillTopic = defaults_.user + QLatin1Char('/') + defaults_.deviceName + QStringLiteral("/status");
  MQTTWillMessage = QStringLiteral("{\"connected\": false}");
  MQTTWillQoS = 0;
  MQTTWillRetain = false;
  MQTTTimeSend = true;
  MQTTTimeInterval = 60000;
  MQTTStatusSend = true;
}

QString TWindowsVMConfigManager::ConfigFilePath(const QString& projectFolder) {
  return slashed(projectFolder) + QStringLiteral("Config/windows.cfg");
}

QString TWindowsVMConfigManager::BootConfigPath(const QString& projectFolder) {
  // boot.cfg goes into the flash folder as BuildFlashFolder resolves it, the same folder the
  // resource export writes to.
  return BuildFlashFolder(projectFolder) + QStringLiteral("/boot.cfg");
}

// Resets to defaults, then overlays what windows.cfg holds. A missing file is no error: the
// defaults are recorded with a Missing version. A read or parse failure sets loadFailed_, records
// the version read, or Unreadable when no bytes came, and returns false with the fields at
// defaults.
bool TWindowsVMConfigManager::LoadConfig(const QString& projectFolder, QString* error) {
  QString path = ConfigFilePath(projectFolder);
  loadFailed_ = false;
  // Taken before the read: a link put there meanwhile is not taken for the
  // way the file was read.
  folderLink_ = FolderLinkOf(path);
  ApplyDefaults();
  if (!QFileInfo::exists(path)) {
    LogOutput(QStringLiteral("Info: \"%1\" file not found. Using default values.")
                  .arg(QDir::toNativeSeparators(QStringLiteral("Config/windows.cfg"))),
              LogColors::Yellow, true);
    Recorded(TFileVersion::Missing());
    return true;
  }
  LogOutput(QStringLiteral("Load config from: ") + path, LogColors::Silver, true);
  QByteArray bytes;
  QString readError;
  ordered_json file;
  TFileVersion version = TFileVersion::Unreadable();
  // The read is bounded by the JSON size limit, and the version is taken from the raw bytes before
  // parsing.
  if (ReadRegularFile(path, static_cast<qint64>(JsonLimits{}.maxBytes), &bytes, &readError) == ReadStatus::Ok) {
    version = TFileVersion::Of(bytes);
    // Valid JSON that is not an object fails with its own reason.
    if (ReadJsonBytes(bytes, file, &readError) && !file.is_object()) readError = QStringLiteral("not a JSON object");
  }
  if (!readError.isEmpty()) {
    loadFailed_ = true;
    Recorded(version);
    if (error != nullptr) *error = path + QStringLiteral(": ") + readError;
    return false;
  }
  readString(file, "dev_id", &DevID);
  // A missing or non-object mqtt member leaves every MQTT field at its default.
  auto mqtt = file.find("mqtt");
  if (mqtt != file.end() && mqtt->is_object()) {
    const ordered_json& m = *mqtt;
    readBool(m, "enable", &MQTTEnable);
    readString(m, "server", &MQTTServer);
    readInt(m, "port", &MQTTPort);
    readBool(m, "retain", &MQTTRetain);
    readInt(m, "qos", &MQTTQoS);
    readString(m, "id", &MQTTClientID);
    readString(m, "user", &MQTTUser);
    readString(m, "password", &MQTTPassword);
    readBool(m, "clean_sessions", &MQTTCleanSessions);
    readString(m, "willTopic", &MQTTWillTopic);
    readString(m, "willMessage", &MQTTWillMessage);
    readInt(m, "willQoS", &MQTTWillQoS);
    readBool(m, "willRetain", &MQTTWillRetain);
    readBool(m, "time_send", &MQTTTimeSend);
    readInt(m, "time_interval", &MQTTTimeInterval);
    readBool(m, "status_send", &MQTTStatusSend);
  }
  Recorded(version);
  return true;
}

// savedJson_ is the serialized state right after a load or save; SaveConfig compares against it to
// tell whether anything in the IDE has changed since.
void TWindowsVMConfigManager::Recorded(const TFileVersion& version) {
  fileVersion_ = version;
  savedJson_ = ToJson();
}

QString TWindowsVMConfigManager::NewLinkRefusal(const QString& projectFolder) const {
  return FolderLeadsElsewhereRefusal(ConfigFilePath(projectFolder), folderLink_);
}

// ordered_json keeps insertion order, so equal states serialize to equal bytes and the comparison
// with savedJson_ can be done byte for byte.
QByteArray TWindowsVMConfigManager::ToJson() const {
  ordered_json mqtt = {{"enable", MQTTEnable},
                       {"server", text(MQTTServer)},
                       {"port", MQTTPort},
                       {"retain", MQTTRetain},
                       {"qos", MQTTQoS},
                       {"id", text(MQTTClientID)},
                       {"user", text(MQTTUser)},
                       {"password", text(MQTTPassword)},
                       {"clean_sessions", MQTTCleanSessions},
                       {"willTopic", text(MQTTWillTopic)},
                       {"willMessage", text(MQTTWillMessage)},
                       {"willQoS", MQTTWillQoS},
                       {"willRetain", MQTTWillRetain},
                       {"time_send", MQTTTimeSend},
                       {"time_interval", MQTTTimeInterval},
                       {"status_send", MQTTStatusSend}};
  ordered_json file = {{"dev_id", text(DevID)}, {"file_version", "0.8.6"}, {"mqtt", mqtt}};
  return QByteArray::fromStdString(file.dump());
}

bool TWindowsVMConfigManager::SaveConfig(const QString& projectFolder, bool overwriteUnreadable) {
  QString path = ConfigFilePath(projectFolder);
  // After a failed load the fields hold only defaults; writing them would replace the unreadable
  // file, so only an explicit overwriteUnreadable lets the save through.
  if (loadFailed_ && !overwriteUnreadable) {
    LogOutput(QStringLiteral("windows.cfg could not be read; it is kept as it is. Save the configuration from the "
                             "Windows window to replace it: ") +
                  path,
              LogColors::Yellow, true);
    return false;
  }
  // Refused when the Config folder now leads somewhere other than it did at the last load or save.
  QString error = NewLinkRefusal(projectFolder);
  if (!error.isEmpty()) {
    LogOutput(QStringLiteral("Error: Failed to save ") + path + QStringLiteral(": ") + error, LogColors::Red, true);
    return false;
  }
  const QByteArray json = ToJson();
  // The file on disk differs from the version recorded at the last load or save.
  if (fileVersion_.ChangedAt(path)) {
    // Nothing changed here since: the save before a run takes the file's
    // change, when it reads.
    if (!overwriteUnreadable && json == savedJson_) {
      TWindowsVMConfigManager reread = *this;
      if (reread.LoadConfig(projectFolder)) {
        *this = reread;
        return true;
      }
    }
    // Declining keeps the changed file on disk and leaves the IDE's values unsaved.
    if (!GetPrompter().confirm(QStringLiteral("Windows Tools"),
                               OverwriteChangedFileQuestion(QStringLiteral("Windows VM configuration"), path))) {
      LogOutput(KeptChangedFileLine(path, QStringLiteral("the Windows VM configuration in the IDE is not saved; Save "
                                                         "Config in the Windows Tools window writes it over it")),
                LogColors::Yellow, true);
      return false;
    }
  }
  if (!WriteOwnerOnlyFileStaged(path, json, kFolderSecretFolders, &error)) {
    LogOutput(QStringLiteral("Error: Failed to save ") + path + QStringLiteral(": ") + error, LogColors::Red, true);
    return false;
  }
  // After the write the folder's link state and the version are taken afresh, so the next save
  // compares against what was just written.
  loadFailed_ = false;
  folderLink_ = FolderLinkOf(path);
  Recorded(TFileVersion::Of(json));
  LogOutput(QStringLiteral("Master Windows VM configuration saved to: ") + path, LogColors::BrightGreen, true);
  return true;
}

// Copies windows.cfg byte for byte to boot.cfg, first creating windows.cfg with default values
// when it is missing.
bool TWindowsVMConfigManager::DeployBootConfig(const QString& projectFolder) {
  QString source = ConfigFilePath(projectFolder);
  QString target = BootConfigPath(projectFolder);
  // Checked before anything is read or created: the copy goes only into the
  // project the configuration was read from.
  const QString refusal = NewLinkRefusal(projectFolder);
  if (!refusal.isEmpty()) {
    LogOutput(QStringLiteral("Error: Failed to copy configuration to ") + target + QStringLiteral(": ") + refusal,
              LogColors::Red, true);
    return false;
  }
  if (!QFileInfo::exists(source)) {
    LogOutput(QStringLiteral("Info: \"windows.cfg\" not found. Creating with default values..."), LogColors::Yellow, true);
    // LoadConfig on a missing file resets to defaults and SaveConfig writes them; if no file
    // results, the read below fails and stops the copy with its reason.
    LoadConfig(projectFolder);
    SaveConfig(projectFolder);
  }
  QByteArray data;
  QString error;
  // The copy is of the file as it is on disk, not of the in-memory state, so unsaved changes in
  // the IDE do not reach boot.cfg.
  if (!ReadWholeFile(source, &data, &error) ||
      !WriteOwnerOnlyFileStaged(target, data, kBootConfigSecretFolders, &error)) {
    LogOutput(QStringLiteral("Error: Failed to copy configuration to ") + target + QStringLiteral(": ") + error,
              LogColors::Red, true);
    return false;
  }
  LogOutput(QStringLiteral("Deployment configuration generated at: ") + target, LogColors::BrightGreen, true);
  return true;
}
