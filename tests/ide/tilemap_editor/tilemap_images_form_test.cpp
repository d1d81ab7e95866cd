// Extract Tiles and Generate Tileset from the window: files, nodes, messages.
#include <gtest/gtest.h>

#include <QImageReader>
#include <QTemporaryDir>

#include "ide/editors/core/tilemap_file.h"
#include "tile_sheets.h"
#include "tilemap_window.h"

namespace {

// A tileset node holding image, under the "Images" folder.
TProjectNode* AddSheet(TilemapWindow& w, const QImage& image, const QString& name) {
  // The image is saved in Images and an image node is added under the Images folder node. The node
  // is added even when the save fails, which only fails the check.
  EXPECT_TRUE(image.save(w.project.path("Images/" + name)));
  return w.project.model->AddImageNode(w.project.path("Images/" + name), w.project.folder("Images")->Id);
}

// A release on the swatch arms the background pick, and the palette click at the given point
// supplies the colour.
void PickBackground(TilemapWindow& w, QPoint at) {
  TilemapWindow::mouse(w.child<QWidget>("shBackgroundColor"), QEvent::MouseButtonRelease, QPoint(2, 2), Qt::LeftButton,
                       Qt::NoButton);
  w.clickPalette(at);
}

TEST(TilemapImages, ExtractsTilesIntoANewTilesetOfTheProject) {
  TilemapWindow w;
  // Four figure tiles sit side by side with no gap. (15,0) is outside the figure, so it is
  // magenta.
  const QImage sheet = TileSheet(64, 16, {{0, 0}, {16, 0}, {32, 0}, {48, 0}}, kFigure);
  TProjectNode* node = AddSheet(w, sheet, QStringLiteral("forest.png"));
  w.form->LoadMapNode(w.mapNode->Id);
  ASSERT_TRUE(w.form->LoadTileset(node->Id));
  PickBackground(w, QPoint(15, 0));  // a magenta pixel
  ASSERT_EQ(ColorFromTColor(w.form->State().TilesetBackgroundColor), QColor(kMagenta));
  // Extraction writes <name>_extracted_16x16.png beside the sheet, here the same four tiles, so it
  // equals the sheet. It adds an image node under Images, makes it the map's tileset (modifying
  // the map), and explorerAsked becomes 1.
  w.click("btExtractTiles");
  ASSERT_TRUE(w.project.exists("Images/forest_extracted_16x16.png")) << Text(w.project.prompter.texts().join('\n'));
  const QImage packed(w.project.path("Images/forest_extracted_16x16.png"));
  EXPECT_EQ(packed.size(), QSize(64, 16));
  EXPECT_EQ(packed.convertToFormat(QImage::Format_ARGB32), sheet);
  TProjectNode* added = w.project.model->FindNodeByFileName(QStringLiteral("forest_extracted_16x16.png"));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->NodeType, pnImage);
  EXPECT_EQ(added->Parent, w.project.folder("Images"));
  EXPECT_EQ(w.model().TilesetNodeID, added->Id);
  EXPECT_EQ(w.child<QComboBox>("cbTilesetSelect")->currentData().toInt(), added->Id);
  EXPECT_TRUE(w.form->Modified());
  EXPECT_EQ(w.status(), QStringLiteral("Extracted 4 tiles of 16x16 to forest_extracted_16x16.png"));
  EXPECT_EQ(w.explorerAsked, 1);
  // Again from the new tileset (its background is still magenta).
  w.click("btExtractTiles");
  EXPECT_TRUE(w.project.exists("Images/forest_extracted_16x16_extracted_16x16.png"));
  ASSERT_TRUE(w.form->LoadTileset(node->Id));
  w.click("btExtractTiles");
  EXPECT_TRUE(w.project.exists("Images/forest_extracted_16x16_001.png"));
}

