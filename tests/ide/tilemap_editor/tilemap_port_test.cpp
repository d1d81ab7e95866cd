// The window as the shell reaches it: the document-editor port, through the
// explorer's editor access (open, rename, delete) and the close flow's calls;
// its tileset list while the project's images change.
#include <gtest/gtest.h>

#include "ide/editors/core/tilemap_file.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/views/explorer_editor_ports.h"
#include "ide/support/window_explorer.h"
#include "tilemap_window.h"

namespace {

// Both lookups handed to PortEditorAccess are this one function, which gives the form only for the
// tilemap editor's form name and null for any other name.
PortEditorAccess AccessTo(TilemapWindow& w) {
  auto find = [&w](const QString& name) -> QWidget* {
    return name == QLatin1String(FormNames::FormTilemapEditor) ? w.form.get() : nullptr;
  };
  return PortEditorAccess(find, find);
}

// Closing a map node other than the open one has to leave the open map, its unsaved stroke and the
// prompter untouched; closing the open one then discards the stroke.
TEST(TilemapEditorPort, DeletingAnotherMapKeepsTheOpenOneAndItsEdits) {
  TilemapWindow w;
  const QString otherPath = w.project.write("Maps/other.map");
  // The second map is only registered with the project and never opened, so its id is one the form
  // does not hold.
  TProjectNode* other = w.project.model->AddTileMapNode(otherPath, w.project.folder("Maps")->Id);
  PortEditorAccess access = AccessTo(w);
  // The map is opened through the access's OpenNode, the same way the explorer reaches the editor.
  access.OpenNode(*w.mapNode);
  ASSERT_TRUE(w.form->IsDocumentOpen(w.mapNode->Id));
  EXPECT_FALSE(w.form->IsDocumentOpen(other->Id));
  ASSERT_TRUE(w.form->LoadTileset(w.tileset->Id));
  // With the tileset loaded, this stroke puts tile 0 into cell (4,4), as the check after the
  // unrelated close confirms.
  w.stroke({{4, 4}});
  ASSERT_TRUE(w.form->HasUnsavedChanges());

  // The id does not match the open map, so this call must neither close nor prompt.
  access.CloseNode(other->Id, pnTileMap);
  EXPECT_EQ(w.form->OpenMapNodeId(), w.mapNode->Id);
  EXPECT_TRUE(w.form->HasUnsavedChanges());
  EXPECT_EQ(w.tile(4, 4), 0);
  EXPECT_TRUE(w.project.prompter.prompts().empty());

  // Closing the open map's id resets the open id to -1 and drops the edit: the cell reads -1
  // again, the value of a cell with no tile.
  access.CloseNode(w.mapNode->Id, pnTileMap);
  EXPECT_EQ(w.form->OpenMapNodeId(), -1);
  EXPECT_FALSE(w.form->HasUnsavedChanges());
  EXPECT_EQ(w.tile(4, 4), -1);
}

TEST(TilemapEditorPort, RenameSaveAndCloseFlow) {
  TilemapWindow w;
  w.openWithTileset();
  // RenameNode gives null when it fails; only the model is renamed here, and the window learns of
  // it through NodePathChanged, which it must be told to update its path and title.
  ASSERT_NE(w.project.model->RenameNode(w.mapNode->Id, QStringLiteral("renamed.map")), nullptr);
  AccessTo(w).NodePathChanged(*w.mapNode);
  EXPECT_EQ(w.form->MapFilePath(), w.project.path("Maps/renamed.map"));
  EXPECT_EQ(w.form->windowTitle(), QStringLiteral("Tilemap Editor - renamed.map"));
  w.stroke({{0, 0}});
  // An id that is not the open map's counts as saved, so this returns true and writes nothing; the
  // unsaved flag stays set.
  EXPECT_TRUE(w.form->SaveDocument(w.mapNode->Id + 100));  // not this map's: nothing to do
  EXPECT_TRUE(w.form->HasUnsavedChanges());
  // SaveAllDocuments writes to the renamed path, so the new file holds the map's tiles key.
  EXPECT_TRUE(w.form->SaveAllDocuments());
  EXPECT_FALSE(w.form->HasUnsavedChanges());
  EXPECT_TRUE(w.project.read("Maps/renamed.map").contains("\"tiles\""));
  w.stroke({{1, 0}});
  // The queued Cancel answers the save prompt that QueryCloseAll raises for the stroke at (1,0),
  // so the query fails and the map stays open.
  w.project.prompter.answerCancel();
  EXPECT_FALSE(w.form->QueryCloseAll());
  EXPECT_EQ(w.form->OpenMapNodeId(), w.mapNode->Id);
  // With Yes queued the query saves and succeeds, but only the separate CloseAllDocuments call
  // actually closes the map.
  w.project.prompter.answerYes();
  EXPECT_TRUE(w.form->QueryCloseAll());
  w.form->CloseAllDocuments();
  EXPECT_EQ(w.form->OpenMapNodeId(), -1);
  TTilemap saved;
  // Cell (1,0) is index 1 + 0 * width = 1, so a 0 there shows that the Yes answer saved the second
  // stroke before the close.
  ASSERT_TRUE(ReadMapText(w.project.read("Maps/renamed.map"), saved, nullptr));
  EXPECT_EQ(saved.Tiles[1], 0);
}

// The tileset list with a map open, while the explorer changes the project's
// images (it tells only the image editor of them, which is not open here).
TEST(TilemapEditorPort, TheTilesetListFollowsTheProjectsImages) {
  TilemapWindow w;
  // The form is registered under the tilemap editor's name only, so the explorer commands below
  // reach it through the project model, not through a direct call.
  WindowExplorer explorer(*w.project.model, {{QStringLiteral("FormTilemapEditor"), w.form.get()}});
  w.form->LoadMapNode(w.mapNode->Id);
  ASSERT_TRUE(w.form->LoadTileset(w.tileset->Id));
  auto* list = w.child<QComboBox>("cbTilesetSelect");
  auto items = [list] {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
    return texts;
  };
  // Each list entry reads as the node name followed by the node id in brackets.
  const QString tiles = QStringLiteral("tiles.png (%1)").arg(w.tileset->Id);
  ASSERT_EQ(items(), QStringList{tiles});

  // Imported.
  ASSERT_TRUE(TestTileset(2, 1).save(w.project.root() + "/grass.png"));
  explorer.selected = w.project.folder("Images");
  w.project.prompter.answerText(w.project.root() + "/grass.png");
  // Selecting the Images folder and answering the file prompt with the path makes ImportImage add
  // the picture as a new image node.
  TProjectNode* grass = explorer.commands.ImportImage();
  ASSERT_NE(grass, nullptr);
  // The imported node is listed as grass.bmp, not under the .png name it was imported from.
  const QString grassItem = QStringLiteral("grass.bmp (%1)").arg(grass->Id);
  EXPECT_EQ(items(), (QStringList{tiles, grassItem}));
  EXPECT_EQ(list->currentText(), tiles);

  // Renamed: the map's own tileset too, which stays chosen.
  const bool modified = w.form->Modified();
  explorer.selected = w.tileset;
  w.project.prompter.answerText(QStringLiteral("forest.png"));
  ASSERT_NE(explorer.commands.RenameSelected(), nullptr);
  const QString forest = QStringLiteral("forest.png (%1)").arg(w.tileset->Id);
  EXPECT_EQ(items(), (QStringList{forest, grassItem}));
  EXPECT_EQ(list->currentText(), forest);
  EXPECT_EQ(w.form->Modified(), modified);

  // Deleted.
  explorer.selected = grass;
  w.project.prompter.answerYes();
  ASSERT_TRUE(explorer.commands.DeleteSelected());
  EXPECT_EQ(items(), QStringList{forest});

  // The project closed: no images are left to choose.
  w.project.model->ClearProject();
  EXPECT_TRUE(items().isEmpty());
}

// The palette follows the tileset: the map's tileset deleted in the explorer
// leaves it empty (and the map draws no tiles, nor paints them), another image
// chosen draws its own tiles in both.
TEST(TilemapEditorPort, ThePaletteFollowsTheTileset) {
  TilemapWindow w;
  WindowExplorer explorer(*w.project.model, {{QStringLiteral("FormTilemapEditor"), w.form.get()}});
  const QRgb otherColour = qRgb(1, 2, 3);
  // A 32 x 16 image of one colour cuts into two 16 x 16 tiles, hence the tile count of 2 once it
  // is chosen.
  QImage otherImage(32, 16, QImage::Format_ARGB32);
  otherImage.fill(otherColour);
  ASSERT_TRUE(otherImage.save(w.project.path("Images/other.png")));
  TProjectNode* other = w.project.model->AddImageNode(w.project.path("Images/other.png"), w.project.folder("Images")->Id);
  w.openWithTileset();
  w.stroke({{0, 0}});
  // Both helpers grab the view into an image; at the palette's zoom, tile t lies at x = 16 * t, so
  // points 5 and 21 fall inside tiles 0 and 1.
  auto paletteAt = [&w](QPoint at) { return w.palette()->grab().toImage().pixel(at); };
  auto mapAt = [&w](int x, int y) { return w.map()->grab().toImage().pixel(w.cellPoint(x, y)); };
  ASSERT_EQ(paletteAt(QPoint(5, 5)), TestTileColor(0));
  ASSERT_EQ(paletteAt(QPoint(16 + 5, 5)), TestTileColor(1));
  ASSERT_EQ(mapAt(0, 0), TestTileColor(0));

  // Saving first clears Modified, so the check after the delete shows that losing the tileset does
  // not mark the map as changed.
  ASSERT_TRUE(w.form->SaveIfModified());
  explorer.selected = w.tileset;
  w.project.prompter.answerYes();
  ASSERT_TRUE(explorer.commands.DeleteSelected());
  // Index -1 means the combo box holds no chosen tileset once the map's image node is gone.
  EXPECT_EQ(w.child<QComboBox>("cbTilesetSelect")->currentIndex(), -1);
  EXPECT_EQ(w.form->State().TileCount(), 0);
  EXPECT_EQ(w.palette()->size(), w.palette()->parentWidget()->size()) << "the palette fills its box";
  // With no tileset loaded, the palette is painted a plain grey with no tiles in it.
  EXPECT_EQ(paletteAt(QPoint(5, 5)), qRgb(0x80, 0x80, 0x80));
  EXPECT_EQ(paletteAt(QPoint(16 + 5, 5)), qRgb(0x80, 0x80, 0x80));
  EXPECT_NE(mapAt(0, 0), TestTileColor(0));
  EXPECT_EQ(w.tile(0, 0), 0) << "the map keeps its cells";
  EXPECT_FALSE(w.form->Modified()) << "the map still names its tileset";
  // Clicking where tile 1 used to be selects nothing, so the stroke leaves the cell at -1.
  w.clickPalette(QPoint(16 + 5, 5));
  w.stroke({{1, 0}});
  EXPECT_EQ(w.tile(1, 0), -1) << "no tile to paint";

  auto* list = w.child<QComboBox>("cbTilesetSelect");
  // The list items carry node ids as data, and choosing the entry for the other image loads that
  // image as the tileset.
  list->setCurrentIndex(list->findData(other->Id));
  EXPECT_EQ(w.form->State().TileCount(), 2);
  EXPECT_EQ(paletteAt(QPoint(5, 5)), otherColour);
  EXPECT_EQ(paletteAt(QPoint(16 + 5, 5)), otherColour);
  EXPECT_EQ(mapAt(0, 0), otherColour);
}

}  // namespace
