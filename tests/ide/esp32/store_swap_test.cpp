// The zorv-esp32 commands that write the device profiles, the project file
// or boot.cfg, run as a user runs them, with the project folder swapped for a
// link to another project right after the command read the profiles (by
// someone who may write the project's parent, a shared team folder): the
// command holds the project it started in and finishes there (moved aside by
// the swap), and nothing of the other project is written, read into this
// one or changed in mode. Run without the swap, each does the same in the
// project itself.
#include <gtest/gtest.h>

#include <functional>

#include "board_support.h"
#include "two_projects.h"

namespace store_swap_test {

using two_projects::kAnotherPassword;
using two_projects::kDemoPassword;
using two_projects::SnapshotText;
using two_projects::TwoProjects;

struct Command {
  const char* name;
  QStringList (*arguments)(const QString& project);
  // What the command left in the project it worked in (its real folder).
  void (*check)(const QString& folder, const ToolRun& run);
};

void ProfileAdded(const QString& folder, const ToolRun& run) {
  const auto store = TwoProjects::Store(folder);
  ASSERT_EQ(store->Count(), 3);
  EXPECT_EQ(Text(store->GetDevice(2).name), "Lab");
  EXPECT_EQ(Text(store->GetDevice(2).profile_id), Text(run.out.section('\n', 0, 0)));
}

void ProfileAddedAndActive(const QString& folder, const ToolRun& run) {
  ProfileAdded(folder, run);
  EXPECT_EQ(Text(TwoProjects::ProjectFile(folder).value("active_esp32_profile_id").toString()),
            Text(run.out.section('\n', 0, 0)));
}

void ActiveProfileDeleted(const QString& folder, const ToolRun&) {
  const auto store = TwoProjects::Store(folder);
  ASSERT_EQ(store->Count(), 1);
  EXPECT_EQ(Text(store->GetDevice(0).profile_id), "board-2");
  EXPECT_EQ(Text(TwoProjects::ProjectFile(folder).value("active_esp32_profile_id").toString()), "");
}

void ProfileActivated(const QString& folder, const ToolRun&) {
  EXPECT_EQ(Text(TwoProjects::ProjectFile(folder).value("active_esp32_profile_id").toString()), "board-2");
  EXPECT_EQ(Text(TwoProjects::ProjectFile(folder).value("active_esp32_chip").toString()), "ESP32-S3");
}

void HardwareProfileApplied(const QString& folder, const ToolRun&) {
  const auto store = TwoProjects::Store(folder);
  ASSERT_EQ(store->Count(), 2);
  const TESP32Device applied = store->GetDevice(1);  // updated: moved to the end
  EXPECT_EQ(Text(applied.profile_id), "board-1");
  EXPECT_EQ(Text(applied.source_hw_profile), "bench_p4");
  EXPECT_TRUE(applied.config.contains(kDemoPassword));
  EXPECT_EQ(Text(TwoProjects::ProjectFile(folder).value("active_esp32_chip").toString()), "ESP32-P4");
}

void BootCfgWritten(const QString& folder, const ToolRun& run) {
  const QString bootCfg = GetBootConfigPath(folder);
  EXPECT_TRUE(ReadBytes(bootCfg).contains(kDemoPassword)) << Text(ReadBytes(bootCfg));
  EXPECT_EQ(ModeOf(bootCfg), 0600u);
  EXPECT_EQ(ModeOf(GetBuildFlashFolder(folder)) & 077u, 0u);
  EXPECT_TRUE(run.out.contains("Deployment configuration generated from active device profile: ")) << Text(run.out);
}

const Command kCommands[] = {
    {"profiles add",
     [](const QString& project) {
       return QStringList{"profiles", "add", "Lab", "--chip", "ESP32", "--project", project};
     },
     ProfileAdded},
    {"profiles add --activate",
     [](const QString& project) {
       return QStringList{"profiles", "add", "Lab", "--chip", "ESP32", "--activate", "--project", project};
     },
     ProfileAddedAndActive},
    {"profiles delete of the active profile",
     [](const QString& project) { return QStringList{"profiles", "delete", "board-1", "--project", project}; },
     ActiveProfileDeleted},
    {"profiles activate",
     [](const QString& project) { return QStringList{"profiles", "activate", "board-2", "--project", project}; },
     ProfileActivated},
    {"zhp apply",
     [](const QString& project) {
       return QStringList{"zhp", "apply", BoardFixturePath("bench_p4.zhp"), "--project", project};
     },
     HardwareProfileApplied},
    {"bootcfg", [](const QString& project) { return QStringList{"bootcfg", "--project", project}; }, BootCfgWritten},
};

TEST(StoreSwap, EachCommandWorksInItsProject) {
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.name);
    TwoProjects projects;
    const std::string before = SnapshotText(projects.another());
    const StoppedRun run =
        RunEsp32ToolStoppedAfterStoreRead(command.arguments(projects.project()), projects.Variables(), [] {});
    EXPECT_EQ(run.stops, 1);
    ASSERT_EQ(run.exitCode, 0) << Text(run.out) << Text(run.err);
    command.check(projects.project(), run);
    EXPECT_EQ(SnapshotText(projects.another()), before);
  }
}

TEST(StoreSwap, AProjectSwappedForALinkAfterTheReadIsNotFollowed) {
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.name);
    [&] {
      TwoProjects projects;
      const std::string before = SnapshotText(projects.another());
      const StoppedRun run = RunEsp32ToolStoppedAfterStoreRead(command.arguments(projects.project()),
                                                               projects.Variables(), [&] { projects.SwapProject(); });
      ASSERT_EQ(run.stops, 1) << Text(run.out) << Text(run.err);
      ASSERT_TRUE(QFileInfo(projects.project()).isSymLink()) << "nothing was swapped";
      // Finished in the project it held, which the swap moved aside.
      EXPECT_EQ(run.exitCode, 0) << Text(run.out) << Text(run.err);
      command.check(projects.moved(), run);
      EXPECT_FALSE(run.out.contains(kAnotherPassword) || run.err.contains(kAnotherPassword));
      EXPECT_FALSE(ReadBytes(GetBootConfigPath(projects.moved())).contains(kAnotherPassword));
      EXPECT_EQ(SnapshotText(projects.another()), before);
    }();
  }
}

}  // namespace store_swap_test
