// A board deployment in a temporary folder: a project with Build/Flash, an
// ESP32 VM tree whose partition generator and mklittlefs are the fake tool,
// the fake esptool as the Python interpreter, a pseudo-terminal as the port
// and a device store whose active profile is the settings'. Everything the
// actions log, the boot.cfg writer's LogOutput included, is kept as pieces.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

#include "fakes/fake_tool.h"
#include "fakes/pseudo_terminal.h"
#include "ide/esp32/core/board_action.h"
#include "ide/esp32/core/board_config.h"
#include "ide/esp32/core/chips.h"
#include "ide/esp32/core/esp32_paths.h"
#include "ide/esp32/core/tool_runner.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "log_capture.h"
#include "ide/support/file_bytes.h"

inline QString DeployFixturePath(const QString& name) {
  return QStringLiteral(ZORV_TEST_SOURCE_DIR "/tests/ide/esp32/fixtures/deploy/") + name;
}

inline void WriteFileBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(bytes);
}

// The console of an action as golden text under fixtures/deploy/; with
// ZORV_UPDATE_GOLDEN=1 the text is written instead (review before committing).
inline void ExpectDeployGolden(const QString& name, const std::string& actual) {
  const char* update = std::getenv("ZORV_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    WriteFileBytes(DeployFixturePath(name), QByteArray::fromStdString(actual + "\n"));
    return;
  }
  EXPECT_EQ(actual + "\n", ReadBytes(DeployFixturePath(name)).toStdString()) << name.toStdString();
}

// A project "Demo" in the folder whose active device profile, "board-1",
// stores the settings, as zorv-esp32's board commands find it.
// The VM tree's partition template, and the IDE's settings in configFolder
// naming the VM tree and, when given, the Python interpreter (the fake
// esptool); ideFolder stands for the IDE's own folder.
inline void WriteVmTreeAndSettings(const QString& vm, const QString& configFolder, const QString& ideFolder,
                                   const QString& python = QString()) {
  WriteFileBytes(GetPartitionTemplatePath(vm, "esp32"), ReadBytes(DeployFixturePath("partitions_template.csv")));
  TProjectManager ide(configFolder, ideFolder);
  ide.PathESP32VM = vm;
  if (!python.isEmpty()) ide.PathPython = python;
  ide.SaveConfig();
}

inline void WriteProjectWithActiveProfile(const QString& project, const Esp32Settings& settings) {
  WriteFileBytes(project + "/Demo.zpr",
                 R"({"projectname":"Demo","active_esp32_chip":"ESP32","active_esp32_profile_id":"board-1"})");
  TESP32Device device = BuildDeviceRecord(settings, nullptr, QString(), QString());
  device.profile_id = "board-1";
  TESP32DeviceStore store(GetDeviceProfilesPath(project));
  store.AddOrUpdate(device);
  EXPECT_TRUE(store.Save());
}

// An esptool scenario of a board: the chip reads of chipScenario and, for
// "write-flash", the default steps of writeScenario.
inline QByteArray BoardScenario(const QString& chipScenario, const QString& writeScenario) {
  const QString folder = QStringLiteral(ZORV_TEST_SOURCE_DIR "/tests/ide/esp32/fakes/scenarios/");
  QJsonObject board = QJsonDocument::fromJson(ReadBytes(folder + chipScenario + ".json")).object();
  const QJsonObject write = QJsonDocument::fromJson(ReadBytes(folder + writeScenario + ".json")).object();
  board.insert("write-flash", write.value("default"));
  return QJsonDocument(board).toJson();
}

// Forwards LogOutput (the boot.cfg writer's lines) into the pieces.
class PiecesSink : public LogSink {
 public:
  explicit PiecesSink(LogPieces& pieces) : pieces_(pieces) { SetLogSink(this); }
  ~PiecesSink() override { SetLogSink(nullptr); }
  void appendLog(const QString& text, LogColor colour, bool newLine) override {
    pieces_.pieces.push_back({text, colour, newLine});
  }

 private:
  LogPieces& pieces_;
};

class DeployFixture : public ::testing::Test {
 protected:
  explicit DeployFixture(const QString& chip = QStringLiteral("ESP32"))
      : esptool_(temp_.path() + "/python/bin", "python3"),
        generator_(GetChipToolsFolder(vm(), chip), "gen_esp32part"),
        mklittlefs_(GetChipToolsFolder(vm(), chip), "mklittlefs"),
        port_(temp_.path() + "/ttyESP"),
        store_(GetDeviceProfilesPath(project())),
        sink_(log_) {
    generator_.UseScenario("gen_esp32part");
    mklittlefs_.UseScenario("mklittlefs");
    esptool_.SetScenario(BoardScenario("chip_4mb", "write_done"));
    QDir().mkpath(GetBuildFlashFolder(project()));
    UseTemplate(ReadBytes(DeployFixturePath("partitions_template.csv")), chip);
    ApplyDefaults(settings_);
    settings_.mcu.setText(ChipDisplayName(chip));
    LoadFlashModes(settings_);
    settings_.comPort = port_.path();
    settings_.flashSize.setText("4 MB");
    SaveProfile();
    SetPrompter(&prompter_);

    action_.settings = &settings_;
    action_.projectFolder = project();
    action_.vmPath = vm();
    action_.python = esptool_.path();
    action_.activeProfileId = profileId_;
    action_.store = &store_;
    action_.runner = &runner_;
    action_.log = log_.log();
    runner_.SetSilenceThreshold(60000);
  }
  ~DeployFixture() override { SetPrompter(nullptr); }

  void SetUp() override { ASSERT_TRUE(port_.Ready()) << "socat made no pseudo-terminal"; }

  QString project() const { return temp_.path() + "/project"; }
  QString vm() const { return temp_.path() + "/vm"; }
  QString flashFolder() const { return GetBuildFlashFolder(project()); }

  void UseTemplate(const QByteArray& text, const QString& chip = QStringLiteral("ESP32")) {
    WriteFileBytes(GetPartitionTemplatePath(vm(), chip), text);
  }
  // A template with the storage partition at offset.
  void UseStorageOffset(int64_t offset) {
    UseTemplate("nvs, data, nvs, 0x9000, 0x5000,\nstorage, data, littlefs, 0x" + QByteArray::number(offset, 16) +
                ", {LITTLEFS_SIZE},\n");
  }
  // The settings as the active profile's stored configuration.
  void SaveProfile() {
    TESP32Device device = BuildDeviceRecord(settings_, nullptr, QString(), QString());
    store_.AddOrUpdate(device);
    profileId_ = device.profile_id;
    action_.activeProfileId = profileId_;
  }

  // The log with the temporary folder written <tmp>.
  std::string Log() const { return log_.golden().replace(temp_.path(), "<tmp>").toStdString(); }

  // Calls of every fake, in no particular order between them.
  size_t CallCount() const {
    return esptool_.Calls().size() + generator_.Calls().size() + mklittlefs_.Calls().size();
  }

  QTemporaryDir temp_;
  FakeTool esptool_;
  FakeTool generator_;
  FakeTool mklittlefs_;
  PseudoTerminal port_;
  Esp32Settings settings_;
  TESP32DeviceStore store_;
  QString profileId_;
  ToolRunner runner_;
  LogPieces log_;
  PiecesSink sink_;
  ScriptedPrompter prompter_;
  Esp32BoardAction action_;
};
