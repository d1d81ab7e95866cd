// The tile map editor window offscreen: tools, layers, value definitions,
// zoom, palette, history keys, opening and saving maps.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "ide/editors/core/tilemap_file.h"
#include "support/hostile_files.h"
#include "tilemap_window.h"

namespace {

// The fresh window has no map file, so its node id is -1. The map widget is 20 x 15 cells of 16
// pixels plus one pixel each way, which gives 321 x 241, and there is nothing to undo yet.
TEST(TilemapEditorForm, StartsWithTheEmptyMapAndItsTexts) {
  TilemapWindow w;
  EXPECT_EQ(w.form->windowTitle(), QStringLiteral("Tilemap Editor"));
  EXPECT_EQ(w.status(), QStringLiteral("Tool: Brush | Layer: Tiles | Selected Tile: 0"));
  EXPECT_EQ(w.child<QLabel>("lblTileInfo")->text(), QStringLiteral("Tile: 0, 0"));
  EXPECT_EQ(w.child<QLabel>("lblSelectedCellValue")->text(), QStringLiteral("Painting: 1 (Wall)"));
  EXPECT_EQ(w.child<QLabel>("lblZoom")->text(), QStringLiteral("100%"));
  EXPECT_EQ(w.child<QPushButton>("btToolBucket")->text(), QStringLiteral("Fill"));
  EXPECT_EQ(w.child<QPushButton>("btSave")->toolTip(), QStringLiteral("Save map - no changes"));
  EXPECT_EQ(w.map()->size(), QSize(20 * 16 + 1, 15 * 16 + 1));
  EXPECT_FALSE(w.child<QPushButton>("btUndo")->isEnabled());
  EXPECT_EQ(w.form->OpenMapNodeId(), -1);
}

// Loading a map node whose file is empty writes the default map into that file. The text read back
// equals that of a default TTilemap, and the window counts itself unmodified.
TEST(TilemapEditorForm, OpeningAnEmptyFileWritesTheDefaultMap) {
  TilemapWindow w;
  w.form->LoadMapNode(w.mapNode->Id);
  EXPECT_EQ(w.form->OpenMapNodeId(), w.mapNode->Id);
  EXPECT_EQ(w.form->windowTitle(), QStringLiteral("Tilemap Editor - level.map"));
  EXPECT_FALSE(w.form->Modified());
  TTilemap read;
  ASSERT_TRUE(ReadMapText(w.project.read("Maps/level.map"), read, nullptr));
  EXPECT_EQ(MapFileText(read), MapFileText(TTilemap()));
}

// The palette here is 65 pixels wide, which is four 16-pixel tiles plus one pixel. A drag visits
// (1,0) twice and jumps to (2,1): it paints each cell it names and makes a single undo step. The
// trailing " *" in the status marks unsaved changes.
TEST(TilemapEditorForm, BrushEraserAndRightButtonDrag) {
  TilemapWindow w;
  w.openWithTileset();
  w.clickPalette(QPoint(16 + 5, 16 + 5));  // column 1, row 1: tile 5
  EXPECT_EQ(w.form->State().SelectedTile, 5);
  EXPECT_EQ(w.status(), QStringLiteral("Tool: Brush | Layer: Tiles | Selected tile: 5"));
  w.stroke({{0, 0}, {1, 0}, {1, 0}, {2, 1}});
  EXPECT_EQ(w.tile(0, 0), 5);
  EXPECT_EQ(w.tile(1, 0), 5);
  EXPECT_EQ(w.tile(2, 1), 5);
  EXPECT_TRUE(w.form->Modified());
  EXPECT_EQ(w.status(), QStringLiteral("Tool: Brush | Layer: Tiles | Selected tile: 5 *"));
  EXPECT_EQ(w.form->State().History.UndoCount(), 1u);
  // The right button erases whatever the tool.
  for (const char* tool : {"btToolBrush", "btToolBucket"}) {
    // With either tool, a left press and release at (5,5) first puts tile 5 there. The
    // right-button drag that follows then has something to erase.
    w.click(tool);
    w.press(5, 5);
    w.release(5, 5);
    w.stroke({{4, 5}, {5, 5}}, Qt::RightButton);
    EXPECT_EQ(w.tile(4, 5), -1) << tool;
    EXPECT_EQ(w.tile(5, 5), -1) << tool;
  }
  // The eraser clears only the cells its drag passes, so (2,1), painted earlier, keeps tile 5.
  w.click("btToolEraser");
  EXPECT_EQ(w.status(), QStringLiteral("Tool: Eraser | Layer: Tiles | Selected tile: 5 *"));
  w.stroke({{0, 0}, {1, 0}});
  EXPECT_EQ(w.tile(0, 0), -1);
  EXPECT_EQ(w.tile(1, 0), -1);
  EXPECT_EQ(w.tile(2, 1), 5);
  // A tile the tileset does not hold is not painted.
  w.form->State().SelectedTile = 8;
  w.click("btToolBrush");
  // With tile 8 selected the brush leaves (0,0) empty, since the four-by-two palette holds tiles 0
  // to 7.
  w.stroke({{0, 0}});
  EXPECT_EQ(w.tile(0, 0), -1);
}

TEST(TilemapEditorForm, BucketFillsOnlyTheFirstRegionOfADrag) {
  TilemapWindow w;
  w.openWithTileset();
  // A wall of tile 1 down column 3 splits the map.
  w.form->State().SelectedTile = 1;
  // Column 3, filled with tile 1 from row 0 to row 14, walls off columns 0 to 2 from the rest of
  // the map.
  std::vector<QPoint> wall;
  for (int y = 0; y < 15; ++y) wall.emplace_back(3, y);
  w.stroke(wall);
  w.click("btToolBucket");
  w.form->State().SelectedTile = 2;
  // The step count is taken before the fill, so only the drag's own steps are compared.
  const size_t steps = w.form->State().History.UndoCount();
  // Only the press at (0,0) fills: its region, columns 0 to 2, gets tile 2 down to row 14. The
  // drag's later cells, the wall at (3,3) and the empty region at (8,8), stay as they were, and
  // the whole drag adds one undo step.
  w.stroke({{0, 0}, {3, 3}, {8, 8}});
  EXPECT_EQ(w.tile(0, 14), 2);
  EXPECT_EQ(w.tile(3, 3), 1);
  EXPECT_EQ(w.tile(8, 8), -1);
  EXPECT_EQ(w.form->State().History.UndoCount(), steps + 1);
  // A press on a cell that already holds the value still makes a step.
  w.stroke({{1, 1}});
  EXPECT_EQ(w.form->State().History.UndoCount(), steps + 2);
}

TEST(TilemapEditorForm, ModesSwitchLayersAndCellValuesStayInMemory) {
  TilemapWindow w;
  w.openWithTileset();
  auto* mode = w.child<QComboBox>("cbMapMode");
  auto* layer = w.child<QComboBox>("cbActiveLayer");
  EXPECT_FALSE(layer->isEnabled());
  // Mode index 2 puts the editor on the cell values layer, sets the layer list to that layer
  // (index 1) and keeps the list disabled.
  mode->setCurrentIndex(2);
  EXPECT_EQ(w.form->State().ActiveLayer, kLayerCellValues);
  EXPECT_EQ(layer->currentIndex(), 1);
  EXPECT_FALSE(layer->isEnabled());
  EXPECT_EQ(w.status(), QStringLiteral("Tool: Brush | Layer: Cell Values | Cell value: 1 *"));
  // In cell values mode the brush paints the default value 1 (Wall) and leaves the tiles layer at
  // (2,2) empty.
  w.stroke({{2, 2}, {3, 2}});
  EXPECT_EQ(w.value(2, 2), 1);
  EXPECT_EQ(w.tile(2, 2), -1);
  // Mode index 1 enables the layer list, so both layers can be edited. Back on the tiles layer,
  // tile 0 goes into a cell that already holds a value.
  mode->setCurrentIndex(1);
  EXPECT_TRUE(layer->isEnabled());
  layer->setCurrentIndex(0);
  w.stroke({{2, 2}});
  EXPECT_EQ(w.tile(2, 2), 0);
  mode->setCurrentIndex(0);
  EXPECT_EQ(w.form->State().ActiveLayer, kLayerTiles);
  EXPECT_FALSE(w.child<QCheckBox>("cbShowCellValues")->isEnabled());
  EXPECT_EQ(w.value(3, 2), 1);  // kept in memory
  // Saving in tiles mode writes no cellValues key and names the mode, even though the values are
  // still in memory.
  ASSERT_TRUE(w.form->SaveIfModified());
  const QByteArray saved = w.project.read("Maps/level.map");
  EXPECT_FALSE(saved.contains("\"cellValues\""));
  EXPECT_TRUE(saved.contains("\"mode\" : \"tiles\""));
}

TEST(TilemapEditorForm, ValueDefinitionsAddEditAndRemove) {
  TilemapWindow w;
  w.openWithTileset();
  w.child<QComboBox>("cbMapMode")->setCurrentIndex(2);
  auto* list = w.child<QListWidget>("lbCellValues");
  // In cell value mode the list shows six definitions, with Wall (id 1) selected.
  ASSERT_EQ(list->count(), 6);
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("1: Wall"));
  EXPECT_EQ(list->currentRow(), 1);
  // A new id with a chosen colour.
  w.child<QSpinBox>("edCellValueID")->setValue(9);
  EXPECT_EQ(w.child<QLineEdit>("edCellValueName")->text(), QStringLiteral("Value 9"));
  w.project.prompter.answerText(QStringLiteral("#00FFFF"));
  TilemapWindow::mouse(w.child<QWidget>("shCellValueColor"), QEvent::MouseButtonRelease, QPoint(3, 3), Qt::LeftButton,
                       Qt::NoButton);
  // The name is trimmed on adding, so "  Ice " is stored as "Ice", listed last and made the
  // painting value.
  w.child<QLineEdit>("edCellValueName")->setText(QStringLiteral("  Ice "));
  w.click("btnAddCellValue");
  ASSERT_EQ(list->count(), 7);
  EXPECT_EQ(list->item(6)->text(), QStringLiteral("9: Ice"));
  EXPECT_EQ(w.form->State().SelectedCellValue, 9);
  EXPECT_EQ(w.child<QLabel>("lblSelectedCellValue")->text(), QStringLiteral("Painting: 9 (Ice)"));
  EXPECT_EQ(ColorFromTColor(w.model().ValueColors[9]), QColor(0, 255, 255));
  // Editing an existing id keeps its place and description.
  w.child<QSpinBox>("edCellValueID")->setValue(2);
  w.child<QLineEdit>("edCellValueName")->setText(QStringLiteral("Sea"));
  // Add on an id that is already defined does not change the painting value, which stays 9.
  w.click("btnAddCellValue");
  EXPECT_EQ(list->item(2)->text(), QStringLiteral("2: Sea"));
  EXPECT_EQ(w.model().ValueDefinitions[2].Description, QStringLiteral("Water - may slow movement"));
  EXPECT_EQ(w.form->State().SelectedCellValue, 9);
  // Empty (0) cannot be removed; Wall can, and its cells keep value 1.
  w.form->State().SelectedCellValue = 1;
  // Value 1 is painted at (0,0) before Wall is removed, to check that cells keep a value whose
  // definition is gone.
  w.stroke({{0, 0}});
  // Row 0 holds Empty, so removing it is refused with a message and the list keeps seven rows.
  list->setCurrentRow(0);
  w.click("btnRemoveCellValue");
  EXPECT_EQ(w.project.prompter.texts().last(), QStringLiteral("Cannot remove the Empty (0) value definition."));
  EXPECT_EQ(list->count(), 7);
  // Removing Wall moves Sea up to row 1 and sets the painting value to 0.
  list->setCurrentRow(1);
  w.click("btnRemoveCellValue");
  EXPECT_EQ(list->count(), 6);
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("2: Sea"));
  EXPECT_EQ(w.form->State().SelectedCellValue, 0);
  EXPECT_EQ(w.value(0, 0), 1);
  // The removed value is drawn in its table colour (red).
  const QImage shot = w.map()->grab(QRect(0, 0, 16, 16)).toImage();
  // This counts pure red pixels in the top-left 16 x 16 cell. More than 10 of its 256 pixels rules
  // out a stray pixel or two.
  int red = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) red += shot.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
  EXPECT_GT(red, 10);
}

