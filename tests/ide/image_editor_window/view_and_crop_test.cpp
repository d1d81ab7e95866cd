// The image editor's view (fit, zoom, the wheel), the settings panel, crop
// mode and what a save writes.
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QWheelEvent>

#include "image_window.h"

namespace {

// The active page's client area made 420 x 320.
// (Less where the view needs scroll bars.)
void SizeClient(ImageWindow& w, QSize size = QSize(420, 320)) {
  // The window is made large enough to hold the fixed box. processEvents lets the layout apply the
  // size before the test measures anything.
  w.form->resize(1400, 1000);
  QScrollArea* box = w.form->ActiveScrollBox();
  box->setFixedSize(size);
  QApplication::processEvents();
}

void Wheel(QScrollArea* box, QPoint at, int delta, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
  // A vertical angle delta, with Ctrl by default, is sent straight to the viewport so that it is
  // handled before the call returns.
  QWheelEvent event(QPointF(at), box->viewport()->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                    modifiers, Qt::NoScrollPhase, false);
  QApplication::sendEvent(box->viewport(), &event);
}

TEST(ImageEditorView, FitZoomOnOpenAndTabSwitch) {
  ImageWindow w;
  w.form->OpenImageFile(w.external("a.png", Gradient(16, 16)));
  SizeClient(w);
  w.form->RefreshActiveView(true, true, true);
  ASSERT_EQ(w.form->ActiveScrollBox()->maximumViewportSize(), QSize(420, 320));
  // The fit is limited by the 320 px height: 300 / 16 = 18.75. The canvas sits at ((420 - 300) /
  // 2, (320 - 300) / 2) = (60, 10).
  EXPECT_DOUBLE_EQ(w.tab().Document->Zoom(), 18.75);
  EXPECT_EQ(w.form->ActiveCanvas()->size(), QSize(300, 300));
  EXPECT_EQ(w.form->ActiveCanvas()->pos(), QPoint(60, 10));
  EXPECT_TRUE(w.form->StatusText().contains("Zoom 1875%")) << Text(w.form->StatusText());
  w.form->btnZoomOutClick();
  // One zoom-out step from 18.75 gives 15.
  EXPECT_DOUBLE_EQ(w.tab().Document->Zoom(), 15.0);
  // Away and back: re-fitted.
  w.newImage();
  w.form->Pages()->setCurrentIndex(0);
  // Coming back to the tab fits the image again, which undoes the button zoom.
  EXPECT_DOUBLE_EQ(w.tab().Document->Zoom(), 18.75);
}

TEST(ImageEditorView, AHugeImageFitsAtAQuarter) {
  ImageWindow w;
  w.form->OpenImageFile(w.external("big.png", Gradient(4000, 3000)));
  SizeClient(w);
  w.form->RefreshActiveView(true, true, true);
  // 4000 x 3000 would fit near 0.1, but the zoom does not go below 0.25.
  EXPECT_DOUBLE_EQ(w.tab().Document->Zoom(), 0.25);
}

TEST(ImageEditorView, ZoomButtonsStepWithinTheLimits) {
  ImageWindow w;
  w.newImage();
  w.form->btnZoom100Click();
  w.form->btnZoomInClick();
  // One step in from 100% gives 1.25. Forty steps either way stop at the limits, 32 and 0.25.
  EXPECT_DOUBLE_EQ(w.tab().Document->Zoom(), 1.25);
  for (int i = 0; i < 40; ++i) w.form->btnZoomInClick();
  EXPECT_DOUBLE_EQ(w.tab().Document->Zoom(), 32);
  for (int i = 0; i < 40; ++i) w.form->btnZoomOutClick();
  EXPECT_DOUBLE_EQ(w.tab().Document->Zoom(), 0.25);
}

TEST(ImageEditorView, CtrlWheelZoomsAboutTheMouse) {
  ImageWindow w;
  w.form->OpenImageFile(w.external("a.png", Gradient(64, 64)));
  SizeClient(w);
  TImageEditorFinalDocument& document = *w.tab().Document;
  document.SetZoom(8);
  QScrollArea* box = w.form->ActiveScrollBox();
  box->horizontalScrollBar()->setValue(100);
  box->verticalScrollBar()->setValue(60);
  const QPoint mouse(200, 150);
  // The image coordinate under the mouse is (scroll + mouse - canvas offset) / zoom. With the
  // canvas offset at 0, at zoom 8 this gives (100 + 200) / 8 = 37.5 and (60 + 150) / 8 = 26.25.
  auto imagePoint = [&] {
    const QPoint view = w.form->ActiveCanvas()->pos();
    return QPointF((box->horizontalScrollBar()->value() + mouse.x() - view.x()) / document.Zoom(),
                   (box->verticalScrollBar()->value() + mouse.y() - view.y()) / document.Zoom());
  };
  const QPointF before = imagePoint();
  // A wheel notch of 120 changes the zoom from 8 to 10, and the scroll is adjusted so the same
  // image point stays under the mouse.
  Wheel(box, mouse, 120);
  EXPECT_DOUBLE_EQ(document.Zoom(), 10);
  EXPECT_NEAR(imagePoint().x(), before.x(), 0.1);
  EXPECT_NEAR(imagePoint().y(), before.y(), 0.1);
  Wheel(box, mouse, -120);
  EXPECT_DOUBLE_EQ(document.Zoom(), 8);
  EXPECT_NEAR(imagePoint().x(), before.x(), 0.15);
  // At 32 a wheel up does nothing; without Ctrl the zoom stays.
  document.SetZoom(32);
  const int scroll = box->horizontalScrollBar()->value();
  // At the 32 limit, a Ctrl wheel up changes neither the zoom nor the scroll. Without Ctrl the
  // wheel does not zoom.
  Wheel(box, mouse, 120);
  EXPECT_DOUBLE_EQ(document.Zoom(), 32);
  EXPECT_EQ(box->horizontalScrollBar()->value(), scroll);
  Wheel(box, mouse, -120, Qt::NoModifier);
  EXPECT_DOUBLE_EQ(document.Zoom(), 32);
}

TEST(ImageEditorView, CropModeDisablesTheToolsAndTheWheelOnlySteps) {
  ImageWindow w;
  w.form->OpenImageFile(w.external("a.png", Gradient(64, 64)));
  SizeClient(w);
  w.tab().Document->SetZoom(8);
  EXPECT_TRUE(w.enabled("tbPencil"));
  EXPECT_FALSE(w.enabled("EdWidth"));
  w.form->btnCropAreaClick();
  ASSERT_TRUE(w.tab().CropMode);
  // In crop mode the painting controls are disabled and the four crop fields are enabled.
  for (const char* name : {"tbPencil", "tbFill", "tbColorPicker", "spBrushSize", "chkShowGrid", "chkFilledShapes"})
    EXPECT_FALSE(w.enabled(name)) << name;
  for (const char* name : {"EdLeft", "EdTop", "EdWidth", "EdHeight"}) EXPECT_TRUE(w.enabled(name)) << name;
  EXPECT_TRUE(w.child<QPushButton>("btnCropArea")->isChecked());
  EXPECT_TRUE(w.form->ActiveCropView()->isVisible());
  EXPECT_FALSE(w.form->ActiveCanvas()->isVisible());
  // The crop view is the image size times the zoom: 64 * 8 = 512, and 64 * 10 = 640 after the
  // wheel notch.
  EXPECT_EQ(w.form->ActiveCropView()->size(), QSize(512, 512));
  QScrollArea* box = w.form->ActiveScrollBox();
  box->horizontalScrollBar()->setValue(40);
  Wheel(box, QPoint(300, 200), 120);
  EXPECT_DOUBLE_EQ(w.tab().Document->Zoom(), 10);
  EXPECT_EQ(w.form->ActiveCropView()->size(), QSize(640, 640));
  // Crop mode survives a tab switch; leaving it brings the tools back.
  w.newImage();
  EXPECT_TRUE(w.enabled("tbPencil"));
  w.form->Pages()->setCurrentIndex(0);
  EXPECT_TRUE(w.tab().CropMode);
  EXPECT_FALSE(w.enabled("tbPencil"));
  w.form->btnCropAreaClick();
  EXPECT_TRUE(w.enabled("tbPencil"));
  EXPECT_TRUE(w.form->ActiveCanvas()->isVisible());
}

TEST(ImageEditorCrop, FieldsAndTheView) {
  ImageWindow w;
  w.form->OpenImageFile(w.external("a.png", Gradient(40, 30)));
  w.form->btnCropAreaClick();
  EXPECT_EQ(w.child<QSpinBox>("EdWidth")->value(), 40);
  EXPECT_EQ(w.child<QSpinBox>("EdHeight")->value(), 30);
  w.child<QSpinBox>("EdLeft")->setValue(5);
  w.child<QSpinBox>("EdTop")->setValue(6);
  // The smallest width the field takes is 1, so the area becomes (5, 6, 1, 30).
  w.child<QSpinBox>("EdWidth")->setValue(0);  // becomes 1
  EXPECT_EQ(w.child<QSpinBox>("EdWidth")->value(), 1);
  EXPECT_EQ(w.form->ActiveCropView()->SelectedArea(), QRect(5, 6, 1, 30));
  w.child<QSpinBox>("EdWidth")->setValue(10);
  w.child<QSpinBox>("EdHeight")->setValue(8);
  // CropEdges hold left, top, right and bottom: 5 + 10 = 15 and 6 + 8 = 14.
  EXPECT_EQ(w.tab().CropRect, (CropEdges{5, 6, 15, 14}));
  // The view reports its own edits the same way.
  w.form->ActiveCropView()->SetArea(QRect(2, 3, 4, 5));
  EXPECT_EQ(w.child<QSpinBox>("EdLeft")->value(), 2);
  EXPECT_EQ(w.child<QSpinBox>("EdHeight")->value(), 5);
  // An area of (2, 3, 4, 5) set from the view gives edges (2, 3, 6, 8).
  EXPECT_EQ(w.tab().CropRect, (CropEdges{2, 3, 6, 8}));
}

TEST(ImageEditorCrop, DraggingTheAreaByMouse) {
  ImageWindow w;
  w.form->OpenImageFile(w.external("a.png", Gradient(40, 30)));
  w.tab().Document->SetZoom(4);
  w.form->btnCropAreaClick();
  TImageCropView* view = w.form->ActiveCropView();
  view->SetArea(QRect(10, 10, 10, 10));
  auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
  };
  // The bottom-right handle, dragged 5 image pixels right and down.
  EXPECT_EQ(view->HitTest(QPoint(80, 80)), 4);
  mouse(QEvent::MouseButtonPress, QPoint(80, 80), Qt::LeftButton);
  mouse(QEvent::MouseMove, QPoint(100, 100), Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, QPoint(100, 100), Qt::NoButton);
  EXPECT_EQ(view->SelectedArea(), QRect(10, 10, 15, 15));
  // Moved from inside, partly out of the image.
  mouse(QEvent::MouseButtonPress, QPoint(60, 60), Qt::LeftButton);
  // A press inside the area moves it. 80 px right and 60 px up are 20 and -15 image pixels, so the
  // area may leave the image.
  mouse(QEvent::MouseMove, QPoint(60 + 4 * 20, 60 - 4 * 15), Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, QPoint(60 + 4 * 20, 60 - 4 * 15), Qt::NoButton);
  EXPECT_EQ(view->SelectedArea(), QRect(30, -5, 15, 15));
  EXPECT_EQ(w.tab().CropRect, (CropEdges{30, -5, 45, 10}));
  // Saved: clamped into the image.
  const QString out = w.project.root() + "/crop.png";
  w.prompter().answerText(out);
  ASSERT_TRUE(w.form->btnSaveAsClick());
  // Saving clips (30, -5, 15, 15) to the 40 x 30 image, which leaves (30, 0, 10, 10).
  EXPECT_EQ(Read(out), Gradient(40, 30).copy(30, 0, 10, 10));
}

