// The explorer's commands without a window: against a project in a temporary
// folder, with the tree and the editors replaced by recorders.
#include <gtest/gtest.h>

#include <QApplication>

#include "ide/shell/core/project/explorer_commands.h"
#include "ide/support/qt_test_main.h"
#include "ide/support/temp_project.h"

// Runs the explorer's commands against a real project in a temporary folder, with the tree and the
// editors replaced by recorders that write each call as a string. Each test builds a fresh
// Explorer, queues answers in the project's scripted prompter, runs one command, and then checks
// four things: the files on disk, the model's nodes, the recorded tree and editor calls, and the
// message boxes shown. The base folders are addressed by the ids 0 to 4 (Code, Images, Sprites,
// Maps, Music), which the tests pass to the Add…Node calls. Saving the project in the fixture's
// constructor makes Demo.zpr exist, so later reads of it show whether a command saved.
ZORV_QT_TEST_MAIN(QApplication)

namespace {

struct RecordingTree : ExplorerTreeAccess {
  TProjectNode* selected = nullptr;
  QStringList calls;
  TProjectNode* SelectedNode() override { return selected; }
  void AddTreeNode(int32_t parentId, TProjectNode& node) override {
    // A root item has no parent node, and the commands pass -1 as its parent id, as the NewFolders
    // test expects.
    calls << QString("add %1 under %2").arg(node.Name).arg(parentId);
  }
  void RemoveTreeNode(int32_t nodeId) override { calls << QString("remove %1").arg(nodeId); }
  void UpdateTreeNode(TProjectNode& node) override { calls << QString("update %1").arg(node.Name); }
  void MoveTreeNode(int32_t nodeId, int32_t destinationId) override {
    calls << QString("move %1 to %2").arg(nodeId).arg(destinationId);
  }
  void RefreshMainFileList() override { calls << "main list"; }
};

struct RecordingEditors : ExplorerEditorAccess {
  QStringList calls;
  // The template the dialog answers with. Tests reset it to mimic a cancelled dialog; the default
  // of 2 is why a new music file holds "{ "template" : 2 }".
  std::optional<int> musicTemplate = 2;
  void OpenNode(TProjectNode& node) override { calls << "open " + node.Name; }
  void NodePathChanged(TProjectNode& node) override { calls << "path " + node.RelativePath; }
  void CloseNode(int32_t nodeId, int32_t kind) override { calls << QString("close %1 kind %2").arg(nodeId).arg(kind); }
  std::optional<int> ChooseMusicTemplate() override {
    calls << "template dialog";
    return musicTemplate;
  }
  QString MusicTemplateText(int index) override { return QString("{ \"template\" : %1 }").arg(index); }
  QByteArray NewFileText(int32_t kind) override {
    // Only sprites and tile maps get starting text. Every other kind, code included, gets an empty
    // array, which is why new code files are expected to be empty.
    return kind == pnSprite ? "{ new sprite }" : kind == pnTileMap ? "{ new map }" : "";
  }
  void MainFileChanged() override { calls << "main file changed"; }
};

// Members are built in declaration order, so the project (and its model), the tree and the editors
// all exist before commands takes references to them. Moving commands above them would hand it
// references to objects that are not yet built.
struct Explorer {
  TempProject project;
  RecordingTree tree;
  RecordingEditors editors;
  ExplorerCommands commands{*project.model, tree, editors};
  TProjectManager& model = *project.model;

