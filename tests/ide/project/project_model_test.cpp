// The project model's tree operations, against a project in a temporary
// folder: what they change on disk and in the tree, what they tell the user
// when they refuse, and what they tell the model's observers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ide/support/temp_project.h"

namespace {

TEST(ProjectModel, FreshModelHoldsTheBaseFoldersAndWritesItsConfiguration) {
  QTemporaryDir temp;
  // Both folders are missing, and constructing the model writes the configuration with defaults.
  TProjectManager model(temp.path() + "/config", temp.path() + "/ide");
  ASSERT_EQ(model.Roots.size(), 5u);
  const char* names[] = {"Code", "Images", "Sprites", "Maps", "Music"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(model.Roots[i]->Id, i);
    EXPECT_EQ(Text(model.Roots[i]->Name), names[i]);
    // With no project folder yet, each root's FullPath is its bare name.
    EXPECT_EQ(model.Roots[i]->FullPath, model.Roots[i]->Name);  // no project folder yet
    EXPECT_TRUE(model.Roots[i]->FileName.isEmpty());
  }
  EXPECT_EQ(model.NextNodeId, 5);
  EXPECT_FALSE(model.HasProject());
  EXPECT_EQ(Text(model.ActiveEsp32Chip), "ESP32");
  // The compiler path defaults to the IDE folder given at construction plus "ZorvCompiler".
  EXPECT_EQ(Text(model.PathCompiler), Text(temp.path() + "/ide/ZorvCompiler"));

  // The missing configuration was written with the defaults; a second model reads it back.
  ASSERT_TRUE(QFileInfo::exists(temp.path() + "/config/ide_config.xml"));
  model.PathVM = "/opt/zorv/ZorvVM";
  model.CheckForUpdates = false;
  model.SaveConfig();
  // The second model gets a different IDE folder yet reads the compiler path under the first one,
  // so a stored path wins over the folder default.
  TProjectManager again(temp.path() + "/config", temp.path() + "/other");
  EXPECT_EQ(Text(again.PathVM), "/opt/zorv/ZorvVM");
  EXPECT_FALSE(again.CheckForUpdates);
  EXPECT_EQ(Text(again.PathCompiler), Text(temp.path() + "/ide/ZorvCompiler"));
  EXPECT_TRUE(again.ConfigError().isEmpty());
}

TEST(ProjectModel, ConfigurationFileThatCannotBeReadKeepsDefaultsAndTheFile) {
  QTemporaryDir temp;
  QDir().mkpath(temp.path() + "/config");
  // PathVM and CONFIG are left unclosed, so the XML cannot be parsed.
  const QByteArray broken = "<CONFIG><Settings><Paths><PathVM Value=\"x\"></Settings>";
  QFile file(temp.path() + "/config/ide_config.xml");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(broken);
  file.close();
  TProjectManager model(temp.path() + "/config", temp.path() + "/ide");
  // The parse failure is reported through ConfigError. PathVM keeps its IDE-folder default rather
  // than "x", and the file keeps its broken bytes instead of being rewritten with defaults.
  EXPECT_FALSE(model.ConfigError().isEmpty());
  EXPECT_EQ(Text(model.PathVM), Text(temp.path() + "/ide/ZorvVM"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), broken);

  // A file with only some of the values keeps the defaults of the others.
  const QByteArray partial =
      "<?xml version=\"1.0\"?><CONFIG><Settings><General><CheckForUpdates Value=\"False\"/></General>"
      "</Settings></CONFIG>";
  // The file was left open for reading above; it is closed, then reopened truncated to hold the
  // partial text.
  file.close();
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(partial);
  file.close();
  TProjectManager second(temp.path() + "/config", temp.path() + "/ide");
  EXPECT_TRUE(second.ConfigError().isEmpty());
  EXPECT_FALSE(second.CheckForUpdates);
  EXPECT_EQ(Text(second.PathVM), Text(temp.path() + "/ide/ZorvVM"));
}

TEST(ProjectModel, TheEditorFontIsKeptAndSizesOutOfRangeAreIgnored) {
  QTemporaryDir temp;
  {
    TProjectManager model(temp.path() + "/config", temp.path() + "/ide");
    EXPECT_EQ(Text(model.EditorFontName), "Courier New");
    EXPECT_EQ(model.EditorFontSize, 10);
    model.EditorFontName = "DejaVu Sans Mono";
    model.EditorFontSize = 14;
    // The font set in this scope is saved and then read back by a new model on the same
    // configuration folder.
    model.SaveConfig();
  }
  TProjectManager again(temp.path() + "/config", temp.path() + "/ide");
  EXPECT_EQ(Text(again.EditorFontName), "DejaVu Sans Mono");
  EXPECT_EQ(again.EditorFontSize, 14);

  struct Case {
    const char* name;
    const char* size;
    const char* expectedName;
    int expectedSize;
  };
  // Sizes 4 and 96 are accepted, so both bounds are inclusive, while 3, 97 and text fall back to
  // 10. A blank name falls back to "Courier New" while its size 12 stays, so each value falls back
  // on its own and no case sets ConfigError.
  const Case cases[] = {
      {"Liberation Mono", "4", "Liberation Mono", 4},
      {"Liberation Mono", "96", "Liberation Mono", 96},
      {"Liberation Mono", "3", "Liberation Mono", 10},
      {"Liberation Mono", "97", "Liberation Mono", 10},
      {"Liberation Mono", "twelve", "Liberation Mono", 10},
      {"  ", "12", "Courier New", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    QFile file(temp.path() + "/config/ide_config.xml");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The name and size go into the XML as given, so the spaces of the blank name reach the
    // reader.
    file.write(QStringLiteral("<?xml version=\"1.0\"?><CONFIG><Settings><Editor><FontName Value=\"%1\"/>"
                              "<FontSize Value=\"%2\"/></Editor></Settings></CONFIG>")
                   .arg(QLatin1String(c.name), QLatin1String(c.size))
                   .toUtf8());
    file.close();
    TProjectManager model(temp.path() + "/config", temp.path() + "/ide");
    EXPECT_TRUE(model.ConfigError().isEmpty());
    EXPECT_EQ(Text(model.EditorFontName), c.expectedName);
    EXPECT_EQ(model.EditorFontSize, c.expectedSize);
  }
}

TEST(ProjectModel, LookupsByRelativePathFileNameAndFolder) {
  TempProject project;
  auto& model = *project.model;
  project.write("Code/main.zrv", "println(1);");
  TProjectNode* main = model.AddCodeNode(project.path("Code/main.zrv"), 0);
  TProjectNode* levels = model.AddFolderNode("Levels", 0);
  project.write("Code/Levels/one.zrv");
  TProjectNode* one = model.AddCodeNode(project.path("Code/Levels/one.zrv"), levels->Id);

  // Relative paths use backslashes on every platform, one per folder level.
  EXPECT_EQ(Text(main->RelativePath), "Code\\main.zrv");
  EXPECT_EQ(Text(one->RelativePath), "Code\\Levels\\one.zrv");
  // Lookups by relative path ignore case and accept "/" and doubled backslashes: "code/MAIN.zrv"
  // finds main.zrv in Code.
  EXPECT_EQ(model.FindNodeByRelativePath("code/MAIN.zrv"), main);
  EXPECT_EQ(model.FindNodeByRelativePath("Code\\\\main.zrv"), main);
  EXPECT_EQ(model.FindNodeByRelativePath("code/levels/ONE.ZRV"), one);
  EXPECT_EQ(model.FindNodeByRelativePath("Code/other.zrv"), nullptr);
  // A lookup by file name searches the whole tree unless a folder is given, which limits the
  // search to that folder.
  EXPECT_EQ(model.FindNodeByFileName("one.zrv"), one);
  EXPECT_EQ(model.FindNodeByFileName("ONE.zrv"), nullptr);  // file names are case-sensitive
  EXPECT_EQ(model.FindNodeByFileName("one.zrv", levels), one);
  EXPECT_EQ(model.FindNodeByFileName("main.zrv", levels), nullptr);
  // FindFolderByName returns folders only, never a file of that name.
  EXPECT_EQ(model.FindFolderByName("Levels"), levels);
  EXPECT_EQ(model.FindFolderByName("main.zrv"), nullptr);
  EXPECT_TRUE(model.FolderHasFile("main.zrv", project.folder("Code")));
  EXPECT_FALSE(model.FolderHasFile("one.zrv", project.folder("Code")));  // direct children only
  // FolderHasFile asked about a file node answers false.
  EXPECT_FALSE(model.FolderHasFile("main.zrv", main));
  EXPECT_EQ(model.FindNodeById(one->Id), one);
  // MaxNodeId is the highest id in the tree, which here belongs to the node added last.
  EXPECT_EQ(model.MaxNodeId(), one->Id);
}

TEST(ProjectModel, AddingFileNodes) {
  TempProject project;
  auto& model = *project.model;
  project.write("Images/hero.png", QByteArray(10, 'x'));

  // Folder id 1 is Images. The size is read from the ten bytes on disk, and PaletteOption is 0
  // here, whereas a node read from a file without that field gets 1.
  TProjectNode* image = model.AddImageNode(project.path("Images/hero.png"), 1);
  EXPECT_EQ(image->NodeType, pnImage);
  EXPECT_EQ(Text(image->RelativePath), "Images\\hero.png");
  EXPECT_EQ(image->FileSize, 10);
  EXPECT_EQ(image->PaletteOption, 0);
  EXPECT_EQ(image->Parent, project.folder("Images"));

  // Sprite, tile map and music nodes name a file their editor writes later.
  TProjectNode* sprite = model.AddSpriteNode(project.path("anywhere/hero.spr"), -1);
  EXPECT_EQ(sprite->Parent, nullptr);
  // Parent -1 puts the node at the top level, yet its relative path is built from the Sprites
  // folder and the file name, not the "anywhere" folder passed in. Its size is 0 because no file
  // exists yet.
  EXPECT_EQ(Text(sprite->RelativePath), "Sprites\\hero.spr");
  EXPECT_EQ(sprite->FileSize, 0);
  EXPECT_EQ(sprite->ImageNodeID, -1);
  EXPECT_EQ(sprite->FPS, 15);
  // Folder id 3 is Maps.
  TProjectNode* map = model.AddTileMapNode(project.path("Maps/level.map"), 3);
  EXPECT_EQ(Text(map->RelativePath), "Maps\\level.map");
  EXPECT_EQ(map->MapWidth, 20);
  TProjectNode* music = model.AddMusicNode(project.path("Music/song.zms"), -1);
  EXPECT_EQ(Text(music->RelativePath), "Music\\song.zms");
  EXPECT_EQ(music->TickMs, 72);

  // Every add saved the project file, which now lists them all.
  QByteArray saved = project.read("Demo.zpr");
  for (const char* name : {"hero.png", "hero.spr", "level.map", "song.zms"}) EXPECT_TRUE(saved.contains(name)) << name;
}

TEST(ProjectModel, ASpritesImageFilePath) {
  TempProject project;
  auto& model = *project.model;
  project.write("Images/hero.png", QByteArray(10, 'x'));
  project.write("Code/main.zrv", QByteArray());
  TProjectNode* image = model.AddImageNode(project.path("Images/hero.png"), 1);
  TProjectNode* code = model.AddCodeNode(project.path("Code/main.zrv"), 0);
  TProjectNode* sprite = model.AddSpriteNode(project.path("Sprites/hero.spr"), -1);
  struct Case {
    int32_t imageNodeId;
    const TProjectNode* node;
    const char* path;
  };
  // Only a sprite whose ImageNodeID names an existing image node yields a path. The ids -1, 0 (the
  // Code folder), a code node and an unknown id all give an empty path, and so does asking about
  // the image node itself.
  const Case cases[] = {{image->Id, sprite, "Images\\hero.png"}, {-1, sprite, ""},   {0, sprite, ""},
                        {code->Id, sprite, ""},                     {999, sprite, ""}, {image->Id, image, ""}};
  for (const Case& c : cases) {
    sprite->ImageNodeID = c.imageNodeId;
    EXPECT_EQ(Text(GetImageFilePath(model, *c.node)), c.path) << c.imageNodeId;
    // GetImageNode finds a node exactly when a path was found.
    EXPECT_EQ(GetImageNode(model, *c.node) != nullptr, *c.path != 0);
  }
}

TEST(ProjectModel, AddFailuresLeaveTheTreeAsItWas) {
  TempProject project;
  auto& model = *project.model;
  project.write("Code/main.zrv");
  TProjectNode* main = model.AddCodeNode(project.path("Code/main.zrv"), 0);
  QTemporaryDir outside;
  // Opening the QFile for writing creates the empty file outside the project; the temporary object
  // closes it at the end of the statement.
  QFile(outside.path() + "/evil.zrv").open(QIODevice::WriteOnly);

  struct Case {
    const char* what;
    std::function<void()> add;
    QString message;
  };
  // Each case trips a different check and gets its own message. A file given as the folder and an
  // unknown folder id share one message, and the path leading out through ".." is named in the
  // message as it was given.
  const Case cases[] = {
      {"missing file", [&] { model.AddCodeNode(project.path("Code/gone.zrv"), 0); },
       "File not found: " + project.path("Code/gone.zrv")},
      {"file as folder", [&] { model.AddImageNode(project.path("Code/main.zrv"), main->Id); },
       "Selected folder not found or is not a folder."},
      {"unknown folder", [&] { model.AddSpriteNode(project.path("Sprites/a.spr"), 999); },
       "Selected folder not found or is not a folder."},
      {"outside the project", [&] { model.AddCodeNode(outside.path() + "/evil.zrv", -1); },
       "The file is outside the project folder: " + outside.path() + "/evil.zrv"},
      {"outside through ..", [&] { model.AddImageNode(project.path("../../evil.png"), -1); },
       "The file is outside the project folder: " + project.path("../../evil.png")},
      {"folder under a file", [&] { model.AddFolderNode("Sub", main->Id); },
       QString("The parent folder with ID%1 does not exist or is not a folder.").arg(main->Id)},
      {"folder named ..", [&] { model.AddFolderNode("..", -1); }, "The folder name is not valid."},
      {"folder with a separator", [&] { model.AddFolderNode("a/b", 0); }, "The folder name is not valid."},
  };
  for (const Case& c : cases) {
    size_t before = model.NodeById.size();
    try {
      c.add();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const ProjectError& error) {
      EXPECT_EQ(Text(error.message()), Text(c.message)) << c.what;
    }
    // A refused add registers nothing in NodeById, and at the end Code still holds only main.
    EXPECT_EQ(model.NodeById.size(), before) << c.what;
  }
  EXPECT_EQ(project.folder("Code")->Children.size(), 1u);
}

TEST(ProjectModel, AddingFoldersCreatesThemOnDisk) {
  TempProject project;
  auto& model = *project.model;
  // Folder id 3 is Maps. The new folder is made on disk, and its FileName is its own name.
  TProjectNode* levels = model.AddFolderNode("Levels", 3);
  EXPECT_EQ(Text(levels->RelativePath), "Maps\\Levels");
  EXPECT_EQ(Text(levels->FileName), "Levels");
  EXPECT_TRUE(QFileInfo(project.path("Maps/Levels")).isDir());
  TProjectNode* deep = model.AddFolderNode("Deep", levels->Id);
  EXPECT_EQ(Text(deep->RelativePath), "Maps\\Levels\\Deep");
  EXPECT_TRUE(QFileInfo(project.path("Maps/Levels/Deep")).isDir());
  // Parent -1 makes a top-level folder directly inside the project folder.
  TProjectNode* root = model.AddFolderNode("Extra", -1);
  EXPECT_EQ(root->Parent, nullptr);
  EXPECT_EQ(Text(root->FullPath), Text(project.path("Extra")));
  // A folder that cannot be made (a file holds its name) is not added.
  project.write("Blocked");
  EXPECT_THROW(model.AddFolderNode("Blocked", -1), ProjectError);
  // The folder that could not be made is not left in the tree.
  EXPECT_EQ(model.FindFolderByName("Blocked"), nullptr);
}

// Renaming: what happens on disk and in the tree for each kind of request.
TEST(ProjectModel, RenameResults) {
  struct Case {
    const char* requested;
    const char* resultName;  // nullptr: refused
  };
  // A name is refused when it holds ":" or a path part, and accepted otherwise, including "CON",
  // which only gains the extension.
  const Case cases[] = {
      {"game", "game.zrv"},            // the extension is added
      {"GAME.ZRV", "GAME.ZRV.zrv"},    // the extension test is case-sensitive
      {"Main.zrv", "main.zrv"},        // a change of letter case alone does nothing
      {"game.zrv.old", "game.zrv.old"},  // contains ".zrv" somewhere: kept as it is
      {"CON", "CON.zrv"},
      {"a:b", nullptr},
      {"../up", nullptr},
  };
  // Each case starts from a fresh project with main.zrv set as the main file, so a rename must
  // also update MainFileName.
  for (const Case& c : cases) {
    TempProject project;
    auto& model = *project.model;
    project.write("Code/main.zrv", "x");
    TProjectNode* main = model.AddCodeNode(project.path("Code/main.zrv"), 0);
    model.MainFileId = main->Id;
    model.MainFileName = "main.zrv";
    TProjectNode* result = model.RenameNode(main->Id, c.requested);
    // A refused rename returns nullptr and leaves the file where it was.
    if (c.resultName == nullptr) {
      EXPECT_EQ(result, nullptr) << c.requested;
      EXPECT_TRUE(project.exists("Code/main.zrv")) << c.requested;
      continue;
    }
    ASSERT_EQ(result, main) << c.requested;
    EXPECT_EQ(Text(main->FileName), c.resultName);
    EXPECT_EQ(Text(main->Name), c.resultName);
    // The new name must reach the file name, the shown name, the relative path, the main file name
    // and the disk, and the content moves along with it.
    EXPECT_EQ(Text(main->RelativePath), std::string("Code\\") + c.resultName);
    EXPECT_EQ(Text(model.MainFileName), c.resultName);
    EXPECT_TRUE(project.exists(QString("Code/") + c.resultName)) << c.requested;
    EXPECT_EQ(project.read(QString("Code/") + c.resultName), "x");
  }
}

TEST(ProjectModel, RenameNeverReplacesAFileOnDisk) {
  TempProject project;
  auto& model = *project.model;
  project.write("Code/main.zrv", "main");
  project.write("Code/notes.zrv", "not a node");
  TProjectNode* main = model.AddCodeNode(project.path("Code/main.zrv"), 0);
  // notes.zrv exists on disk but is not a node, so only the disk rename can see the clash. The
  // rename is refused with a single "File Error" box, and both files keep their content.
  EXPECT_EQ(model.RenameNode(main->Id, "notes"), nullptr);
  EXPECT_EQ(project.read("Code/notes.zrv"), "not a node");
  EXPECT_EQ(project.read("Code/main.zrv"), "main");
  EXPECT_EQ(Text(main->FileName), "main.zrv");
  ASSERT_EQ(project.prompter.prompts().size(), 1u);
  EXPECT_EQ(Text(project.prompter.prompts()[0].caption), "File Error");
}

TEST(ProjectModel, MovingFiles) {
  TempProject project;
  auto& model = *project.model;
  project.write("Code/a.zrv", "a");
  TProjectNode* a = model.AddCodeNode(project.path("Code/a.zrv"), 0);
  TProjectNode* lib = model.AddFolderNode("Lib", 0);

  // Moving a file into the folder it is already in returns true and changes neither disk nor tree.
  EXPECT_TRUE(model.MoveNode(a->Id, 0));  // already there: nothing happens
  EXPECT_TRUE(project.exists("Code/a.zrv"));

  // A move updates Parent, both paths and the disk, takes the node out of Code's children, and
  // saves. The project file holds the path with JSON-escaped backslashes, written as four per
  // separator in the C++ literal.
  ASSERT_TRUE(model.MoveNode(a->Id, lib->Id));
  EXPECT_EQ(a->Parent, lib);
  EXPECT_EQ(Text(a->RelativePath), "Code\\Lib\\a.zrv");
  EXPECT_EQ(Text(a->FullPath), Text(project.path("Code/Lib/a.zrv")));
  EXPECT_FALSE(project.exists("Code/a.zrv"));
  EXPECT_EQ(project.read("Code/Lib/a.zrv"), "a");
  EXPECT_EQ(project.folder("Code")->Children.size(), 1u);  // only Lib
  EXPECT_TRUE(project.read("Demo.zpr").contains("Code\\\\Lib\\\\a.zrv"));

  // A file of that name already in the destination (node or not): refused.
  project.write("Code/a.zrv", "other");
  // A clash with a file on disk that no node lists returns false rather than throwing, and the
  // file keeps its content.
  EXPECT_FALSE(model.MoveNode(a->Id, 0));
  EXPECT_EQ(project.read("Code/a.zrv"), "other");
  EXPECT_EQ(a->Parent, lib);

  // An unknown destination, or moving a root, throws instead of returning false.
  EXPECT_THROW(model.MoveNode(a->Id, 12345), ProjectError);
  EXPECT_THROW(model.MoveNode(0, 1), ProjectError);  // a root
}

TEST(ProjectModel, DeletingNodes) {
  TempProject project;
  auto& model = *project.model;
  project.write("Code/main.zrv");
  TProjectNode* main = model.AddCodeNode(project.path("Code/main.zrv"), 0);
  model.MainFileId = main->Id;
  model.MainFileName = "main.zrv";
  TProjectNode* levels = model.AddFolderNode("Levels", 3);
  project.write("Maps/Levels/one.map");
  TProjectNode* one = model.AddTileMapNode(project.path("Maps/Levels/one.map"), levels->Id);
  TProjectNode* empty = model.AddFolderNode("Empty", 3);
  // The ids are copied before the deletions, so the checks below need no pointer to a deleted
  // node.
  const int32_t levelsId = levels->Id, oneId = one->Id;

  // Deleting the main file resets MainFileId to -1, clears MainFileName, and removes the file.
  model.DeleteNode(main->Id);
  EXPECT_EQ(model.MainFileId, -1);
  EXPECT_TRUE(model.MainFileName.isEmpty());
  EXPECT_FALSE(project.exists("Code/main.zrv"));

  // A folder that still holds a file that is not a node stays on disk.
  project.write("Maps/Levels/stray.txt");
  // Deleting a folder removes it and its nodes from the tree and the nodes' files from disk, but a
  // file no node lists stays, and the folder with it.
  model.DeleteNode(levelsId);
  EXPECT_EQ(model.FindNodeById(levelsId), nullptr);
  EXPECT_EQ(model.FindNodeById(oneId), nullptr);
  EXPECT_FALSE(project.exists("Maps/Levels/one.map"));
  EXPECT_TRUE(project.exists("Maps/Levels/stray.txt"));

  // An empty folder is removed from disk as well.
  model.DeleteNode(empty->Id);
  EXPECT_FALSE(project.exists("Maps/Empty"));
  model.DeleteNode(4242);  // unknown: nothing happens
  // Maps has no children left after both of its folders are deleted.
  EXPECT_EQ(project.folder("Maps")->Children.size(), 0u);
}

TEST(ProjectModel, DeleteNeverTouchesFilesOutsideTheProject) {
  QTemporaryDir outside;
  const QString victim = outside.path() + "/keep.txt";
  QFile file(victim);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  TempProject project;
  auto& model = *project.model;
  project.write("Code/a.zrv");
  TProjectNode* node = model.AddCodeNode(project.path("Code/a.zrv"), 0);
  node->FullPath = victim;  // as a corrupted node would
  // With FullPath pointing at the file outside the project, the deletion must leave that file in
  // place.
  model.DeleteNode(node->Id);
  EXPECT_TRUE(QFileInfo::exists(victim));
}

// A folder of the project that links to a folder elsewhere: deleting a file
// under it, or the folder itself, never reaches the files it leads to; the
// link is what goes. Moving, renaming and creating through it are refused.
TEST(ProjectModel, DeletionNeverFollowsALink) {
  QTemporaryDir outside;
  QDir().mkpath(outside.path() + "/shared/deeper");
  for (const char* name : {"shared/a.zrv", "shared/b.zrv", "shared/deeper/c.zrv"}) {
    QFile file(outside.path() + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep\n");
  }
  TempProject project;
  auto& model = *project.model;
  // The project as it was listed, then its folder replaced by the link.
  for (const char* name : {"Code/Shared/a.zrv", "Code/Shared/b.zrv", "Code/Shared/deeper/c.zrv"}) project.write(name);
  TProjectNode* linked = model.AddFolderNode("Shared", 0);
  TProjectNode* a = model.AddCodeNode(project.path("Code/Shared/a.zrv"), linked->Id);
  TProjectNode* b = model.AddCodeNode(project.path("Code/Shared/b.zrv"), linked->Id);
  TProjectNode* deeper = model.AddFolderNode("deeper", linked->Id);
  model.AddCodeNode(project.path("Code/Shared/deeper/c.zrv"), deeper->Id);
  // The real folder is replaced by a link to the outside folder after its nodes were listed, so
  // the tree still describes files that now lie outside.
  ASSERT_TRUE(QDir(project.path("Code/Shared")).removeRecursively());
  ASSERT_TRUE(QFile::link(outside.path() + "/shared", project.path("Code/Shared")));
  project.write("Code/main.zrv");
  // main is added after the swap, directly in Code, outside the link.
  TProjectNode* main = model.AddCodeNode(project.path("Code/main.zrv"), 0);

  const int32_t aId = a->Id;
  // The node goes, but the file the link led to stays.
  model.DeleteNode(aId);
  EXPECT_EQ(model.FindNodeById(aId), nullptr);
  EXPECT_TRUE(QFileInfo::exists(outside.path() + "/shared/a.zrv"));
  // Renaming through the link fails with nullptr. Moving out of or into the linked folder throws,
  // and so does creating a folder under it; the disk stays as it was in every case.
  EXPECT_EQ(model.RenameNode(b->Id, "renamed.zrv"), nullptr);
  EXPECT_TRUE(QFileInfo::exists(outside.path() + "/shared/b.zrv"));
  EXPECT_THROW(model.MoveNode(b->Id, project.folder("Code")->Id), ProjectError);
  EXPECT_THROW(model.MoveNode(main->Id, linked->Id), ProjectError);
  EXPECT_TRUE(project.exists("Code/main.zrv"));
  EXPECT_THROW(model.AddFolderNode("new", deeper->Id), ProjectError);
  EXPECT_FALSE(QFileInfo::exists(outside.path() + "/shared/deeper/new"));

  // Deleting the linked folder removes it and its nodes, leaving main as Code's only child. The
  // link itself must be gone, and every file behind it must stay.
  model.DeleteNode(linked->Id);
  EXPECT_EQ(project.folder("Code")->Children.size(), 1u);
  EXPECT_FALSE(QFileInfo(project.path("Code/Shared")).isSymLink());
  for (const char* name : {"shared/a.zrv", "shared/b.zrv", "shared/deeper/c.zrv"}) {
    EXPECT_TRUE(QFileInfo::exists(outside.path() + "/" + name)) << name;
  }
}

TEST(ProjectModel, IdsOfDeletedNodesAreNotReusedAfterReopening) {
  TempProject project;
  auto& model = *project.model;
  project.write("Code/a.zrv");
  project.write("Code/b.zrv");
  model.AddCodeNode(project.path("Code/a.zrv"), 0);
  TProjectNode* b = model.AddCodeNode(project.path("Code/b.zrv"), 0);
  const int32_t deletedId = b->Id;
  model.DeleteNode(deletedId);
  // b held the highest id, and after the delete no node holds it.
  model.SaveProject();

  TProjectManager reopened(project.root() + "/config", project.root() + "/ide");
  reopened.OpenProject(project.path("Demo.zpr"));
  project.write("Code/c.zrv");
  TProjectNode* c = reopened.AddCodeNode(project.path("Code/c.zrv"), 0);
  // The reopened tree's highest id is a's, which is below b's, so the new id must come from what
  // the saved file records, not from the tree.
  EXPECT_GT(c->Id, deletedId);
}

// Every box the model shows itself, with its kind, caption and text.
TEST(ProjectModel, OperationMessages) {
  struct Case {
    const char* what;
    std::function<void(TempProject&)> run;
    MessageKind kind;
    const char* caption;
    const char* text;
  };
  // Each case looks up the code file the setup added, by its name.
  auto mainId = [](TempProject& p) { return p.model->FindNodeByFileName("main.zrv")->Id; };
  // A clash with a node is reported as "Error while renaming". A clash with a disk file no node
  // lists surfaces from the disk rename as "File Error". A move is checked against the destination
  // on disk.
  const Case cases[] = {
      {"rename unknown", [](TempProject& p) { p.model->RenameNode(999, "x"); }, MessageKind::Error, "Error",
       "The node to be renamed was not found."},
      {"rename folder", [](TempProject& p) { p.model->RenameNode(0, "x"); }, MessageKind::Information,
       "Not implemented", "The function to rename folders is not yet available."},
      {"rename root file",
       [](TempProject& p) {
         p.write("loose.zrv");
         p.model->RenameNode(p.model->AddCodeNode(p.path("loose.zrv"), -1)->Id, "x");
       },
       MessageKind::Error, "Error", "Project root items cannot be renamed."},
      {"rename invalid", [&](TempProject& p) { p.model->RenameNode(mainId(p), "a?b"); }, MessageKind::Error,
       "Invalid name", "The file name contains invalid characters."},
      {"rename clash",
       [&](TempProject& p) {
         p.write("Code/other.zrv");
         p.model->AddCodeNode(p.path("Code/other.zrv"), 0);
         p.model->RenameNode(mainId(p), "other");
       },
       MessageKind::Error, "Error while renaming", "A file with the name \"other.zrv\" already exists in this location."},
      {"rename on disk fails",
       [&](TempProject& p) {
         p.write("Code/taken.zrv");
         p.model->RenameNode(mainId(p), "taken");
       },
       MessageKind::Error, "File Error",
       "The file could not be renamed on disk. Please check if it is being used by another program."},
      {"move clash",
       [&](TempProject& p) {
         p.write("Images/main.zrv");
         p.model->MoveNode(mainId(p), 1);
       },
       MessageKind::Error, "Operation canceled", "The destination folder already contains a file named \"main.zrv\"."},
      {"save without a name",
       [](TempProject& p) {
         p.model->ProjectName.clear();
         p.model->SaveProject();
       },
       MessageKind::Error, "Error", "The project file path is not set."},
  };
  // Each case gets a fresh project with main.zrv in Code, and the prompter is cleared after that
  // add, so only the operation's own box is counted.
  for (const Case& c : cases) {
    TempProject project;
    project.write("Code/main.zrv");
    project.model->AddCodeNode(project.path("Code/main.zrv"), 0);
    project.prompter.clear();
    c.run(project);
    ASSERT_EQ(project.prompter.prompts().size(), 1u) << c.what;
    const auto& prompt = project.prompter.prompts()[0];
    // Every box here is a message, not a question.
    EXPECT_EQ(prompt.kind, ScriptedPrompter::Kind::Message) << c.what;
    EXPECT_EQ(prompt.messageKind, c.kind) << c.what;
    EXPECT_EQ(Text(prompt.caption), c.caption) << c.what;
    EXPECT_EQ(Text(prompt.text), c.text) << c.what;
  }
}

// What observers hear: every change of the tree, once, after it is made; a
// refusal tells nothing; an observation ends with its object, whichever of
// it and the model goes first.
TEST(ProjectModel, ObserversHearEveryChangeOfTheTree) {
  TempProject p;
  std::vector<std::string> heard;
  // Each change becomes "kind id type". The table follows the order of the change kinds, and type
  // 1 and type 0 below are the code file and the folder.
  auto record = [&heard](const TProjectChange& change) {
    const char* kinds[] = {"added", "renamed", "removed", "replaced"};
    heard.push_back(std::string(kinds[static_cast<int>(change.kind)]) + " " + std::to_string(change.nodeId) + " " +
                    std::to_string(change.nodeType));
  };
  TProjectObservation observation = p.model->Observe(record);
  auto heardSince = [&heard](auto step) {
    heard.clear();
    step();
    return heard;
  };
  using Heard = std::vector<std::string>;
  const int32_t code = p.folder("Code")->Id;

  auto id = [](const TProjectNode* node) { return std::to_string(node->Id); };
  TProjectNode* main = nullptr;
  // heardSince clears what was heard first, so each step is checked on its own.
  Heard told = heardSince([&] { main = p.model->AddCodeNode(p.write("Code/main.zrv"), code); });
  EXPECT_EQ(told, (Heard{"added " + id(main) + " 1"}));
  TProjectNode* lib = nullptr;
  told = heardSince([&] { lib = p.model->AddFolderNode("lib", code); });
  EXPECT_EQ(told, (Heard{"added " + id(lib) + " 0"}));
  // This add is heard but not checked, because the next step clears the record before it runs.
  TProjectNode* util = p.model->AddCodeNode(p.write("Code/util.zrv"), code);
  EXPECT_EQ(heardSince([&] { p.model->RenameNode(main->Id, "game"); }), (Heard{"renamed " + id(main) + " 1"}));
  EXPECT_EQ(heardSince([&] { p.model->RenameNode(main->Id, "util.zrv"); }), Heard{});  // refused: the name is taken
  // A move is reported as "renamed" for the moved node.
  EXPECT_EQ(heardSince([&] { p.model->MoveNode(util->Id, lib->Id); }), (Heard{"renamed " + id(util) + " 1"}));
  // Deleting a folder reports its child before the folder itself.
  const Heard removed{"removed " + id(util) + " 1", "removed " + id(lib) + " 0"};
  EXPECT_EQ(heardSince([&] { p.model->DeleteNode(lib->Id); }), removed);
  p.model->SaveProject();
  // Opening reports two whole-tree replacements, each with -1 for id and type; clearing reports
  // one.
  EXPECT_EQ(heardSince([&] { p.model->OpenProject(p.model->ProjectFilePath()); }), (Heard{"replaced -1 -1", "replaced -1 -1"}));
  EXPECT_EQ(heardSince([&] { p.model->ClearProject(); }), Heard{"replaced -1 -1"});

  // An observer that ends another's observation while told: the other is not told.
  TProjectObservation second;
  int secondHeard = 0;
  // first is registered before second, and when told it stops second, which must then not be told
  // of the same change.
  TProjectObservation first = p.model->Observe([&second](const TProjectChange&) { second.Stop(); });
  second = p.model->Observe([&secondHeard](const TProjectChange&) { ++secondHeard; });
  // The recording observation ends here, so only first and second are told of the clear.
  observation.Stop();
  p.model->ClearProject();
  EXPECT_EQ(secondHeard, 0);

  // The model goes first: the observations end quietly later.
  p.model.reset();
  // Stopping first after its model is destroyed must not fail, and neither must the other
  // observations when they leave scope.
  first.Stop();
}

}  // namespace