TEST(TilemapImages, SaysWhenMoreTilesWereFoundThanTheBuildCanExport) {
  TilemapWindow w;
  std::vector<QPoint> places;
  // 256 full tiles sit at a 17-pixel pitch, so a magenta line parts each tile from its neighbours;
  // (16,0) lies on that line.
  for (int i = 0; i < 256; ++i) places.emplace_back(i % 16 * 17, i / 16 * 17);
  TProjectNode* node = AddSheet(w, TileSheet(272, 272, places), QStringLiteral("many.png"));
  w.form->LoadMapNode(w.mapNode->Id);
  ASSERT_TRUE(w.form->LoadTileset(node->Id));
  PickBackground(w, QPoint(16, 0));
  // All 256 tiles are packed at 16 pixels each, 256 x 256 in total, and the status adds that tiles
  // from 255 on cannot be exported.
  w.click("btExtractTiles");
  EXPECT_EQ(w.status(), QStringLiteral("Extracted 256 tiles of 16x16 to many_extracted_16x16.png (tiles from 255 on cannot be exported)"));
  EXPECT_EQ(QImage(w.project.path("Images/many_extracted_16x16.png")).size(), QSize(256, 256));
}

TEST(TilemapImages, TheFileGoesWhereItsNodeGoes) {
  TilemapWindow w;
  // A folder named "images" earlier in the tree than the base folder.
  TProjectNode* code = w.project.folder("Code");
  TProjectNode* art = w.project.model->AddFolderNode(QStringLiteral("images"), code->Id);
  // The tiles are at x 0 and x 32, so (20,3) is background.
  TProjectNode* node = AddSheet(w, TileSheet(64, 16, {{0, 0}, {32, 0}}), QStringLiteral("cave.png"));
  w.form->LoadMapNode(w.mapNode->Id);
  ASSERT_TRUE(w.form->LoadTileset(node->Id));
  PickBackground(w, QPoint(20, 3));
  // The output file and its node go to the images folder under Code, not to the Images base folder
  // that holds the sheet.
  w.click("btExtractTiles");
  TProjectNode* added = w.project.model->FindNodeByFileName(QStringLiteral("cave_extracted_16x16.png"));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Parent, art);
  EXPECT_TRUE(QFileInfo::exists(art->FullPath + QStringLiteral("/cave_extracted_16x16.png")));
  EXPECT_FALSE(w.project.exists("Images/cave_extracted_16x16.png"));
}

// The extracted tileset is a file the window makes on its own: never through
// a link. A name a link holds is taken (even one that names nothing); a link
// as the folder is refused, naming it. What the links name stays untouched.
TEST(TilemapImages, TheExtractedTilesetNeverGoesThroughALink) {
  QTemporaryDir outside;
  TilemapWindow w;
  TProjectNode* node = AddSheet(w, TileSheet(64, 16, {{0, 0}, {32, 0}}), QStringLiteral("cave.png"));
  w.form->LoadMapNode(w.mapNode->Id);
  ASSERT_TRUE(w.form->LoadTileset(node->Id));
  PickBackground(w, QPoint(20, 3));

  // A link as the file, naming nothing.
  ASSERT_TRUE(QFile::link(outside.path() + "/named", w.project.path("Images/cave_extracted_16x16.png")));
  // The dangling link counts as a taken name, so the output gets _001. The link stays, and nothing
  // is created at what it names.
  w.click("btExtractTiles");
  EXPECT_TRUE(QFileInfo(w.project.path("Images/cave_extracted_16x16_001.png")).isFile());
  EXPECT_TRUE(QFileInfo(w.project.path("Images/cave_extracted_16x16.png")).isSymLink());
  EXPECT_FALSE(QFileInfo::exists(outside.path() + "/named"));

  // A link as the folder the file goes into (the first "images" folder).
  TProjectNode* art = w.project.model->AddFolderNode(QStringLiteral("images"), w.project.folder("Code")->Id);
  // The folder node's directory is replaced by a link to the outside folder.
  ASSERT_TRUE(QDir(art->FullPath).removeRecursively());
  ASSERT_TRUE(QFile::link(outside.path(), art->FullPath));
  ASSERT_TRUE(w.form->LoadTileset(node->Id));
  // The node count is taken first, to show that the refused extraction adds none.
  const size_t nodes = w.project.model->NodeById.size();
  w.click("btExtractTiles");
  EXPECT_TRUE(QDir(outside.path()).isEmpty());
  EXPECT_EQ(w.project.model->NodeById.size(), nodes);
  EXPECT_EQ(w.project.prompter.texts().last(), QStringLiteral("Could not save %1/cave_extracted_16x16.png: %1 is a symbolic link (refused)")
                                                   .arg(art->FullPath));
}

