// The ESP32 window over a temporary project: its project file written, its
// log and the console's lines kept as pieces, message boxes answered by the
// project's ScriptedPrompter.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>

#include <memory>

#include "ide/esp32/core/esp32_paths.h"
#include "ide/esp32/log_capture.h"
#include "ide/esp32/views/esp32_window.h"
#include "ide/shell/core/log_output.h"
#include "ide/support/temp_project.h"

// Console lines (LogOutput) into the pieces.
class ConsolePieces : public LogSink {
 public:
  explicit ConsolePieces(LogPieces& pieces) : pieces_(pieces) { SetLogSink(this); }
  ~ConsolePieces() override { SetLogSink(nullptr); }
  void appendLog(const QString& text, LogColor colour, bool newLine) override {
    pieces_.pieces.push_back({text, colour, newLine});
  }

 private:
  LogPieces& pieces_;
};

class Esp32WindowTest : public ::testing::Test {
 protected:
  Esp32WindowTest() : console_(log_) {}
  ~Esp32WindowTest() override { delete window_.data(); }

  void SetUp() override { project_.model->SaveProject(); }

  // The window as the shell makes it (it loads the project's devices).
  TFormESP32& Open() {
    delete window_.data();
    window_ = new TFormESP32(*project_.model);
    window_->resize(900, 700);
    return *window_;
  }
  TFormESP32& window() { return *window_; }
  bool WindowAlive() const { return !window_.isNull(); }

  QString ProfilesPath() const { return GetDeviceProfilesPath(project_.dir()); }
  QByteArray ProfilesBytes() const { return project_.read("Config/ESP32/device_profiles.json"); }
  QJsonObject Profiles() const { return QJsonDocument::fromJson(ProfilesBytes()).object(); }
  // The project file as written.
  QJsonObject ProjectFile() const {
    return QJsonDocument::fromJson(project_.read(project_.model->ProjectName + ".zpr")).object();
  }
  QString LogText() const { return log_.golden(); }

  // Writes a store with the given profiles (objects of the store's form).
  void WriteProfiles(const QByteArray& profilesJson) {
    project_.write("Config/ESP32/device_profiles.json",
                   QByteArray(R"({"schema_version":1,"profiles":)") + profilesJson + "}");
  }

  TempProject project_;
  LogPieces log_;
  ConsolePieces console_;
  QPointer<TFormESP32> window_;
};

template <typename T>
T* Child(QWidget& window, const char* name) {
  T* child = window.findChild<T*>(QLatin1String(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// Two device profiles, A on an ESP32 and B on an ESP32-S3.
inline const QByteArray kTwoProfiles = R"([
  {"profile_id":"board-a-1","name":"Board A","last_com_port":"","chip":"ESP32","flash_size":"4 MB","source_hw_profile":"","config":{}},
  {"profile_id":"board-b-2","name":"Board B","last_com_port":"","chip":"ESP32-S3","flash_size":"8 MB","source_hw_profile":"","config":{}}
])";

// The window open over a project with those two profiles, Board A the
// active one.
class Esp32WindowOverTwoProfiles : public Esp32WindowTest {
 protected:
  void SetUp() override {
    WriteProfiles(kTwoProfiles);
    project_.model->ActiveEsp32ProfileId = "board-a-1";
    Esp32WindowTest::SetUp();
    Open();
  }
};
