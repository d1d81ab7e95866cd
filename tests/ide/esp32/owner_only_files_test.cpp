// Every file that holds secrets, by every writer, run as a user runs it:
// created readable by its owner only from its first byte (the creating
// open() watched under strace, or recorded by the fake image builder), and
// never written through a link, whether the link is the file's folder, a
// folder above it in the project or the file itself: the write is refused
// with a message naming the link, and what the link leads to keeps its
// modes and content.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <vector>

#include "deploy_support.h"
#include "link_support.h"
#include "ide/esp32/core/device_profile_store.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/support/qt_text.h"

namespace owner_only_files_test {

enum class Kind { Profiles, BootCfg, Image, Agents, WindowsCfg, WindowsBoot, MqttDefaults, VmBootCfg };
enum class Base { Project, ConfigHome };

struct Writer {
  const char* name;
  Kind kind;
  Base base;
  const char* file;         // below the base
  const char* upperFolder;  // a folder of the project above the file's own that may not be a link; "" none
  // What the file a link leads to holds, for a writer that reads it before
  // writing; nullptr: the link dangles (the writer writes only a missing file).
  const char* linkedContent;
  bool failsTheRun;  // a refusal ends the program with 1 (ZorvVM runs on with its defaults)
};

const Writer kWriters[] = {
    {"device profiles (zorv-esp32 profiles add)", Kind::Profiles, Base::Project, "Config/ESP32/device_profiles.json",
     "Config", R"({"schema_version":1,"profiles":[]})", true},
    {"boot.cfg of the active profile (zorv-esp32 bootcfg)", Kind::BootCfg, Base::Project, "Build/Flash/boot.cfg",
     "Build", "{}", true},
    {"littlefs.bin (zorv-esp32 image)", Kind::Image, Base::Project, "Build/Deploy/littlefs.bin", "Build", "image",
     true},
    {"AI agent settings", Kind::Agents, Base::ConfigHome, "ZorvIDE/Agents/zorv-agents.json", "", "{}", true},
    {"windows.cfg", Kind::WindowsCfg, Base::Project, "Config/windows.cfg", "", "{}", true},
    {"boot.cfg copied from windows.cfg", Kind::WindowsBoot, Base::Project, "Build/Flash/boot.cfg", "Build", "{}",
     true},
    {"mqtt_defaults.json", Kind::MqttDefaults, Base::ConfigHome, "ZorvIDE/mqtt_defaults.json", "", nullptr, true},
    {"ZorvVM's default boot.cfg", Kind::VmBootCfg, Base::Project, "Build/Flash/boot.cfg", "", nullptr, false},
};

struct WriterRun {
  int exitCode = -1;
  QString output;  // standard output, then standard error
};

// One O_CREAT open of a file: where (the path strace resolved) and the mode given.
struct Creation {
  QString path;
  QString mode;
};

// The files a strace log (-f -y) shows being created. A call that another
// thread interrupted comes in two lines ("<unfinished ...>", "<... resumed>"),
// joined here.
std::vector<Creation> CreationsInTrace(const QString& trace) {
  static const QRegularExpression open(R"(\b(?:open|openat)\(.*, (O_[A-Z0-9_|]+), (0[0-7]*)\) = \d+<([^>]*)>)");
  static const QRegularExpression creat(R"(\bcreat\(.*, (0[0-7]*)\) = \d+<([^>]*)>)");
  static const QRegularExpression resumed(R"(^(\d+) <\.\.\. \w+ resumed>(.*)$)");
  std::map<QString, QString> pending;
  std::vector<Creation> creations;
  for (QString line : trace.split('\n')) {
    const QString pid = line.section(' ', 0, 0);
    if (line.endsWith(" <unfinished ...>")) {
      pending[pid] = line.chopped(17);
      continue;
    }
    const QRegularExpressionMatch rest = resumed.match(line);
    if (rest.hasMatch()) line = pending[pid] + rest.captured(2);
    if (const QRegularExpressionMatch call = open.match(line); call.hasMatch()) {
      if (call.captured(1).split('|').contains("O_CREAT")) creations.push_back({call.captured(3), call.captured(2)});
    } else if (const QRegularExpressionMatch made = creat.match(line); made.hasMatch()) {
      creations.push_back({made.captured(2), made.captured(1)});
    }
  }
  return creations;
}

// A user's setup in a folder of its own: IDE settings naming a VM tree whose
// partition generator and image builder are the fake tool, and a project
// whose active device profile has a configuration.
class Sandbox {
 public:
  explicit Sandbox(Kind kind)
      : generator_(GetChipToolsFolder(vm(), "esp32"), "gen_esp32part"),
        mklittlefs_(GetChipToolsFolder(vm(), "esp32"), "mklittlefs") {
    generator_.UseScenario("gen_esp32part");
    mklittlefs_.UseScenario("mklittlefs");
    WriteVmTreeAndSettings(vm(), configFolder(), temp_.path() + "/ide");
    QFile::remove(configFolder() + "/mqtt_defaults.json");
    Esp32Settings settings;
    ApplyDefaults(settings);
    settings.comPort = "None";
    settings.flashSize.setText("4 MB");
    settings.wifiPassword = "wifi-secret";
    WriteProjectWithActiveProfile(project(), settings);
    if (kind == Kind::VmBootCfg) {
      WriteFileBytes(project() + "/main.zrv", "println(\"ran\")\n");
      QDir().mkpath(GetBuildFlashFolder(project()));
      const QString compiled = RunProgram(QStringLiteral(ZORV_TEST_BIN_DIR "/ZorvCompiler"),
                                          {"-i", project() + "/main.zrv", "-o", programFile()})
                                   .output;
      EXPECT_TRUE(QFile::exists(programFile())) << Text(compiled);
    }
  }