TEST(TilemapEditorForm, ZoomStepsClampAndCtrlWheel) {
  TilemapWindow w;
  auto* zoom = w.child<QLabel>("lblZoom");
  // Zoom in goes 100, 150, 225, then 338 (337.5 rounded), and stops at 400. At 400% a cell is 64
  // pixels, so the map is 20 x 64 + 1 = 1281 wide.
  const char* expected[] = {"150%", "225%", "338%", "400%"};
  for (const char* text : expected) {
    w.click("btZoomIn");
    EXPECT_EQ(zoom->text(), QLatin1String(text));
  }
  EXPECT_EQ(w.map()->size(), QSize(20 * 64 + 1, 15 * 64 + 1));
  // Seven steps out reach the 25% floor and an eighth step stays there. At 25% a cell is 4 pixels.
  for (int i = 0; i < 7; ++i) w.click("btZoomOut");
  EXPECT_EQ(zoom->text(), QStringLiteral("25%"));
  w.click("btZoomOut");
  EXPECT_EQ(zoom->text(), QStringLiteral("25%"));
  EXPECT_EQ(w.map()->size(), QSize(20 * 4 + 1, 15 * 4 + 1));
  // One Ctrl+wheel notch on the map goes from 25% to 30%, a factor of 1.2, and one notch back
  // returns to 25%.
  TilemapWindow::ctrlWheel(w.map(), 120);
  EXPECT_EQ(zoom->text(), QStringLiteral("30%"));
  TilemapWindow::ctrlWheel(w.map(), -120);
  EXPECT_EQ(zoom->text(), QStringLiteral("25%"));

  w.openWithTileset();
  // The test tileset shows as four by two 16-pixel tiles, 65 x 33. One notch gives zoom 1.2: 4 x
  // 19.2 + 1 = 77.8 is shown as 78, and 2 x 19.2 + 1 = 39.4 is shown as 39.
  EXPECT_EQ(w.palette()->size(), QSize(65, 33));
  TilemapWindow::ctrlWheel(w.palette(), 120);
  EXPECT_DOUBLE_EQ(w.form->State().PaletteZoom, 1.2);
  EXPECT_EQ(w.palette()->size(), QSize(78, 39));
  // Twenty more notches would pass 4.0, but the palette zoom stops there.
  for (int i = 0; i < 20; ++i) TilemapWindow::ctrlWheel(w.palette(), 120);
  EXPECT_DOUBLE_EQ(w.form->State().PaletteZoom, 4.0);
  // A palette click at zoom 4 selects the tile under it.
  w.clickPalette(QPoint(3 * 64 + 10, 64 + 10));
  EXPECT_EQ(w.form->State().SelectedTile, 7);
  w.clickPalette(QPoint(4 * 64 + 10, 10));  // outside the tiles
  EXPECT_EQ(w.form->State().SelectedTile, 7);
}

