// The IDE's renames that must not replace, on a file system with neither
// hard links nor no-replace renames (VirtualBox shared folders, many FUSE
// mounts; the platform's stand-in here): the explorer's rename and move, a
// new project from an example, and the files kept aside by the
// recent-projects list and the device profile store. Each works, and none
// ever replaces what stands at its target.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <functional>

#include "ide/esp32/core/device_profile_store.h"
#include "ide/esp32/core/esp32_paths.h"
#include "ide/shell/core/project/explorer_commands.h"
#include "ide/shell/core/project/new_project.h"
#include "ide/shell/core/project/recent_projects.h"
#include "ide/support/file_bytes.h"
#include "ide/support/log_recorder.h"
#include "ide/support/qt_test_main.h"
#include "ide/support/temp_project.h"
#include "ide/support/window_explorer.h"
#include "support/without_hard_links.h"

ZORV_QT_TEST_MAIN(QApplication)

namespace {

// Every file and folder under root, relative, sorted; folders end in '/'.
QStringList Entries(const QString& root) {
  QStringList entries;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    entries << QDir(root).relativeFilePath(it.filePath()) + (it.fileInfo().isDir() ? "/" : "");
  }
  entries.sort();
  return entries;
}

TEST(WithoutHardLinks, TheExplorerRenamesAndMoves) {
  WithoutHardLinks limits;
  TempProject project;
  project.model->SaveProject();
  // No editor window is open.
  WindowExplorer explorer(*project.model, {});
  ExplorerCommands& commands = explorer.commands;
  project.write("Code/main.zrv", "main");
  project.write("Code/other.zrv", "other");
  project.write("Code/stray.zrv", "not in the project");
  TProjectNode* main = project.model->AddCodeNode(project.path("Code/main.zrv"), 0);
  TProjectNode* other = project.model->AddCodeNode(project.path("Code/other.zrv"), 0);

  explorer.selected = main;
  project.prompter.answerText("game");
  ASSERT_EQ(commands.RenameSelected(), main);
  EXPECT_EQ(project.read("Code/game.zrv"), "main");
  EXPECT_FALSE(project.exists("Code/main.zrv"));

  // Never over a file on disk that is not part of the project; the log names the cause.
  explorer.selected = other;
  project.prompter.answerText("stray");
  LogRecorder log;
  EXPECT_EQ(commands.RenameSelected(), nullptr);
  EXPECT_EQ(Text(project.prompter.prompts().back().caption), "File Error");
  EXPECT_TRUE(log.contains("Cannot rename " + project.path("Code/other.zrv") + " to " + project.path("Code/stray.zrv") +
                           ": File exists"))
      << Text(log.texts().join('\n'));
  EXPECT_EQ(project.read("Code/other.zrv"), "other");
  EXPECT_EQ(project.read("Code/stray.zrv"), "not in the project");

  // A file dropped into a folder, and a folder moved with what it holds.
  TProjectNode* lib = project.model->AddFolderNode("Lib", 0);
  explorer.selected = other;
  ASSERT_TRUE(commands.Drop(lib, ExplorerCommands::DropPosition::OnItem));
  EXPECT_EQ(project.read("Code/Lib/other.zrv"), "other");
  ASSERT_TRUE(project.model->MoveNode(lib->Id, project.folder("Images")->Id));
  EXPECT_EQ(project.read("Images/Lib/other.zrv"), "other");
  EXPECT_FALSE(project.exists("Code/Lib"));
  EXPECT_EQ(Text(other->FullPath), Text(project.path("Images/Lib/other.zrv")));

  // Reopened, the project finds its files where they went.
  auto reopened = TProjectManager::Unconfigured();
  reopened->OpenProject(project.path("Demo.zpr"));
  TProjectNode* moved = reopened->FindNodeById(other->Id);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(Text(moved->FullPath), Text(project.path("Images/Lib/other.zrv")));
  EXPECT_EQ(Text(reopened->FindNodeById(main->Id)->FileName), "game.zrv");
}

TEST(WithoutHardLinks, ANewProjectFromAnExample) {
  WithoutHardLinks limits;
  QTemporaryDir temp;
  ScriptedPrompter prompter;
  ScopedPrompter scope(&prompter);
  auto model = TProjectManager::Unconfigured();
  const QString ide = temp.path() + "/ide";
  const QString example = ide + "/Examples/Shooter";
  WriteFileMakingFolders(
      example + "/Shooter.zpr",
      R"({ "projectname" : "Space Shooter", "description" : "Dodge and shoot.", "mainfileid" : 0, "nodes" : [] })");
  WriteFileMakingFolders(example + "/Code/main.zrv", "println('pew')\n");
  NewProjectBuilder builder(ide);
  const QString target = temp.path() + "/projects/Mine";
  ASSERT_TRUE(builder.CreateFromExample(*model, "Mine", target, "My copy", example, false))
      << (prompter.prompts().empty() ? std::string() : Text(prompter.prompts().back().text));
  EXPECT_EQ(Entries(target), QStringList({"Code/", "Code/main.zrv", "Images/", "Maps/", "Mine.zpr", "Music/",
                                          "Sprites/"}));
  EXPECT_TRUE(ReadBytes(target + "/Mine.zpr").contains("\"projectname\" : \"Mine\""));
}

// A file that cannot be read is kept beside under a name of its own, never
// over a file already there, before a new one is written.
TEST(WithoutHardLinks, UnreadableFilesAreKeptAside) {
  struct Case {
    const char* what;
    QString file;                     // relative to the folder
    QByteArray broken;
    std::function<void(const QString& folder)> change;  // writes a new file, keeping the broken one
    QString aside;                    // where the broken file goes
  };
  const Case cases[] = {
      {"the recent-projects list", "recents.cfg", "<Settings><RecentProjects>",
       [](const QString& folder) { AddRecentProject("New", "/new", folder); }, "recents.cfg.broken"},
      {"the device profile store", GetDeviceProfilesPath("Demo"), "this is not JSON",
       [](const QString& folder) {
         TESP32DeviceStore store(GetDeviceProfilesPath(folder + "/Demo"));
         store.SetClock([] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)); });
         store.Load();
         ASSERT_TRUE(store.HoldsUnreadableFile());
         QString error;
         ASSERT_TRUE(store.SaveReplacingUnreadable(&error)) << Text(error);
       },
       GetDeviceProfilesPath("Demo") + ".broken-20240102-030405"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WithoutHardLinks limits;
    QTemporaryDir folder;
    const QString file = folder.path() + "/" + c.file;
    const QString aside = folder.path() + "/" + c.aside;
    WriteFileMakingFolders(file, c.broken);
    c.change(folder.path());
    EXPECT_EQ(ReadBytes(aside), c.broken);
    const QByteArray written = ReadBytes(file);
    EXPECT_FALSE(written.isEmpty());
    EXPECT_NE(written, c.broken);
  }
}

}  // namespace
