// The tile map editor's one open map on the shared document model, without a
// window: what opening a node's file makes of it, edits and their revision,
// saves, the "Save Changes" question with every answer, Save As into the
// project, renames and closing.
#include <gtest/gtest.h>

#include <QDir>

#include "ide/editors/core/map_documents.h"
#include "ide/editors/core/new_asset_files.h"
#include "ide/editors/core/tilemap_file.h"
#include "ide/support/changed_on_disk_table.h"
#include "ide/support/new_link_table.h"
#include "ide/support/temp_project.h"
#include "support/hostile_files.h"

namespace map_documents_test {

// Members are built in declaration order, so `project` and `state` exist before `maps`, which is
// given both; `state.Map` is the map the document set loads, saves and edits.
struct Maps {
  TempProject project;
  TilemapEditorState state;
  TMapDocuments maps{*project.model, state};

  // Writes the file under "Maps/" and registers it as a tile map node in the project's Maps
  // folder.
  TProjectNode* node(const QString& name, const QByteArray& content) {
    project.write("Maps/" + name, content);
    return project.model->AddTileMapNode(project.path("Maps/" + name), project.folder("Maps")->Id);
  }
  // Serialized text of a map `width` tiles wide and 2 high whose first tile is `firstTile`; for
  // example, `mapText(4, 1)` reads back as a 4x2 map with `Tiles[0] == 1`.
  static QByteArray mapText(int width, int firstTile) {
    TTilemap map;
    map.ResizeMap(width, 2);
    map.Tiles[0] = static_cast<int16_t>(firstTile);
    return MapFileText(map);
  }
  // An edit as the window's tools make it.
  void paint(int tile) {
    // Changes the shared state directly, then reports the edit; each call raises the revision by
    // one, as the edit test checks.
    state.Map.Tiles[0] = static_cast<int16_t>(tile);
    maps.Map().NoteEdited();
  }
  QStringList prompts() const { return project.prompter.texts(); }
};

struct Recorder : TMapDocumentObserver {
  QStringList events;
  // Each event is logged with the file's last path section, so a map without a file logs an empty
  // name, for example "closing ".
  void DocumentEdited(TMapDocument& map) override { events << "edited " + map.FilePath().section('/', -1); }
  void DocumentSaved(TMapDocument& map) override { events << "saved " + map.FilePath().section('/', -1); }
  void DocumentReloaded(TMapDocument& map) override { events << "reloaded " + map.FilePath().section('/', -1); }
  void DocumentRenamed(TMapDocument& map) override { events << "renamed " + map.FilePath().section('/', -1); }
  void DocumentClosing(TMapDocument& map) override { events << "closing " + map.FilePath().section('/', -1); }
};

// Before any load, the set holds an untitled 20x15 map with no node (-1) and a caption without a
// file name.
TEST(MapDocuments, StartsWithANewMapWithoutAFile) {
  Maps m;
  EXPECT_EQ(m.maps.OpenMapNodeId(), -1);
  EXPECT_TRUE(m.maps.Map().FilePath().isEmpty());
  EXPECT_FALSE(m.maps.Modified());
  EXPECT_EQ(m.maps.Caption(), "Tilemap Editor");
  EXPECT_EQ(m.state.Map.MapWidth, 20);
  EXPECT_EQ(m.state.Map.MapHeight, 15);
}

// What each kind of file gives: a map, the new map (an empty file gets it
// written), or a refusal that leaves the open map and its edits alone.
TEST(MapDocuments, OpeningANodesFile) {
  struct Case {
    const char* what;
    std::function<TProjectNode*(Maps&)> make;
    bool opens;
    int width;             // of the map shown afterwards
    QString message;       // the box shown, "" for none
    QByteArray fileAfter;  // "" to leave unchecked
  };
  // Failures keep the 4-wide open.map; both a missing file and an empty file open as the 20-wide
  // new map, and only the empty file is written with the new-map text.
  const Case cases[] = {
      {"a map", [](Maps& m) { return m.node("a.map", Maps::mapText(3, 7)); }, true, 3, "", ""},
      {"an empty file", [](Maps& m) { return m.node("a.map", ""); }, true, 20, "", NewAssetFileText(pnTileMap)},
      {"a missing file",
       [](Maps& m) {
         TProjectNode* node = m.node("a.map", "");
         QFile::remove(node->FullPath);
         return node;
       },
       true, 20, "", ""},
      {"no map", [](Maps& m) { return m.node("a.map", "{\"mapWidth\": 0}"); }, false, 4,
       "Error loading map: The map size is 0 x 15; the editor takes 1 to 256 a side.", ""},
      {"no JSON", [](Maps& m) { return m.node("a.map", "{"); }, false, 4, "Error loading map: ", ""},
      {"a FIFO",
       [](Maps& m) {
         TProjectNode* node = m.node("a.map", "");
         MakeFifo(node->FullPath.toStdString());
         return node;
       },
       false, 4, "Error loading map: not a regular file", ""},
  };
  for (const Case& c : cases) {
    Maps m;
    // Each case starts from open.map, 4 wide, with tile 0 painted 9; the queued No answers the
    // save question that loading another node raises.
    TProjectNode* open = m.node("open.map", Maps::mapText(4, 1));
    ASSERT_TRUE(m.maps.LoadMapNode(open->Id));
    m.paint(9);
    m.project.prompter.answerNo();  // the edits of open.map are not kept
    TProjectNode* node = c.make(m);
    EXPECT_EQ(m.maps.LoadMapNode(node->Id), c.opens) << c.what;
    EXPECT_EQ(m.maps.OpenMapNodeId(), c.opens ? node->Id : open->Id) << c.what;
    EXPECT_EQ(m.state.Map.MapWidth, c.width) << c.what;
    // Nothing is modified afterwards, even in refusals where the painted tile 9 is still in the
    // state.
    EXPECT_FALSE(m.maps.Modified()) << c.what;
    // The first prompt is the save question; a second one, if any, is the error box under test.
    const QString shown = m.prompts().size() > 1 ? m.prompts().at(1) : QString();
    EXPECT_TRUE(c.message.isEmpty() ? shown.isEmpty() : shown.startsWith(c.message)) << c.what << ": " << Text(shown);
    if (!c.fileAfter.isEmpty()) {
      EXPECT_EQ(m.project.read("Maps/a.map"), c.fileAfter) << c.what;
    }
    if (!c.opens) {
      EXPECT_EQ(m.state.Map.Tiles[0], 9) << c.what;  // the open map as it was
    }
  }
}

// Two paints after loading raise the revision by exactly 2, and saving writes the last painted
// tile, 6.
TEST(MapDocuments, EditsSavesAndReloadsAreObservedAndCounted) {
  Maps m;
  Recorder recorder;
  m.maps.AddObserver(&recorder);
  TProjectNode* node = m.node("level.map", Maps::mapText(4, 1));
  ASSERT_TRUE(m.maps.LoadMapNode(node->Id));
  const uint64_t opened = m.maps.Map().Revision();
  m.paint(5);
  m.paint(6);
  EXPECT_TRUE(m.maps.Modified());
  EXPECT_EQ(m.maps.Map().Revision(), opened + 2);
  ASSERT_TRUE(m.maps.SaveIfModified());
  EXPECT_FALSE(m.maps.Modified());
  TTilemap written;
  ASSERT_TRUE(ReadMapText(m.project.read("Maps/level.map"), written, nullptr));
  EXPECT_EQ(written.Tiles[0], 6);
  // Opening the same node again reads its file afresh, dropping edits.
  m.paint(8);
  m.project.prompter.answerNo();
  // Reloading the open node rereads its file, so tile 8 is dropped and 6 returns.
  ASSERT_TRUE(m.maps.LoadMapNode(node->Id));
  EXPECT_EQ(m.state.Map.Tiles[0], 6);
  EXPECT_FALSE(m.maps.Modified());
  // The leading "closing " with an empty name is the initial untitled map, closed when level.map
  // is loaded after the recorder was added.
  EXPECT_EQ(recorder.events, QStringList({"closing ", "edited level.map", "edited level.map", "saved level.map",
                                          "edited level.map", "reloaded level.map", "renamed level.map"}));
  m.maps.RemoveObserver(&recorder);
}

// "Save Changes" for a map of a node and for a new map without a file, with
// every answer: what it answers, whether the edits are still unsaved, what
// the file holds, and the boxes shown.
TEST(MapDocuments, SaveChangesWithEveryAnswer) {
  struct Case {
    const char* what;
    bool untitled;
    QStringList answers;  // "yes", "no", "cancel", or a text for the save dialog ("@folder": a folder's path)
    bool agreed;
    bool stillModified;
    bool written;
    QString lastMessage;  // after the question, "" for none
  };
  // New maps need a second answer for the save dialog: "" cancels it and "@folder" names a
  // directory, so the write fails.
  const Case cases[] = {
      {"Yes", false, {"yes"}, true, false, true, ""},
      {"No", false, {"no"}, true, false, false, ""},
      {"Cancel", false, {"cancel"}, false, true, false, ""},
      {"Yes, write fails", false, {"yes"}, false, true, false, "Error saving map: "},
      {"new map, Yes", true, {"yes", "@maps/new.map"}, true, false, true, ""},
      {"new map, Yes, dialog cancelled", true, {"yes", ""}, false, true, false, ""},
      {"new map, Yes, write fails", true, {"yes", "@folder"}, false, true, false, "Error saving map: "},
      {"new map, No", true, {"no"}, true, false, false, ""},
  };
  for (const Case& c : cases) {
    Maps m;
    // Starts as level.map's path; an "@maps/" answer moves it to the file the dialog will write.
    QString file = m.project.path("Maps/level.map");
    if (!c.untitled) {
      ASSERT_TRUE(m.maps.LoadMapNode(m.node("level.map", Maps::mapText(4, 1))->Id));
      // A directory where the file was makes writing fail.
      if (QString(c.what).contains("fails")) {
        QFile::remove(file);
        QDir().mkpath(file);
      }
    }
    m.paint(3);
    for (const QString& answer : c.answers) {
      if (answer == "yes") {
        m.project.prompter.answerYes();
      } else if (answer == "no") {
        m.project.prompter.answerNo();
      } else if (answer == "cancel") {
        m.project.prompter.answerCancel();
      } else if (answer == "@folder") {
        QDir().mkpath(m.project.path("Maps/taken.map"));
        m.project.prompter.answerText(m.project.path("Maps/taken.map"));
      } else if (answer.startsWith("@maps/")) {
        // `mid(6)` drops "@maps/", so "@maps/new.map" becomes Maps/new.map.
        file = m.project.path("Maps/" + answer.mid(6));
        m.project.prompter.answerText(file);
      } else {
        m.project.prompter.answerText(answer);
      }
    }
    EXPECT_EQ(m.maps.ConfirmSaveChanges(), c.agreed) << c.what;
    EXPECT_EQ(m.maps.Modified(), c.stillModified) << c.what;
    // Every queued answer must be used: no question or dialog skipped and none extra.
    EXPECT_EQ(m.project.prompter.pendingAnswers(), 0u) << c.what;
    const QStringList prompts = m.prompts();
    ASSERT_FALSE(prompts.isEmpty()) << c.what;
    // The untitled map has no name, so its question reads `The map "" has unsaved changes...`.
    EXPECT_EQ(prompts.first(), QStringLiteral("The map \"%1\" has unsaved changes. Do you want to save the changes?")
                                   .arg(c.untitled ? QString() : QStringLiteral("level.map")))
        << c.what;
    const QString last = prompts.size() > 1 ? prompts.last() : QString();
    EXPECT_TRUE(c.lastMessage.isEmpty() ? !last.startsWith("Error") : last.startsWith(c.lastMessage)) << c.what;
    TTilemap written;
    // Strips the project directory and its slash to get the relative path `read` takes; where a
    // write failed, the path is a directory or missing, so the map does not read back.
    const bool readable = ReadMapText(m.project.read(file.mid(m.project.dir().size() + 1)), written, nullptr);
    EXPECT_EQ(readable && written.Tiles[0] == 3, c.written) << c.what;
  }
}

TEST(MapDocuments, SaveAsInTheMapsFolderAddsTheNode) {
  Maps m;
  m.paint(2);
  // Given without an extension, the dialog answer is saved as "fresh.map", and because it is
  // inside the Maps folder it becomes a node with the tree notified once.
  m.project.prompter.answerText(m.project.path("Maps/fresh"));
  int treeChanges = 0;
  m.maps.projectTreeChanged = [&] { ++treeChanges; };
  ASSERT_TRUE(m.maps.SaveMap());
  EXPECT_TRUE(m.project.exists("Maps/fresh.map"));
  TProjectNode* node = m.project.model->FindNodeById(m.maps.OpenMapNodeId());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Name, "fresh.map");
  EXPECT_EQ(node->Parent, m.project.folder("Maps"));
  EXPECT_EQ(m.maps.Caption(), "Tilemap Editor - fresh.map");
  EXPECT_EQ(treeChanges, 1);
  EXPECT_FALSE(m.maps.Modified());
  // Outside the project: the map has the file but no node.
  Maps outside;
  outside.paint(2);
  outside.project.prompter.answerText(outside.project.root() + "/loose.map");
  ASSERT_TRUE(outside.maps.SaveMap());
  EXPECT_EQ(outside.maps.OpenMapNodeId(), -1);
  EXPECT_EQ(outside.maps.Map().FilePath(), outside.project.root() + "/loose.map");
  EXPECT_EQ(outside.maps.Caption(), "Tilemap Editor - loose.map");
}

