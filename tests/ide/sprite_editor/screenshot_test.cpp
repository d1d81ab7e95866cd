// The sprite editor for a person to look at: a sheet at 200 % with the grid
// and the hovered cell, four frames in the strip with the current number's
// bar, and the preview with "Remove background" over its checkerboard.
#include <QCheckBox>
#include <QDir>

#include "ide/shell/views/widget_utils.h"
#include "sprite_window.h"

namespace {

TEST(SpriteEditorWindow, Screenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  SpriteWindow w;
  TProjectNode* node = w.addSprite("hero.spr", w.spriteText());
  w.form->show();
  w.form->OpenSpriteNode(node->Id);
  w.click("btZoomIn");
  w.form->ActiveGrid()->SetZoom(2.0);
  w.click("btZoomOut");
  w.click("btZoomIn");  // 200 % as the buttons show it
  for (QPoint cell : {QPoint(5, 5), QPoint(40, 5), QPoint(70, 5), QPoint(100, 40)}) w.clickGrid(cell);
  w.child<QCheckBox>("cbClearBackground")->setChecked(true);
  w.child<QSpinBox>("edCellSize")->setValue(4);
  w.click("btNextFrame");
  w.click("btNextFrame");
  SpriteWindow::mouse(w.form->ActiveGrid(), QEvent::MouseMove, QPoint(75, 40), Qt::NoButton, Qt::NoButton);
  QApplication::processEvents();
  EXPECT_EQ(w.form->Strip()->Layout().frames.size(), 4u);
  EXPECT_TRUE(SaveWidgetPicture(w.form.get(), QDir(folder).filePath("sprite_editor.png")));
}

}  // namespace