  QString project() const { return temp_.path() + "/Demo"; }
  QString configHome() const { return temp_.path() + "/config"; }
  QString configFolder() const { return configHome() + "/ZorvIDE"; }
  QString outside() const { return temp_.path() + "/outside"; }
  QString vm() const { return temp_.path() + "/vm"; }
  QString programFile() const { return GetBuildFlashFolder(project()) + "/main.zxr"; }
  QString secret(const Writer& writer) const {
    return (writer.base == Base::Project ? project() : configHome()) + "/" + writer.file;
  }
  const FakeTool& imageBuilder() const { return mklittlefs_; }

  QStringList command(Kind kind) const {
    const QString bin = QStringLiteral(ZORV_TEST_BIN_DIR);
    const QString tool = bin + "/zorv-esp32";
    const QString driver = bin + "/owner_only_writer";
    switch (kind) {
      case Kind::Profiles: return {tool, "profiles", "add", "Second", "--chip", "ESP32", "--project", project()};
      case Kind::BootCfg: return {tool, "bootcfg", "--project", project()};
      case Kind::Image: return {tool, "image", "--project", project(), "--port", "None"};
      case Kind::Agents: return {driver, "agents", configFolder()};
      case Kind::WindowsCfg: return {driver, "windows-cfg", configFolder(), project()};
      case Kind::WindowsBoot: return {driver, "windows-boot", configFolder(), project()};
      case Kind::MqttDefaults: return {driver, "mqtt-defaults", configFolder()};
      case Kind::VmBootCfg: return {bin + "/ZorvVM", programFile()};
    }
    return {};
  }

  // Runs the program (under strace when a trace file is named), as a user
  // would, with the sandbox's settings folders.
  WriterRun RunProgram(const QString& program, const QStringList& arguments, const QString& trace = QString()) const {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", configHome());
    environment.insert("XDG_DATA_HOME", temp_.path() + "/data");
    environment.insert("SDL_VIDEODRIVER", "dummy");
    environment.insert("SDL_AUDIODRIVER", "dummy");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // The leak checker does not run under ptrace.
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(temp_.path());
    if (trace.isEmpty()) {
      process.start(program, arguments);
    } else {
      process.start("strace", QStringList{"-f", "-y", "-s", "4096", "-e", "trace=open,openat,creat", "-o", trace,
                                          program} +
                                  arguments);
    }
    WriterRun run;
    if (!process.waitForFinished(180000)) {
      process.kill();
      process.waitForFinished();
      run.output = "<timed out>";
      return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    return run;
  }

  WriterRun RunWriter(Kind kind, const QString& trace = QString()) const {
    const QStringList line = command(kind);
    return RunProgram(line.first(), line.mid(1), trace);
  }

  // Puts a link in place of the folder (its content moves to the outside
  // folder the link leads to, which is open to everyone, as a shared one is).
  void LinkFolderOutside(const QString& folder) const {
    QDir().mkpath(outside());
    if (QFileInfo(folder).isDir()) {
      for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        ASSERT_TRUE(QDir().rename(folder + "/" + name, outside() + "/" + name)) << Text(name);
      }
      ASSERT_TRUE(QDir().rmdir(folder));
    }
    QDir().mkpath(QFileInfo(folder).path());
    ASSERT_TRUE(QFile::link(outside(), folder));
    SetMode(outside(), 01777);
  }

  // Puts a link in place of the file, to a file of an outside folder open to
  // reading (or to no file at all).
  void LinkFileOutside(const QString& file, const char* content) const {
    QDir().mkpath(outside());
    SetMode(outside(), 0755);
    const QString target = outside() + "/" + QFileInfo(file).fileName();
    if (content != nullptr) {
      WriteFileBytes(target, content);
      SetMode(target, 0644);
    }
    QDir().mkpath(QFileInfo(file).path());
    QFile::remove(file);
    ASSERT_TRUE(QFile::link(target, file));
  }

