// The New Image dialog and the screenshots of the window.
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

#include "ide/editors/views/new_image_dialog.h"
#include "ide/shell/views/widget_utils.h"
#include "image_window.h"

namespace {

// A zero width is refused with an "Invalid width" message: the result stays Rejected and the
// dialog stays open. A zero height is then refused the same way. The name comes back with
// surrounding whitespace trimmed. The background button takes the scripted "#00FF00", and
// cancelling the foreground picker keeps the starting white.
TEST(NewImageDialog, RefusesAZeroSizeAndReturnsTheFields) {
  TempProject project;
  TfrmNewFinalImage dialog;
  EXPECT_EQ(dialog.size(), QSize(538, 350));
  EXPECT_EQ(dialog.windowTitle(), "New Image");
  NewImageChoice start;
  dialog.SetChoice(start);
  auto* width = dialog.findChild<QSpinBox*>("spWidth");
  auto* height = dialog.findChild<QSpinBox*>("spHeight");
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(width->maximum(), 4096);
  dialog.show();
  // The value is typed into the spin box's line edit as a user would type it, and btnCreateClick
  // reads it from there.
  width->findChild<QLineEdit*>()->setText("0");
  dialog.btnCreateClick();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_EQ(project.prompter.prompts().size(), 1u);
  EXPECT_EQ(project.prompter.prompts()[0].caption, "Invalid width");
  EXPECT_EQ(project.prompter.prompts()[0].text, "Width must be greater than 0.");
  width->findChild<QLineEdit*>()->setText("48");
  height->findChild<QLineEdit*>()->setText("0");
  dialog.btnCreateClick();
  EXPECT_EQ(project.prompter.prompts().back().text, "Height must be greater than 0.");
  height->findChild<QLineEdit*>()->setText("24");
  dialog.findChild<QLineEdit*>("edtName")->setText(" \tsky\n ");
  // The prompter's answer is queued before the click that opens the colour prompt.
  project.prompter.answerText("#00FF00");
  dialog.findChild<QPushButton*>("pnlBackgroundColor")->click();
  project.prompter.answerCancel();
  dialog.findChild<QPushButton*>("pnlForegroundColor")->click();
  dialog.btnCreateClick();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const NewImageChoice choice = dialog.Choice();
  EXPECT_EQ(choice.name, "sky");
  EXPECT_EQ(choice.width, 48);
  EXPECT_EQ(choice.height, 24);
  EXPECT_EQ(choice.foreground, 0xFFFFFFFFu);
  EXPECT_EQ(choice.background, 0xFF00FF00u);
}

TEST(ImageEditorWindow, Screenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  ImageWindow w;
  w.form->resize(1280, 800);
  // The landscape opens as tab 0, and the new "sprite" image opens in a second tab that becomes
  // active.
  TProjectNode* node = w.addImage("landscape.png", Gradient(48, 32));
  w.form->OpenProjectImageNode(node->Id);
  w.newImage("sprite", 40, 28, 0xFFFFD000, 0xFF1E3A5F);
  TImageEditorFinalDocument& document = *w.tab().Document;
  document.SetZoom(8);
  document.SetShowGrid(true);
  // A house drawn pixel by pixel, then an ellipse being dragged.
  for (int y = 14; y < 26; ++y)
    for (int x = 8; x < 22; ++x) document.Bitmap().setPixel(x, y, 0xFFB04A2F);
  for (int y = 6; y < 14; ++y)
    for (int x = 15 - (y - 6); x <= 15 + (y - 6); ++x) document.Bitmap().setPixel(x, y, 0xFF6B2A1A);
  document.MarkModified();
  w.child<QPushButton>("tbEllipse")->click();
  TImageEditorFinalCanvas* canvas = w.form->ActiveCanvas();
  // Maps an image pixel to the centre of its 8 x 8 cell at zoom 8. For example, pixel (25, 4)
  // becomes view point (204, 36).
  auto mouse = [&](QEvent::Type type, QPoint image, Qt::MouseButtons buttons) {
    const QPoint at(image.x() * 8 + 4, image.y() * 8 + 4);
    QMouseEvent event(type, QPointF(at), canvas->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(canvas, &event);
  };
  mouse(QEvent::MouseButtonPress, QPoint(25, 4), Qt::LeftButton);
  mouse(QEvent::MouseMove, QPoint(36, 12), Qt::LeftButton);
  QApplication::processEvents();
  // The first screenshot is taken while the ellipse drag is still open, so the preview shows. The
  // release comes afterwards.
  EXPECT_TRUE(SaveWidgetPicture(w.form.get(), QDir(folder).filePath("image_editor.png")));
  mouse(QEvent::MouseButtonRelease, QPoint(36, 12), Qt::NoButton);

  // Switches back to the landscape tab so the crop area is shown on it.
  w.form->Pages()->setCurrentIndex(0);
  w.form->btnCropAreaClick();
  w.form->ActiveCropView()->SetArea(QRect(8, 6, 28, 18));
  QApplication::processEvents();
  EXPECT_TRUE(SaveWidgetPicture(w.form.get(), QDir(folder).filePath("image_editor_crop.png")));

  TfrmNewFinalImage dialog;
  // The dialog gets a filled-in choice so its fields show values in the third screenshot.
  dialog.SetChoice(NewImageChoice{"background", 320, 240, 0xFFFFFFFF, 0xFF000000});
  dialog.show();
  QApplication::processEvents();
  EXPECT_TRUE(SaveWidgetPicture(&dialog, QDir(folder).filePath("image_editor_new_image.png")));
}

}  // namespace
