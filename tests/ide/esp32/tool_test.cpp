// zorv-esp32 as a user runs it: paths, flash conversions, a profile round
// trip and the masking of stored passwords.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <utility>

#include "ide/esp32/core/device_profile_store.h"
#include "ide/esp32/core/esp32_paths.h"
#include "ide/shell/core/project/project_manager.h"
#include "tool_run.h"
#include "ide/support/qt_text.h"

namespace {

// Each test points XDG_CONFIG_HOME and PATH into a fresh temporary folder, so the tool sees no
// settings and no interpreter other than those made here.
class Esp32ToolTest : public ::testing::Test {
 protected:
  // The fixture makes an empty, owner-executable python3 in the search folder. It is the
  // interpreter the tool reports as "found on the search path".
  Esp32ToolTest() {
    QDir().mkpath(configHome());
    QDir().mkpath(searchPath());
    QFile python(searchPath() + "/python3");
    EXPECT_TRUE(python.open(QIODevice::WriteOnly));
    python.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  // The fixture does not create the project folder. ProfilesBecomeTheActiveOne creates it itself.
  QString project() const { return temp_.path() + "/Demo"; }
  QString configHome() const { return temp_.path() + "/config"; }
  QString searchPath() const { return temp_.path() + "/bin"; }

  // PATH is replaced entirely, not extended, so only searchPath() is searched.
  ToolRun run(const QStringList& arguments) const {
    return RunEsp32Tool(arguments, {{"XDG_CONFIG_HOME", configHome()}, {"PATH", searchPath()}});
  }

  QTemporaryDir temp_;
};

TEST_F(Esp32ToolTest, PathsOfAProjectAndChip) {
  // The chip argument " esp32-s3 " shows up as the folder ESP32S3, so it is trimmed and
  // normalised. The paths are only computed, because /p/Demo and /opt/vm do not exist.
  const ToolRun result = run({"paths", "--project", "/p/Demo", "--vm", "/opt/vm", "--chip", " esp32-s3 "});
  ASSERT_EQ(result.exitCode, 0) << Text(result.err);
  // Project paths hang off --project and chip paths off --vm plus the chip folder. The profiles
  // folder follows XDG_CONFIG_HOME and the interpreter follows PATH.
  const QString expected =
      "GetESP32ConfigFolder: /p/Demo/Config/ESP32\n"
      "GetDeviceProfilesPath: /p/Demo/Config/ESP32/device_profiles.json\n"
      "GetBuildFlashFolder: /p/Demo/Build/Flash\n"
      "GetBootConfigPath: /p/Demo/Build/Flash/boot.cfg\n"
      "GetBuildDeployFolder: /p/Demo/Build/Deploy\n"
      "GetPartitionsCsvPath: /p/Demo/Build/Deploy/partitions.csv\n"
      "GetPartitionsBinPath: /p/Demo/Build/Deploy/partitions.bin\n"
      "GetLittleFSImagePath: /p/Demo/Build/Deploy/littlefs.bin\n"
      "GetChipFolder: /opt/vm/ESP32S3\n"
      "GetPartitionTemplatePath: /opt/vm/ESP32S3/partitions_template.csv\n"
      "GetChipToolsFolder: /opt/vm/ESP32S3/tools\n"
      "GetPartitionGeneratorPath: /opt/vm/ESP32S3/tools/gen_esp32part\n"
      "GetMkLittleFSPath: /opt/vm/ESP32S3/tools/mklittlefs\n"
      "GetChipFirmwareFolder: /opt/vm/ESP32S3/firmware\n"
      "GetFirmwarePath: /opt/vm/ESP32S3/firmware/firmware.bin\n"
      "GetBootloaderPath: /opt/vm/ESP32S3/boot/bootloader_dio_80m.bin\n"
      "GetHWProfilesFolder: " + configHome() + "/ZorvIDE/HWProfiles/\n"
      "GetEmbeddedPythonPath: " + searchPath() + "/python3\n";
  EXPECT_EQ(Text(result.out), Text(expected));
}

TEST_F(Esp32ToolTest, PathsFollowTheIdeSettings) {
  {
    // The scope ends the manager's life before the tool runs. SaveConfig writes the settings under
    // the temporary config home.
    TProjectManager settings(configHome() + "/ZorvIDE", temp_.path() + "/ide");
    settings.PathESP32VM = "/srv/esp32vm";
    settings.PathPython = "/srv/python/bin/python3";
    settings.SaveConfig();
  }
  // Without --vm or --chip, the firmware path uses the saved PathESP32VM and the ESP32 folder.
  const ToolRun result = run({"paths", "--project", project()});
  ASSERT_EQ(result.exitCode, 0) << Text(result.err);
  EXPECT_TRUE(result.out.contains("GetFirmwarePath: /srv/esp32vm/ESP32/firmware/firmware.bin\n")) << Text(result.out);
  EXPECT_TRUE(result.out.contains("GetEmbeddedPythonPath: /srv/python/bin/python3\n")) << Text(result.out);

  EXPECT_TRUE(result.err.isEmpty()) << Text(result.err);  // nothing missing: nothing to say

  // A missing --project, a missing value after it, and an unknown option each end with exit code
  // 1.
  EXPECT_EQ(run({"paths"}).exitCode, 1);
  EXPECT_EQ(run({"paths", "--project"}).exitCode, 1);
  EXPECT_EQ(run({"paths", "--project", "x", "--bogus", "y"}).exitCode, 1);
}

// --help says where the settings are read; a command that uses a missing
// setting says which value it took and from where.
TEST_F(Esp32ToolTest, WhereTheSettingsComeFrom) {
  const QString file = configHome() + "/ZorvIDE/ide_config.xml";
  ToolRun result = run({"--help"});
  ASSERT_EQ(result.exitCode, 0);
  for (const char* text : {"ide_config.xml in the IDE's\nconfiguration folder ($XDG_CONFIG_HOME/ZorvIDE/", "PathESP32VM",
                           "PathPython", "PathI2CAgent"}) {
    EXPECT_TRUE(result.out.contains(QLatin1String(text))) << text;
  }
  // Help ends by naming the settings file this run reads and noting that it is absent.
  EXPECT_TRUE(result.out.endsWith("This run's settings file: " + file + " (not present)\n")) << Text(result.out);

  // Without PathESP32VM, the VM folder falls back to ESP32 beside the tool's own binary.
  const QString tool = QStringLiteral(ZORV_TEST_BIN_DIR);
  result = run({"paths", "--project", project()});
  ASSERT_EQ(result.exitCode, 0) << Text(result.err);
  // Each unset setting gives one line on standard error naming the fallback value and its source.
  // The exit code stays 0.
  EXPECT_EQ(Text(result.err),
            Text("zorv-esp32: PathESP32VM is not set (there is no " + file + "): the ESP32 VM folder is " + tool +
                 "/ESP32, beside zorv-esp32\n"
                 "zorv-esp32: PathPython is not set (there is no " + file + "): the Python interpreter is " +
                 searchPath() + "/python3, found on the search path\n"));

  {
    // Only PathESP32VM is saved here, so the Python notice switches from "there is no" file to
    // "not set in" it.
    TProjectManager settings(configHome() + "/ZorvIDE", temp_.path() + "/ide");
    settings.PathESP32VM = "/srv/esp32vm";
    settings.SaveConfig();
  }
  result = run({"paths", "--project", project()});
  ASSERT_EQ(result.exitCode, 0) << Text(result.err);
  EXPECT_EQ(Text(result.err), Text("zorv-esp32: PathPython is not set in " + file + ": the Python interpreter is " +
                                   searchPath() + "/python3, found on the search path\n"));
  EXPECT_TRUE(run({"--help"}).out.endsWith("This run's settings file: " + file + "\n"));
}

TEST_F(Esp32ToolTest, FlashConversions) {
  // Mode and frequency are printed in short lowercase form, and the bootloader file name is built
  // from both.
  ToolRun result = run({"flash-config", "80MHz-DOUT", "ESP32"});
  ASSERT_EQ(result.exitCode, 0) << Text(result.err);
  EXPECT_EQ(Text(result.out), "FlashMode: dout\nFlashFreq: 80m\nBootloaderFile: bootloader_dout_80m.bin\n");

  // The same flash setting is invalid for ESP32-S3. The run exits with 1 and prints nothing on
  // standard output.
  result = run({"flash-config", "80MHz-DOUT", "ESP32-S3"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(Text(result.out), "");
  EXPECT_TRUE(result.err.contains("Invalid configuration")) << Text(result.err);

  struct Case {
    const char* text;
    const char* out;
  };
  // The conversion works in both directions. "64 MB" is 64 × 1048576 = 67108864 bytes and "Auto
  // detect" is 0. 3145729 is 3145728 + 1, and it prints "3 MB", so byte counts round down to whole
  // megabytes.
  const Case cases[] = {{"64 MB", "67108864\n"}, {"Auto detect", "0\n"}, {"3145729", "3 MB\n"}, {"2097152", "2 MB\n"}};
  for (const Case& c : cases) {
    result = run({"flash-size", c.text});
    EXPECT_EQ(result.exitCode, 0) << c.text;
    EXPECT_EQ(Text(result.out), c.out) << c.text;
  }
  EXPECT_EQ(run({"flash-size"}).exitCode, 1);
  EXPECT_EQ(run({"no-such-command"}).exitCode, 1);
  EXPECT_EQ(run({}).exitCode, 1);
}

TEST_F(Esp32ToolTest, ProfilesRoundTrip) {
  // A project with no profiles file lists nothing and still succeeds.
  ToolRun result = run({"profiles", "list", "--project", project()});
  ASSERT_EQ(result.exitCode, 0) << Text(result.err);
  EXPECT_EQ(Text(result.out), "");

  // The id is the name in lowercase with a dash in place of the space, then 17 digits and four
  // uppercase hex digits.
  result = run({"profiles", "add", "Lab Board", "--chip", "esp32s3", "--project", project()});
  ASSERT_EQ(result.exitCode, 0) << Text(result.err);
  const QString id = result.out.trimmed();
  EXPECT_TRUE(QRegularExpression("^lab-board-[0-9]{17}-[0-9A-F]{4}$").match(id).hasMatch()) << Text(id);

  result = run({"profiles", "list", "--project", project()});
  // The list shows the chip normalised to ESP32-S3, and "None" because no port has been used yet.
  EXPECT_EQ(Text(result.out), Text("Lab Board | Profile ID: " + id + " | Chip: ESP32-S3 | Last COM: None\n"));

  // show finds the id regardless of case.
  result = run({"profiles", "show", id.toUpper(), "--project", project()});
  ASSERT_EQ(result.exitCode, 0) << Text(result.err);
  EXPECT_TRUE(result.out.contains("\"chip\": \"ESP32-S3\"")) << Text(result.out);

  result = run({"profiles", "delete", id, "--project", project()});
  ASSERT_EQ(result.exitCode, 0) << Text(result.err);
  EXPECT_EQ(Text(run({"profiles", "list", "--project", project()}).out), "");
  // Deleting the same id a second time fails.
  result = run({"profiles", "delete", id, "--project", project()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.err.contains("no profile has the id")) << Text(result.err);

  // add without --chip, list with --chip, list without --project, and the unknown rename each exit
  // with 1.
  EXPECT_EQ(run({"profiles", "add", "No Chip", "--project", project()}).exitCode, 1);
  EXPECT_EQ(run({"profiles", "list", "--chip", "x", "--project", project()}).exitCode, 1);
  EXPECT_EQ(run({"profiles", "list"}).exitCode, 1);
  EXPECT_EQ(run({"profiles", "rename", "x", "--project", project()}).exitCode, 1);
}

// The board commands need the project's active profile: a profile made or
// chosen on the command line becomes it, as in the window's device list.
TEST_F(Esp32ToolTest, ProfilesBecomeTheActiveOne) {
  // A minimal project file holding a name and a chip; the tool writes the active profile into it.
  QDir().mkpath(project());
  QFile zpr(project() + "/Demo.zpr");
  ASSERT_TRUE(zpr.open(QIODevice::WriteOnly));
  zpr.write(R"({"projectname":"Demo","active_esp32_chip":"ESP32"})");
  zpr.close();
  // A fresh manager reopens the project file on every call, so it reads what the tool stored on
  // disk.
  auto active = [this] {
    TProjectManager model;
    model.OpenProject(project() + "/Demo.zpr");
    return std::pair{model.ActiveEsp32ProfileId, model.ActiveEsp32Chip};
  };

  // With --activate, add prints the id and then a confirmation line: exactly two lines.
  ToolRun result = run({"profiles", "add", "Lab", "--chip", "esp32", "--activate", "--project", project()});
  ASSERT_EQ(result.exitCode, 0) << Text(result.err);
  const QStringList lines = result.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << Text(result.out);
  const QString lab = lines[0];
  EXPECT_EQ(Text(lines[1]), Text("Active device profile: Lab (" + lab + ")"));
  EXPECT_EQ(active(), std::pair(lab, QStringLiteral("ESP32")));
  // Stored with the default settings, so the board commands can use it.
  result = run({"bootcfg", "--project", project()});
  EXPECT_EQ(result.exitCode, 0) << Text(result.out) << Text(result.err);
  EXPECT_TRUE(QFile::exists(GetBootConfigPath(project())));

  result = run({"profiles", "add", "Bench S3", "--chip", "esp32s3", "--project", project()});
  ASSERT_EQ(result.exitCode, 0) << Text(result.err);
  const QString bench = result.out.trimmed();
  EXPECT_EQ(active().first, lab);  // not made active without --activate

  // activate accepts the .zpr path as well as the folder, and the id in upper case. The project's
  // chip follows the profile's chip.
  result = run({"profiles", "activate", bench.toUpper(), "--project", project() + "/Demo.zpr"});
  ASSERT_EQ(result.exitCode, 0) << Text(result.err);
  EXPECT_EQ(Text(result.out), Text("Active device profile: Bench S3 (" + bench + ")\n"));
  EXPECT_EQ(active(), std::pair(bench, QStringLiteral("ESP32-S3")));

  // An unknown id fails and leaves the active profile as it was.
  result = run({"profiles", "activate", "missing", "--project", project()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.err.contains("no profile has the id missing")) << Text(result.err);
  EXPECT_EQ(active().first, bench);

  // Deleting another profile keeps the active one; deleting it leaves none.
  ASSERT_EQ(run({"profiles", "delete", lab, "--project", project()}).exitCode, 0);
  EXPECT_EQ(active().first, bench);
  ASSERT_EQ(run({"profiles", "delete", bench, "--project", project()}).exitCode, 0);
  // Deleting the active profile clears the id but keeps the chip.
  EXPECT_EQ(active(), std::pair(QString(), QStringLiteral("ESP32-S3")));

  // --activate belongs to add and activate; list rejects it.
  EXPECT_EQ(run({"profiles", "list", "--activate", "--project", project()}).exitCode, 1);
}

TEST_F(Esp32ToolTest, ShowMasksPasswords) {
  // The profile is written through the store directly, not through the tool, so its config holds
  // the passwords in plain form.
  TESP32DeviceStore store(GetDeviceProfilesPath(project()));
  TESP32Device device;
  device.profile_id = "board";
  device.name = "Board";
  device.chip = "ESP32";
  device.config = R"({"device_name":"zorv-1","wifi":{"ssid":"home","password":"wifi-s3cret"},)"
                  R"("mqtt":{"user":"u","password":"mqtt-s3cret","port":1883}})";
  store.AddOrUpdate(device);
  ASSERT_TRUE(store.Save());

  const ToolRun result = run({"profiles", "show", "board", "--project", project()});
  ASSERT_EQ(result.exitCode, 0) << Text(result.err);
  EXPECT_FALSE(result.out.contains("s3cret")) << Text(result.out);
  // Both nested passwords, in wifi and in mqtt, print as eight asterisks. Other keys keep their
  // values, and numbers stay numbers.
  EXPECT_EQ(result.out.count("\"password\": \"********\""), 2) << Text(result.out);
  EXPECT_TRUE(result.out.contains("\"ssid\": \"home\"")) << Text(result.out);
  EXPECT_TRUE(result.out.contains("\"port\": 1883")) << Text(result.out);
}

// The file is valid JSON, but its root is an array.
TEST_F(Esp32ToolTest, ABrokenFileIsReportedAndKept) {
  const QString file = GetDeviceProfilesPath(project());
  QDir().mkpath(GetESP32ConfigFolder(project()));
  QFile broken(file);
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("[1]");
  broken.close();

  // A reading command and a writing command both stop with exit code 1 and the message.
  const QStringList commands[] = {{"profiles", "list", "--project", project()},
                                  {"profiles", "add", "X", "--chip", "ESP32", "--project", project()}};
  for (const QStringList& arguments : commands) {
    const ToolRun result = run(arguments);
    EXPECT_EQ(result.exitCode, 1) << Text(arguments.join(' '));
    EXPECT_TRUE(result.err.contains("device_profiles.json root is not a JSON object.")) << Text(result.err);
  }
  // The file still holds exactly what was written, so add did not replace it.
  ASSERT_TRUE(broken.open(QIODevice::ReadOnly));
  EXPECT_EQ(broken.readAll(), "[1]");
}

TEST_F(Esp32ToolTest, SampleRate) {
  TESP32DeviceStore store(GetDeviceProfilesPath(project()));
  TESP32Device device;
  device.profile_id = "board";
  device.config = R"({"audio":{"sample_rate":44100}})";
  store.AddOrUpdate(device);
  ASSERT_TRUE(store.Save());

  // A known id gives its stored rate. An unknown id gives 22050, or the --default value when one
  // is given.
  EXPECT_EQ(Text(run({"sample-rate", "--project", project(), "--id", "board"}).out), "44100\n");
  EXPECT_EQ(Text(run({"sample-rate", "--project", project(), "--id", "other"}).out), "22050\n");
  EXPECT_EQ(Text(run({"sample-rate", "--project", project(), "--id", "other", "--default", "11025"}).out), "11025\n");
  // A non-numeric --default is rejected even when the id has its own rate. A missing --id is also
  // an error.
  EXPECT_EQ(run({"sample-rate", "--project", project(), "--id", "board", "--default", "fast"}).exitCode, 1);
  EXPECT_EQ(run({"sample-rate", "--project", project()}).exitCode, 1);
}

}  // namespace