// Only the open map's node is followed on rename: another node's id returns false. `CloseMap` then
// drops the edits without asking and leaves one untitled document with tile 0 at -1.
TEST(MapDocuments, RenameFollowsOnlyTheOpenMapsNodeAndCloseForgetsIt) {
  Maps m;
  TProjectNode* level = m.node("level.map", Maps::mapText(4, 1));
  TProjectNode* other = m.node("other.map", Maps::mapText(4, 1));
  ASSERT_TRUE(m.maps.LoadMapNode(level->Id));
  m.paint(4);
  ASSERT_NE(m.project.model->RenameNode(level->Id, "castle.map"), nullptr);
  EXPECT_FALSE(m.maps.RenameMapNode(other->Id));
  EXPECT_TRUE(m.maps.RenameMapNode(level->Id));
  EXPECT_EQ(m.maps.Map().FilePath(), m.project.path("Maps/castle.map"));
  EXPECT_EQ(m.maps.Caption(), "Tilemap Editor - castle.map");
  EXPECT_TRUE(m.maps.Modified());  // a rename keeps the edits
  m.maps.CloseMap();               // without asking
  EXPECT_TRUE(m.prompts().isEmpty());
  EXPECT_EQ(m.maps.OpenMapNodeId(), -1);
  EXPECT_FALSE(m.maps.Modified());
  EXPECT_EQ(m.state.Map.Tiles[0], -1);
  EXPECT_EQ(m.maps.Documents().size(), 1u);
}