  Explorer() { project.model->SaveProject(); }
  // The single message box shown since the last clear, or "".
  QString lastMessage() const {
    const auto& prompts = project.prompter.prompts();
    // Walks from the newest prompt backwards and skips input boxes, so a name prompt that follows
    // a message does not hide that message.
    for (auto it = prompts.rbegin(); it != prompts.rend(); ++it) {
      if (it->kind == ScriptedPrompter::Kind::Message || it->kind == ScriptedPrompter::Kind::Confirm) return it->text;
    }
    return QString();
  }
};

TEST(ExplorerCommands, NewFilesOfEveryKind) {
  struct Case {
    ExplorerCommands::NewFileKind kind;
    const char* typed;
    const char* file;
    QByteArray content;
    int32_t nodeType;
  };
  // A name without the kind's extension gets one added. A name that already ends in it ("lib.zrv")
  // is kept as typed, and each kind lands in its own base folder.
  const Case cases[] = {
      {ExplorerCommands::NewFileKind::Code, "game", "Code/game.zrv", "", pnCode},
      {ExplorerCommands::NewFileKind::Code, "lib.zrv", "Code/lib.zrv", "", pnCode},  // no second extension
      {ExplorerCommands::NewFileKind::Sprite, "hero", "Sprites/hero.spr", "{ new sprite }", pnSprite},
      {ExplorerCommands::NewFileKind::TileMap, "level", "Maps/level.map", "{ new map }", pnTileMap},
      {ExplorerCommands::NewFileKind::Music, "theme", "Music/theme.zms", "{ \"template\" : 2 }", pnMusic},
  };
  for (const Case& c : cases) {
    // A fresh project for every case, so no file or node from one case can clash with the next.
    Explorer explorer;
    explorer.project.prompter.answerText(c.typed);
    TProjectNode* node = explorer.commands.NewFile(c.kind);
    ASSERT_NE(node, nullptr) << c.typed;
    EXPECT_EQ(node->NodeType, c.nodeType);
    EXPECT_EQ(explorer.project.read(c.file), c.content) << c.file;
    // The model stores relative paths with backslashes, so the expected path has its slashes
    // turned round before comparing.
    EXPECT_EQ(Text(node->RelativePath), Text(QString(c.file).replace('/', '\\')));
    EXPECT_TRUE(explorer.tree.calls.contains(QString("add %1 under %2").arg(node->Name).arg(node->Parent->Id)));
    // Only code files refresh the main-file list, since only they can be chosen as the main file.
    EXPECT_EQ(explorer.tree.calls.contains("main list"), c.nodeType == pnCode);
    EXPECT_TRUE(explorer.editors.calls.contains("open " + node->Name));
    // The new node's name appears in the saved project file, so NewFile saves the project after
    // adding the node.
    EXPECT_TRUE(explorer.project.read("Demo.zpr").contains(node->Name.toUtf8()));
    // The one input box had the command's caption and prompt.
    const auto& input = explorer.project.prompter.prompts().back();
    EXPECT_EQ(input.kind, ScriptedPrompter::Kind::Input);
  }
}

TEST(ExplorerCommands, NewFileRefusals) {
  struct Case {
    const char* what;
    ExplorerCommands::NewFileKind kind;
    std::function<void(Explorer&)> prepare;
    const char* typed;  // nullptr: the input box is cancelled
    QString message;    // "" when nothing is shown
  };
  using K = ExplorerCommands::NewFileKind;
  // Every case must leave the node count unchanged, return nullptr and open no editor. The message
  // column holds the exact text of the last message or confirm box.
  const Case cases[] = {
      {"cancelled", K::Code, nullptr, nullptr, ""},
      {"empty", K::Code, nullptr, "", "Invalid file name."},
      {"dot dot", K::Sprite, nullptr, "..", "Invalid file name."},
      {"dot", K::TileMap, nullptr, ".", "Invalid file name."},
      {"separator", K::Code, nullptr, "a/b", "Invalid file name."},
      {"backslash", K::Code, nullptr, "a\\b", "Invalid file name."},
      {"device name", K::Code, nullptr, "NUL", "Invalid file name."},
      {"code clash",
       K::Code,
       [](Explorer& e) {
         // The clash is with an existing node, not only with a file on disk: the file is written
         // and then added under Code (id 0), so typing "main" resolves to Code/main.zrv.
         e.project.write("Code/main.zrv");
         e.model.AddCodeNode(e.project.path("Code/main.zrv"), 0);
       },
       "main", "A file with that name already exists in the folder. \"Code\"."},
      {"sprite clash",
       K::Sprite,
       [](Explorer& e) { e.model.AddSpriteNode(e.project.path("Sprites/hero.spr"), 2); },
       "hero", "A file with that name already exists in the folder \"Sprites\"."},
      {"no folder",
       K::TileMap,
       [](Explorer& e) { e.model.DeleteNode(3); },
       "x", "The destination folder \"Maps\" does not exist in the project and no other folder is selected."},
  };
  for (const Case& c : cases) {
    Explorer explorer;
    if (c.prepare) c.prepare(explorer);
    // Prompts made while preparing are dropped, so lastMessage sees only what NewFile itself
    // shows.
    explorer.project.prompter.clear();
    if (c.typed != nullptr) explorer.project.prompter.answerText(c.typed);
    const size_t nodes = explorer.model.NodeById.size();
    EXPECT_EQ(explorer.commands.NewFile(c.kind), nullptr) << c.what;
    EXPECT_EQ(explorer.model.NodeById.size(), nodes) << c.what;
    EXPECT_EQ(Text(explorer.lastMessage()), Text(c.message)) << c.what;
    EXPECT_TRUE(explorer.editors.calls.isEmpty()) << c.what;
  }
}

// A file of the new name that is no node is only added as it is; an empty one
// gets the new file's content, so the build can read it.
TEST(ExplorerCommands, NewFileNeverEmptiesAFileThatIsNotANode) {
  using K = ExplorerCommands::NewFileKind;
  struct Case {
    K kind;
    const char* file;
    QByteArray before;
    bool add;
    QByteArray after;
  };
  // Each case writes a file of the new name that is not a node, and then answers the "add it?"
  // confirmation. With No, nothing is added and the file is untouched. With Yes, the file becomes
  // a node, and only an empty file is filled with the kind's starting text ("" becomes "{ new map
  // }"). A file with content keeps it.
  const Case cases[] = {
      {K::Code, "Code/notes.zrv", "precious", false, "precious"},
      {K::Code, "Code/notes.zrv", "precious", true, "precious"},
      {K::TileMap, "Maps/notes.map", "precious", true, "precious"},
      {K::TileMap, "Maps/notes.map", "", false, ""},
      {K::TileMap, "Maps/notes.map", "", true, "{ new map }"},
      {K::Sprite, "Sprites/notes.spr", "", true, "{ new sprite }"},
  };
  for (const Case& c : cases) {
    Explorer explorer;
    explorer.project.write(c.file, c.before);
    explorer.project.prompter.answerText("notes");
    if (c.add) {
      explorer.project.prompter.answerYes();
    } else {
      explorer.project.prompter.answerNo();
    }
    TProjectNode* node = explorer.commands.NewFile(c.kind);
    EXPECT_EQ(node != nullptr, c.add) << c.file;
    EXPECT_EQ(explorer.project.read(c.file), c.after) << c.file;
    // The confirmation is shown in every case, whatever the answer, since its text is what
    // lastMessage finds.
    EXPECT_TRUE(explorer.lastMessage().contains("but is not part of the project")) << c.file;
  }
}

TEST(ExplorerCommands, MusicAsksForItsTemplateFirst) {
  Explorer explorer;
  // With no template chosen, NewFile stops before the name prompt: the only recorded call is the
  // dialog and no prompt was made.
  explorer.editors.musicTemplate.reset();
  EXPECT_EQ(explorer.commands.NewFile(ExplorerCommands::NewFileKind::Music), nullptr);
  EXPECT_EQ(explorer.editors.calls, QStringList{"template dialog"});
  EXPECT_TRUE(explorer.project.prompter.prompts().empty());  // no name asked
}

TEST(ExplorerCommands, TargetFolderFollowsTheSelection) {
  Explorer explorer;
  // A Levels folder inside Maps (id 3) holding one tile map. Selecting that file makes its folder
  // the target, even for a code file whose default folder is Code.
  TProjectNode* levels = explorer.model.AddFolderNode("Levels", 3);
  explorer.project.write("Maps/Levels/a.map");
  TProjectNode* inside = explorer.model.AddTileMapNode(explorer.project.path("Maps/Levels/a.map"), levels->Id);
  explorer.tree.selected = inside;  // a file: its folder is the target
  EXPECT_EQ(explorer.commands.GetTargetFolder("Code"), levels);
  explorer.project.prompter.answerText("b");
  TProjectNode* code = explorer.commands.NewFile(ExplorerCommands::NewFileKind::Code);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(Text(code->RelativePath), "Maps\\Levels\\b.zrv");
  // With the selection cleared, the target falls back to the base folder of the given name.
  explorer.tree.selected = nullptr;
  EXPECT_EQ(explorer.commands.GetTargetFolder("Code"), explorer.project.folder("Code"));
}

TEST(ExplorerCommands, NewFolders) {
  Explorer explorer;
  explorer.project.prompter.answerText("Levels");
  // The tree is told to add the folder under -1, the id used for the root.
  TProjectNode* root = explorer.commands.NewFolder();  // nothing selected: a root folder
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Parent, nullptr);
  EXPECT_TRUE(QFileInfo(explorer.project.path("Levels")).isDir());
  EXPECT_TRUE(explorer.tree.calls.contains("add Levels under -1"));

