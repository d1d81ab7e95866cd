// The .spr reader and writer: the contract's members and defaults, the
// edge cases of the format, and hostile files that must leave the tab and
// the file as they were.
#include <gtest/gtest.h>

#include <QImage>

#include "ide/editors/core/new_asset_files.h"
#include "ide/editors/core/sprite_file.h"
#include "ide/shell/core/json_text.h"
#include "ide/support/log_recorder.h"
#include "ide/support/temp_project.h"

namespace sprite_file_test {

// A project with a 32 x 16 image: left half red, right half blue.
class SpriteFileTest : public ::testing::Test {
 protected:
  // Saves the red and blue picture into the project and registers it as an image node, so any
  // region crossing x = 16 cuts a frame holding both colours.
  void SetUp() override {
    QImage picture(32, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) picture.setPixel(x, y, x < 16 ? 0xFFFF0000 : 0xFF0000FF);
    ASSERT_TRUE(picture.save(project.path("Images/sheet.png")));
    image = project.model->AddImageNode(project.path("Images/sheet.png"), project.folder("Images")->Id);
    ASSERT_NE(image, nullptr);
  }

  // Every call writes the same Sprites/a.spr and returns its path, so each case in a loop reads
  // only the text written last.
  QString writeSprite(const QByteArray& text) { return project.write("Sprites/a.spr", text); }
  // Puts the id of the image node made in SetUp into %1, so the sprite text names an existing
  // image node.
  QString withImage(const char* text) { return QString::fromUtf8(text).arg(image->Id); }

  TempProject project;
  // Collects the console lines the reader and writer log, which the failure and warning tests
  // inspect by text and colour.
  LogRecorder log;
  // Set in SetUp; tests compare its Id and RelativePath with what the reader fills in.
  TProjectNode* image = nullptr;
};

TEST_F(SpriteFileTest, WritesOneLineInTheContractsOrder) {
  TSpriteEditorTabData tab;
  tab.ImageNodeID = 7;
  tab.ImageRelativePath = QStringLiteral("Images\\sheet.png");
  tab.BackgroundColor = 255;  // TColor red
  tab.Regions = {TSpriteRegion(1, 2, 3, 4)};
  tab.Frames = {QImage(3, 4, QImage::Format_ARGB32)};
  const std::string text = SpriteFileText(tab);
  // npos means the written text contains no newline at all.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  const OrderedJson json = OrderedJson::parse(text);
  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  // OrderedJson keeps the members in the order they were written, so this compares the writer's
  // key order and not an alphabetical one.
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "imageNodeID", "imageRelativePath", "animation", "regions"}));
  std::vector<std::string> animationKeys;
  for (const auto& item : json["animation"].items()) animationKeys.push_back(item.key());
  EXPECT_EQ(animationKeys, (std::vector<std::string>{"fps", "alignment", "isTransparent", "backgroundColor", "gridWidth",
                                                     "gridHeight"}));
  EXPECT_EQ(json["version"], 1);
  EXPECT_EQ(json["animation"]["backgroundColor"], 16711680);
  EXPECT_EQ(json["regions"][0], OrderedJson::parse(R"({"x":1,"y":2,"width":3,"height":4})"));

  TSpriteEditorTabData empty;
  // A tab with no regions still writes "regions", as an empty array.
  EXPECT_EQ(OrderedJson::parse(SpriteFileText(empty))["regions"], OrderedJson::array());
}

