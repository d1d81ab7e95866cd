// The board configuration the VM uses when a project's program runs on the
// desktop: a device name and the MQTT settings. Kept per project as
// Config/windows.cfg and copied to Build/Flash/boot.cfg before every run.
// The files hold the MQTT password, so they are owner-only
// (WriteOwnerOnlyFileStaged): 0600 from their creation, Config and
// Build/Flash closed to group and others first, never written through a
// link (the file, Config, Build or Flash as a link is refused).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "ide/shell/core/file_version.h"
#include "ide/shell/core/staged_write.h"

// The defaults of a new configuration. The demonstration credentials are a
// setting (mqtt_defaults.json in the IDE's configuration folder, written for
// the user only), never text fixed in the program's logic; the broker
// defaults to this machine.
struct MqttDefaults {
  QString server = QStringLiteral("localhost");
  QString user = QStringLiteral("zorvio");
  QString password = QStringLiteral("pqxw8067");
  QString deviceName = QStringLiteral("ZORVWin11_01");

  // Reads the file, creating it with the values above when missing (owner-
  // only; a write that fails is logged as a warning, with the reason in
  // *writeError); a file that cannot be read leaves the values above.
  static MqttDefaults Load(const QString& configFolder, QString* writeError = nullptr);
};

class TWindowsVMConfigManager {
 public:
  // Applies the defaults (read from configFolder's mqtt_defaults.json; the
  // IDE's configuration folder when empty).
  explicit TWindowsVMConfigManager(const QString& configFolder = QString());

  void ApplyDefaults();
  // Reads <project>/Config/windows.cfg: defaults when it is missing; false
  // with *error for a file that is not a JSON object (the defaults are then
  // in place, and the file is kept: SaveConfig refuses to replace it unless
  // told to). Records what the file held and where its folder led.
  bool LoadConfig(const QString& projectFolder, QString* error = nullptr);
  // Writes windows.cfg from the fields. Without overwriteUnreadable (the
  // save before a run) it refuses to replace a file that LoadConfig could
  // not read. A file changed on disk since it was last read or written is
  // written over only on the user's Yes (No keeps it, logged, and returns
  // false); the save before a run asks nothing when the fields did not
  // change since and the file reads: they are loaded from it. Refused,
  // logged, when the Config or project folder leads elsewhere now.
  bool SaveConfig(const QString& projectFolder, bool overwriteUnreadable = false);
  // Makes sure windows.cfg exists and copies it to Build/Flash/boot.cfg;
  // refused, logged, when the Config or project folder leads elsewhere now
  // than when windows.cfg was last read or written.
  bool DeployBootConfig(const QString& projectFolder);

  // The compact one-line JSON of windows.cfg.
  QByteArray ToJson() const;
  bool loadFailed() const { return loadFailed_; }

  static QString ConfigFilePath(const QString& projectFolder);
  static QString BootConfigPath(const QString& projectFolder);

  QString DevID;
  bool MQTTEnable = false;
  QString MQTTServer;
  int32_t MQTTPort = 1883;
  bool MQTTRetain = false;
  int32_t MQTTQoS = 0;
  QString MQTTClientID;
  QString MQTTUser;
  QString MQTTPassword;
  bool MQTTCleanSessions = true;
  QString MQTTWillTopic;
  QString MQTTWillMessage;
  int32_t MQTTWillQoS = 0;
  bool MQTTWillRetain = false;
  bool MQTTTimeSend = true;
  int32_t MQTTTimeInterval = 60000;
  bool MQTTStatusSend = true;

 private:
  // The file as read or written now: its version, and the fields as they
  // stand, which later edits are told by.
  void Recorded(const TFileVersion& version);
  // Why windows.cfg may not be written or copied: the folder it was read
  // from or written to leads elsewhere now (NewLinkRefusal); empty otherwise.
  QString NewLinkRefusal(const QString& projectFolder) const;

  MqttDefaults defaults_;
  bool loadFailed_ = false;
  TFileVersion fileVersion_;
  TPathLink folderLink_;  // FolderLinkOf windows.cfg
  QByteArray savedJson_;  // ToJson() as last read or written
};

// The system's computer name, at most 15 characters; empty when unknown.
QString GetComputerNameText();