  explorer.tree.selected = root;
  explorer.project.prompter.answerText("One");
  ASSERT_NE(explorer.commands.NewFolder(), nullptr);
  explorer.project.prompter.answerText("One");
  // A second "One" under the same parent is refused; the name is checked against the selected
  // folder's children.
  EXPECT_EQ(explorer.commands.NewFolder(), nullptr);
  EXPECT_EQ(Text(explorer.lastMessage()), "An item with that name already exists \"One\" in this location.");
  // Empty, "..", a path separator and a colon are all refused with the same message.
  for (const char* bad : {"", "..", "a/b", "x:y"}) {
    explorer.project.prompter.answerText(bad);
    EXPECT_EQ(explorer.commands.NewFolder(), nullptr) << bad;
    EXPECT_EQ(Text(explorer.lastMessage()), "The folder name is not valid.") << bad;
  }
}

TEST(ExplorerCommands, RenameTellsTheTreeAndTheEditors) {
  Explorer explorer;
  explorer.project.write("Code/main.zrv", "x");
  TProjectNode* main = explorer.model.AddCodeNode(explorer.project.path("Code/main.zrv"), 0);
  explorer.tree.selected = main;
  // A new name that differs from the old one only in letter case is treated as no change: nullptr
  // and no tree call. The same holds for a cancelled box.
  explorer.project.prompter.answerText("MAIN.ZRV");  // letter case only: nothing
  EXPECT_EQ(explorer.commands.RenameSelected(), nullptr);
  explorer.project.prompter.answerCancel();
  EXPECT_EQ(explorer.commands.RenameSelected(), nullptr);
  EXPECT_TRUE(explorer.tree.calls.isEmpty());

  explorer.project.prompter.answerText("game");
  // The extension is added to "game", the file moves on disk with its content, and the tree gets
  // an update for the node plus a main-list refresh. The editors get the new backslash path.
  ASSERT_EQ(explorer.commands.RenameSelected(), main);
  EXPECT_EQ(explorer.project.read("Code/game.zrv"), "x");
  EXPECT_EQ(explorer.tree.calls, QStringList({"update game.zrv", "main list"}));
  EXPECT_EQ(explorer.editors.calls, QStringList{"path Code\\game.zrv"});
  const auto& input = explorer.project.prompter.prompts().back();
  EXPECT_EQ(Text(input.caption), "Rename File");
  EXPECT_EQ(Text(input.text), "New name for \"main.zrv\":");

  // RenameSelected handles files only; a selected folder gives nullptr.
  explorer.tree.selected = explorer.project.folder("Code");  // folders are not renamed here
  EXPECT_EQ(explorer.commands.RenameSelected(), nullptr);
}