TEST(TilemapEditorForm, PicksTheTilesetBackgroundFromThePalette) {
  TilemapWindow w;
  auto* swatch = w.child<QWidget>("shBackgroundColor");
  // Without a tileset, the background swatch only says that a tileset is needed.
  TilemapWindow::mouse(swatch, QEvent::MouseButtonRelease, QPoint(2, 2), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(w.project.prompter.texts().last(),
            QStringLiteral("First, you must load a tileset to select a color from the palette."));
  w.openWithTileset();
  // With a tileset loaded, the swatch arms a pick named in the status. The next palette click, at
  // (35,3) over tile 2, takes that tile's colour instead of selecting; the click after it selects
  // tile 1 as usual.
  TilemapWindow::mouse(swatch, QEvent::MouseButtonRelease, QPoint(2, 2), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(w.status(), QStringLiteral("Click on the palette to select the tileset background color..."));
  w.clickPalette(QPoint(16 * 2 + 3, 3));
  EXPECT_EQ(ColorFromTColor(w.form->State().TilesetBackgroundColor), QColor(TestTileColor(2)));
  EXPECT_EQ(w.form->State().SelectedTile, 0);  // picking selects no tile
  w.clickPalette(QPoint(16 + 3, 3));
  EXPECT_EQ(w.form->State().SelectedTile, 1);
}

TEST(TilemapEditorForm, UndoRedoButtonsKeysAndStatus) {
  TilemapWindow w;
  w.openWithTileset();
  // Two strokes and a resize make three undo steps.
  w.stroke({{0, 0}});
  w.stroke({{1, 0}});
  w.child<QSpinBox>("edMapWidth")->setValue(10);
  w.click("btnResizeMap");
  EXPECT_EQ(w.model().MapWidth, 10);
  // Ctrl+Z reaches the window even from a spin box.
  QTest::keyClick(w.child<QSpinBox>("edMapHeight"), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(w.model().MapWidth, 20);
  EXPECT_EQ(w.child<QSpinBox>("edMapWidth")->value(), 20);
  // The status gives the steps left in that direction and the count in the other: after undoing
  // the resize, 2 undos are left and 1 redo.
  EXPECT_EQ(w.status(), QStringLiteral("Undo (2 left, 1 redo)"));
  w.click("btUndo");
  EXPECT_EQ(w.tile(1, 0), -1);
  EXPECT_EQ(w.status(), QStringLiteral("Undo (1 left, 2 redo)"));
  // Ctrl+Y on the form redoes the second stroke. Ctrl+Shift+Z on the map also redoes, here the
  // resize, leaving nothing to redo.
  QTest::keyClick(w.form.get(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(w.tile(1, 0), 0);
  EXPECT_EQ(w.status(), QStringLiteral("Redo (1 left, 2 undo)"));
  QTest::keyClick(w.map(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(w.model().MapWidth, 10);
  EXPECT_EQ(w.status(), QStringLiteral("Redo (0 left, 3 undo)"));
  EXPECT_FALSE(w.child<QPushButton>("btRedo")->isEnabled());
  EXPECT_TRUE(w.child<QPushButton>("btUndo")->isEnabled());
}

TEST(TilemapEditorForm, SavePromptAnswers) {
  TilemapWindow w;
  w.openWithTileset();
  // The file as written on opening is kept, to show later that No leaves it unwritten.
  const QByteArray before = w.project.read("Maps/level.map");
  w.stroke({{0, 0}});
  // Cancel keeps everything.
  w.project.prompter.answerCancel();
  // ConfirmSaveChanges returns false on Cancel, and true on No or on a Yes whose write succeeds.
  EXPECT_FALSE(w.form->ConfirmSaveChanges());
  EXPECT_EQ(w.project.prompter.texts().last(),
            QStringLiteral("The map \"level.map\" has unsaved changes. Do you want to save the changes?"));
  EXPECT_TRUE(w.form->Modified());
  // No discards without writing.
  w.project.prompter.answerNo();
  EXPECT_TRUE(w.form->ConfirmSaveChanges());
  EXPECT_FALSE(w.form->Modified());
  EXPECT_EQ(w.project.read("Maps/level.map"), before);
  // Yes writes.
  w.stroke({{1, 1}});
  w.project.prompter.answerYes();
  EXPECT_TRUE(w.form->ConfirmSaveChanges());
  TTilemap saved;
  ASSERT_TRUE(ReadMapText(w.project.read("Maps/level.map"), saved, nullptr));
  EXPECT_EQ(saved.Tiles[21], 0);
  EXPECT_EQ(saved.TilesetNodeID, w.tileset->Id);
  // Closing asks, and Cancel keeps the map open.
  w.stroke({{2, 2}});
  w.project.prompter.answerCancel();
  // The close button asks as well. Cancel keeps the map open; No closes it and resets the tiles to
  // those of an empty TTilemap.
  w.click("btClose");
  EXPECT_EQ(w.form->OpenMapNodeId(), w.mapNode->Id);
  w.project.prompter.answerNo();
  w.click("btClose");
  EXPECT_EQ(w.form->OpenMapNodeId(), -1);
  EXPECT_EQ(w.form->windowTitle(), QStringLiteral("Tilemap Editor"));
  EXPECT_EQ(w.model().Tiles, TTilemap().Tiles);
  // Closing the window itself asks the same way and forgets the map.
  w.form->LoadMapNode(w.mapNode->Id);
  w.form->show();
  w.stroke({{3, 3}});
  w.project.prompter.answerCancel();
  EXPECT_FALSE(w.form->close());
  EXPECT_TRUE(w.form->isVisible());
  w.project.prompter.answerNo();
  EXPECT_TRUE(w.form->close());
  EXPECT_EQ(w.form->OpenMapNodeId(), -1);
  EXPECT_EQ(w.tile(3, 3), -1);
}

TEST(TilemapEditorForm, YesWithoutAFileAsksWhereAndAddsTheNode) {
  TilemapWindow w;
  // Only a tileset is loaded, so the map has no file. Yes then opens a save dialog starting in the
  // Maps folder, and an empty answer there counts as Cancel.
  w.form->LoadTileset(w.tileset->Id);
  w.stroke({{0, 0}});
  ASSERT_TRUE(w.form->Modified());
  // Cancel in the save dialog is Cancel.
  w.project.prompter.answerYes();
  w.project.prompter.answerText(QString());
  EXPECT_FALSE(w.form->ConfirmSaveChanges());
  EXPECT_TRUE(w.form->Modified());
  EXPECT_EQ(w.project.prompter.prompts().back().text, w.project.path("Maps"));
  w.project.prompter.answerYes();
  // A path without an extension gets ".map". The file is written, and a tile map node is added
  // under Maps and opened; explorerAsked reaches 1.
  w.project.prompter.answerText(w.project.path("Maps/scratch"));
  EXPECT_TRUE(w.form->ConfirmSaveChanges());
  EXPECT_FALSE(w.form->Modified());
  EXPECT_TRUE(w.project.exists("Maps/scratch.map"));
  TProjectNode* node = w.project.model->FindNodeByFileName(QStringLiteral("scratch.map"));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->NodeType, pnTileMap);
  EXPECT_EQ(node->Parent, w.project.folder("Maps"));
  EXPECT_EQ(w.form->OpenMapNodeId(), node->Id);
  EXPECT_EQ(w.explorerAsked, 1);
}

TEST(TilemapEditorForm, AFailedWriteKeepsTheMapModified) {
  TilemapWindow w;
  w.openWithTileset();
  w.stroke({{0, 0}});
  // The map's folder becomes a file: the staged write cannot be made.
  QDir(w.project.path("Maps")).removeRecursively();
  w.project.write("Maps", "not a folder");
  w.project.prompter.answerYes();
  // Yes with a failed write returns false, keeps the map modified and reports the error. A later
  // SaveIfModified fails the same way.
  EXPECT_FALSE(w.form->ConfirmSaveChanges());
  EXPECT_TRUE(w.form->Modified());
  EXPECT_TRUE(w.project.prompter.texts().last().startsWith(QStringLiteral("Error saving map: ")));
  EXPECT_FALSE(w.form->SaveIfModified());
  EXPECT_TRUE(w.form->Modified());
}

TEST(TilemapEditorForm, AFileThatIsNoMapLeavesTheEditorAsItWas) {
  // The texts give a map too large, a negative size, an out-of-range number, a zero tile width, a
  // tile of the wrong type, a text cut short, and an array instead of an object.
  const char* const hostile[] = {
      R"({"mapWidth": 100000, "mapHeight": 100000})",
      R"({"mapWidth": -1})",
      R"({"mapWidth": 1e300})",
      R"({"tileWidth": 0})",
      R"({"tiles": ["a"]})",
      R"({"mapWidth": 2, "mapHeight": 1, "tiles": [1,)",
      R"([1, 2])",
  };
  for (const char* text : hostile) {
    TilemapWindow w;
    w.openWithTileset();
    w.stroke({{0, 0}});
    w.form->SaveIfModified();
    const QString other = w.project.write("Maps/other.map", QByteArray(text));
    TProjectNode* node = w.project.model->AddTileMapNode(other, w.project.folder("Maps")->Id);
    // Loading fails with a message, and the open map, its path and its tiles stay. A new stroke
    // then saves to level.map, while other.map keeps its bytes.
    w.form->LoadMapNode(node->Id);
    EXPECT_TRUE(w.project.prompter.texts().last().startsWith(QStringLiteral("Error loading map: "))) << text;
    EXPECT_EQ(w.form->OpenMapNodeId(), w.mapNode->Id) << text;
    EXPECT_EQ(w.form->MapFilePath(), w.mapNode->FullPath) << text;
    EXPECT_EQ(w.tile(0, 0), 0) << text;
    w.stroke({{1, 0}});
    ASSERT_TRUE(w.form->SaveIfModified());
    EXPECT_EQ(w.project.read("Maps/other.map"), QByteArray(text)) << text;
  }
}

// A map node whose file is a FIFO or a link to a device is no empty map: it is
// refused at once, and the open map stays.
TEST(TilemapEditorForm, AMapThatIsNoRegularFileIsRefused) {
  // Each maker runs on a fresh window, and the same refusal message is expected for both.
  for (auto make : {&MakeFifo, &MakeLinkToDevZero}) {
    TilemapWindow w;
    w.openWithTileset();
    const QString path = w.project.path("Maps/odd.map");
    make(path.toStdString());
    TProjectNode* node = w.project.model->AddTileMapNode(path, w.project.folder("Maps")->Id);
    w.form->LoadMapNode(node->Id);
    EXPECT_EQ(Text(w.project.prompter.texts().last()), "Error loading map: not a regular file");
    EXPECT_EQ(w.form->OpenMapNodeId(), w.mapNode->Id);
  }
}

TEST(TilemapEditorForm, OpeningAMapResetsTheEditorAndReportsWhatItCannotShow) {
  TilemapWindow w;
  w.openWithTileset();
  // The editor is put in cell values mode before the lost map opens, to show that opening resets
  // the mode and the layer.
  w.child<QComboBox>("cbMapMode")->setCurrentIndex(2);
  w.form->SaveIfModified();
  // A map whose tileset node is gone and whose mode name is unknown.
  const QString path = w.project.write("Maps/lost.map", R"({"mode": "foo", "tilesetNodeID": 999, "mapWidth": 2,
      "mapHeight": 1, "tiles": [300, 1]})");
  TProjectNode* node = w.project.model->AddTileMapNode(path, w.project.folder("Maps")->Id);
  // Node 999 is missing, so there is no tileset and no tiles, and the unknown mode falls back to
  // tiles. The status lists both problems and counts one tile above 254 (the 300); the map stays
  // unmodified.
  w.form->LoadMapNode(node->Id);
  EXPECT_EQ(w.form->OpenMapNodeId(), node->Id);
  EXPECT_TRUE(w.form->State().Tileset.isNull());
  EXPECT_EQ(w.form->State().TileCount(), 0);
  EXPECT_EQ(w.model().MapMode, kModeTiles);
  EXPECT_EQ(w.form->State().ActiveLayer, kLayerTiles);
  EXPECT_EQ(w.model().TilesetNodeID, 999);
  EXPECT_TRUE(w.status().contains(QStringLiteral("(node 999) is not in the project; the palette is empty."))) << Text(w.status());
  EXPECT_TRUE(w.status().contains(QStringLiteral("1 tiles have index > 254 (max found: 300): the build cannot export this map.")));
  EXPECT_FALSE(w.form->Modified());
  // Saving writes the tileset id back unchanged.
  w.stroke({{1, 0}}, Qt::RightButton);
  ASSERT_TRUE(w.form->SaveIfModified());
  TTilemap saved;
  ASSERT_TRUE(ReadMapText(w.project.read("Maps/lost.map"), saved, nullptr));
  EXPECT_EQ(saved.TilesetNodeID, 999);
  EXPECT_EQ(saved.Tiles, (std::vector<int16_t>{300, -1}));
}

TEST(TilemapEditorForm, PaletteTilesPastTheExportLimitAreNotPainted) {
  TilemapWindow w;
  // 16 x 17 tiles: tiles 255 and up are on the last row.
  TestTileset(16, 17).save(w.project.path("Images/big.png"));
  TProjectNode* big = w.project.model->AddImageNode(w.project.path("Images/big.png"), w.project.folder("Images")->Id);
  w.form->LoadMapNode(w.mapNode->Id);
  ASSERT_TRUE(w.form->LoadTileset(big->Id));
  w.clickPalette(QPoint(15 * 16 + 3, 15 * 16 + 3));
  EXPECT_EQ(w.form->State().SelectedTile, 255);
  EXPECT_EQ(w.status(), QStringLiteral("Tile 255 cannot be painted: the build exports tiles 0 to 254 only."));
  // Neither the brush nor the bucket paints tile 255. Tile 254, one column to the left, paints
  // normally.
  w.stroke({{0, 0}});
  w.click("btToolBucket");
  w.stroke({{1, 1}});
  EXPECT_EQ(w.tile(0, 0), -1);
  EXPECT_EQ(w.tile(1, 1), -1);
  w.clickPalette(QPoint(14 * 16 + 3, 15 * 16 + 3));
  w.stroke({{1, 1}});
  EXPECT_EQ(w.tile(1, 1), 254);
}

}  // namespace