TEST(ImageEditorSettings, OutputSizeMarksModifiedPaletteAndBuildDoNot) {
  ImageWindow w;
  TProjectNode* node = w.addImage("a.png", Gradient(8, 8));
  w.form->OpenProjectImageNode(node->Id);
  // The checkbox writes through to both the node and the tab.
  w.child<QCheckBox>("cbSaveToData")->click();
  EXPECT_EQ(node->SaveToData, w.tab().IncludeInBuild);
  w.child<QWidget>("rgPaletteOptions")->findChildren<QRadioButton*>()[2]->click();
  // The third radio button gives option 3, which is stored in the node. Neither this change nor
  // the checkbox marks the image modified.
  EXPECT_EQ(w.tab().PaletteOption, 3);
  EXPECT_EQ(node->PaletteOption, 3);
  EXPECT_FALSE(w.tab().Document->Modified());
  EXPECT_EQ(w.caption(0), "a.png");
  // The output width marks the tab modified and is written to the node's Width.
  w.child<QSpinBox>("EdOutWidth")->setValue(16);
  EXPECT_TRUE(w.tab().Document->Modified());
  EXPECT_EQ(w.caption(0), "* a.png");
  EXPECT_EQ(node->Width, 16);
  // Past the size limit: refused.
  w.child<QSpinBox>("EdOutHeight")->setValue(16384);
  w.child<QSpinBox>("EdOutWidth")->setValue(16384);
  EXPECT_EQ(w.messages().last(), "The image can be at most 16384 pixels a side and 33554432 pixels in all.");
  EXPECT_LE(int64_t{w.tab().OutputWidth} * w.tab().OutputHeight, int64_t{1} << 25);
  EXPECT_EQ(w.child<QSpinBox>("EdOutWidth")->value(), w.tab().OutputWidth);
}

