// A sprite cut in the editor, saved, exported by the build and loaded by the
// VM: frame count, size, rate and the keyed background. Colours are ones that
// stay distinct in the VM's 16-bit images.
#include <QComboBox>
#include <QRadioButton>

#include "ide/shell/core/build/resource_builder.h"
#include "ide/support/run_tool.h"
#include "sprite_window.h"

namespace {

TEST(SpriteRoundTrip, CutInTheEditorBuiltAndLoadedByTheVm) {
  SpriteWindow w;
  // A magenta sheet: a red 12 x 12 square in the cell at (0, 0) and a blue
  // 20 x 12 bar at (24, 2).
  QImage sheet(64, 32, QImage::Format_ARGB32);
  sheet.fill(kSheetMagenta);
  for (int y = 2; y < 14; ++y)
    for (int x = 2; x < 14; ++x) sheet.setPixel(x, y, 0xFFFF0000);
  for (int y = 2; y < 14; ++y)
    for (int x = 24; x < 44; ++x) sheet.setPixel(x, y, 0xFF0000FF);
  ASSERT_TRUE(sheet.save(w.project.path("Images/sheet.png")));

  w.project.prompter.answerText("hero");
  w.form->NewSprite();
  ASSERT_EQ(w.form->TabCount(), 1);
  auto* images = w.child<QComboBox>("cbImageSelect1");
  images->setCurrentIndex(images->findData(w.image->Id));
  EXPECT_EQ(w.tab().ImageNodeID, w.image->Id);
  EXPECT_EQ(w.tab().BackgroundColor, 0xFF00FFu);  // the guessed magenta
  w.clickGrid({5, 5});
  w.child<QComboBox>("cbSelectMode")->setCurrentText("Auto");
  w.clickGrid({30, 5});
  ASSERT_EQ(w.tab().Regions.size(), 2u);
  EXPECT_EQ(w.tab().Regions[1], TSpriteRegion(24, 2, 20, 12));
  w.child<QRadioButton>("rbAlignBottom")->click();
  w.child<QCheckBox>("cbClearBackground")->setChecked(true);
  w.child<QSpinBox>("edFps")->setValue(20);
  ASSERT_TRUE(w.form->SaveActiveTab());

  TResourceBuilder builder(*w.project.model);
  ASSERT_TRUE(builder.BuildAll()) << Text(w.log.texts().join('\n'));
  const QString flash = BuildFlashFolder(w.project.dir());
  w.project.write("Code/check.zrv", R"(use Display
use Draw
use Sprite
var hero = Sprite.load("flash:Sprites/hero.spr")
println(hero.frames, " ", hero.frameRate, " ", hero.width, "x", hero.height)
hero.pivot = [0, 0]
hero.frameRate = 0
Display.open(64, 64)
Draw.cls(0x808080)
Draw.sprite(hero)
Draw.getPixel(0, 0)
Draw.getPixel(7, 5)
hero.frame = 1
Draw.cls(0x808080)
Draw.sprite(hero)
Draw.getPixel(0, 3)
Draw.getPixel(0, 4)
)");
  const QString bin = QStringLiteral(ZORV_TEST_BIN_DIR);
  const QString compiled =
      RunTool(bin + "/ZorvCompiler", {"-i", w.project.path("Code/check.zrv"), "-o", flash + "/check.zxr"}, w.project.dir());
  ASSERT_TRUE(QFileInfo::exists(flash + "/check.zxr")) << Text(compiled);
  const QString output = RunTool(bin + "/ZorvVM", {flash + "/check.zxr"}, flash);
  QStringList printed;
  for (const QString& line : output.split('\n')) printed << line.trimmed();
  // Two frames of the largest region's width and height, 20 fps = 50 ms a frame.
  EXPECT_TRUE(printed.contains("2 50 20x16")) << Text(output);
  const auto pixel = [&](const QString& report) {
    return std::any_of(printed.begin(), printed.end(), [&](const QString& line) {
      return line.startsWith("Color del p") && line.endsWith("xel en " + report);
    });
  };
  // Frame 1: the magenta around the square is keyed out; frame 2 sits at the bottom.
  EXPECT_TRUE(pixel("(0, 0): R=128, G=128, B=128, A=255")) << Text(output);
  EXPECT_TRUE(pixel("(7, 5): R=255, G=0, B=0, A=255")) << Text(output);
  EXPECT_TRUE(pixel("(0, 3): R=128, G=128, B=128, A=255")) << Text(output);
  EXPECT_TRUE(pixel("(0, 4): R=0, G=0, B=255, A=255")) << Text(output);
  EXPECT_FALSE(output.contains("[ERROR]")) << Text(output);
}

}  // namespace