 private:
  QTemporaryDir temp_;
  FakeTool generator_;
  FakeTool mklittlefs_;
};

// What the link led to is as it was, and no secret (nor its temporary file)
// appeared there.
void ExpectOutsideUntouched(const std::map<QString, QByteArray>& before, const QString& outside, const QString& name,
                            const std::string& row) {
  const std::map<QString, QByteArray> after = Snapshot(outside);
  for (const auto& [entry, value] : before) {
    const auto found = after.find(entry);
    ASSERT_NE(found, after.end()) << row << ": " << Text(entry) << " went";
    EXPECT_EQ(found->second.toStdString(), value.toStdString()) << row << ": " << Text(entry);
  }
  for (const auto& [entry, value] : after) {
    if (before.count(entry) != 0) continue;
    const QString file = QFileInfo(entry).fileName();
    EXPECT_FALSE(file == name || file.startsWith("." + name + ".tmp")) << row << ": " << Text(entry) << " appeared";
  }
}

TEST(OwnerOnlyFiles, EveryWriterCreatesItsFileOwnerOnly) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    Sandbox sandbox(writer.kind);
    const QString secret = sandbox.secret(writer);
    const QString name = QFileInfo(secret).fileName();
    QTemporaryDir traces;
    const QString trace = traces.filePath("trace");
    const WriterRun run = sandbox.RunWriter(writer.kind, writer.kind == Kind::Image ? QString() : trace);
    ASSERT_EQ(run.exitCode, 0) << Text(run.output);
    ASSERT_TRUE(QFileInfo(secret).isFile()) << Text(run.output);
    if (writer.kind == Kind::Image) {
      // The image builder's file, as it saw it right after creating it.
      const auto created = sandbox.imageBuilder().CreatedFiles();
      ASSERT_EQ(created.size(), 1u);
      EXPECT_EQ(Text(created[0].first), Text(QFileInfo(secret).canonicalFilePath()));
      EXPECT_EQ(Text(created[0].second), "600");
    } else {
      const QString folder = QFileInfo(QFileInfo(secret).path()).canonicalFilePath();
      std::vector<Creation> created;
      for (const Creation& creation : CreationsInTrace(QString::fromUtf8(ReadBytes(trace)))) {
        const QFileInfo file(creation.path);
        if (file.path() == folder && (file.fileName() == name || file.fileName().startsWith("." + name + ".tmp-"))) {
          created.push_back(creation);
        }
      }
      ASSERT_FALSE(created.empty()) << "no creation of " << Text(secret) << " in the trace";
      for (const Creation& creation : created) EXPECT_EQ(Text(creation.mode), "0600") << Text(creation.path);
    }
    EXPECT_EQ(ModeOf(secret), 0600u);
    EXPECT_EQ(ModeOf(QFileInfo(secret).path()) & 077u, 0u);
  }
}

TEST(OwnerOnlyFiles, ALinkAsAFolderIsRefusedAndWhatItLeadsToKeepsItsModes) {
  for (const Writer& writer : kWriters) {
    const QString ownFolder = QFileInfo(writer.file).path();
    std::vector<QString> folders{ownFolder};
    if (*writer.upperFolder != '\0') folders.push_back(writer.upperFolder);
    for (const QString& folder : folders) {
      const std::string row = std::string(writer.name) + ", " + folder.toStdString() + " a link";
      SCOPED_TRACE(row);
      Sandbox sandbox(writer.kind);
      const QString base = writer.base == Base::Project ? sandbox.project() : sandbox.configHome();
      sandbox.LinkFolderOutside(base + "/" + folder);
      const std::map<QString, QByteArray> before = Snapshot(sandbox.outside());
      const WriterRun run = sandbox.RunWriter(writer.kind);
      if (writer.failsTheRun) {
        EXPECT_EQ(run.exitCode, 1) << Text(run.output);
      }
      EXPECT_TRUE(run.output.contains(base + "/" + folder + " is a symbolic link")) << Text(run.output);
      ExpectOutsideUntouched(before, sandbox.outside(), QFileInfo(writer.file).fileName(), row);
      EXPECT_EQ(ModeOf(sandbox.outside()), 01777u);
    }
  }
}

TEST(OwnerOnlyFiles, ALinkAsTheFileIsRefusedAndTheFileItLeadsToIsUntouched) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    Sandbox sandbox(writer.kind);
    const QString secret = sandbox.secret(writer);
    sandbox.LinkFileOutside(secret, writer.linkedContent);
    const std::map<QString, QByteArray> before = Snapshot(sandbox.outside());
    const WriterRun run = sandbox.RunWriter(writer.kind);
    if (writer.failsTheRun) {
        EXPECT_EQ(run.exitCode, 1) << Text(run.output);
      }
    EXPECT_TRUE(run.output.contains(secret + " is a symbolic link")) << Text(run.output);
    EXPECT_TRUE(QFileInfo(secret).isSymLink());
    ExpectOutsideUntouched(before, sandbox.outside(), QFileInfo(secret).fileName(), writer.name);
  }
}

}  // namespace owner_only_files_test
