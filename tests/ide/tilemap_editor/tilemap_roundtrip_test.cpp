// A map painted in the window, saved, exported by the resource builder and
// loaded by the VM with GridMap.load: the editor, the builder and the VM
// agree on the file.
#include <gtest/gtest.h>

#include <QFile>
#include <QListWidget>

#include "ide/shell/core/build/resource_builder.h"
#include "ide/support/log_recorder.h"
#include "ide/support/run_tool.h"
#include "tilemap_window.h"

namespace {

// A file that cannot be opened reads as the text <missing>, so a missing export shows up readably
// in the comparison failure.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(TilemapRoundTrip, PaintedMapIsExportedAndReadByTheVm) {
  TilemapWindow w;
  LogRecorder log;
  // 256 tiles: 16 columns, 16 rows.
  TestTileset(16, 16).save(w.project.path("Images/big.png"));
  // A 256-tile tileset lets tile 254 be painted, a value that only fits in one byte.
  TProjectNode* big = w.project.model->AddImageNode(w.project.path("Images/big.png"), w.project.folder("Images")->Id);
  // Renaming to level1.map gives the export names level1_tiles.gmap and level1_cells.gmap that the
  // checks and the script expect.
  ASSERT_TRUE(w.project.model->RenameNode(w.mapNode->Id, QStringLiteral("level1.map")) != nullptr);
  w.form->LoadMapNode(w.mapNode->Id);
  ASSERT_TRUE(w.form->LoadTileset(big->Id));
  w.child<QSpinBox>("edMapWidth")->setValue(3);
  w.child<QSpinBox>("edMapHeight")->setValue(2);
  // The spin boxes only stage the size; the resize button applies 3 x 2.
  w.click("btnResizeMap");
  w.child<QComboBox>("cbMapMode")->setCurrentIndex(1);
  // The palette has 16 columns of 16 pixels, so tile t sits at column t % 16 and row t / 16, and
  // the +3 lands inside it; tile 254 is clicked at (227, 243).
  auto paint = [&](int tile, int x, int y) {
    w.clickPalette(QPoint(tile % 16 * 16 + 3, tile / 16 * 16 + 3));
    w.stroke({{x, y}});
  };
  paint(0, 0, 0);
  paint(1, 1, 0);
  paint(2, 0, 1);
  paint(254, 1, 1);
  // The second layer holds cell values, which go into the cells file that the script reads.
  w.child<QComboBox>("cbActiveLayer")->setCurrentIndex(1);
  // Each value is first added with btnAddCellValue and then painted: 7 into (2,0) and (0,1), 9
  // into (2,1).
  for (auto [value, cells] : {std::pair<int, std::vector<QPoint>>{7, {{2, 0}, {0, 1}}}, {9, {{2, 1}}}}) {
    w.child<QSpinBox>("edCellValueID")->setValue(value);
    w.click("btnAddCellValue");
    for (QPoint cell : cells) w.stroke({cell});
  }
  w.click("btSave");
  ASSERT_FALSE(w.form->Modified());

  TResourceBuilder builder(*w.project.model);
  ASSERT_TRUE(builder.BuildAll()) << Text(log.texts().join('\n'));
  const QString flash = BuildFlashFolder(w.project.dir());
  // The tiles export has to match a checked-in reference byte for byte, while the cells export is
  // only checked to exist here and its content goes through the VM.
  EXPECT_EQ(ReadFile(flash + "/Maps/level1_tiles.gmap"),
            ReadFile(QStringLiteral(ZORV_TEST_SOURCE_DIR "/tests/programs/data/media_gridmap/level1_tiles.gmap")));
  ASSERT_TRUE(QFileInfo::exists(flash + "/Maps/level1_cells.gmap"));

  w.project.write("Code/check.zrv", R"(use GridMap
var tiles = GridMap.load("flash:Maps/level1_tiles.gmap")
var cells = GridMap.load("flash:Maps/level1_cells.gmap")
println(tiles.width(), "x", tiles.height(), " ", tiles.get(0, 0), " ", tiles.get(1, 0), " ", tiles.get(1, 1), " ", tiles.find(255))
println(cells.get(2, 0), " ", cells.get(2, 1), " ", cells.count(7))
)");
  const QString bin = QStringLiteral(ZORV_TEST_BIN_DIR);
  // The script is compiled into the flash folder, and the VM runs it from there, so the flash:
  // paths resolve to the exported files.
  const QString compiled = RunTool(bin + "/ZorvCompiler", {"-i", w.project.path("Code/check.zrv"), "-o", flash + "/check.zxr"},
                                   w.project.dir());
  ASSERT_TRUE(QFileInfo::exists(flash + "/check.zxr")) << Text(compiled);
  const QString output = RunTool(bin + "/ZorvVM", {flash + "/check.zxr"}, flash);
  QStringList printed;
  for (const QString& line : output.split('\n')) printed << line.trimmed();
  // The painted cells give 0, 1 and 254 at (0,0), (1,0) and (1,1); the list of find(255) names the
  // x,y of the two unpainted cells (2,0) and (2,1).
  EXPECT_TRUE(printed.contains("3x2 0 1 254 [2, 0, 2, 1]")) << Text(output);
  // The cells at (2,0) and (2,1) hold 7 and 9, and value 7 was painted into two cells.
  EXPECT_TRUE(printed.contains("7 9 2")) << Text(output);
}

}  // namespace
