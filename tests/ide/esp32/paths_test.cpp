// Where the ESP32 files lie, the folders made on demand, which Python runs
// esptool, and the PathPython setting.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ide/esp32/core/esp32_paths.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/settings/ide_paths.h"
#include "ide/support/qt_text.h"

namespace {

// Creates any missing parent folders, writes a one-line shell script and adds the owner execute
// bit to the file's current permissions, so the Python lookups below have a runnable file to find.
void WriteExecutable(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("#!/bin/sh\n");
  file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// Points PATH at one folder for the test's lifetime.
class ScopedSearchPath {
 public:
  // The old PATH is saved before it is overwritten, and the destructor puts it back even when a
  // failed ASSERT leaves the block early, so later tests see the PATH they started with.
  explicit ScopedSearchPath(const QString& folder) : saved_(qgetenv("PATH")) { qputenv("PATH", folder.toUtf8()); }
  ~ScopedSearchPath() { qputenv("PATH", saved_); }

 private:
  QByteArray saved_;
};

// Project paths come out the same with or without a trailing slash on the project. Chip names are
// trimmed, upper-cased and lose their hyphen, so " esp32-s3 " gives ESP32S3, and an unrecognised
// name like "unknown" falls back to the ESP32 folder. The VM folder's trailing slash leaves no
// doubled slash.
TEST(Esp32Paths, ProjectAndToolPaths) {
  const QString project = QStringLiteral("/p/Demo");
  const QString vm = QStringLiteral("/opt/zorv/ESP32/");
  struct Case {
    QString path;
    const char* expected;
  };
  const Case cases[] = {
      {GetESP32ConfigFolder(project), "/p/Demo/Config/ESP32"},
      {GetDeviceProfilesPath(project), "/p/Demo/Config/ESP32/device_profiles.json"},
      {GetBuildFlashFolder(project + "/"), "/p/Demo/Build/Flash"},
      {GetBootConfigPath(project), "/p/Demo/Build/Flash/boot.cfg"},
      {GetBuildDeployFolder(project), "/p/Demo/Build/Deploy"},
      {GetPartitionsCsvPath(project), "/p/Demo/Build/Deploy/partitions.csv"},
      {GetPartitionsBinPath(project), "/p/Demo/Build/Deploy/partitions.bin"},
      {GetLittleFSImagePath(project), "/p/Demo/Build/Deploy/littlefs.bin"},
      {GetChipFolder(vm, " esp32-s3 "), "/opt/zorv/ESP32/ESP32S3"},
      {GetPartitionTemplatePath(vm, "ESP32-S3"), "/opt/zorv/ESP32/ESP32S3/partitions_template.csv"},
      {GetChipToolsFolder(vm, "esp32s3"), "/opt/zorv/ESP32/ESP32S3/tools"},
      {GetPartitionGeneratorPath(vm, "ESP32"), "/opt/zorv/ESP32/ESP32/tools/gen_esp32part"},
      {GetMkLittleFSPath(vm, "esp32-p4"), "/opt/zorv/ESP32/ESP32P4/tools/mklittlefs"},
      {GetChipFirmwareFolder(vm, "ESP32-P4"), "/opt/zorv/ESP32/ESP32P4/firmware"},
      {GetFirmwarePath(vm, "unknown"), "/opt/zorv/ESP32/ESP32/firmware/firmware.bin"},
      {GetBootloaderPath(vm, "ESP32", "bootloader_dio_40m.bin"), "/opt/zorv/ESP32/ESP32/boot/bootloader_dio_40m.bin"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.path), c.expected);
  // The hardware profiles folder sits in the application's config folder rather than the project,
  // and ends in a slash.
  EXPECT_EQ(GetHWProfilesFolder(), ApplicationConfigFolder() + "HWProfiles/");
}

TEST(Esp32Paths, EnsureFoldersMakeMissingParents) {
  QTemporaryDir temp;
  const QString project = temp.path() + "/a/b/Demo";
  // None of a/b/Demo exists yet, so each Ensure call must create every missing parent.
  ASSERT_TRUE(EnsureESP32ConfigFolder(project));
  ASSERT_TRUE(EnsureBuildFlashFolder(project));
  ASSERT_TRUE(EnsureBuildDeployFolder(project));
  EXPECT_TRUE(QFileInfo(GetESP32ConfigFolder(project)).isDir());
  EXPECT_TRUE(QFileInfo(GetBuildFlashFolder(project)).isDir());
  EXPECT_TRUE(QFileInfo(GetBuildDeployFolder(project)).isDir());
  // A second call on a folder that already exists still reports success.
  EXPECT_TRUE(EnsureBuildDeployFolder(project));  // already there

  // A file where a folder should be.
  const QString blocked = temp.path() + "/blocked";
  // A plain file named Build stands where a folder is needed, so Build/Flash cannot be made and
  // the call must return false.
  QFile file(blocked + "/Build");
  QDir().mkpath(blocked);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_FALSE(EnsureBuildFlashFolder(blocked));

  // This writes to the real application config folder, not the temporary one.
  ASSERT_TRUE(EnsureHWProfilesFolder());
  EXPECT_TRUE(QFileInfo(GetHWProfilesFolder()).isDir());
}

// A received project whose Build (or Build/Flash, ...) is a link to another
// folder: nothing is made there, and the refusal names the link.
TEST(Esp32Paths, EnsureFoldersRefuseALinkInTheProject) {
  // Each Ensure function is taken with its error out-parameter, so the test can check the refusal
  // text as well as the result.
  const struct {
    bool (*ensure)(const QString&, QString*);
    const char* folder;
  } folders[] = {
      {EnsureESP32ConfigFolder, "Config/ESP32"},
      {EnsureBuildFlashFolder, "Build/Flash"},
      {EnsureBuildDeployFolder, "Build/Deploy"},
  };
  for (const auto& item : folders) {
    // Each folder is linked at two levels: its parent and then itself, for example "Build" and
    // then "Build/Flash".
    for (const QString& link : {QFileInfo(item.folder).path(), QString(item.folder)}) {
      SCOPED_TRACE(Text(link));
      QTemporaryDir temp;
      const QString project = temp.path() + "/Demo";
      const QString outside = temp.path() + "/outside";
      ASSERT_TRUE(QDir().mkpath(outside));
      // The link's parent has to exist before QFile::link can place the link there.
      ASSERT_TRUE(QDir().mkpath(QFileInfo(project + "/" + link).path()));
      ASSERT_TRUE(QFile::link(outside, project + "/" + link));
      QString error;
      EXPECT_FALSE(item.ensure(project, &error));
      // The message names the link inside the project, not the folder it points to.
      EXPECT_EQ(Text(error), Text(project + "/" + link + " is a symbolic link (refused)"));
      // An empty target shows that nothing was created by following the link.
      EXPECT_TRUE(QDir(outside).isEmpty());
    }
  }
}

// An empty setting takes the bundled runtime under the IDE folder first, then python3 from PATH,
// and finally the bare name "python3". A configured name is trimmed and looked up in PATH, even
// when a bundled interpreter exists. An absolute path, and a name PATH does not have, come back
// unchanged.
TEST(Esp32Python, BundledSearchPathOrConfigured) {
  QTemporaryDir temp;
  const QString ide = temp.path() + "/ide";
  const QString bin = temp.path() + "/bin";
  const QString empty = temp.path() + "/empty";
  QDir().mkpath(ide);
  QDir().mkpath(empty);
  WriteExecutable(bin + "/python3");
  WriteExecutable(bin + "/mypython");

  {
    ScopedSearchPath path(bin);
    EXPECT_EQ(GetEmbeddedPythonPath("", ide), bin + "/python3");
    EXPECT_EQ(GetEmbeddedPythonPath(" mypython ", ide), bin + "/mypython");
    EXPECT_EQ(GetEmbeddedPythonPath("/opt/py/bin/python3", ide), "/opt/py/bin/python3");
    EXPECT_EQ(GetEmbeddedPythonPath("nopython", ide), "nopython");

    // The interpreter bundled with the IDE comes first.
    WriteExecutable(ide + "/Compiler/Tools/runtime/python3");
    EXPECT_EQ(GetEmbeddedPythonPath("", ide), ide + "/Compiler/Tools/runtime/python3");
    // A trailing slash on the IDE folder gives the same interpreter path.
    EXPECT_EQ(GetEmbeddedPythonPath("", ide + "/"), ide + "/Compiler/Tools/runtime/python3");
    EXPECT_EQ(GetEmbeddedPythonPath("mypython", ide), bin + "/mypython");
  }
  {
    ScopedSearchPath path(empty);
    // With nothing bundled and nothing on PATH, the bare name is returned for the system to
    // resolve.
    EXPECT_EQ(GetEmbeddedPythonPath("", temp.path() + "/elsewhere"), "python3");
  }
}

TEST(Esp32Python, PathPythonSettingIsKeptInIdeConfig) {
  QTemporaryDir temp;
  {
    TProjectManager model(temp.path() + "/config", temp.path() + "/ide");
    EXPECT_EQ(Text(model.PathPython), "");
    model.PathPython = "/usr/bin/python3";
    // The inner scope ends the first manager after SaveConfig, so the file is read only after it
    // is written.
    model.SaveConfig();
  }
  QFile file(temp.path() + "/config/ide_config.xml");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("<PathPython Value=\"/usr/bin/python3\"/>"));
  // A new manager on the same folders must load the value back from the file.
  TProjectManager again(temp.path() + "/config", temp.path() + "/ide");
  EXPECT_EQ(Text(again.PathPython), "/usr/bin/python3");
}

}  // namespace
