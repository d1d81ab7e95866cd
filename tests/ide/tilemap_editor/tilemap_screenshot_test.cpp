// The window as a person sees it (saved only when ZORV_SCREENSHOT_DIR is set):
// a palette with a selected tile and a leftover strip, and a map at 200 % with
// tiles, cell-value hatches, tile numbers and the grid.
#include <gtest/gtest.h>

#include <QDir>

#include "ide/shell/views/widget_utils.h"
#include "tilemap_window.h"

namespace {

TEST(TilemapEditorForm, Screenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  TilemapWindow w;
  // 4 x 2 tiles and a 10-pixel strip that makes no column.
  TestTileset(4, 2, 10).save(w.project.path("Images/strip.png"));
  TProjectNode* strip = w.project.model->AddImageNode(w.project.path("Images/strip.png"), w.project.folder("Images")->Id);
  w.form->LoadMapNode(w.mapNode->Id);
  ASSERT_TRUE(w.form->LoadTileset(strip->Id));
  w.child<QComboBox>("cbMapMode")->setCurrentIndex(1);
  w.child<QCheckBox>("cbShowTileNumbers")->setChecked(true);
  for (int y = 0; y < 15; ++y) {
    for (int x = 0; x < 20; ++x) {
      w.form->State().SelectedTile = (x + y) % 8;
      if ((x * 3 + y) % 5 != 0) w.stroke({{x, y}});
    }
  }
  w.child<QComboBox>("cbActiveLayer")->setCurrentIndex(1);
  for (int x = 2; x < 9; ++x) w.stroke({{x, 3}});
  w.form->State().SelectedCellValue = 2;
  for (int y = 5; y < 9; ++y) w.stroke({{4, y}, {5, y}, {6, y}});
  w.child<QComboBox>("cbActiveLayer")->setCurrentIndex(0);
  w.form->SetPaletteZoom(3.0);
  w.clickPalette(QPoint(2 * 48 + 5, 48 + 5));  // tile 6
  w.click("btZoomIn");
  w.form->SetMapZoom(2.0);
  w.form->resize(1500, 900);
  w.form->show();
  QApplication::processEvents();
  ASSERT_TRUE(SaveWidgetPicture(w.form.get(), QDir(folder).filePath("tilemap_editor.png")));
}

}  // namespace
