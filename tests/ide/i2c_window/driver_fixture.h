// A driver library for the window's tests: drivers in their category folders
// (one nested one folder deeper, one with default pins), an invalid file, a
// project with an open code editor (the fake), the explorer (the fake) and a
// copy of the fake I2C agent set as the agent.
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include "ide/esp32/driver_views/driver_manager_window.h"
#include "ide/support/fake_tools.h"
#include "ide/support/temp_project.h"

inline const QString kFakeAgent = QStringLiteral(ZORV_TEST_SOURCE_DIR "/tests/ide/i2c_drivers/fixtures/fake_i2c_agent.py");

// A driver's source text: the header tags, a class with two documented methods
// and, with an example, its @example block.
inline QByteArray DriverSource(const QByteArray& name, const QByteArray& category, const QByteArray& extraTags = {},
                               const QByteArray& example = {}) {
  QByteArray text = "// @driver " + name + "\n// @version 1.2.0\n// @description " + name +
                    " test driver\n// @category " + category + "\n// @chip " + name +
                    "\n// @i2c_addr 0x76\n// @author Ana\n" + extraTags + "\nuse I2C\n\nclass " + name +
                    "\n    // @method readTemp\n    // @returns float\n    // @desc Reads the temperature in degrees"
                    " Celsius from the sensor's compensated registers\n    def readTemp(unit, digits)\n"
                    "        return 0\n    end\n\n    // @method reset\n    // @desc Soft reset\n    def reset()\n"
                    "    end\nend\n";
  if (!example.isEmpty()) text += "\n// @example\n" + example + "// @endexample\n";
  return text;
}

class DriverLibraryFixture {
 public:
  DriverLibraryFixture() {
    library = temp.path() + QStringLiteral("/config/DriversI2C/");
    write(QStringLiteral("sensor/DRV_BME280.zrv"),
          DriverSource("BME280", "sensor", "// @default_sda 21\n// @default_scl 22\n",
                       "// use I2C\n// import \"{{PATH}}\"\n// I2C.init({{PORT}}, {{SDA}}, {{SCL}})\n"
                       "// var {{INSTANCE}} = {{CLASS}}({{PORT}})\n"));
    write(QStringLiteral("rtc/DRV_DS3231.zrv"), DriverSource("DS3231", "rtc"));
    write(QStringLiteral("display/oled/DRV_SSD1306.zrv"), DriverSource("SSD1306", "display"));
    write(QStringLiteral("pmu/DRV_AXP192.zrv"), DriverSource("AXP192", "pmu"));
    write(QStringLiteral("misc/broken.zrv"), "// @driver Broken\n// no address\n");

    QDir().mkpath(temp.path() + QStringLiteral("/ide"));
    QDir().mkpath(temp.path() + QStringLiteral("/agent"));
    agentScript = temp.path() + QStringLiteral("/agent/fake_agent.py");
    QFile::copy(kFakeAgent, agentScript);
    agent.IdeFolder = temp.path() + QStringLiteral("/ide");
    agent.AgentScript = agentScript;
    agent.Python = QStringLiteral("/usr/bin/python3");
    agent.ConfigFolder = temp.path() + QStringLiteral("/config/");

    project.model->SaveProject();
    editor.activeFile = project.path(QStringLiteral("Code/main.zrv"));
  }

  QString write(const QString& relative, const QByteArray& content) const {
    const QString path = library + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.flush();
    // Older than any cache written now (the cache keeps whole seconds).
    file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    return path;
  }

  TDriverManagerServices services() {
    TDriverManagerServices services;
    services.DriversFolder = library;
    services.Project = project.model.get();
    services.Editor = [this]() -> CodeEditorPort* { return editorExists ? &editor : nullptr; };
    services.Explorer = [this]() -> ExplorerPort* { return &explorer; };
    services.AgentSettings = [this] { return agent; };
    return services;
  }

  // The window over the library (made, loaded and shown offscreen).
  TFormI2CDriverManager& open() {
    window = std::make_unique<TFormI2CDriverManager>(services());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    return *window;
  }

  ScriptedPrompter& prompter() { return project.prompter; }
  // The texts of the message boxes and questions so far.
  QStringList messages() const {
    QStringList texts;
    for (const auto& prompt : project.prompter.prompts()) {
      if (prompt.kind == ScriptedPrompter::Kind::Message || prompt.kind == ScriptedPrompter::Kind::Confirm) texts << prompt.text;
    }
    return texts;
  }

  QTemporaryDir temp;
  TempProject project;
  QString library;
  QString agentScript;
  TI2CAgentSettings agent;
  FakeCodeEditor editor;
  bool editorExists = true;
  FakeToolWindow explorer{QStringLiteral("explorer")};
  std::unique_ptr<TFormI2CDriverManager> window;
};