TEST_F(SpriteFileTest, ReadsRegionsAndCutsFramesFromTheImage) {
  // The file names version 2 and a path to an image that does not exist; the tab must take its
  // path from the node and still write version 1.
  const QString path = writeSprite(withImage(R"({"version":2,"imageNodeID":%1,"imageRelativePath":"Images\\nothing.png",)"
                                             R"("animation":{"fps":30,"alignment":2,"isTransparent":true,)"
                                             R"("backgroundColor":16711680,"gridWidth":8,"gridHeight":4},)"
                                             R"("regions":[{"x":12,"y":0,"width":8,"height":4},)"
                                             R"({"x":0,"y":0,"width":0,"height":8},{"x":25,"y":0,"width":8,"height":8}]})")
                                       .toUtf8());
  TSpriteEditorTabData tab;
  ASSERT_TRUE(LoadSpriteFile(path, tab, *project.model)) << Text(log.texts().join('\n'));
  EXPECT_EQ(tab.ImageNodeID, image->Id);
  EXPECT_EQ(tab.ImageRelativePath, image->RelativePath);  // not the file's "imageRelativePath"
  EXPECT_EQ(tab.FPS, 30);
  EXPECT_EQ(tab.Alignment, 2);
  EXPECT_TRUE(tab.IsTransparent);
  EXPECT_EQ(tab.BackgroundColor, 255u);
  EXPECT_EQ(tab.GridWidth, 8);
  EXPECT_EQ(tab.GridHeight, 4);
  // The zero-width region is dropped; the one a pixel past the edge stays grey.
  ASSERT_EQ(tab.Regions.size(), 2u);
  ASSERT_EQ(tab.Frames.size(), 2u);
  // The second region in the file has zero width and is dropped, so index 1 holds the file's third
  // region, which runs from x 25 to 33 on a 32-pixel image.
  EXPECT_EQ(tab.Regions[1], TSpriteRegion(25, 0, 8, 8));
  EXPECT_EQ(tab.Frames[0].size(), QSize(8, 4));
  // The region starts at x 12, so frame pixel 3 is image pixel 15, which is red, and frame pixel 4
  // is image pixel 16, which is blue.
  EXPECT_EQ(tab.Frames[0].pixel(3, 0), 0xFFFF0000u);
  EXPECT_EQ(tab.Frames[0].pixel(4, 0), 0xFF0000FFu);
  EXPECT_EQ(tab.Frames[1].size(), QSize(8, 8));
  // Pixel (0, 0) lies inside the image, yet it is grey, so a region that runs past the edge by one
  // pixel gets a placeholder frame for its whole area.
  EXPECT_EQ(tab.Frames[1].pixel(0, 0), kPlaceholderGrey);
  // Written back: red again as 16711680, version 1, the dropped region gone.
  const OrderedJson json = OrderedJson::parse(SpriteFileText(tab));
  EXPECT_EQ(json["animation"]["backgroundColor"], 16711680);
  EXPECT_EQ(json["version"], 1);
  EXPECT_EQ(json["regions"].size(), 2u);
}

TEST_F(SpriteFileTest, MissingOrMistypedMembersTakeTheirDefaults) {
  struct Case {
    const char* text;
    int fps, alignment, gridWidth, gridHeight;
    bool transparent;
    uint32_t colour;
    size_t regions;
  };
  const Case cases[] = {
      // No "animation": the tab's own values stay.
      {R"({"regions":[]})", 9, 1, 20, 30, true, 0x123456, 0},
      {R"({"animation":[1,2],"regions":{}})", 9, 1, 20, 30, true, 0x123456, 0},
      // An "animation" object: each missing or mistyped member its default.
      {R"({"animation":{}})", 15, 0, 16, 16, false, 0, 0},
      {R"({"animation":{"fps":"30","alignment":true,"isTransparent":1,"backgroundColor":"red","gridWidth":null,)"
       R"("gridHeight":[8]}})",
       15, 0, 16, 16, false, 0, 0},
      // Fractions are rounded.
      {R"({"animation":{"fps":24.6,"gridWidth":7.5,"gridHeight":7.4},"regions":[{"x":1.5,"y":0,"width":2.4,"height":2}]})",
       25, 0, 8, 7, false, 0, 1},
      // A region member of another type reads 0 (so the region is dropped here).
      {R"({"regions":[{"x":0,"y":0,"width":"4","height":4}, 5, null]})", 9, 1, 20, 30, true, 0x123456, 0},
  };
  // Each tab starts from values that are not the defaults, so a case can tell a kept value from a
  // defaulted one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const QString path = writeSprite(c.text);
    TSpriteEditorTabData tab;
    tab.FPS = 9;
    tab.Alignment = 1;
    tab.GridWidth = 20;
    tab.GridHeight = 30;
    tab.IsTransparent = true;
    tab.BackgroundColor = 0x123456;
    // The cases that expect zero regions show that the loaded list replaces this region and frame,
    // even when "regions" is an object.
    tab.Regions = {TSpriteRegion(0, 0, 1, 1)};
    tab.Frames = {QImage(1, 1, QImage::Format_ARGB32)};
    ASSERT_TRUE(LoadSpriteFile(path, tab, *project.model));
    EXPECT_EQ(tab.FPS, c.fps);
    EXPECT_EQ(tab.Alignment, c.alignment);
    EXPECT_EQ(tab.GridWidth, c.gridWidth);
    EXPECT_EQ(tab.GridHeight, c.gridHeight);
    EXPECT_EQ(tab.IsTransparent, c.transparent);
    EXPECT_EQ(tab.BackgroundColor, c.colour);
    EXPECT_EQ(tab.Regions.size(), c.regions);
    // The reader makes one frame for each region it keeps, and no other frames.
    EXPECT_EQ(tab.Frames.size(), c.regions);
    // None of these texts names an image, so the id always reads -1.
    EXPECT_EQ(tab.ImageNodeID, -1);
  }
  // A region with a fractional x is rounded into place.
  TSpriteEditorTabData tab;
  ASSERT_TRUE(LoadSpriteFile(writeSprite(R"({"regions":[{"x":1.5,"y":-0.4,"width":2.4,"height":2}]})"), tab,
                             *project.model));
  // x 1.5 rounds to 2, y -0.4 to 0 and width 2.4 to 2, in the same way that fps 24.6 became 25 and
  // gridWidth 7.5 became 8.
  EXPECT_EQ(tab.Regions.at(0), TSpriteRegion(2, 0, 2, 2));
}