TEST(TilemapImages, ExtractionRefusals) {
  TilemapWindow w;
  w.click("btExtractTiles");
  EXPECT_EQ(w.project.prompter.texts().last(), QStringLiteral("First, load a tileset image."));
  // Black background on a sheet without black: one component, no tile.
  TProjectNode* node = AddSheet(w, TileSheet(64, 48, {{0, 0}, {32, 16}}), QStringLiteral("plain.png"));
  w.form->LoadMapNode(w.mapNode->Id);
  ASSERT_TRUE(w.form->LoadTileset(node->Id));
  w.click("btExtractTiles");
  EXPECT_EQ(w.project.prompter.texts().last(), QStringLiteral("No 16x16 tiles were found using the selected background color."));
  // An empty ProjectName alone brings the no-project message, although the folder and the tileset
  // are still there.
  w.project.model->ProjectName.clear();
  w.click("btExtractTiles");
  EXPECT_EQ(w.project.prompter.texts().last(), QStringLiteral("No project is loaded."));
}

TEST(TilemapImages, GeneratesTheMapImage) {
  TilemapWindow w;
  w.click("btGenerateTileset");
  EXPECT_EQ(w.project.prompter.texts().last(), QStringLiteral("No tileset loaded."));
  w.openWithTileset();
  w.form->State().SelectedTile = 6;
  w.stroke({{0, 0}, {1, 0}});
  // The save dialog is answered with a path without an extension, and ".png" is added to it.
  w.project.prompter.answerText(w.project.path("level"));
  w.click("btGenerateTileset");
  // The second-to-last prompt is the save dialog; the last one is the success message.
  const ScriptedPrompter::Prompt& dialog = w.project.prompter.prompts()[w.project.prompter.prompts().size() - 2];
  EXPECT_EQ(dialog.caption, QStringLiteral("Save Generated Tileset"));
  EXPECT_EQ(w.project.prompter.texts().last(), QStringLiteral("Tileset saved successfully in: ") + w.project.path("level.png"));
  // The image is the map at 16-pixel cells, 320 x 240. (20,5) lies in cell (1,0), which holds tile
  // 6; (40,5) lies in empty cell (2,0), which is transparent. No node is added.
  const QImage image(w.project.path("level.png"));
  ASSERT_EQ(image.size(), QSize(320, 240));
  EXPECT_EQ(image.pixel(20, 5), TestTileColor(6));
  EXPECT_EQ(qAlpha(image.pixel(40, 5)), 0);
  EXPECT_EQ(w.project.model->FindNodeByFileName(QStringLiteral("level.png")), nullptr);
  // Cancel writes nothing.
  w.project.prompter.answerText(QString());
  w.click("btGenerateTileset");
  // A bare extension in the project folder is the file an empty answer would have made.
  EXPECT_FALSE(w.project.exists(".png"));
}

TEST(TilemapImages, RefusesAMapImageBeyondTheSizeLimitAndReportsSaveFailures) {
  TilemapWindow w;
  w.openWithTileset();
  w.child<QSpinBox>("edMapWidth")->setValue(256);
  w.child<QSpinBox>("edMapHeight")->setValue(256);
  w.click("btnResizeMap");
  w.child<QSpinBox>("edTileWidth")->setValue(128);
  w.child<QSpinBox>("edTileHeight")->setValue(128);
  // 256 cells of 128 pixels make 32768 pixels a side. The refusal is the only new prompt, so no
  // save dialog opens.
  const size_t before = w.project.prompter.prompts().size();
  w.click("btGenerateTileset");
  ASSERT_EQ(w.project.prompter.prompts().size(), before + 1);
  EXPECT_TRUE(w.project.prompter.texts().last().startsWith(QStringLiteral("The map's image would be 32768 x 32768 pixels")));
  // A file that cannot be written: a message, nothing claimed.
  w.child<QSpinBox>("edTileWidth")->setValue(16);
  w.child<QSpinBox>("edTileHeight")->setValue(16);
  w.child<QSpinBox>("edMapWidth")->setValue(20);
  w.child<QSpinBox>("edMapHeight")->setValue(15);
  w.click("btnResizeMap");
  // taken/file is a file, so a path under it cannot be written, and only an error is shown.
  w.project.write("taken/file");
  w.project.prompter.answerText(w.project.path("taken/file/level.png"));
  w.click("btGenerateTileset");
  EXPECT_TRUE(w.project.prompter.texts().last().startsWith(QStringLiteral("Could not save "))) << Text(w.project.prompter.texts().last());
}

}  // namespace
