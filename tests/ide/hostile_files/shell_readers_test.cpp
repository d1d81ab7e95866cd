// The shell's and the simulator's readers of outside files: the project file,
// an example's project file, windows.cfg, the MQTT defaults, the AI agent
// settings, the simulator's wiring, and the build's sprite, tile map and
// picture exports. Each is handed JSON nested 200,000 deep, an object of
// 100,000 members, a FIFO and a link to /dev/zero: it answers (no crash, no
// hang) and refuses what it cannot read with the reason.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ide/shell/core/build/resource_builder.h"
#include "ide/shell/core/build/windows_vm_config.h"
#include "ide/shell/core/project/new_project.h"
#include "ide/shell/core/settings/agents_settings.h"
#include "ide/simulator/core/wiring_file.h"
#include "ide/support/log_recorder.h"
#include "ide/support/temp_project.h"
#include "support/hostile_files.h"

namespace shell_readers {

// What a reader made of a file: whether it took the file's content, and the
// problem it told (a message, an error text or the log).
struct Outcome {
  bool read = false;
  QString problem;
};

// The build with one asset node made by `add`; read when the build succeeds.
Outcome BuildWith(TempProject& project, const std::function<void()>& add) {
  add();
  LogRecorder log;
  TResourceBuilder builder(*project.model, [](const QString&, const QString&, QString&) { return true; });
  Outcome outcome;
  outcome.read = builder.BuildAll();
  outcome.problem = log.texts().join('\n');
  return outcome;
}

struct Reader {
  const char* name;
  const char* fileName;  // in the temporary folder: project/… or config/…
  std::function<Outcome(TempProject&, const QString& path)> read;
  bool takesAnyObject;  // a JSON object of unknown members is taken (defaults for the rest)
  bool tellsWhy;        // the problem names the reason (nesting, not a regular file)
};

const Reader kReaders[] = {
    {"project file", "project/Hostile.zpr",
     [](TempProject& project, const QString& path) {
       Outcome outcome;
       try {
         project.model->OpenProject(path);
         outcome.read = project.model->HasProject();
       } catch (const ProjectError& error) {
         outcome.problem = error.message();
       }
       return outcome;
     },
     true, true},
    {"example project's description", "ide/Examples/Hostile/Hostile.zpr",
     [](TempProject& project, const QString&) {
       const std::vector<ExampleProject> examples = NewProjectBuilder(project.root() + "/ide").ExampleProjects();
       Outcome outcome;
       outcome.read = examples.size() == 1 && examples[0].description != "Could not read the description.";
       return outcome;
     },
     false, false},
    {"windows.cfg", "project/Config/windows.cfg",
     [](TempProject& project, const QString&) {
       LogRecorder log;
       TWindowsVMConfigManager config(project.root() + "/config");
       Outcome outcome;
       outcome.read = config.LoadConfig(project.dir(), &outcome.problem);
       return outcome;
     },
     true, true},
    {"MQTT defaults", "config/mqtt_defaults.json",
     [](TempProject& project, const QString&) {
       // Nothing is taken from a hostile file: the built-in values stay.
       const MqttDefaults read = MqttDefaults::Load(project.root() + "/config");
       Outcome outcome;
       outcome.read = read.server != MqttDefaults().server || read.user != MqttDefaults().user;
       return outcome;
     },
     false, false},
    {"AI agent settings", "config/Agents/zorv-agents.json",
     [](TempProject& project, const QString&) {
       TZorvAgentsSettings settings(project.root() + "/config");
       Outcome outcome;
       outcome.read = settings.LoadAgentsSettings(&outcome.problem);
       return outcome;
     },
     true, true},
    {"simulator wiring", "project/Config/zorv_sim.json",
     [](TempProject& project, const QString&) {
       const WiringRead read = ReadWiringFile(project.dir());
       Outcome outcome;
       outcome.read = read.outcome != WiringRead::Outcome::Unreadable;
       outcome.problem = read.error;
       return outcome;
     },
     true, true},
    {"sprite export", "project/Sprites/hostile.spr",
     [](TempProject& project, const QString& path) {
       // A sprite without a source image is skipped: the build goes on.
       return BuildWith(project, [&] { project.model->AddSpriteNode(path, project.folder("Sprites")->Id); });
     },
     true, true},
    {"tile map export", "project/Maps/hostile.map",
     [](TempProject& project, const QString& path) {
       return BuildWith(project, [&] { project.model->AddTileMapNode(path, project.folder("Maps")->Id); });
     },
     true, true},
    {"picture export", "project/Images/hostile.png",
     [](TempProject& project, const QString& path) {
       return BuildWith(project, [&] {
         project.model->AddImageNode(path, project.folder("Images")->Id)->SaveToData = true;
       });
     },
     false, false},
};

TEST(ShellReaders, HostileFilesAreRefusedOrReadQuickly) {
  for (const Reader& reader : kReaders) {
    for (HostileFile kind : kHostileFiles) {
      const std::string what = std::string(reader.name) + " / " + HostileFileName(kind);
      TempProject project;
      const QString path = project.root() + QLatin1Char('/') + QLatin1String(reader.fileName);
      MakeHostileFile(kind, path.toStdString());
      Outcome outcome;
      ASSERT_TRUE(FinishesWithin(kHangSeconds, [&] { outcome = reader.read(project, path); })) << what << " hangs";
      EXPECT_EQ(outcome.read, kind == HostileFile::ManyMembers && reader.takesAnyObject) << what;
      if (!reader.tellsWhy) continue;
      if (kind == HostileFile::DeepNesting) {
        EXPECT_TRUE(outcome.problem.contains(QStringLiteral("nested deeper than"))) << what << ": " << Text(outcome.problem);
      }
      if (kind == HostileFile::Fifo || kind == HostileFile::LinkToDevZero) {
        EXPECT_TRUE(outcome.problem.contains(QStringLiteral("not a regular file"))) << what << ": " << Text(outcome.problem);
      }
    }
  }
}

// A picture that cannot be read (a FIFO in its place) is named in the build's
// report with the reason, and the export stops.
TEST(ShellReaders, ABuildNamesThePictureItCouldNotRead) {
  TempProject project;
  const QString path = project.path("Images/pipe.png");
  MakeHostileFile(HostileFile::Fifo, path.toStdString());
  Outcome outcome;
  ASSERT_TRUE(FinishesWithin(kHangSeconds, [&] {
    outcome = BuildWith(project, [&] { project.model->AddImageNode(path, project.folder("Images")->Id)->SaveToData = true; });
  }));
  EXPECT_FALSE(outcome.read);
  EXPECT_TRUE(outcome.problem.contains(QStringLiteral("    - ERROR: Could not load image %1: not a regular file").arg(path)))
      << Text(outcome.problem);
}

}  // namespace shell_readers
