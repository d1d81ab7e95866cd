// The project file: fixtures read and written back byte for byte, the
// defaults of what a file leaves out, and broken files that must leave both
// the file and the model as they were.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/stat.h>
#include <utime.h>

#include "ide/shell/core/file_version.h"
#include "ide/shell/core/json_text.h"
#include "ide/shell/core/project/project_paths.h"
#include "ide/support/file_bytes.h"
#include "ide/support/temp_project.h"
#include "platform/files.h"

namespace {

// Reads a fixture from the source tree by name. If the file cannot be opened, the failure is
// recorded and the test goes on with the empty bytes that readAll gives an unopened file.
QByteArray Fixture(const char* name) {
  QFile file(QString(ZORV_TEST_SOURCE_DIR) + "/tests/ide/project/fixtures/" + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll();
}

// Each float has one digit before the point, sixteen after it and a signed three-digit exponent,
// so 0.5 becomes 5.0000000000000000E-001. Seventeen significant digits expose the binary rounding
// of 0.1 as ...0001E-001 rather than hiding it.
TEST(ProjectFile, FloatsTakeTheScientificForm) {
  const std::pair<double, const char*> cases[] = {
      {1.0, "1.0000000000000000E+000"},   {0.5, "5.0000000000000000E-001"},
      {-2.25, "-2.2500000000000000E+000"}, {0.0, "0.0000000000000000E+000"},
      {1e10, "1.0000000000000000E+010"},  {0.1, "1.0000000000000001E-001"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(JsonFloatText(value), text) << value;
  // A whole double such as 1.0 still takes the scientific form while the integer 1 stays "1", so
  // the kind of a number survives a round trip.
  OrderedJson object = {{"a", 1}, {"b", 1.0}, {"c", OrderedJson::array({true, "x\\y"})}, {"d", OrderedJson::object()}};
  // The compact layout puts spaces around the colon, after commas and inside the braces of a
  // non-empty object. It writes an empty object as {} and escapes the backslash.
  EXPECT_EQ(JsonToText(object), R"({ "a" : 1, "b" : 1.0000000000000000E+000, "c" : [true, "x\\y"], "d" : {} })");
  // The indented layout indents two spaces per level and puts one array element per line, yet
  // keeps an empty object on one line as {}.
  EXPECT_EQ(JsonToText(object, JsonLayout::Indented),
            "{\n  \"a\" : 1,\n  \"b\" : 1.0000000000000000E+000,\n  \"c\" : [\n    true,\n    \"x\\\\y\"\n  ],\n"
            "  \"d\" : {}\n}");
}

// A fixture copied into a project folder, opened and saved again is the same
// file, byte for byte.
TEST(ProjectFile, FixturesRoundTripByteForByte) {
  // Each fixture gets its own temporary project, so nothing opened for one can carry over into the
  // other.
  for (const char* name : {"tour.zpr", "new_project.zpr"}) {
    TempProject project;
    const QByteArray original = Fixture(name);
    project.write(name, original);
    // The configuration and IDE folders lie under the temporary root, so the model writes its
    // configuration there.
    TProjectManager model(project.root() + "/config", project.root() + "/ide");
    model.OpenProject(project.path(name));
    model.SaveProject();
    // Both the saved file and the model's text must equal the fixture, which shows that a save
    // writes exactly what ProjectJsonText gives.
    EXPECT_EQ(project.read(name).toStdString(), original.toStdString()) << name;
    EXPECT_EQ(model.ProjectJsonText(), original.toStdString()) << name;
  }
}

TEST(ProjectFile, FixtureFieldsAreRead) {
  TempProject project;
  project.write("tour.zpr", Fixture("tour.zpr"));
  TProjectManager model(project.root() + "/config", project.root() + "/ide");
  model.OpenProject(project.path("tour.zpr"));
  EXPECT_EQ(Text(model.ProjectName), "Tour");
  // The escaped quote, the newline and the non-ASCII letters of the description come through the
  // reader unchanged.
  EXPECT_EQ(Text(model.Description), "A \"quoted\" line\nand a second: ñandú");
  EXPECT_EQ(model.MainFileId, 5);
  EXPECT_EQ(Text(model.ActiveEsp32Chip), "ESP32-S3");
  EXPECT_EQ(model.NextNodeId, 16);
  // There are six roots: the five base folders and one node of a kind the model does not know,
  // which is kept rather than dropped.
  ASSERT_EQ(model.Roots.size(), 6u);
  EXPECT_EQ(model.Roots[5]->NodeType, 9);  // unknown kinds keep their number

  const TProjectNode* sprite = model.FindNodeById(8);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->NodeType, pnSprite);
  EXPECT_EQ(sprite->ZoomFactor, 2.5);
  EXPECT_EQ(sprite->BackgroundColor, 0xFF00FF);
  EXPECT_EQ(sprite->PanX, -10);
  EXPECT_TRUE(sprite->IsTransparent);
  EXPECT_FALSE(sprite->AnimationStatic);
  // The sprite's image link names node 7, the image node checked further down.
  EXPECT_EQ(sprite->GetImageNodeId(), 7);
  const TProjectNode* map = model.FindNodeById(13);
  EXPECT_EQ(map->TilesetNodeID, 7);
  EXPECT_EQ(map->ZoomFactor, 0.75);
  EXPECT_FALSE(map->ShowGrid);
  const TProjectNode* music = model.FindNodeById(14);
  EXPECT_EQ(music->Volume, 200);
  EXPECT_FALSE(music->LoopEnabled);
  const TProjectNode* image = model.FindNodeById(7);
  EXPECT_EQ(image->PaletteOption, 3);
  EXPECT_TRUE(image->SaveToData);
  const TProjectNode* util = model.FindNodeById(10);
  // FullPath joins the project folder with the stored relative path and keeps the accented file
  // name.
  EXPECT_EQ(Text(util->FullPath), Text(project.path("Code/Lib/útil.zrv")));
  // Parent pointers are rebuilt from how "children" nest in the file.
  EXPECT_EQ(util->Parent, model.FindNodeById(9));
  EXPECT_EQ(model.FindNodeById(11)->NodeType, pnTextDocument);
  // Base folders exist on disk after reading.
  for (const char* base : TProjectManager::kBaseFolders) EXPECT_TRUE(QFileInfo(project.path(base)).isDir()) << base;
}

// A file with no keys still opens. The name comes from the file name "Bare", and the five base
// folders get ids 0 to 4, so the next id is 5. The chip and the main file take their defaults.
TEST(ProjectFile, EmptyObjectOpensWithBaseFolders) {
  TempProject project;
  project.write("Bare.zpr", "{}");
  TProjectManager model(project.root() + "/config", project.root() + "/ide");
  model.OpenProject(project.path("Bare.zpr"));
  EXPECT_TRUE(model.HasProject());
  EXPECT_EQ(Text(model.ProjectName), "Bare");
  ASSERT_EQ(model.Roots.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(model.Roots[i]->Id, i);
  EXPECT_EQ(model.NextNodeId, 5);
  EXPECT_EQ(Text(model.ActiveEsp32Chip), "ESP32");
  EXPECT_EQ(model.MainFileId, 0);
  for (const char* base : TProjectManager::kBaseFolders) EXPECT_TRUE(QFileInfo(project.path(base)).isDir());
}

TEST(ProjectFile, BaseFoldersMatchIgnoringCaseAndReuseTheFolderOnDisk) {
  TempProject project;
  // Removing the project folder leaves only what this test writes, so the lower-case "code" is the
  // only base folder on disk.
  QDir(project.dir()).removeRecursively();
  project.write("code/main.zrv", "x");  // the disk holds "code", not "Code"
  // The file holds a base folder "code" with id 3, one "IMAGES" with id 4, and a child whose
  // stored path spells its folder "Code".
  project.write("P.zpr",
                R"({ "nodes" : [{ "id" : 3, "name" : "code", "filepathrelative" : "code", "nodetype" : 0, )"
                R"("children" : [{ "id" : 7, "name" : "main.zrv", "filename" : "main.zrv", )"
                R"("filepathrelative" : "Code\\main.zrv", "nodetype" : 1 }] }, )"
                R"({ "id" : 4, "name" : "IMAGES", "filepathrelative" : "IMAGES", "nodetype" : 0 }] })");
  TProjectManager model(project.root() + "/config", project.root() + "/ide");
  model.OpenProject(project.path("P.zpr"));
  ASSERT_EQ(model.Roots.size(), 5u);
  // The base folder is matched regardless of case. It takes the canonical name "Code" but keeps
  // its id 3 and its child.
  EXPECT_EQ(Text(model.Roots[0]->Name), "Code");
  EXPECT_EQ(model.Roots[0]->Id, 3);
  EXPECT_EQ(model.Roots[0]->Children.size(), 1u);
  EXPECT_EQ(Text(model.Roots[1]->Name), "Images");
  EXPECT_EQ(Text(model.Roots[2]->Name), "Sprites");
  // The file's highest id is 7, so Sprites, the first base folder the file lacks, is numbered 8.
  EXPECT_EQ(model.Roots[2]->Id, 8);
  EXPECT_EQ(Text(model.Roots[4]->Name), "Music");
  // No second folder "Code" next to "code"; the file resolves to the one on disk.
  EXPECT_FALSE(QFileInfo::exists(project.path("Code")));
  EXPECT_EQ(Text(model.Roots[0]->FullPath), Text(project.path("code")));
  const TProjectNode* main = model.FindNodeById(7);
  // The stored path, spelled with "Code", resolves to the lower-case folder actually on disk.
  EXPECT_EQ(Text(main->FullPath), Text(project.path("code/main.zrv")));
  EXPECT_EQ(main->FileSize, 1);  // read from disk when the file leaves it out
  // A new file in the base folder goes to the folder that exists.
  project.write("code/new.zrv");
  TProjectNode* added = model.AddCodeNode(project.path("code/new.zrv"), 3);
  // A file added to the base folder takes the disk's spelling "code" in its relative path. The
  // folder added next is made on disk under "code", but its relative path uses the node name
  // "Code".
  EXPECT_EQ(Text(added->RelativePath), "code\\new.zrv");
  TProjectNode* sub = model.AddFolderNode("Sub", 3);
  EXPECT_TRUE(QFileInfo(project.path("code/Sub")).isDir());
  EXPECT_EQ(Text(sub->RelativePath), "Code\\Sub");
}

// The file below packs several oddities: a main file id given as a string, a path with doubled
// backslashes, a missing file, kind-1 files whose names do not end in ".zrv", metadata of the
// wrong types, a file with children, and a second node with id 20.
TEST(ProjectFile, ReadingDefaultsAndOddities) {
  TempProject project;
  project.write("Code/present.zrv", "12345");
  project.write("X.zpr",
                R"({ "mainfileid" : "5", "nodes" : [)"
                R"({ "id" : 0, "name" : "Code", "filepathrelative" : "Code", "nodetype" : 0, "children" : [)"
                R"({ "id" : 20, "name" : "present.zrv", "filename" : "present.zrv", "filepathrelative" : "Code\\\\present.zrv", "nodetype" : 1 }, )"
                R"({ "id" : 21, "name" : "gone.zrv", "filename" : "gone.zrv", "filepathrelative" : "Code\\gone.zrv", "nodetype" : 1 }, )"
                R"({ "id" : 22, "name" : "README", "filename" : "README", "filepathrelative" : "Code\\README", "nodetype" : 1 }, )"
                R"({ "id" : 23, "name" : "notes.TXT", "filename" : "notes.TXT", "filepathrelative" : "Code\\notes.TXT", "nodetype" : 1 }, )"
                R"({ "id" : 24, "name" : "p.png", "filename" : "p.png", "filepathrelative" : "Code\\p.png", "nodetype" : 2, "metadata" : { "Width" : "wide", "SaveToData" : 1 } }, )"
                R"({ "id" : 25, "name" : "s.spr", "filename" : "s.spr", "filepathrelative" : "Code\\s.spr", "nodetype" : 3, "metadata" : { "ZoomFactor" : 2, "FPS" : 30.0 }, )"
                R"(  "children" : [{ "id" : 26, "name" : "lost", "nodetype" : 1 }] }, )"
                R"({ "id" : 20, "name" : "dup", "filepathrelative" : "Code\\dup", "nodetype" : 0 }]}]})");
  TProjectManager model(project.root() + "/config", project.root() + "/ide");
  model.OpenProject(project.path("X.zpr"));
  EXPECT_EQ(model.MainFileId, 0);  // a string where a number belongs
  const TProjectNode* present = model.FindNodeById(20);
  EXPECT_EQ(Text(present->Name), "present.zrv");  // the first of two nodes with id 20
  // The raw string's four backslashes are two JSON-escaped ones, so the stored path held a doubled
  // separator, which is read back as one.
  EXPECT_EQ(Text(present->RelativePath), "Code\\present.zrv");
  // Sizes the file leaves out are taken from disk: five bytes for "12345", and -1 for the file
  // that is missing.
  EXPECT_EQ(present->FileSize, 5);
  EXPECT_EQ(model.FindNodeById(21)->FileSize, -1);
  // README, with no extension, and notes.TXT, with an upper-case extension, were stored as kind 1
  // and are both read as text documents.
  EXPECT_EQ(model.FindNodeById(22)->NodeType, pnTextDocument);
  EXPECT_EQ(model.FindNodeById(23)->NodeType, pnTextDocument);
  const TProjectNode* image = model.FindNodeById(24);
  // "wide" where a number belongs gives 0, and the number 1 where a boolean belongs gives false.
  EXPECT_EQ(image->Width, 0);
  EXPECT_EQ(image->PaletteOption, 1);  // read default differs from a new node's 0
  EXPECT_FALSE(image->SaveToData);
  const TProjectNode* sprite = model.FindNodeById(25);
  // An integer ZoomFactor is read as 2.0, and a float FPS of 30.0 is read as the integer 30.
  EXPECT_EQ(sprite->ZoomFactor, 2.0);
  EXPECT_EQ(sprite->FPS, 30);
  EXPECT_TRUE(sprite->Children.empty());  // a file's children are dropped
  EXPECT_EQ(Text(model.FindNodeById(26)->Name), "Images");  // the id went to a base folder made afterwards
  // Seven children remain under Code: the six files plus the folder carrying the duplicate id.
  // That folder is kept as a child, although a lookup of id 20 finds the first node.
  EXPECT_EQ(model.Roots[0]->Children.size(), 7u);

  // The save shows how the oddities were settled: README is written as kind 6 with size -1 and
  // empty metadata, the dropped child is gone, and the integer zoom comes back in the float form.
  model.SaveProject();
  const std::string saved = project.read("X.zpr").toStdString();
  EXPECT_NE(saved.find(R"("id" : 22, "name" : "README", "filename" : "README", "filepathrelative" : "Code\\README", "filesize" : -1, "nodetype" : 6, "metadata" : {} })"),
            std::string::npos);
  EXPECT_EQ(saved.find("lost"), std::string::npos);
  EXPECT_NE(saved.find(R"("ZoomFactor" : 2.0000000000000000E+000)"), std::string::npos);
  EXPECT_NE(saved.find(R"("filepathrelative" : "Code\\dup", "filesize" : -1, "nodetype" : 0, "metadata" : {} })"),
            std::string::npos);  // a folder without children has no "children"
}

// The "projectname" inside the file differs from the file's own name. The add saves, and that save
// must go to Game.zpr, not to a file named after the project.
TEST(ProjectFile, SavesGoToTheFileThatWasOpened) {
  TempProject project;
  project.write("Game.zpr", R"({ "projectname" : "Other" })");
  TProjectManager model(project.root() + "/config", project.root() + "/ide");
  model.OpenProject(project.path("Game.zpr"));
  EXPECT_EQ(Text(model.ProjectName), "Other");
  project.write("Code/a.zrv");
  model.AddCodeNode(project.path("Code/a.zrv"), 0);
  EXPECT_FALSE(project.exists("Other.zpr"));
  EXPECT_TRUE(project.read("Game.zpr").contains("a.zrv"));
}

TEST(ProjectFile, BrokenFilesLeaveTheFileAndTheModelAlone) {
  // Each entry breaks the file in one way: no text, no JSON, an array at the top, "nodes" not an
  // array, a node or child that is not an object, "children" not an array, a stored path that
  // climbs out of the project or is absolute, and text cut off before the nodes array closes.
  const char* broken[] = {
      "",
      "not json",
      "[1, 2]",
      R"({ "nodes" : 3 })",
      R"({ "nodes" : [1] })",
      R"({ "nodes" : [{ "id" : 0, "nodetype" : 0, "children" : {} }] })",
      R"({ "nodes" : [{ "id" : 0, "nodetype" : 0, "children" : ["x"] }] })",
      R"({ "nodes" : [{ "id" : 9, "filepathrelative" : "..\\..\\etc\\passwd", "nodetype" : 1 }] })",
      R"({ "nodes" : [{ "id" : 9, "filepathrelative" : "/etc/passwd", "nodetype" : 1 }] })",
      R"({ "projectname" : "Demo", "nodes" : [{ "id" : 0, "nodetype" : 0, "children" : [{ "id" : 1 }] })",
  };
  for (const char* text : broken) {
    TempProject project;
    // The model belongs to the temporary project and already holds an open project with one added
    // file, so the checks show that a failed read leaves a populated model alone.
    auto& model = *project.model;
    project.write("Code/main.zrv");
    model.AddCodeNode(project.path("Code/main.zrv"), 0);
    // The model's text from before the read is what it must still give after it.
    const std::string before = model.ProjectJsonText();
    project.write("Broken.zpr", text);

    // Reading into the open project: nothing of it changes.
    EXPECT_THROW(model.LoadFromFile("Broken.zpr"), ProjectError) << text;
    EXPECT_EQ(model.ProjectJsonText(), before) << text;
    EXPECT_EQ(project.read("Broken.zpr"), QByteArray(text)) << text;

    // Opening it: no project afterwards, and no save writes over the file.
    EXPECT_THROW(model.OpenProject(project.path("Broken.zpr")), ProjectError) << text;
    EXPECT_FALSE(model.HasProject());
    // Setting the folder and name by hand points a save at Broken.zpr. The save must still not
    // write there, and it must show exactly one box.
    model.ProjectDir = project.dir();
    model.ProjectName = "Broken";
    project.prompter.clear();
    model.SaveProject();
    EXPECT_EQ(project.read("Broken.zpr"), QByteArray(text)) << text;
    EXPECT_EQ(project.prompter.prompts().size(), 1u);
  }
}

// The stored path uses backslashes; the error must name it with the platform's separator, which
// this test expects to be "/".
TEST(ProjectFile, AStoredPathOutsideTheProjectIsNamedWithThisPlatformsSeparator) {
  TempProject project;
  project.write("Outside.zpr", R"({ "nodes" : [{ "id" : 9, "filepathrelative" : "..\\..\\etc\\passwd", "nodetype" : 1 }] })");
  // The open must throw, so reaching FAIL means the file was accepted.
  try {
    project.model->OpenProject(project.path("Outside.zpr"));
    FAIL() << "opened";
  } catch (const ProjectError& error) {
    EXPECT_TRUE(error.message().endsWith("the path \"../../etc/passwd\" lies outside the project folder"))
        << error.what();
  }
}

TEST(ProjectFile, NestingDeeperThanTheLimitIsRefused) {
  TempProject project;
  std::string text = R"({ "nodes" : [)";
  // Five thousand folders, each the only child of the one above, must be refused at open with a
  // ProjectError rather than read.
  for (int i = 0; i < 5000; ++i) text += R"({ "nodetype" : 0, "children" : [)";
  for (int i = 0; i < 5000; ++i) text += "] }";
  text += "] }";
  project.write("Deep.zpr", QByteArray::fromStdString(text));
  EXPECT_THROW(project.model->OpenProject(project.path("Deep.zpr")), ProjectError);
}

TEST(ProjectFile, FailedWriteIsReported) {
  TempProject project;
  // A folder in the place of the project file: the new file cannot be renamed over it.
  QDir(project.dir()).mkdir("Demo.zpr");
  EXPECT_THROW(project.model->SaveToFile("Demo.zpr"), ProjectError);
  // The folder standing in the way survives the failed save.
  EXPECT_TRUE(QFileInfo(project.path("Demo.zpr")).isDir());
  EXPECT_EQ(QDir(project.dir()).entryList(QDir::Files).size(), 0);  // no temporary file left behind
}

// Every operation that saves the project asks before it writes over a file
// changed on disk since the model read or wrote it, also a change that kept
// the file's size and time; a No leaves the file and keeps the change in
// the model, unsaved.
TEST(ProjectFile, AChangeOnDiskIsWrittenOverOnlyWhenTheUserAgrees) {
  // Each operation has a name for SCOPED_TRACE and is run against a fresh project.
  struct Operation {
    const char* what;
    std::function<void(TempProject&)> run;
  };
  const Operation operations[] = {
      {"AddCodeNode",
       [](TempProject& p) { p.model->AddCodeNode(p.write("Code/a.zrv"), p.folder("Code")->Id); }},
      {"AddFolderNode", [](TempProject& p) { p.model->AddFolderNode("Levels", p.folder("Code")->Id); }},
      {"SaveProject", [](TempProject& p) { p.model->SaveProject(); }},
  };
  // Three operations, each answered Yes and then No, make six runs, each in its own project.
  for (const Operation& operation : operations) {
    for (const bool yes : {true, false}) {
      SCOPED_TRACE(std::string(operation.what) + (yes ? ", Yes" : ", No"));
      TempProject project;
      // This first save records the version of the file that the model wrote; the change below is
      // detected against it.
      project.model->SaveProject();
      // Another program's change, of the same size and with the same time.
      const QByteArray saved = project.read("Demo.zpr");
      struct stat before {};
      ASSERT_EQ(stat(QFile::encodeName(project.path("Demo.zpr")).constData(), &before), 0);
      QByteArray theirs = saved;
      // Swapping "Demo" for "Omed" keeps the length, and utime then restores the old access and
      // modification times. Neither size nor time reveals the change, so only the content can.
      theirs.replace("\"Demo\"", "\"Omed\"");
      ASSERT_EQ(theirs.size(), saved.size());
      project.write("Demo.zpr", theirs);
      const struct utimbuf times {before.st_atime, before.st_mtime};
      ASSERT_EQ(utime(QFile::encodeName(project.path("Demo.zpr")).constData(), &times), 0);
      EXPECT_TRUE(project.model->ProjectFileChangedOnDisk());

      project.prompter.clear();
      // The answer is queued before the operation runs, because the operation asks while it runs.
      yes ? project.prompter.answerYes() : project.prompter.answerNo();
      operation.run(project);
      // Whichever operation saved, exactly one question is asked, and it names the file.
      ASSERT_EQ(project.prompter.texts(),
                QStringList{"Project file \"Demo.zpr\" has changed on disk. Do you want to overwrite it?"});
      // Yes writes the model's text over the other program's bytes; No leaves those bytes in
      // place.
      if (yes) {
        EXPECT_EQ(Text(QString::fromUtf8(project.read("Demo.zpr"))), project.model->ProjectJsonText());
      } else {
        EXPECT_EQ(project.read("Demo.zpr"), theirs);
      }
      // After Yes the model and the disk agree again. After No the change stays unsaved, and the
      // file still counts as changed.
      EXPECT_EQ(project.model->HasUnsavedChanges(), !yes);
      EXPECT_EQ(project.model->ProjectFileChangedOnDisk(), !yes);
    }
  }
}

// A tool that holds the project folder for its run reads and saves the
// project file through it: the project folder swapped for a link to another
// project meanwhile leads nowhere, and the other project keeps its file.
TEST(ProjectFile, AProjectOpenedInAHeldFolderIsSavedThere) {
  TempProject project;
  // This save gives the project folder a Demo.zpr for the tool to open.
  project.model->SaveProject();
  const QString other = project.root() + "/other";
  QDir().mkpath(other);
  WriteFileMakingFolders(other + "/Demo.zpr", "{ \"projectname\" : \"Other\" }");
  GuardedFolder held;
  // The folder is held with FolderGuard::NoLinks before the swap below, and the tool's save must
  // still reach it after its path leads elsewhere.
  ASSERT_TRUE(held.open(QFile::encodeName(project.dir()).toStdString(), 0, FolderGuard::NoLinks)) << held.error();

  // The tool's model reads Demo.zpr through the held folder and records the folder's path as its
  // project folder.
  const std::unique_ptr<TProjectManager> tool = TProjectManager::Unconfigured();
  tool->OpenProjectIn(held, "Demo.zpr");
  EXPECT_EQ(Text(tool->ProjectDir), Text(project.dir()));
  EXPECT_EQ(Text(tool->ProjectFilePath()), Text(project.path("Demo.zpr")));
  // The project folder is renamed away and a link to the other project takes its old path, so a
  // save by path would land in the other project.
  ASSERT_TRUE(QDir().rename(project.dir(), project.dir() + ".old"));
  ASSERT_TRUE(QFile::link(other, project.dir()));

  // This value can only get into a file through the tool's save.
  tool->ActiveEsp32ProfileId = "board-1";
  EXPECT_TRUE(tool->SaveProject());
  // The save lands in the renamed folder, the one that was held.
  EXPECT_TRUE(ReadBytes(project.dir() + ".old/Demo.zpr").contains("board-1"));
  EXPECT_EQ(ReadBytes(other + "/Demo.zpr"), "{ \"projectname\" : \"Other\" }");
  // The listing includes hidden entries; the other folder holds only its own untouched Demo.zpr,
  // so no temporary file was made there either.
  EXPECT_EQ(QDir(other).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"Demo.zpr"});
}

// Against a recorded version, differing content, an unreadable file on either side, and a file
// appearing where none was recorded all count as changes. A file that has vanished since, or
// nothing recorded at all, does not.
TEST(FileVersion, WhatCountsAsAChange) {
  const TFileVersion a = TFileVersion::Of("a");
  const TFileVersion b = TFileVersion::Of("b");
  const TFileVersion missing = TFileVersion::Missing();
  const TFileVersion unreadable = TFileVersion::Unreadable();
  const TFileVersion none;
  struct Case {
    const TFileVersion& recorded;
    const TFileVersion& now;
    bool changed;
  };
  const Case cases[] = {
      {a, a, false},       {a, b, true},          {a, missing, false},      {missing, a, true},
      {missing, missing, false}, {a, unreadable, true}, {unreadable, a, true}, {none, a, false},
  };
  // The index identifies the failing case.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].recorded.ChangedIn(cases[i].now), cases[i].changed) << i;
}

}  // namespace