// The open map with a tile painted, in the table every document set meets.
class MapChangedOnDiskRow : public ChangedOnDiskRow {
 public:
  // "Map" is the word that begins the changed-on-disk question, as in "Map \"castle.map\" has
  // changed on disk".
  MapChangedOnDiskRow() {
    kindWord = QStringLiteral("Map");
    caption = QStringLiteral("Tilemap Editor");
  }
  void OpenAndEdit() override {
    node_ = m_.node("level.map", Maps::mapText(4, 1));
    ASSERT_TRUE(m_.maps.LoadMapNode(node_->Id));
    m_.paint(7);
  }
  // The set holds one map, so save-all and the close round map to `SaveIfModified` and
  // `ConfirmSaveChanges`.
  bool Save() override { return m_.maps.SaveMap(); }
  bool SaveAll() override { return m_.maps.SaveIfModified(); }
  bool CloseRound() override { return m_.maps.ConfirmSaveChanges(); }
  void Rename() override {
    ASSERT_NE(m_.project.model->RenameNode(node_->Id, "castle.map"), nullptr);
    ASSERT_TRUE(m_.maps.RenameMapNode(node_->Id));
  }
  QString Path() const override { return m_.maps.Map().FilePath(); }
  QString Name() const override { return m_.maps.Map().Name(); }
  bool StillUnsaved() const override { return m_.maps.Modified(); }
  // True only when the file parses and holds tile 7, the value `OpenAndEdit` painted.
  bool FileHoldsEdits() const override {
    TTilemap saved;
    return ReadMapText(ReadBytes(Path()), saved, nullptr) && saved.Tiles[0] == 7;
  }
  ScriptedPrompter& Prompter() override { return m_.project.prompter; }