TEST(ImageEditorSettings, ToolsBrushAndColours) {
  ImageWindow w;
  w.newImage();
  w.child<QPushButton>("tbFill")->click();
  EXPECT_EQ(w.form->CurrentTool(), iftFill);
  EXPECT_EQ(w.form->ActiveCanvas()->CurrentTool(), iftFill);
  w.newImage();
  // The chosen tool carries over to the canvas of a newly made tab.
  EXPECT_EQ(w.form->ActiveCanvas()->CurrentTool(), iftFill);
  w.child<QSpinBox>("spBrushSize")->setValue(5);
  EXPECT_EQ(w.tab().Document->BrushSize(), 5);
  w.child<QCheckBox>("chkFilledShapes")->setChecked(true);
  EXPECT_TRUE(w.tab().Document->FilledShapes());
  // The text answer "#123456" becomes the opaque colour 0xFF123456. A Cancel leaves the background
  // black.
  w.prompter().answerText("#123456");
  w.form->ForegroundColorClick();
  EXPECT_EQ(w.tab().Document->ForegroundColor(), 0xFF123456u);
  w.prompter().answerCancel();
  w.form->BackgroundColorClick();
  EXPECT_EQ(w.tab().Document->BackgroundColor(), 0xFF000000u);
}

TEST(ImageEditorSettings, ResizeCanvasThroughThePrompt) {
  ImageWindow w;
  w.newImage(QString(), 8, 8, 0xFFFFFFFF, 0xFF0000FF);
  // The width prompt refuses "abc", "0", "-5" and "20000" and asks again. It accepts " 64 " once
  // trimmed, and "10" becomes the height. The Cancel on the colour fills the new area with the old
  // background, blue.
  for (const char* answer : {"abc", "0", "-5", "20000", " 64 ", "10"}) w.prompter().answerText(QLatin1String(answer));
  w.prompter().answerCancel();  // the colour: the old fill
  w.form->btnResizeCanvasClick();
  const QImage& image = w.tab().Document->Bitmap();
  EXPECT_EQ(image.size(), QSize(64, 10));
  EXPECT_EQ(image.pixel(63, 9), 0xFF0000FFu);
  EXPECT_EQ(w.tab().OutputWidth, 64);
  // No answer is left over, so each queued answer was used by a prompt.
  EXPECT_EQ(w.prompter().unansweredCount(), 0);
}

