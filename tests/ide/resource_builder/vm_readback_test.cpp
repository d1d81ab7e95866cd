// What a build exports, read back by the VM itself: a program compiled into
// Build/Flash loads the exported picture, grid maps and sprite with Bitmap,
// GridMap and Sprite and prints what it finds.
#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>

#include "ide/shell/core/build/resource_builder.h"
#include "ide/support/log_recorder.h"
#include "ide/support/run_tool.h"
#include "ide/support/temp_project.h"

namespace {

QString BinDir() { return QStringLiteral(ZORV_TEST_BIN_DIR); }

TEST(VmReadback, ExportedAssetsLoadInTheVm) {
  TempProject project;
  LogRecorder log;
  auto& model = *project.model;

  // A picture with four quadrants, exported with its own palette.
  QImage picture(4, 2, QImage::Format_ARGB32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) picture.setPixel(x, y, x < 2 ? (y == 0 ? 0xFFFF0000 : 0xFF0000FF) : 0xFFFFFFFF);
  ASSERT_TRUE(picture.save(project.path("Images/photo.png")));
  TProjectNode* photo = model.AddImageNode(project.path("Images/photo.png"), 1);
  photo->SaveToData = true;
  photo->PaletteOption = 2;

  // A sprite of two frames cut from it: red 2 x 1 and white 2 x 2.
  project.write("Sprites/hero.spr",
                QString(R"({ "imageNodeID" : %1, "animation" : { "fps" : 10, "isTransparent" : true, )"
                        R"("backgroundColor" : 16711935 }, "regions" : [{ "x" : 0, "y" : 0, "width" : 2, "height" : 1 }, )"
                        R"({ "x" : 2, "y" : 0, "width" : 2, "height" : 2 }] })")
                    .arg(photo->Id)
                    .toUtf8());
  model.AddSpriteNode(project.path("Sprites/hero.spr"), 2);
  project.write("Maps/level1.map", R"({ "mapWidth" : 3, "mapHeight" : 2, "mode" : "tiles_cellvalues", )"
                                   R"("tiles" : [0, 1, -1, 2, 254, -1], "cellValues" : [0, 0, 7, 7, 0, 9] })");
  model.AddTileMapNode(project.path("Maps/level1.map"), 3);
  TResourceBuilder builder(model);
  ASSERT_TRUE(builder.BuildAll()) << Text(log.texts().join('\n'));

  // The program runs from Build/Flash, where the assets were exported.
  const QString flash = BuildFlashFolder(project.dir());
  project.write("Code/check.zrv", R"(use Display
use Draw
use Bitmap
use GridMap
use Sprite
var tiles = GridMap.load("flash:Maps/level1_tiles.gmap")
var cells = GridMap.load("flash:Maps/level1_cells.gmap")
println(tiles.width(), "x", tiles.height(), " ", tiles.tSize(), " ", tiles.get(0, 0), " ", tiles.get(1, 1), " ", tiles.find(255))
println(cells.get(2, 0), " ", cells.get(2, 1), " ", cells.count(7))
var hero = Sprite.load("flash:Sprites/hero.spr")
println(hero.frames, " ", hero.frameRate, " ", hero.width, "x", hero.height, " ", hero.collider)
Display.open(64, 64)
Draw.cls(0x000000)
Draw.bitmap(0, 0, Bitmap.load("flash:Images/photo.bmp", 0x123456))
Draw.getPixel(0, 0)
Draw.getPixel(1, 1)
Draw.getPixel(3, 1)
)");
  const QString compiled = RunTool(BinDir() + "/ZorvCompiler",
                               {"-i", project.path("Code/check.zrv"), "-o", flash + "/check.zxr"}, project.dir());
  ASSERT_TRUE(QFileInfo::exists(flash + "/check.zxr")) << Text(compiled);
  const QString output = RunTool(BinDir() + "/ZorvVM", {flash + "/check.zxr"}, flash);
  QStringList printed;
  for (const QString& line : output.split('\n')) printed << line.trimmed();
  EXPECT_TRUE(printed.contains("3x2 [16, 16] 0 254 [2, 0, 2, 1]")) << Text(output);
  EXPECT_TRUE(printed.contains("7 9 2")) << Text(output);
  EXPECT_TRUE(printed.contains("2 100 2x2 [0, 0, 2, 2]")) << Text(output);
  // The window is 16-bit: full green reads back as 254.
  const auto pixel = [&](const QString& report) {
    return std::any_of(printed.begin(), printed.end(), [&](const QString& line) {
      return line.startsWith("Color del p") && line.endsWith("xel en " + report);
    });
  };
  EXPECT_TRUE(pixel("(0, 0): R=255, G=0, B=0, A=255")) << Text(output);
  EXPECT_TRUE(pixel("(1, 1): R=0, G=0, B=255, A=255")) << Text(output);
  EXPECT_TRUE(pixel("(3, 1): R=255, G=254, B=255, A=255")) << Text(output);
  EXPECT_FALSE(output.contains("[ERROR]")) << Text(output);
}

}  // namespace