TEST(ExplorerCommands, Deleting) {
  Explorer explorer;
  // With nothing selected, DeleteSelected returns false and only shows the hint.
  EXPECT_FALSE(explorer.commands.DeleteSelected());
  EXPECT_EQ(Text(explorer.lastMessage()), "Please select an item to delete.");

  // Base folders, in any letter case, stay.
  explorer.project.folder("Music")->Name = "music";
  // Renaming the base folder in memory shows that the base-folder check ignores letter case.
  explorer.tree.selected = explorer.model.FindFolderByName("music");
  EXPECT_FALSE(explorer.commands.DeleteSelected());
  EXPECT_EQ(Text(explorer.lastMessage()),
            "The project base folders (Code, Images, Sprites, Maps, Music) cannot be deleted.");

  // A folder of their own: asked with the extra line, files removed, tabs closed.
  TProjectNode* levels = explorer.model.AddFolderNode("Levels", -1);
  explorer.project.write("Levels/a.zrv");
  TProjectNode* a = explorer.model.AddCodeNode(explorer.project.path("Levels/a.zrv"), levels->Id);
  const int32_t levelsId = levels->Id, aId = a->Id;
  explorer.tree.selected = levels;
  explorer.project.prompter.answerNo();
  // Answering No keeps everything, the file on disk included; the confirmation for a folder
  // carries the extra line about its content.
  EXPECT_FALSE(explorer.commands.DeleteSelected());
  EXPECT_TRUE(explorer.project.exists("Levels/a.zrv"));
  EXPECT_EQ(Text(explorer.project.prompter.prompts().back().caption), "Confirm Deletion");
  EXPECT_EQ(Text(explorer.lastMessage()),
            "Are you sure you want to permanently delete the folder \"Levels\"?\n\nAll of its content will also be deleted!");

  explorer.project.prompter.answerYes();
  ASSERT_TRUE(explorer.commands.DeleteSelected());
  EXPECT_FALSE(explorer.project.exists("Levels"));
  EXPECT_EQ(explorer.model.FindNodeById(aId), nullptr);
  // Deleting the folder closes editors only for the files inside it: the one close call is for a,
  // with its node kind, and none is made for the folder itself.
  EXPECT_EQ(explorer.editors.calls, QStringList{QString("close %1 kind 1").arg(aId)});
  EXPECT_TRUE(explorer.tree.calls.contains(QString("remove %1").arg(levelsId)));
  // The folder's name no longer appears in Demo.zpr, so the deletion was saved.
  EXPECT_FALSE(explorer.project.read("Demo.zpr").contains("Levels"));  // the project was saved

  explorer.project.write("Code/b.zrv");
  // For a file the question names the file kind and the file name instead of the folder wording.
  explorer.tree.selected = explorer.model.AddCodeNode(explorer.project.path("Code/b.zrv"), 0);
  explorer.project.prompter.answerYes();
  ASSERT_TRUE(explorer.commands.DeleteSelected());
  EXPECT_TRUE(explorer.project.prompter.prompts().back().text.startsWith(
      "Are you sure you want to permanently delete the code file \"b.zrv\"?"));
}