TEST(ImageEditorSave, CropModeWritesTheRectangleAndUndoGivesTheOriginal) {
  ImageWindow w;
  const QImage original = Gradient(40, 30);
  const QString path = w.external("a.png", original);
  w.form->OpenImageFile(path);
  w.tab().OutputWidth = 100;  // ignored in crop mode
  w.form->btnCropAreaClick();
  w.form->ActiveCropView()->SetArea(QRect(4, 5, 12, 7));
  // The crop-mode save writes only the rectangle and makes it the new bitmap. The crop then covers
  // the whole image, and OutputWidth follows it (12) instead of the 100 set earlier.
  ASSERT_TRUE(w.form->btnSaveClick());
  EXPECT_EQ(Read(path), original.copy(4, 5, 12, 7));
  EXPECT_EQ(w.tab().Document->Bitmap(), original.copy(4, 5, 12, 7));
  EXPECT_EQ(w.tab().CropRect, (CropEdges{0, 0, 12, 7}));
  EXPECT_EQ(w.form->ActiveCropView()->SelectedArea(), QRect(0, 0, 12, 7));
  EXPECT_EQ(w.tab().OutputWidth, 12);
  EXPECT_FALSE(w.tab().Document->Modified());
  ASSERT_TRUE(w.enabled("btnUndo"));
  // Undo brings back the uncropped bitmap, which no longer matches the file, so the tab is
  // modified again.
  w.child<QPushButton>("btnUndo")->click();
  EXPECT_EQ(w.tab().Document->Bitmap(), original);
  EXPECT_TRUE(w.tab().Document->Modified());
}

