// The device profiles are read the way they are written: a project whose
// Config, or Config/ESP32, is a link leading out of it (a project received
// from someone else) has its profiles refused by every zorv-esp32 command
// that reads them, with a message naming the link, and the other project's
// passwords never reach this project's boot.cfg, its image or the output.
#include <gtest/gtest.h>

#include "board_project.h"
#include "board_support.h"
#include "two_projects.h"

namespace store_links_test {

using two_projects::kAnotherPassword;
using two_projects::SnapshotText;
using two_projects::TwoProjects;

struct Reader {
  const char* name;
  QStringList (*arguments)(const QString& project, const QString& scratch);
  int exitCode;
  const char* output;  // on standard output, when the command still answers
};

const Reader kReaders[] = {
    {"bootcfg", [](const QString& project, const QString&) { return QStringList{"bootcfg", "--project", project}; },
     1, nullptr},
    {"profiles list",
     [](const QString& project, const QString&) { return QStringList{"profiles", "list", "--project", project}; }, 1,
     nullptr},
    {"profiles show",
     [](const QString& project, const QString&) {
       return QStringList{"profiles", "show", "board-1", "--project", project};
     },
     1, nullptr},
    {"profiles add",
     [](const QString& project, const QString&) {
       return QStringList{"profiles", "add", "Lab", "--chip", "ESP32", "--project", project};
     },
     1, nullptr},
    // The default rate, which the music editor takes alike; the reason on
    // standard error.
    {"sample-rate",
     [](const QString& project, const QString&) {
       return QStringList{"sample-rate", "--project", project, "--id", "board-1"};
     },
     0, "22050\n"},
    {"zhp export",
     [](const QString& project, const QString& scratch) {
       return QStringList{"zhp", "export", "--project", project, "--id", "board-1", scratch + "/Out.zhp"};
     },
     1, nullptr},
    {"zhp apply",
     [](const QString& project, const QString&) {
       return QStringList{"zhp", "apply", BoardFixturePath("bench_p4.zhp"), "--project", project};
     },
     1, nullptr},
};

TEST(StoreLinks, ALinkLeadingOutOfTheProjectIsNotReadThrough) {
  for (const QString& link : {QStringLiteral("Config"), QStringLiteral("Config/ESP32")}) {
    for (const Reader& reader : kReaders) {
      const std::string row = std::string(reader.name) + ", " + Text(link) + " a link";
      SCOPED_TRACE(row);
      TwoProjects projects;
      projects.LinkFolderToAnother(link);
      const std::string before = SnapshotText(projects.another());
      QTemporaryDir scratch;
      const ToolRun run = projects.Run(reader.arguments(projects.project(), scratch.path()));
      const QString output = run.out + run.err;
      EXPECT_EQ(run.exitCode, reader.exitCode) << Text(output);
      EXPECT_TRUE(output.contains(projects.project() + "/" + link + " is a symbolic link")) << Text(output);
      if (reader.output != nullptr) {
        EXPECT_EQ(Text(run.out), reader.output);
      }
      EXPECT_FALSE(output.contains(kAnotherPassword)) << Text(output);
      EXPECT_FALSE(QFileInfo::exists(GetBootConfigPath(projects.project())));
      EXPECT_FALSE(QFileInfo::exists(scratch.path() + "/Out.zhp"));
      EXPECT_EQ(SnapshotText(projects.another()), before);
    }
  }
}

// A board run (zorv-esp32 image) reads the profiles for boot.cfg: through
// such a link it finds none, writes no boot.cfg and builds no image.
TEST(StoreLinks, ABoardRunDoesNotTakeTheProfilesThroughALink) {
  for (const QString& link : {QStringLiteral("Config"), QStringLiteral("Config/ESP32")}) {
    SCOPED_TRACE(Text(link));
    board_project::BoardProject board;
    ASSERT_TRUE(board.Ready()) << "socat made no pseudo-terminal";
    // The other project's profiles, its board-1 among them.
    TESP32Device theirs = two_projects::Profile("board-1", "Their Board", "ESP32", kAnotherPassword, "22050");
    TESP32DeviceStore store(GetDeviceProfilesPath(board.anotherProject()));
    store.AddOrUpdate(theirs);
    ASSERT_TRUE(store.Save());
    ASSERT_TRUE(QDir(board.project() + "/" + link).removeRecursively());
    ASSERT_TRUE(QFile::link(board.anotherProject() + "/" + link, board.project() + "/" + link));
    const std::string before = SnapshotText(board.anotherProject());

    const ToolRun run = board.Run(board_project::Command::Image);
    const QString output = run.out + run.err;
    EXPECT_EQ(run.exitCode, 1) << Text(output);
    EXPECT_TRUE(output.contains(board.project() + "/" + link + " is a symbolic link")) << Text(output);
    EXPECT_FALSE(ReadBytes(GetBootConfigPath(board.project())).contains(kAnotherPassword));
    EXPECT_FALSE(QFileInfo::exists(GetLittleFSImagePath(board.project())));
    EXPECT_EQ(board.WorkCalls("mklittlefs"), 0u);
    EXPECT_EQ(SnapshotText(board.anotherProject()), before);
  }
}

}  // namespace store_links_test
