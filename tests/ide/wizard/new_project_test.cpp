// New projects on disk (with real git) and the recent-projects list, in
// temporary folders.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QRegularExpression>

#include "ide/shell/core/git/git_manager.h"
#include "ide/shell/core/project/new_project.h"
#include "ide/shell/core/project/recent_projects.h"
#include "ide/support/git_identity.h"
#include "ide/support/log_recorder.h"
#include "ide/support/temp_project.h"
#include "ide/support/file_bytes.h"

// Sets up the environment before anything runs: the display platform, a throwaway home and config
// folders, and a git identity. All of this comes before QApplication is built, which reads
// QT_QPA_PLATFORM when it starts.
int main(int argc, char** argv) {
  // This only fills the variable when it is unset, so a platform the caller chose stands;
  // offscreen lets widgets run without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The folder lives until main returns, after RUN_ALL_TESTS, so every test sees the same home and
  // it is removed at the end.
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
  qputenv("XDG_DOCUMENTS_DIR", (home.path() + "/Documents").toUtf8());
  // This is set before any test runs git, as EveryOptionWithGit and the example tests do when they
  // make their first commit.
  UseTestGitIdentity();
  // The application is constructed only after the environment above is in place, and before gtest
  // parses its own flags.
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

namespace {

// Joins the compile-time source folder and a relative path with '/', so Source("ide/shipped")
// gives "<source dir>/ide/shipped".
QString Source(const QString& relative) { return QString(ZORV_TEST_SOURCE_DIR) + "/" + relative; }

// Every file and folder under root, relative, sorted; folders end in '/'.
QStringList Tree(const QString& root) {
  QStringList entries;
  // Hidden entries are included so that .gitignore appears in the tree.
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    QString relative = QDir(root).relativeFilePath(it.filePath());
    // Both the repository folder and everything inside it are dropped. ".git/HEAD" is skipped, but
    // ".gitignore" is kept, since it neither equals ".git" nor starts with ".git/".
    if (relative.startsWith(".git/") || relative == ".git") continue;
    entries << relative + (it.fileInfo().isDir() ? "/" : "");
  }
  // Sorting makes the result independent of the order QDirIterator visits entries.
  entries.sort();
  return entries;
}

// Per-test fixture: a temporary root, a scripted prompter, an empty project model and a builder
// over the shipped resources. Members are built top to bottom and destroyed in reverse.
struct Wizard {
  QTemporaryDir temp;
  ScriptedPrompter prompter;
  // Takes the prompter's address, so it must be declared after prompter; reverse destruction ends
  // the scope before the prompter goes.
  ScopedPrompter scope{&prompter};
  std::unique_ptr<TProjectManager> model = TProjectManager::Unconfigured();
  // The shipped Resources and Examples, as they sit beside the IDE.
  NewProjectBuilder builder{Source("ide/shipped")};

  // The folder is temp/projects/<name>, which does not exist yet, so the builder creates it; the
  // author is "Ada" and every other setting keeps its default.
  NewProjectSettings settings(const QString& name) {
    NewProjectSettings s;
    s.name = name;
    s.folder = temp.path() + "/projects/" + name;
    s.author = "Ada";
    return s;
  }
};

TEST(NewProject, PlainProjectTree) {
  Wizard wizard;
  NewProjectSettings settings = wizard.settings("Demo");
  settings.description = "First line\nSecond line";
  // With every option off, creation must finish without a single prompt.
  ASSERT_TRUE(wizard.builder.CreateProject(*wizard.model, settings));
  EXPECT_TRUE(wizard.prompter.prompts().empty());
  // Build/Data, Config and Resources are made even though empty, while no README, LICENSE or
  // .gitignore appears when their options are off.
  EXPECT_EQ(Tree(settings.folder), QStringList({"Build/", "Build/Data/", "Code/", "Code/Demo.zrv", "Config/", "Demo.zpr",
                                                "Images/", "Maps/", "Music/", "Resources/", "Sprites/"}));
  const QString today = QDate::currentDate().toString("yyyy-MM-dd");
  // Each line of a multi-line description becomes its own "// " line under "// Description:".
  EXPECT_EQ(ReadBytes(settings.folder + "/Code/Demo.zrv").toStdString(),
            "// Demo\n// Created: " + today.toStdString() +
                "\n// Author: Ada\n// Version: 1.0.0\n// Description:\n// First line\n// Second line\n\n"
                "// Your code here\nprintln('Hello World from Demo');\n");

  // The project file: the base folders 0..4, the main program 5 under Code.
  auto opened = TProjectManager::Unconfigured();
  // A fresh manager reads the project back from disk, so these checks test the written file and
  // not the caller's model.
  opened->OpenProject(settings.folder + "/Demo.zpr");
  EXPECT_EQ(Text(opened->ProjectName), "Demo");
  EXPECT_EQ(opened->MainFileId, 5);
  // The stored path uses a backslash separator regardless of the platform the test runs on.
  EXPECT_EQ(Text(opened->MainFileName), "Code\\Demo.zrv");
  EXPECT_EQ(Text(opened->Description), "First line\nSecond line");
  ASSERT_EQ(opened->Roots.size(), 5u);
  // The five base folders carry ids 0 through 4 in order, which is why the main program gets id 5.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(opened->Roots[i]->Id, i);
  ASSERT_EQ(opened->Roots[0]->Children.size(), 1u);
  EXPECT_EQ(opened->Roots[0]->Children[0]->Id, 5);
  EXPECT_EQ(Text(opened->Roots[0]->Children[0]->RelativePath), "Code\\Demo.zrv");

  // The caller's model names the new project; the recent list has it first.
  EXPECT_EQ(Text(wizard.model->ProjectName), "Demo");
  // The caller's model now points at the new folder, exactly as the settings gave it.
  EXPECT_EQ(Text(wizard.model->ProjectDir), Text(settings.folder));
  // With no folder argument this reads the list from its default place; entry 0 is the newest.
  auto recents = LoadRecentList();
  ASSERT_FALSE(recents.empty());
  EXPECT_EQ(Text(recents[0].Path), Text(settings.folder));
}

TEST(NewProject, EveryOptionWithGit) {
  Wizard wizard;
  NewProjectSettings settings = wizard.settings("Game");
  // The chained assignment turns on the README, the licence and the git repository together.
  settings.createReadme = settings.createLicense = settings.createGitRepository = true;
  settings.licenseName = "MIT";
  ASSERT_TRUE(wizard.builder.CreateProject(*wizard.model, settings));
  EXPECT_TRUE(wizard.prompter.prompts().empty()) << Text(wizard.prompter.texts().join('\n'));
  const QString year = QString::number(QDate::currentDate().year());
  const QByteArray readme = ReadBytes(settings.folder + "/README.md");
  EXPECT_TRUE(readme.startsWith("# Game\n\nA Zorv program by Ada."));
  EXPECT_TRUE(readme.contains(("MIT, copyright (c) " + year + " Ada.").toUtf8()));
  // No "{{" left means every placeholder in the README template was replaced.
  EXPECT_FALSE(readme.contains("{{"));
  EXPECT_TRUE(ReadBytes(settings.folder + "/LICENSE").startsWith(("MIT License\n\nCopyright (c) " + year + " Ada\n").toUtf8()));
  // The ignore file is a byte-for-byte copy of the shipped template.
  EXPECT_EQ(ReadBytes(settings.folder + "/.gitignore"), ReadBytes(Source("ide/shipped/Resources/Templates/gitignore.txt")));

  TGitManager git(settings.folder);
  EXPECT_EQ(git.GetCommitCount(), 1);
  QStringList tracked = git.ListTrackedFiles();
  tracked.sort();
  // The first commit holds exactly these five files; empty folders never show up because git
  // tracks only files.
  EXPECT_EQ(tracked, QStringList({".gitignore", "Code/Game.zrv", "Game.zpr", "LICENSE", "README.md"}));
  // An empty status means nothing was left changed or untracked after the commit.
  EXPECT_TRUE(git.GetStatus().empty());
}

TEST(NewProject, ReadmeWithoutLicenseLosesItsLicenseSection) {
  Wizard wizard;
  NewProjectSettings settings = wizard.settings("Plain");
  settings.createReadme = true;
  ASSERT_TRUE(wizard.builder.CreateProject(*wizard.model, settings));
  const QByteArray readme = ReadBytes(settings.folder + "/README.md");
  // Without a licence the README template loses its licence section but keeps the others.
  EXPECT_FALSE(readme.contains("## License"));
  EXPECT_TRUE(readme.contains("## Project layout"));
}

TEST(NewProject, WithoutShippedTemplates) {
  Wizard wizard;
  NewProjectBuilder bare(wizard.temp.path() + "/ide");  // no Resources folder
  QString reason;
  // With no Resources folder there are no licences, and the reason says the directory was not
  // found.
  EXPECT_TRUE(bare.LicenseNames(&reason).isEmpty());
  EXPECT_EQ(Text(reason), "No licenses available (directory not found)");
  NewProjectSettings settings = wizard.settings("Bare");
  settings.createReadme = settings.createLicense = settings.createGitRepository = true;
  settings.licenseName = "GPL";
  // Creation still succeeds with every option on when no templates exist.
  ASSERT_TRUE(bare.CreateProject(*wizard.model, settings));
  EXPECT_FALSE(QFileInfo::exists(settings.folder + "/README.md"));  // no template, no README
  const QString year = QString::number(QDate::currentDate().year());
  // The LICENSE falls back to a stub naming the licence, year and author. It gives the path where
  // the template was looked for, Resources/Licenses/<name>.txt.
  EXPECT_EQ(ReadBytes(settings.folder + "/LICENSE").toStdString(),
            "GPL License\n\nCopyright (c) " + year.toStdString() +
                " Ada\n\nPlease replace this file with the full text of the GPL license.\n\n"
                "License template file not found at:\n" +
                Text(wizard.temp.path() + "/ide/Resources/Licenses/GPL.txt") + "\n");
  // The default .gitignore: the usual lines first, then build output and
  // secret-holding configuration.
  const QByteArray ignore = ReadBytes(settings.folder + "/.gitignore");
  // The built-in default matches what was written, byte for byte.
  EXPECT_EQ(ignore.toStdString(), Text(NewProjectBuilder::DefaultGitIgnore()));
  // The opening block is pinned exactly, and the stream shows the whole file on failure.
  EXPECT_TRUE(ignore.startsWith("# ZORV compiler-generated files\n*.compiled\n*.o\n*.or\n*.ppu\n*.rst\n*.a\n\n"
                                "# ZORV backup files\n*.bak\n*~\n\n# ZORV local files (user-specific)\n*.lps\n\n"
                                "# Build directory\nBuild/\n\n"))
      << ignore.toStdString();
  // The shipped template says the same.
  EXPECT_EQ(ReadBytes(Source("ide/shipped/Resources/Templates/gitignore.txt")), ignore);
  // git check-ignore -q exits 0 when a path is ignored and 1 when it is not; the paths need not
  // exist. Every path here must be ignored.
  for (const char* path : {"Build/Flash/game.zxr", "Build/sd/x", "Config/windows.cfg", "Config/ESP32/device_profiles.json",
                           "Code/old.bak", "game.zxd", "Code/game.compiled", "session.lps", "Code/boot.cfg",
                           "Build/Deploy/littlefs.bin", "littlefs.bin", "Data/littlefs.bin"}) {
    QStringList output, errors;
    EXPECT_EQ(RunProcessCapture("git", {"check-ignore", "-q", path}, settings.folder, output, errors), 0) << path;
  }
  // These project files must stay trackable, so each must exit with 1.
  for (const char* path : {"Code/Bare.zrv", "Bare.zpr", "Config/zorv_sim.json", "Images/hero.png"}) {
    QStringList output, errors;
    EXPECT_EQ(RunProcessCapture("git", {"check-ignore", "-q", path}, settings.folder, output, errors), 1) << path;
  }
}

TEST(NewProject, AFolderThatHoldsFilesIsUsedOnlyWhenTheUserAgrees) {
  Wizard wizard;
  NewProjectSettings settings = wizard.settings("Demo");
  settings.createReadme = true;
  // README.md collides with the README the settings ask for, while notes.txt collides with
  // nothing.
  WriteFileMakingFolders(settings.folder + "/README.md", "my own readme");
  WriteFileMakingFolders(settings.folder + "/notes.txt", "notes");

  // The "no" answer is queued before the call that asks. Refusing leaves the folder as it was and
  // the model without a project name.
  wizard.prompter.answerNo();
  EXPECT_FALSE(wizard.builder.CreateProject(*wizard.model, settings));
  EXPECT_EQ(Tree(settings.folder), QStringList({"README.md", "notes.txt"}));
  ASSERT_EQ(wizard.prompter.prompts().size(), 1u);
  EXPECT_EQ(wizard.prompter.prompts()[0].kind, ScriptedPrompter::Kind::Confirm);
  // The prompt lists only the files that would be replaced: README.md, not notes.txt.
  EXPECT_EQ(Text(wizard.prompter.prompts()[0].text),
            Text("The folder \"" + settings.folder + "\" already holds files.\n\nThese files would be replaced:\n"
                 "  README.md\n\nCreate the project in this folder?"));
  EXPECT_TRUE(wizard.model->ProjectName.isEmpty());

  wizard.prompter.answerYes();
  // Once the user agrees, unrelated files survive and only the colliding README is overwritten.
  ASSERT_TRUE(wizard.builder.CreateProject(*wizard.model, settings));
  EXPECT_EQ(ReadBytes(settings.folder + "/notes.txt"), "notes");
  EXPECT_TRUE(ReadBytes(settings.folder + "/README.md").startsWith("# Demo"));
}

TEST(NewProject, ProjectNamesAndTemplates) {
  // A name must start with a letter; later digits are fine. A leading digit ("2048") or a leading
  // underscore is rejected. So are spaces anywhere, path separators, ':' and '*', and the empty
  // name.
  const std::pair<const char*, bool> names[] = {{"game2", true}, {"Game", true},  {"2048", false}, {"My Game", false},
                                                {"a/b", false},  {"a\\b", false}, {"", false},     {" game", false},
                                                {"game ", false}, {"x:y", false}, {"a*", false},   {"_x", false}};
  for (const auto& [name, valid] : names) EXPECT_EQ(NewProjectBuilder::IsValidProjectName(name), valid) << name;
  // The arguments after the text are author, project and licence. Every occurrence is replaced,
  // and matching is case-sensitive, so {{project}} stays as written.
  EXPECT_EQ(Text(NewProjectBuilder::FillTemplate("{{PROJECT}} by {{AUTHOR}} ({{LICENSE}}) {{PROJECT}} {{project}}",
                                                 "Ada", "Demo", "MIT")),
            "Demo by Ada (MIT) Demo {{project}}");
  Wizard wizard;
  // The shipped Licenses folder offers exactly these two names.
  EXPECT_EQ(wizard.builder.LicenseNames(), QStringList({"BSD-3-Clause", "MIT"}));
}

TEST(NewProject, ExamplesAreListedAndCopied) {
  Wizard wizard;
  const QString ide = wizard.temp.path() + "/ide";
  NewProjectBuilder builder(ide);
  // Preset to true, so the false afterwards shows that the call wrote it.
  bool exists = true;
  EXPECT_TRUE(builder.ExampleProjects(&exists).empty());
  EXPECT_FALSE(exists);

  // An example with a project file, a build folder and a sub-folder; one whose project file is broken.
  const QString example = ide + "/Examples/Shooter";
  WriteFileMakingFolders(
      example + "/Shooter.zpr",
      R"({ "projectname" : "Space Shooter", "description" : "Dodge and shoot.", "mainfileid" : 0, "nodes" : [] })");
  WriteFileMakingFolders(example + "/Code/main.zrv", "println('pew')\n");
  // The explicit length 5 keeps the bytes after the embedded NUL, which a plain C-string
  // constructor would cut off.
  WriteFileMakingFolders(example + "/Images/ship.bmp", QByteArray("BM\x00\x01\xFF", 5));
  WriteFileMakingFolders(example + "/build/Flash/main.zxr", "compiled");
  // The project file is not valid JSON, so this example's title and description cannot be read
  // from it.
  WriteFileMakingFolders(ide + "/Examples/Broken/Broken.zpr", "{ not json");
  auto examples = builder.ExampleProjects(&exists);
  ASSERT_EQ(examples.size(), 2u);
  EXPECT_EQ(Text(examples[0].title), "Broken");
  // An unreadable project file still lists, under its folder name and a fixed description.
  EXPECT_EQ(Text(examples[0].description), "Could not read the description.");
  EXPECT_EQ(Text(examples[1].title), "Space Shooter");
  EXPECT_EQ(Text(examples[1].description), "Dodge and shoot.");

  const QString target = wizard.temp.path() + "/projects/Mine";
  // The last argument is false here; the commit test below passes true and gets a repository.
  ASSERT_TRUE(builder.CreateFromExample(*wizard.model, "Mine", target, "My copy", example, false));
  // build/ is copied as an empty folder without Flash/main.zxr. Maps, Music and Sprites are added,
  // and Shooter.zpr becomes Mine.zpr.
  EXPECT_EQ(Tree(target), QStringList({"Code/", "Code/main.zrv", "Images/", "Images/ship.bmp", "Maps/", "Mine.zpr",
                                       "Music/", "Sprites/", "build/"}));
  // Binary content survives the copy unchanged.
  EXPECT_EQ(ReadBytes(target + "/Images/ship.bmp"), QByteArray("BM\x00\x01\xFF", 5));
  // The project file is rewritten: the name and description are replaced and appended after the
  // example's other keys, with two-space indentation.
  EXPECT_EQ(ReadBytes(target + "/Mine.zpr").toStdString(),
            "{\n  \"mainfileid\" : 0,\n  \"nodes\" : [],\n  \"projectname\" : \"Mine\",\n  \"description\" : \"My copy\"\n}");
  EXPECT_EQ(Text(wizard.model->ProjectName), "Mine");
  EXPECT_EQ(Text(wizard.model->ProjectDir), Text(target));

  // Never over an existing folder.
  EXPECT_FALSE(builder.CreateFromExample(*wizard.model, "Mine", target, "", example, false));
  // A second copy into the same folder fails, and the message names the directory.
  EXPECT_EQ(Text(wizard.prompter.prompts().back().text),
            Text("Error: The directory \"" + target + "\" already exists in your projects folder. Please choose another name."));
}

// A template of the user's own that does not list the files holding
// passwords, and an example that carries them (ZorvVM's boot.cfg beside the
// program): the first commit leaves them out all the same, and says so.
TEST(NewProject, FirstCommitLeavesOwnerOnlyFilesOut) {
  Wizard wizard;
  const QString ide = wizard.temp.path() + "/ide";
  // This user template holds only "*.bak" and lists none of the password-holding files.
  WriteFileMakingFolders(ide + "/Resources/Templates/gitignore.txt", "*.bak\n");
  const QString example = ide + "/Examples/Station";
  WriteFileMakingFolders(example + "/Station.zpr",
                         R"({ "projectname" : "Station", "description" : "", "mainfileid" : 0, "nodes" : [] })");
  WriteFileMakingFolders(example + "/Code/main.zrv", "println('up')\n");
  for (const char* path : {"Code/boot.cfg", "Config/windows.cfg", "Config/ESP32/device_profiles.json"}) {
    // Each of these three copies carries a password line.
    WriteFileMakingFolders(example + "/" + path, "wifi_password=secret\n");
  }
  NewProjectBuilder builder(ide);
  LogRecorder log;
  const QString target = wizard.temp.path() + "/projects/Mine";
  ASSERT_TRUE(builder.CreateFromExample(*wizard.model, "Mine", target, "", example, true));
  // The user's template is written unchanged; the protection is not added to it.
  EXPECT_EQ(ReadBytes(target + "/.gitignore"), "*.bak\n");
  QStringList tracked = TGitManager(target).ListTrackedFiles();
  tracked.sort();
  // The three password files are not committed even though the ignore file does not cover them.
  EXPECT_EQ(tracked, QStringList({".gitignore", "Code/main.zrv", "Mine.zpr"}));
  // The log names the left-out paths sorted, comma-separated, ending in a newline.
  EXPECT_TRUE(log.contains("Left out of the commit (they hold passwords): Code/boot.cfg, "
                           "Config/ESP32/device_profiles.json, Config/windows.cfg\n"))
      << Text(log.texts().join('\n'));
}

TEST(NewProject, TheShippedExampleOpens) {
  Wizard wizard;
  auto examples = wizard.builder.ExampleProjects();
  ASSERT_FALSE(examples.empty());
  const QString target = wizard.temp.path() + "/projects/Hello";
  // Copies the first shipped example with its own description and a git repository.
  ASSERT_TRUE(wizard.builder.CreateFromExample(*wizard.model, "Hello", target, examples[0].description,
                                               examples[0].folder, true));
  auto opened = TProjectManager::Unconfigured();
  opened->OpenProject(target + "/Hello.zpr");
  // The main file id in the copied project resolves to a node, and that node is a code file.
  ASSERT_NE(opened->FindNodeById(opened->MainFileId), nullptr);
  EXPECT_TRUE(opened->FindNodeById(opened->MainFileId)->IsCodeFile());
  EXPECT_EQ(TGitManager(target).GetCommitCount(), 1);
}

// --- recent projects -----------------------------------------------------------------

TEST(RecentProjects, NewestFirstAtMostFifteen) {
  QTemporaryDir config;
  // Sixteen adds into a list capped at fifteen, so the oldest, P0, falls off.
  for (int i = 0; i < 16; ++i) AddRecentProject(QString("P%1").arg(i), QString("/p/%1").arg(i), config.path());
  auto list = LoadRecentList(config.path());
  ASSERT_EQ(list.size(), 15u);
  // The newest entry, P15, is first and P1 is last.
  EXPECT_EQ(Text(list.front().Name), "P15");
  EXPECT_EQ(Text(list.back().Name), "P1");

  // The same folder again (with a trailing separator) moves to the head under its new name.
  AddRecentProject("Renamed", "/p/7/", config.path());
  // "/p/7/" matches "/p/7" once the trailing separator is stripped. It moves to the head under its
  // new name, and the count stays 15.
  list = LoadRecentList(config.path());
  ASSERT_EQ(list.size(), 15u);
  EXPECT_EQ(Text(list.front().Name), "Renamed");
  EXPECT_EQ(Text(list.front().Path), "/p/7");
  // The refreshed timestamp is within five seconds of now; llabs is used because secsTo returns a
  // 64-bit value.
  EXPECT_LE(std::llabs(list.front().Timestamp.secsTo(QDateTime::currentDateTime())), 5);
  // Folders that differ in letter case are different projects here.
  AddRecentProject("Upper", "/P/7", config.path());
  // "/P/7" is added as a new head entry, pushing "/p/7" to index 1.
  EXPECT_EQ(Text(LoadRecentList(config.path())[1].Path), "/p/7");

  const QByteArray file = ReadBytes(RecentsFileName(config.path()));
  EXPECT_TRUE(file.contains("<Settings>"));
  // Timestamps are written as local date and time to the second, with no zone suffix.
  EXPECT_TRUE(QRegularExpression("<Timestamp>\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d</Timestamp>").match(QString(file)).hasMatch());
}

TEST(RecentProjects, ReadingOddFiles) {
  QTemporaryDir config;
  const QString path = RecentsFileName(config.path());
  // Unknown elements are skipped and child order inside Project is free. Of two Name elements the
  // later wins, and a timestamp that does not parse stays invalid.
  WriteFileMakingFolders(
      path,
      "<Settings><Other/><RecentProjects><Project><Name>A</Name><Path>/a</Path></Project>"
      "<Junk/><Project><Path>/b</Path><Name>B</Name><Timestamp>2025-03-01T14:05:09</Timestamp><Name>B2</Name>"
      "</Project><Project><Name>A</Name><Path>/a</Path><Timestamp>nonsense</Timestamp></Project>"
      "</RecentProjects></Settings>");
  auto list = LoadRecentList(config.path());
  // The duplicate "/a" entries are both kept on reading.
  ASSERT_EQ(list.size(), 3u);
  // The first "A" has no Timestamp element, so its time is invalid.
  EXPECT_FALSE(list[0].Timestamp.isValid());
  EXPECT_EQ(Text(list[1].Name), "B2");  // the last of two wins
  EXPECT_EQ(list[1].Timestamp, QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9)));
  // For that invalid timestamp the text still ends in " days ago".
  EXPECT_TRUE(RelativeTimeText(list[0].Timestamp).endsWith(" days ago"));

  // A folder listed twice: only the entry nearest the end goes.
  RemoveRecentProject("/a/", config.path());
  // "/a/" is matched after stripping the separator; only the later "/a" goes, so the order is /a
  // then /b.
  list = LoadRecentList(config.path());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(Text(list[0].Path), "/a");
  EXPECT_EQ(Text(list[1].Path), "/b");

  // A file that is not XML: no list, a reason, and the file is kept aside on the next change.
  WriteFileMakingFolders(path, "<Settings><RecentProjects>");
  QString error;
  // Truncated XML gives an empty list and a non-empty reason.
  EXPECT_TRUE(LoadRecentList(config.path(), &error).empty());
  EXPECT_FALSE(error.isEmpty());
  AddRecentProject("New", "/new", config.path());
  // The next change first moves the unreadable file to recents.cfg.broken.
  EXPECT_EQ(ReadBytes(path + ".broken"), "<Settings><RecentProjects>");
  // The new list holds only the entry just added; nothing is salvaged from the broken file.
  ASSERT_EQ(LoadRecentList(config.path()).size(), 1u);
}

TEST(RecentProjects, RelativeTimes) {
  // A fixed "now" keeps the expected texts independent of the clock.
  const QDateTime now(QDate(2026, 5, 10), QTime(12, 0, 0));
  // Up to 5 seconds reads "just now", then 6 to 59 seconds. 60 becomes "1 minute" and 61 minutes
  // rounds down to "1 hour"; 25 hours is "1 day". Negative (future) offsets use their size, so -6
  // reads "6 seconds ago".
  const std::pair<qint64, const char*> cases[] = {
      {4, "just now"},          {5, "just now"},         {6, "6 seconds ago"},     {59, "59 seconds ago"},
      {60, "1 minute ago"},     {59 * 60, "59 minutes ago"}, {61 * 60, "1 hour ago"}, {5 * 3600, "5 hours ago"},
      {25 * 3600, "1 day ago"}, {3 * 86400, "3 days ago"},  {-6, "6 seconds ago"},    {-2 * 86400, "2 days ago"},
  };
  for (const auto& [secondsAgo, text] : cases) {
    // Subtracting secondsAgo puts positive cases in the past relative to now.
    EXPECT_EQ(Text(RelativeTimeText(now.addSecs(-secondsAgo), now)), text) << secondsAgo;
  }
}

}  // namespace
