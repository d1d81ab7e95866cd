// zorv-esp32's driver subcommands as a user runs them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "ide/esp32/core/esp32_json.h"
#include "ide/shell/core/project/project_manager.h"
#include "support/hostile_files.h"

namespace {

// The folder path ends in a slash, so fixture names are appended directly.
const QString kFixtures = QStringLiteral(ZORV_TEST_SOURCE_DIR "/tests/ide/i2c_drivers/fixtures/");

// exitCode stays -1 when the tool times out, fails to start or crashes.
struct ToolRun {
  int exitCode = -1;
  QByteArray out;
  QString err;
};

class DriverToolTest : public ::testing::Test {
 protected:
  // The tool gets this folder as XDG_CONFIG_HOME, so it reads and writes its settings inside temp.
  // The agent test later saves settings here for the tool to find.
  QString configHome() const { return temp_.path() + "/config"; }

  // Every call runs the "driver" subcommand of the built tool with the given arguments.
  ToolRun run(const QStringList& arguments) const {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", configHome());
    process.setProcessEnvironment(environment);
    process.start(QString(ZORV_TEST_BIN_DIR) + "/zorv-esp32", QStringList{"driver"} + arguments);
    ToolRun result;
    // A run that does not finish within 30 seconds returns a result with -1 and no output.
    if (!process.waitForFinished(30000)) return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
  }