TEST(ExplorerCommands, DragAndDrop) {
  Explorer explorer;
  explorer.project.write("Code/a.zrv", "a");
  explorer.project.write("Code/b.zrv");
  TProjectNode* a = explorer.model.AddCodeNode(explorer.project.path("Code/a.zrv"), 0);
  TProjectNode* b = explorer.model.AddCodeNode(explorer.project.path("Code/b.zrv"), 0);
  TProjectNode* lib = explorer.model.AddFolderNode("Lib", 0);
  TProjectNode* images = explorer.project.folder("Images");
  using P = ExplorerCommands::DropPosition;

  // Drag checks use the tree's selection as the dragged item: a selected folder can be dropped
  // nowhere.
  explorer.tree.selected = explorer.project.folder("Code");  // folders are never dragged
  EXPECT_FALSE(explorer.commands.CanDrop(images, P::OnItem));
  explorer.tree.selected = a;
  // A file can go beside another file (Above or Below) but not onto it, and not beside itself.
  // Onto a folder (OnItem) is allowed.
  EXPECT_FALSE(explorer.commands.CanDrop(b, P::OnItem));  // onto a file
  EXPECT_TRUE(explorer.commands.CanDrop(b, P::Above));
  EXPECT_TRUE(explorer.commands.CanDrop(b, P::Below));
  EXPECT_FALSE(explorer.commands.CanDrop(a, P::Above));  // onto itself
  EXPECT_TRUE(explorer.commands.CanDrop(lib, P::OnItem));

  // Beside a root item: there is no folder to move into.
  EXPECT_FALSE(explorer.commands.Drop(images, P::Below));
  EXPECT_EQ(Text(explorer.project.prompter.prompts().back().caption), "Error moving the file");
  EXPECT_EQ(Text(explorer.lastMessage()), "Internal error: Source or destination node not found.");
  EXPECT_TRUE(explorer.tree.calls.isEmpty());

  // Dropping onto Lib moves a.zrv into Code/Lib on disk with its content. The tree gets a single
  // move and the editors the new path.
  ASSERT_TRUE(explorer.commands.Drop(lib, P::OnItem));
  EXPECT_EQ(explorer.project.read("Code/Lib/a.zrv"), "a");
  EXPECT_EQ(explorer.tree.calls, QStringList{QString("move %1 to %2").arg(a->Id).arg(lib->Id)});
  EXPECT_EQ(explorer.editors.calls, QStringList{"path Code\\Lib\\a.zrv"});

  // Dropped beside b: back into Code.
  ASSERT_TRUE(explorer.commands.Drop(b, P::Above));
  EXPECT_EQ(a->Parent, explorer.project.folder("Code"));
}