TEST(ImageEditorSave, AnotherOutputSizeResamplesAndUndoGivesTheOriginal) {
  ImageWindow w;
  const QImage original = Gradient(10, 10);
  const QString path = w.external("a.bmp", original);
  w.form->OpenImageFile(path);
  w.child<QSpinBox>("EdOutWidth")->setValue(20);
  w.child<QSpinBox>("EdOutHeight")->setValue(5);
  // A save at an output size different from the bitmap resamples both the file and the bitmap, and
  // clears the modified mark. Undo goes back to the original pixels.
  ASSERT_TRUE(w.form->btnSaveClick());
  const QImage written = Read(path);
  EXPECT_EQ(written.size(), QSize(20, 5));
  EXPECT_EQ(w.tab().Document->Bitmap().size(), QSize(20, 5));
  EXPECT_EQ(w.caption(0), "a.bmp");
  w.tab().Document->Undo();
  EXPECT_EQ(w.tab().Document->Bitmap(), original);
}

TEST(ImageEditorSave, AFailedSaveKeepsTheTabAndTheFile) {
  ImageWindow w;
  w.newImage();
  w.touch();
  for (const char* name : {"/picture.tga", "/noextension"}) {
    w.prompter().clear();
    // Neither an unsupported extension nor a missing extension can be saved. Each gives one
    // message and no file, and the tab stays untitled and modified.
    w.prompter().answerText(w.project.root() + name);
    EXPECT_FALSE(w.form->btnSaveClick());
    ASSERT_EQ(w.messages().size(), 1);
    EXPECT_TRUE(w.messages()[0].startsWith("Could not save the image: ")) << Text(w.messages()[0]);
    EXPECT_FALSE(QFileInfo::exists(w.project.root() + name));
  }
  EXPECT_TRUE(w.tab().Document->Modified());
  EXPECT_TRUE(w.tab().FilePath.isEmpty());
  EXPECT_EQ(w.caption(0), "* Untitled 1");
  // Over an existing file whose folder cannot take the new one.
  const QString path = w.external("keep.png", Gradient(3, 3));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();
  w.form->OpenImageFile(path);
  w.touch();
  // With an output width of 20000, the size check fails before anything is written, so the file
  // keeps its bytes.
  w.tab().OutputWidth = 20000;  // over the limit: refused before anything is written
  EXPECT_FALSE(w.form->btnSaveClick());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
  EXPECT_EQ(w.messages().last(),
            "Could not save the image: The image can be at most 16384 pixels a side and 33554432 pixels in all.");
}

}  // namespace

namespace {

TEST(ImageEditorView, AResizeRestartsTheFitTimer) {
  ImageWindow w;
  w.form->OpenImageFile(w.external("a.png", Gradient(16, 16)));
  // The fit timer is single-shot with a 150 ms interval, and a resize of the window starts it
  // again.
  QTimer& timer = w.form->FitTimer();
  EXPECT_TRUE(timer.isSingleShot());
  EXPECT_EQ(timer.interval(), 150);
  timer.stop();
  w.form->resize(1100, 760);
  QApplication::processEvents();
  EXPECT_TRUE(timer.isActive());
  const double zoom = w.tab().Document->Zoom();
  // Calling the timer's handler directly stops the timer and keeps the zoom. The canvas is centred
  // again: x = (client width - canvas width) / 2.
  w.form->DeferredFitTimer();
  EXPECT_FALSE(timer.isActive());
  EXPECT_DOUBLE_EQ(w.tab().Document->Zoom(), zoom);  // re-centred, not re-fitted
  const QSize client = w.form->ActiveScrollBox()->maximumViewportSize();
  EXPECT_EQ(w.form->ActiveCanvas()->x(), (client.width() - w.form->ActiveCanvas()->width()) / 2);
}

TEST(ImageEditorTabs, ADroppedTabStoresTheActiveTabsSettings) {
  ImageWindow w;
  TProjectNode* node = w.addImage("a.png", Gradient(8, 8));
  w.form->OpenProjectImageNode(node->Id);
  w.newImage();
  w.form->Pages()->setCurrentIndex(0);
  w.tab().PaletteOption = 2;  // not yet in the node
  // Moving a tab stores the active tab's settings, such as PaletteOption, into its node. TabAt
  // still follows the order the tabs were made in, not the order on the bar.
  w.form->Pages()->tabBar()->moveTab(0, 1);
  EXPECT_EQ(node->PaletteOption, 2);
  EXPECT_EQ(w.form->ActiveTab()->ProjectNodeId, node->Id);
  EXPECT_EQ(w.form->TabAt(0)->ProjectNodeId, node->Id);  // the list keeps its creation order
}

}  // namespace