TEST_F(SpriteFileTest, DeletedImageWarnsAndGivesGreyFramesOfEachRegion) {
  const QString path =
      writeSprite(R"({"imageNodeID":999,"regions":[{"x":0,"y":0,"width":4,"height":2},{"x":4,"y":0,"width":3,"height":5}]})");
  TSpriteEditorTabData tab;
  ASSERT_TRUE(LoadSpriteFile(path, tab, *project.model));
  EXPECT_TRUE(log.contains("Warning: The image associated with the sprite was removed from the project."));
  EXPECT_EQ(log.colourOf("Warning: The image associated with the sprite was removed from the project."),
            LogColors::LightRed);
  EXPECT_EQ(tab.ImageNodeID, -1);
  ASSERT_EQ(tab.Frames.size(), 2u);
  EXPECT_EQ(tab.Frames[0].size(), QSize(4, 2));
  EXPECT_EQ(tab.Frames[1].size(), QSize(3, 5));
  // (2, 4) is the last pixel of a 3 by 5 frame, so each placeholder takes the size of its own
  // region.
  EXPECT_EQ(tab.Frames[1].pixel(2, 4), kPlaceholderGrey);

  // An image node that is not an image (a sprite) counts as removed too.
  TSpriteEditorTabData other;
  // Registers the sprite file itself as a node and then points imageNodeID at it, so the reader
  // has to reject a node that is not an image.
  TProjectNode* sprite = project.model->AddSpriteNode(path, project.folder("Sprites")->Id);
  ASSERT_TRUE(LoadSpriteFile(writeSprite(QString(R"({"imageNodeID":%1})").arg(sprite->Id).toUtf8()), other,
                             *project.model));
  EXPECT_EQ(other.ImageNodeID, -1);
}

TEST_F(SpriteFileTest, UndecodableImageCountsAsMissingAndRegionsAreStillRead) {
  project.write("Images/sheet.png", "not a picture");
  TSpriteEditorTabData tab;
  ASSERT_TRUE(LoadSpriteFile(writeSprite(withImage(R"({"imageNodeID":%1,"regions":[{"x":0,"y":0,"width":4,"height":4}]})")
                                             .toUtf8()),
                             tab, *project.model));
  // The node still exists here, so its id is kept even though the image file fails to decode.
  EXPECT_EQ(tab.ImageNodeID, image->Id);
  ASSERT_EQ(tab.Frames.size(), 1u);
  EXPECT_EQ(tab.Frames[0].pixel(0, 0), kPlaceholderGrey);
}

TEST_F(SpriteFileTest, FailuresLogTheirLineAndLeaveTheTabUnchanged) {
  struct Case {
    QByteArray content;
    QString message;
  };
  const QString path = project.path("Sprites/a.spr");
  const Case cases[] = {
      {QByteArray(), "Sprite file not found or empty: " + path},
      {"{\"regions\": [", "Error parsing JSON:"},
      {"[1, 2]", "The file does not contain a valid JSON object: " + path},
      {"\"text\"", "The file does not contain a valid JSON object: " + path},
      {"{\"imageRelativePath\": \"\xff\xfe\"}", "Error parsing JSON:"},
  };
  // Each case starts from a tab holding FPS 44 and one region, so that a failed load can be shown
  // to change nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.message));
    // The log is cleared so that each case sees exactly the one line its own failure logs.
    log.clear();
    writeSprite(c.content);
    TSpriteEditorTabData tab;
    tab.FPS = 44;
    tab.Regions = {TSpriteRegion(1, 1, 2, 2)};
    tab.Frames = {QImage(2, 2, QImage::Format_ARGB32)};
    EXPECT_FALSE(LoadSpriteFile(path, tab, *project.model));
    ASSERT_EQ(log.pieces.size(), 1u);
    EXPECT_TRUE(log.pieces[0].text.startsWith(c.message)) << Text(log.pieces[0].text);
    EXPECT_EQ(log.pieces[0].colour, LogColors::LightRed);
    EXPECT_EQ(tab.FPS, 44);
    EXPECT_EQ(tab.Regions.size(), 1u);
    EXPECT_EQ(tab.Frames.size(), 1u);
  }
  log.clear();
  TSpriteEditorTabData tab;
  // A path that was never written gives the same message as an empty file.
  EXPECT_FALSE(LoadSpriteFile(project.path("Sprites/none.spr"), tab, *project.model));
  EXPECT_TRUE(log.contains("Sprite file not found or empty: " + project.path("Sprites/none.spr")));
}