 private:
  Maps m_;
  TProjectNode* node_ = nullptr;
};

TEST(MapDocuments, AFileChangedOnDiskIsWrittenOverOnlyOnYes) {
  CheckChangedOnDiskTable([] { return std::make_unique<MapChangedOnDiskRow>(); });
}

TEST(MapDocuments, AFileTurnedIntoALinkSinceItWasReadIsNeverWrittenThroughIt) {
  CheckNewLinkTable([] { return std::make_unique<MapChangedOnDiskRow>(); });
}

// An unmodified map whose file was rewritten on disk, then renamed: the Save
// button writes the map, but over that file only on the user's Yes.
TEST(MapDocuments, AnUnmodifiedMapRewrittenOnDiskIsSavedOverItOnlyOnYes) {
  for (bool yes : {false, true}) {
    Maps m;
    TProjectNode* node = m.node("level.map", Maps::mapText(4, 1));
    ASSERT_TRUE(m.maps.LoadMapNode(node->Id));
    // After loading, the file is rewritten with a different map (9 wide, tile 3), so it no longer
    // matches what was read; the node is then renamed, moving that file to castle.map.
    const QByteArray rewritten = Maps::mapText(9, 3);
    m.project.write("Maps/level.map", rewritten);
    ASSERT_NE(m.project.model->RenameNode(node->Id, "castle.map"), nullptr);
    ASSERT_TRUE(m.maps.RenameMapNode(node->Id));
    if (yes) {
      m.project.prompter.answerYes();
    } else {
      m.project.prompter.answerNo();
    }
    // Save writes even this unmodified map, but first asks about the change on disk; only Yes
    // overwrites it and returns true.
    EXPECT_EQ(m.maps.SaveMap(), yes);
    EXPECT_EQ(m.prompts(), QStringList{"Map \"castle.map\" has changed on disk. Do you want to overwrite it?"});
    EXPECT_EQ(m.project.read("Maps/castle.map") == rewritten, !yes);
  }
}

}  // namespace map_documents_test