  QTemporaryDir temp_;
};

TEST_F(DriverToolTest, ParsePrintsTheRecord) {
  ToolRun result = run({"parse", kFixtures + "bme280.zrv"});
  ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
  const OrderedJson record = ParseJsonText(result.out.toStdString());
  EXPECT_EQ(record["DriverName"], "BME280");
  EXPECT_EQ(record["I2CAddress"], 118);
  EXPECT_EQ(record["Methods"][0]["Params"][1]["Desc"], "digits int Decimales");
  EXPECT_EQ(record["IsValid"], true);

  // An invalid record exits with 1 and the parser's message on stderr, yet the JSON record is
  // still printed with IsValid false.
  result = run({"parse", kFixtures + "after_class.zrv"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.err.contains("Falta tag @driver")) << result.err.toStdString();
  EXPECT_EQ(ParseJsonText(result.out.toStdString())["IsValid"], false);

  // A FIFO or a link to /dev/zero is refused at once, not waited on or read for ever.
  const QString fifo = temp_.path() + "/fifo.zrv";
  // Both paths must fail quickly with the same "not a regular file" message.
  const QString zero = temp_.path() + "/zero.zrv";
  MakeFifo(fifo.toStdString());
  MakeLinkToDevZero(zero.toStdString());
  for (const QString& path : {fifo, zero}) {
    result = run({"parse", path});
    EXPECT_EQ(result.exitCode, 1) << path.toStdString();
    EXPECT_EQ(result.err.toStdString(), "zorv-esp32: Error al leer archivo: not a regular file\n");
  }
}

TEST_F(DriverToolTest, ScanListsTheLibrary) {
  const QString library = temp_.path() + "/DriversI2C";
  QDir().mkpath(library + "/sensor");
  ASSERT_TRUE(QFile::copy(kFixtures + "bme280.zrv", library + "/sensor/DRV_BME280.zrv"));
  // Output is a count line, then one "name | path" line per driver. The scan also leaves
  // drivers.cache.json in the library folder.
  const ToolRun result = run({"scan", library});
  ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
  EXPECT_EQ(result.out.toStdString(), "1 drivers\nBME280 | drivers/sensor/DRV_BME280.zrv\n");
  EXPECT_TRUE(QFile::exists(library + "/drivers.cache.json"));
}

// A scan that cannot read its library or write its cache fails with the
// reason; it never reports an empty library instead.
TEST_F(DriverToolTest, ScanFailsWhenTheLibraryOrTheCacheCannotBeUsed) {
  // A file given as the library fails with its path named, and nothing is printed on stdout.
  const QString file = temp_.path() + "/DRV_BME280.zrv";
  ASSERT_TRUE(QFile::copy(kFixtures + "bme280.zrv", file));
  ToolRun result = run({"scan", file});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
  EXPECT_EQ(result.err.toStdString(), "zorv-esp32: the driver library is not a folder: " + file.toStdString() + "\n");

  const QString library = temp_.path() + "/DriversI2C";
  // A folder at the cache path makes the write fail. The message ends with the system's reason.
  QDir().mkpath(library + "/drivers.cache.json");  // a folder where the cache goes
  ASSERT_TRUE(QFile::copy(kFixtures + "bme280.zrv", library + "/DRV_BME280.zrv"));
  result = run({"scan", library});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
  EXPECT_EQ(result.err, "zorv-esp32: the driver cache cannot be written: " + library + "/drivers.cache.json: Is a directory\n")
      << result.err.toStdString();
}

TEST_F(DriverToolTest, TemplateWithFixedDate) {
  ToolRun result = run({"template", "--name", "Bme280", "--chip", "BME280", "--addr", "0x76", "--description",
                        "Sensor ambiental", "--date", "2025-01-31", "--read", "--read-word", "--set-bit"});
  ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
  QFile fixture(kFixtures + "template_bme280.zrv");
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
  EXPECT_EQ(result.out.toStdString(), fixture.readAll().toStdString());

  // Each bad invocation exits with 1, prints nothing on stdout, and names the problem on stderr: a
  // non-identifier name, address 0, no --addr, a non-numeric category, or a multi-line description
  // or version.
  const struct {
    QStringList arguments;
    const char* error;
  } refused[] = {
      {{"--name", "Bad name", "--chip", "X", "--addr", "0x20"}, "valid identifier"},
      {{"--name", "X", "--chip", "X", "--addr", "0"}, "The I2C address is invalid."},
      {{"--name", "X", "--chip", "X"}, "--addr is needed"},
      {{"--name", "X", "--chip", "X", "--addr", "1", "--category", "two"}, "--category"},
      {{"--name", "X", "--chip", "X", "--addr", "1", "--description", "d\n// @driver Injected"},
       "The description must be a single line"},
      {{"--name", "X", "--chip", "X", "--addr", "1", "--version", "1\n// @example\n// import \"x\"\n// @endexample"},
       "The version must be a single line"},
  };
  for (const auto& item : refused) {
    result = run(QStringList{"template"} + item.arguments);
    EXPECT_EQ(result.exitCode, 1) << item.error;
    EXPECT_TRUE(result.err.contains(QLatin1String(item.error))) << result.err.toStdString();
    EXPECT_TRUE(result.out.isEmpty());
  }
}

TEST_F(DriverToolTest, AgentFromTheSettings) {
  // With no settings file, the result is an agent_not_found JSON on stdout. Stderr explains that
  // PathI2CAgent is unset and names the default agent path beside the tool.
  ToolRun result = run({"agent", "--name", "Bme280", "--chip", "BME280", "--timeout", "20000"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(ParseJsonText(result.out.toStdString())["ErrorCode"], "agent_not_found");
  // Which agent it looked for, and why that one.
  EXPECT_TRUE(result.err.contains("zorv-esp32: PathI2CAgent is not set (there is no " + configHome() +
                                  "/ZorvIDE/ide_config.xml): the I2C agent is " + QString(ZORV_TEST_BIN_DIR) +
                                  "/Agents/zorv-i2c-agent/src/zorv_i2c_agent_main.py, installed with the IDE\n"))
      << result.err.toStdString();

  {
    // The settings are saved inside a scope that closes before the next run, which then reads them
    // from configHome()/ZorvIDE.
    TProjectManager settings(configHome() + "/ZorvIDE", temp_.path() + "/ide");
    settings.PathI2CAgent = kFixtures + "fake_i2c_agent.py";
    settings.PathPython = "/usr/bin/python3";
    settings.SaveConfig();
  }
  result = run({"agent", "--name", "Bme280", "--chip", "BME280", "--notes", "mode=normal;file=../x.zrv", "--timeout",
                "20000"});
  ASSERT_EQ(result.exitCode, 0) << result.err.toStdString() << result.out.toStdString();
  // Progress lines come first, from both stdout and stderr, and the JSON response follows from the
  // first "{".
  ASSERT_TRUE(result.out.startsWith("progress: Searching the web\nprogress: From standard error\n{"))
      << result.out.toStdString();
  const OrderedJson response = ParseJsonText(result.out.mid(result.out.indexOf('{')).toStdString());
  EXPECT_EQ(response["Ok"], true);
  EXPECT_EQ(response["FileName"], "DRV_BME280.zrv");
  // Explanation holds JSON describing what the agent saw: its environment's localappdata and the
  // request line it received.
  const OrderedJson seen = ParseJsonText(response["Explanation"].get<std::string>());
  EXPECT_EQ(seen["localappdata"], configHome().toStdString());
  const OrderedJson request = ParseJsonText(seen["line"].get<std::string>());
  EXPECT_EQ(request["driver"]["category"], "sensor");
  EXPECT_EQ(request["options"]["include_write"], true);
  // The request id is the same prefix plus 17 timestamp digits that I2CAgentRequestFromForm
  // produces.
  EXPECT_TRUE(QString::fromStdString(request["request_id"].get<std::string>())
                  .contains(QRegularExpression("^new-i2c-driver-\\d{17}$")));
}

}  // namespace