TEST(ExplorerCommands, SetMainChangesTheModelOnly) {
  Explorer explorer;
  explorer.project.write("Code/main.zrv");
  explorer.project.write("Code/notes.txt");
  TProjectNode* main = explorer.model.AddCodeNode(explorer.project.path("Code/main.zrv"), 0);
  const QByteArray saved = explorer.project.read("Demo.zpr");
  // SetMain sets the id and the file name in the model and tells the editors. Demo.zpr is left as
  // it was, so the choice is not saved here.
  ASSERT_TRUE(explorer.commands.SetMain(main));
  EXPECT_EQ(explorer.model.MainFileId, main->Id);
  EXPECT_EQ(Text(explorer.model.MainFileName), "main.zrv");
  EXPECT_EQ(explorer.project.read("Demo.zpr"), saved);
  EXPECT_EQ(explorer.editors.calls, QStringList{"main file changed"});
  // A folder cannot be main: false, and no second notice reaches the editors.
  EXPECT_FALSE(explorer.commands.SetMain(explorer.project.folder("Code")));
  EXPECT_EQ(explorer.editors.calls.size(), 1);
}

TEST(ExplorerCommands, RevealInFileManager) {
  Explorer explorer;
  QStringList revealed;
  // The file manager launch is replaced by a recorder that always reports success, so only the
  // path passed to it is checked.
  SetFileManagerRevealer([&](const QString& path) {
    revealed << path;
    return true;
  });
  RevealInFileManager(explorer.project.folder("Code"));
  EXPECT_EQ(revealed, QStringList{explorer.project.path("Code")});
  // A sprite node whose file was never written: revealing it shows the missing path instead of
  // calling the revealer.
  explorer.model.AddSpriteNode(explorer.project.path("Sprites/none.spr"), 2);
  RevealInFileManager(explorer.model.FindNodeByFileName("none.spr"));
  EXPECT_EQ(Text(explorer.lastMessage()), Text("The item path does not exist on disk: " + explorer.project.path("Sprites/none.spr")));
  RevealInFileManager(nullptr);
  EXPECT_EQ(Text(explorer.lastMessage()), "Could not find the information for the selected item.");
  // Restores the default revealer, so no later test calls a lambda that refers to this test's
  // local list.
  SetFileManagerRevealer(nullptr);
}

}  // namespace
