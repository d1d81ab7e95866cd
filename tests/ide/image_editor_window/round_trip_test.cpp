// Files the editor writes: a multi-frame GIF is replaced only when agreed, and
// project images saved as PNG and GIF go through the build into the VM.
#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include "ide/editors/core/image_file_writer.h"
#include "ide/shell/core/build/resource_builder.h"
#include "ide/support/run_tool.h"
#include "image_window.h"

namespace {

// The folder holding the ZorvCompiler and ZorvVM programs, fixed when the tests are built through
// the ZORV_TEST_BIN_DIR macro.
QString BinDir() { return QStringLiteral(ZORV_TEST_BIN_DIR); }

// Two GIF frames, written by the editor's encoder for the first and patched
// into a two-image file by repeating the image block.
QByteArray TwoFrameGif() {
  // A 4 x 4 image filled with opaque red, so the frame copied below shows red at every pixel once
  // it is read back.
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(0xFFFF0000);
  QByteArray data;
  QString error;
  EXPECT_TRUE(EncodeImageForPath(image, "x.gif", &data, &error));
  // Header 6 + screen 7 + colour table 768, then the frame up to the trailer.
  const qsizetype frameStart = 6 + 7 + 768;
  // Takes the bytes from offset 781 up to, but not including, the last byte (the trailer). For an
  // encoded file of N bytes, the frame is N - 782 bytes long.
  const QByteArray frame = data.mid(frameStart, data.size() - frameStart - 1);
  // The header and colour table are kept once and the frame is written twice, followed by a new
  // ';' trailer byte, which makes ImageFileFrameCount report 2.
  return data.left(frameStart) + frame + frame + QByteArray(1, ';');
}

// Opening shows the first frame. After an edit, a No to the replace question makes the save return
// false and leaves both frames and the modified flag in place. A Yes writes a single frame holding
// the edit.
TEST(ImageEditorFiles, AMultiFrameGifIsReplacedOnlyWhenAgreed) {
  ImageWindow w;
  const QString path = w.project.root() + "/anim.gif";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(TwoFrameGif());
  file.close();
  ASSERT_EQ(ImageFileFrameCount(path), 2);
  ASSERT_NE(w.form->OpenImageFile(path), nullptr);
  EXPECT_EQ(w.tab().Document->Bitmap().pixel(0, 0), 0xFFFF0000u);
  w.touch(QPoint(1, 1), 0xFF00FF00);
  // The queued answer goes to the question the save asks before it overwrites a file with more
  // than one frame.
  w.prompter().answerNo();
  EXPECT_FALSE(w.form->btnSaveClick());
  EXPECT_EQ(ImageFileFrameCount(path), 2);
  EXPECT_TRUE(w.tab().Document->Modified());
  w.prompter().answerYes();
  EXPECT_TRUE(w.form->btnSaveClick());
  EXPECT_EQ(ImageFileFrameCount(path), 1);
  EXPECT_EQ(Read(path).pixel(1, 1), 0xFF00FF00u);
}

TEST(ImageEditorFiles, SavedProjectImagesLoadInTheVm) {
  ImageWindow w;
  QImage picture(4, 2, QImage::Format_ARGB32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) picture.setPixel(x, y, x < 2 ? (y == 0 ? 0xFFFF0000 : 0xFF0000FF) : 0xFFFFFFFF);
  TProjectNode* png = w.addImage("pic.png", picture);
  TProjectNode* gif = w.addImage("anim.gif", picture);  // a PNG under a .gif name until saved
  // Each node is opened, its pixel (3, 1) is painted green and Save to data is checked, and the
  // save must set the node's SaveToData flag.
  for (TProjectNode* node : {png, gif}) {
    w.form->OpenProjectImageNode(node->Id);
    w.touch(QPoint(3, 1), 0xFF00FF00);
    w.child<QCheckBox>("cbSaveToData")->setChecked(true);
    ASSERT_TRUE(w.form->btnSaveClick()) << Text(w.messages().join('\n'));
    EXPECT_TRUE(node->SaveToData);
  }
  QFile gifFile(gif->FullPath);
  ASSERT_TRUE(gifFile.open(QIODevice::ReadOnly));
  // The GIF89a signature shows that the save re-encoded the PNG bytes that had been stored under
  // the .gif name.
  EXPECT_EQ(gifFile.read(6), QByteArray("GIF89a"));

  TResourceBuilder builder(*w.project.model);
  ASSERT_TRUE(builder.BuildAll()) << Text(w.log.texts().join('\n'));
  const QString flash = BuildFlashFolder(w.project.dir());
  // Both built images are loaded by their .bmp names from the flash folder, pic at (0, 0) and anim
  // at (0, 8). Screen pixels (0, 8) and (3, 9) are therefore anim's (0, 0) and (3, 1).
  w.project.write("Code/check.zrv", R"(use Display
use Draw
use Bitmap
Display.open(64, 64)
Draw.cls(0x000000)
Draw.bitmap(0, 0, Bitmap.load("flash:Images/pic.bmp", 0x123456))
Draw.bitmap(0, 8, Bitmap.load("flash:Images/anim.bmp", 0x123456))
Draw.getPixel(0, 0)
Draw.getPixel(1, 1)
Draw.getPixel(3, 1)
Draw.getPixel(0, 8)
Draw.getPixel(3, 9)
)");
  // The compiler output is kept so that it can be shown if the .zxr file is missing.
  const QString compiled = RunTool(BinDir() + "/ZorvCompiler", {"-i", w.project.path("Code/check.zrv"), "-o", flash + "/check.zxr"},
                                   w.project.dir());
  ASSERT_TRUE(QFileInfo::exists(flash + "/check.zxr")) << Text(compiled);
  // The VM runs with the flash folder as its working directory.
  const QString output = RunTool(BinDir() + "/ZorvVM", {flash + "/check.zxr"}, flash);
  // Matches a trimmed output line by its fixed start and by an end that holds the coordinates and
  // channel values.
  auto pixel = [&](const QString& report) {
    for (const QString& line : output.split('\n'))
      if (line.trimmed().startsWith("Color del p") && line.trimmed().endsWith("xel en " + report)) return true;
    return false;
  };
  EXPECT_TRUE(pixel("(0, 0): R=255, G=0, B=0, A=255")) << Text(output);
  EXPECT_TRUE(pixel("(1, 1): R=0, G=0, B=255, A=255")) << Text(output);
  // The painted green pixel is expected back with G=254.
  EXPECT_TRUE(pixel("(3, 1): R=0, G=254, B=0, A=255")) << Text(output);
  EXPECT_TRUE(pixel("(0, 8): R=255, G=0, B=0, A=255")) << Text(output);
  EXPECT_TRUE(pixel("(3, 9): R=0, G=254, B=0, A=255")) << Text(output);
  // Any line containing [ERROR] anywhere in the VM output fails the test.
  EXPECT_FALSE(output.contains("[ERROR]")) << Text(output);
}

}  // namespace