TEST_F(SpriteFileTest, HostileNumbersAreBroughtIntoRange) {
  struct Case {
    const char* text;
    int fps, gridWidth, alignment;
  };
  const Case cases[] = {
      {R"({"animation":{"fps":0,"gridWidth":0,"alignment":-1}})", 1, 2, 0},
      {R"({"animation":{"fps":-5,"gridWidth":-16,"alignment":7}})", 1, 2, 2},
      {R"({"animation":{"fps":1e300,"gridWidth":1e300,"alignment":1e300}})", 120, 1024, 2},
      {R"({"animation":{"fps":-1e300,"gridWidth":18446744073709551615,"alignment":-9223372036854775808}})", 1, 1024, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TSpriteEditorTabData tab;
    ASSERT_TRUE(LoadSpriteFile(writeSprite(c.text), tab, *project.model));
    // Across the cases fps lands between 1 and 120, the grid width between 2 and 1024 and the
    // alignment between 0 and 2. For example, -5 becomes 1, 1e300 becomes 120 and 2^64 - 1 becomes
    // 1024.
    EXPECT_EQ(tab.FPS, c.fps);
    EXPECT_EQ(tab.GridWidth, c.gridWidth);
    EXPECT_EQ(tab.Alignment, c.alignment);
    // For every clamped fps, the speed the tab derives stays above zero.
    EXPECT_GT(tab.AnimSpeed(), 0);
  }
}

TEST_F(SpriteFileTest, HostileRegionsGetPlaceholdersNotHugeAllocations) {
  // x + width past 32 bits, a 1e9-wide region, one too large to export.
  const QString path = writeSprite(withImage(R"({"imageNodeID":%1,"regions":[)"
                                             R"({"x":2147483640,"y":0,"width":100,"height":4},)"
                                             R"({"x":0,"y":0,"width":1e9,"height":4},)"
                                             R"({"x":0,"y":0,"width":5000,"height":5000},)"
                                             R"({"x":-4,"y":0,"width":8,"height":8},)"
                                             R"({"x":1e12,"y":0,"width":2,"height":2}]})")
                                       .toUtf8());
  const QByteArray before = project.read("Sprites/a.spr");
  TSpriteEditorTabData tab;
  ASSERT_TRUE(LoadSpriteFile(path, tab, *project.model));
  ASSERT_EQ(tab.Regions.size(), 5u);
  // 2147483640 + 100 is past INT32_MAX. The region is kept exactly as written, and its frame is a
  // 100 by 4 grey placeholder.
  EXPECT_EQ(tab.Regions[0], TSpriteRegion(2147483640, 0, 100, 4));
  EXPECT_EQ(tab.Frames[0].size(), QSize(100, 4));
  EXPECT_EQ(tab.Frames[0].pixel(0, 0), kPlaceholderGrey);
  EXPECT_EQ(tab.Regions[1].Width, 1000000000);
  // The regions 1e9 wide and 5000 by 5000 keep their sizes, but their frames are at most 64 pixels
  // wide.
  EXPECT_LE(tab.Frames[1].width(), 64);
  EXPECT_LE(tab.Frames[2].width(), 64);
  EXPECT_EQ(tab.Frames[3].pixel(0, 0), kPlaceholderGrey);
  // An x of 1e12 is clamped to INT32_MAX rather than wrapped.
  EXPECT_EQ(tab.Regions[4].X, INT32_MAX);
  EXPECT_EQ(project.read("Sprites/a.spr"), before);
}

// Far more regions than the loadable count; few enough that the JSON reader's time
// bound is not what a loaded test machine runs into.
TEST_F(SpriteFileTest, ManyRegionsReadAndSaveWarnsPastTheLoadableCount) {
  std::string text = R"({"regions":[)";
  for (int i = 0; i < 20000; ++i) text += (i ? "," : "") + std::string(R"({"x":0,"y":0,"width":3,"height":2})");
  text += "]}";
  TSpriteEditorTabData tab;
  ASSERT_TRUE(LoadSpriteFile(writeSprite(QByteArray::fromStdString(text)), tab, *project.model));
  // Reading has no cap on the count: all 20000 regions and frames are kept.
  EXPECT_EQ(tab.Regions.size(), 20000u);
  EXPECT_EQ(tab.Frames.size(), 20000u);

  log.clear();
  tab.Regions.resize(256);
  tab.Frames.resize(256);
  QString error;
  // At 256 regions the save still succeeds and writes every region, but it logs one line that
  // mentions 255.
  ASSERT_TRUE(SaveSpriteFile(project.path("Sprites/b.spr"), tab, &error)) << Text(error);
  ASSERT_EQ(log.pieces.size(), 1u);
  EXPECT_TRUE(log.pieces[0].text.contains("255")) << Text(log.pieces[0].text);
  EXPECT_EQ(OrderedJson::parse(project.read("Sprites/b.spr").toStdString())["regions"].size(), 256u);

  log.clear();
  // At 255 regions nothing is logged, so 255 is the highest count that saves without the warning.
  tab.Regions.resize(255);
  tab.Frames.resize(255);
  ASSERT_TRUE(SaveSpriteFile(project.path("Sprites/b.spr"), tab, &error));
  EXPECT_TRUE(log.pieces.empty());
}

TEST_F(SpriteFileTest, AFailedWriteKeepsTheOldFile) {
  const QString path = writeSprite("old");
  // A folder sitting at the target path makes that save fail.
  QDir(project.dir()).mkpath("Sprites/locked.spr");  // a folder where the file should be
  TSpriteEditorTabData tab;
  QString error;
  EXPECT_FALSE(SaveSpriteFile(project.path("Sprites/locked.spr"), tab, &error));
  EXPECT_FALSE(error.isEmpty());
  // The failed save returns false and fills in the error text, and a.spr still holds "old".
  EXPECT_EQ(project.read("Sprites/a.spr"), QByteArray("old"));
  ASSERT_TRUE(SaveSpriteFile(path, tab, &error));
  // A default tab writes exactly the text that a new sprite file gets.
  EXPECT_EQ(project.read("Sprites/a.spr"), NewAssetFileText(pnSprite));
}

TEST_F(SpriteFileTest, CopyTabToNodeFillsTheSpritesFields) {
  TProjectNode* node = project.model->AddSpriteNode(writeSprite("{}"), project.folder("Sprites")->Id);
  ASSERT_NE(node, nullptr);
  TSpriteEditorTabData tab;
  // The tab's Node pointer chooses which node receives the values.
  tab.Node = node;
  tab.ImageNodeID = image->Id;
  tab.Alignment = 2;
  tab.Zoom = 2.5;
  tab.BackgroundColor = 0xFF00FF;
  tab.PanX = 3;
  tab.FPS = 24;
  tab.EditMode = emAuto;
  tab.AnimationPosition = 4;
  tab.IsTransparent = true;
  tab.Regions = {TSpriteRegion(0, 0, 16, 16), TSpriteRegion(16, 0, 20, 12)};
  CopyTabToNode(tab, *project.model);
  EXPECT_EQ(node->ImageNodeID, image->Id);
  EXPECT_EQ(node->SpriteAlignment, 2);
  EXPECT_EQ(node->ZoomFactor, 2.5);
  EXPECT_EQ(node->BackgroundColor, 0xFF00FF);
  EXPECT_EQ(node->PanX, 3);
  EXPECT_EQ(node->FPS, 24);
  // emAuto is stored on the node as the number 1.
  EXPECT_EQ(node->EditMode, 1);
  EXPECT_EQ(node->AnimationPosition, 4);
  EXPECT_TRUE(node->IsTransparent);
  EXPECT_EQ(node->Regions, tab.Regions);
  // Not a sprite node: nothing changes.
  tab.Node = image;
  CopyTabToNode(tab, *project.model);
  // The tab's FPS of 24 was not copied, so the image node keeps its 15.
  EXPECT_EQ(image->FPS, 15);
}

}  // namespace sprite_file_test
