// The build's asset export against projects in temporary folders: the files
// it writes (read back byte by byte), its report, and which problems skip an
// item and which stop the build.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <set>

#include "ide/shell/core/build/asset_formats.h"
#include "ide/shell/core/build/resource_builder.h"
#include "ide/support/log_recorder.h"
#include "ide/support/qt_test_main.h"
#include "ide/support/temp_project.h"

// Every test below runs under a QCoreApplication, the application type given to this macro.
ZORV_QT_TEST_MAIN(QCoreApplication)

namespace {

// A 24-bit BMP as the VM's reader takes it.
struct Bmp {
  // These keep their initial values when the data is not a BMP, so valid24() then fails:
  // compression stays -1 and bitsPerPixel stays 0.
  int width = 0, height = 0, bitsPerPixel = 0, compression = -1;
  QByteArray bytes;
  // Reads the BMP header fields at their standard offsets. 54 bytes is the 14-byte file header
  // plus the 40-byte info header, so shorter data or data not starting with "BM" leaves every
  // field unset.
  explicit Bmp(const QByteArray& data) : bytes(data) {
    if (data.size() < 54 || !data.startsWith("BM")) return;
    // The cast to int32_t keeps a negative height (a top-down BMP) negative, which pixel() relies
    // on to choose the row order.
    width = static_cast<int32_t>(u32(18));
    height = static_cast<int32_t>(u32(22));
    bitsPerPixel = u16(28);
    compression = static_cast<int>(u32(30));
  }
  // Little-endian reads from the raw bytes. Each byte goes through uint8_t first so that values of
  // 0x80 and above do not sign-extend.
  uint32_t u16(int at) const { return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8; }
  uint32_t u32(int at) const { return u16(at) | u16(at + 2) << 16; }
  // 0xRRGGBB of pixel (x, y), y from the top.
  uint32_t pixel(int x, int y) const {
    // Rows are padded to a multiple of 4 bytes, for example width 2 gives 6 bytes, rounded up to 8
    // by (6 + 3) & ~3.
    int rowSize = (width * 3 + 3) & ~3;
    // With a positive height the file stores rows bottom-up, so in a 16-row image y = 0 reads file
    // row 15.
    int row = height > 0 ? height - 1 - y : y;
    // The dword at offset 10 is where the pixel data starts. Each pixel takes 3 bytes.
    int at = static_cast<int>(u32(10)) + row * rowSize + x * 3;
    // Pixels are stored blue, green, red, so the bytes are reassembled in reverse to give
    // 0xRRGGBB.
    return uint8_t(bytes[at + 2]) << 16 | uint8_t(bytes[at + 1]) << 8 | uint8_t(bytes[at]);
  }
  bool valid24() const {
    int rowSize = (width * 3 + 3) & ~3;
    // Also requires the data to hold every padded row, so pixel() on a valid image never reads
    // past the end.
    return bitsPerPixel == 24 && compression == 0 && width > 0 && height > 0 &&
           bytes.size() >= static_cast<qsizetype>(u32(10)) + rowSize * height;
  }
};

// One build of an empty temporary project. Tests add nodes through the helpers, then call run()
// and inspect the flash folder and the recorded report.
class Build {
 public:
  // The project folder must exist on disk before images and JSON files are written into it.
  Build() { QDir().mkpath(project.dir()); }
  TempProject project;
  LogRecorder log;
  // Each source and output pair the music callback received, in call order. When it is empty, the
  // music step was never reached.
  std::vector<std::pair<QString, QString>> musicCompiled;
  QString musicError;  // non-empty: the compile fails with it

  bool run() {
    TResourceBuilder builder(*project.model, [this](const QString& source, const QString& output, QString& error) {
      musicCompiled.emplace_back(source, output);
      if (!musicError.isEmpty()) {
        error = musicError;
        return false;
      }
      QFile file(output);
      file.open(QIODevice::WriteOnly);
      file.write("\x10\x48\xB9");
      return true;
    });
    // The report lines go to log. The return value is the overall success that the report's
    // completion line also states.
    return builder.BuildAll();
  }
  // Paths are relative to Build/Flash under the project and use forward slashes, whereas the
  // report prints them with backslashes.
  QByteArray flash(const QString& relative) const { return project.read("Build/Flash/" + relative); }
  bool inFlash(const QString& relative) const { return project.exists("Build/Flash/" + relative); }

  // Saves the image in the format Qt picks from the file's suffix, creating any missing folders,
  // then adds it under the Images folder. The palette option and export flag are set on the node
  // after it is added.
  TProjectNode* addImage(const QString& relative, const QImage& image, int paletteOption, bool saveToData) {
    QDir().mkpath(QFileInfo(project.path(relative)).absolutePath());
    EXPECT_TRUE(image.save(project.path(relative)));
    TProjectNode* node = project.model->AddImageNode(project.path(relative), project.folder("Images")->Id);
    node->PaletteOption = paletteOption;
    node->SaveToData = saveToData;
    return node;
  }
  // Writes the sprite JSON under Sprites and registers it as a sprite node of the Sprites folder.
  TProjectNode* addSprite(const char* name, const QByteArray& json) {
    project.write(QString("Sprites/") + name, json);
    return project.model->AddSpriteNode(project.path(QString("Sprites/") + name), project.folder("Sprites")->Id);
  }
  // Same as addSprite, for tilemap JSON under Maps.
  TProjectNode* addMap(const char* name, const QByteArray& json) {
    project.write(QString("Maps/") + name, json);
    return project.model->AddTileMapNode(project.path(QString("Maps/") + name), project.folder("Maps")->Id);
  }
};


// With no nodes, every section header still appears in the report and the build succeeds.
TEST(ResourceBuilder, ProjectWithoutAssetsReportsEverySectionAndSucceeds) {
  Build build;
  ASSERT_TRUE(build.run());
  QStringList texts = build.log.texts();
  ASSERT_GE(texts.size(), 3);
  // This header line is checked only by its start and then removed, so the rest of the report can
  // be compared as one whole list.
  EXPECT_TRUE(texts[1].startsWith("Resource Builder Report - [")) << Text(texts[1]);
  texts.removeAt(1);
  const QString images = build.project.path("Build/Flash/Images");
  const QStringList expected = {
      QString(60, '='), QString(60, '='), "[1] Preparation:", "    - Initialization of image export...", "",
      "[2] Palette Extraction and Processing:", "    - Unified color palette to 256 colors successfully.", "",
      "[3] Image Export:", "", "[BUILDING SPRITES]", "  - Processing and exporting sprites...", "[BUILDING TILEMAPS]",
      "  - Processing and exporting tilemaps...", "[BUILDING MUSIC]", "  - Processing and exporting music...", "",
      QString(59, '='), "Resource Builder Completion: Success", QString(59, '=')};
  EXPECT_EQ(texts, expected);
  // Each colour is looked up by the text of a line. The separator of 60 '=' appears twice with the
  // same text.
  EXPECT_EQ(build.log.colourOf(QString(60, '=')), 0x0000FF);
  EXPECT_EQ(build.log.colourOf("[BUILDING SPRITES]"), 0x4B91D7);
  EXPECT_EQ(build.log.colourOf("Resource Builder Completion: Success"), 0xFFFF80);
  EXPECT_TRUE(QFileInfo(build.project.path("Build/Flash")).isDir());
  EXPECT_TRUE(QFileInfo(build.project.path("Build/sd")).isDir());
  // Both output folders are created, but the flash folder is left empty when there is nothing to
  // export.
  EXPECT_TRUE(QDir(build.project.path("Build/Flash")).isEmpty());
}

TEST(ResourceBuilder, TileMapsBecomeGmapFiles) {
  Build build;
  // A 3 x 2 map with six tile entries. Mode "tiles" writes only the tiles file, as the check below
  // shows.
  build.addMap("level1.map", R"({ "mapWidth" : 3, "mapHeight" : 2, "mode" : "tiles", "tiles" : [0, 1, -1, 2, 254, -1] })");
  build.addMap("walls.map", R"({ "mapWidth" : 2, "mapHeight" : 2, "tileWidth" : 8, "tileHeight" : 32, )"
                            R"("mode" : "collision", "collision" : [1, 0, 300, 2] })");
  build.addMap("both.map", R"({ "mapWidth" : 2, "mapHeight" : 1, "mode" : "tiles_cellvalues", "tiles" : [5], )"
                           R"("cellValues" : [7, 8, 9], "collision" : [1, 1] })");
  ASSERT_TRUE(build.run());

  // The expected file is 11 header bytes, one more byte, then one byte per cell.
  EXPECT_EQ(build.flash("Maps/level1_tiles.gmap"),
            QByteArray::fromHex("474D415001030002001010" "00" "0001FF02FEFF"));
  // The same bytes the VM's grid-map program test loads.
  QFile shared(QStringLiteral(ZORV_TEST_SOURCE_DIR "/tests/programs/data/media_gridmap/level1_tiles.gmap"));
  ASSERT_TRUE(shared.open(QIODevice::ReadOnly));
  EXPECT_EQ(build.flash("Maps/level1_tiles.gmap"), shared.readAll());
  EXPECT_FALSE(build.inFlash("Maps/level1_cells.gmap"));
  // 18 is the length expected above: 11 + 1 + 6 bytes, the six being the six cells of the 3 x 2
  // map.
  EXPECT_TRUE(build.log.contains("      + Exported: level1_tiles.gmap (18 bytes)"));
  // "collision" writes only the cells, from the older array name; values keep their low byte.
  EXPECT_FALSE(build.inFlash("Maps/walls_tiles.gmap"));
  // The collision value 300 is 0x12C, so only its low byte 0x2C is written. The map is 2 x 2, so
  // four cell bytes follow the header.
  EXPECT_EQ(build.flash("Maps/walls_cells.gmap"), QByteArray::fromHex("474D415001020002000820" "00" "0100" "2C02"));
  // Both files with the same header; cellValues wins over collision; a short array leaves 0xFF / 0.
  EXPECT_EQ(build.flash("Maps/both_tiles.gmap"), QByteArray::fromHex("474D415001020001001010" "00" "05FF"));
  // The map has 2 x 1 = 2 cells. "tiles" has one entry, so the second tile is FF. "cellValues"
  // supplies 7 and 8, its third entry is unused, and "collision" is ignored.
  EXPECT_EQ(build.flash("Maps/both_cells.gmap"), QByteArray::fromHex("474D415001020001001010" "00" "0708"));
}

// Every frame takes the largest region width and height. Each region is placed in its frame by the
// sprite's alignment, and the background colour fills the rest.
TEST(ResourceBuilder, SpriteFramesAreCenteredAndAligned) {
  Build build;
  QImage sheet(40, 16, QImage::Format_ARGB32);
  sheet.fill(qRgb(0x11, 0x22, 0x33));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) sheet.setPixel(x, y, qRgb(0xFF, 0, 0));  // region 0: red 16 x 16
  for (int y = 0; y < 12; ++y)
    for (int x = 16; x < 36; ++x) sheet.setPixel(x, y, qRgb(0, 0xFF, 0));  // region 1: green 20 x 12
  // The sheet is not exported itself (SaveToData false), but the sprite still reads its pixels.
  TProjectNode* image = build.addImage("Images/sheet.png", sheet, 1, false);
  build.addSprite("hero.spr", QString(R"({ "imageNodeID" : %1, "animation" : { "fps" : 10, "alignment" : 2, )"
                                      R"("isTransparent" : true, "backgroundColor" : 16711935 }, "regions" : [)"
                                      R"({ "x" : 0, "y" : 0, "width" : 16, "height" : 16 }, )"
                                      R"({ "x" : 16, "y" : 0, "width" : 20, "height" : 12 }] })")
                                  .arg(image->Id)
                                  .toUtf8());
  ASSERT_TRUE(build.run());

  Bmp first(build.flash("Sprites/hero_000.bmp"));
  Bmp second(build.flash("Sprites/hero_001.bmp"));
  ASSERT_TRUE(first.valid24());
  ASSERT_TRUE(second.valid24());
  // Width 20 is max(16, 20), and height 16 is max(16, 12).
  EXPECT_EQ(first.width, 20);
  EXPECT_EQ(first.height, 16);
  // 16 x 16 centred across, at the bottom: columns 2..17; the rest is the background.
  EXPECT_EQ(first.pixel(1, 0), 0xFF00FFu);
  EXPECT_EQ(first.pixel(2, 0), 0xFF0000u);
  EXPECT_EQ(first.pixel(17, 15), 0xFF0000u);
  EXPECT_EQ(first.pixel(18, 15), 0xFF00FFu);
  // 20 x 12 at the bottom: rows 4..15.
  EXPECT_EQ(second.pixel(0, 3), 0xFF00FFu);
  EXPECT_EQ(second.pixel(0, 4), 0x00FF00u);
  EXPECT_EQ(second.pixel(19, 15), 0x00FF00u);
  EXPECT_EQ(build.flash("Sprites/hero.json").toStdString(),
            R"({ "frameWidth" : 20, "frameHeight" : 16, "totalFrames" : 2, "fps" : 10, "suffix" : 3, "backgroundcolor" : 16711935 })");
  // The report names the file under \flash with backslashes, although it is written to
  // Build/Flash.
  EXPECT_TRUE(build.log.contains("      + Exported metadata to: \\flash\\Sprites\\hero.json"));
  EXPECT_FALSE(build.inFlash("Images/sheet.bmp"));  // SaveToData false
}

TEST(ResourceBuilder, SpriteAlignmentsAndDescription) {
  struct Case {
    int alignment;
    int redTop;  // first row of the 4-pixel-high piece in an 8-pixel frame
  };
  // Each frame is 4 x 8, the largest of a 4 x 4 and a 1 x 8 region. The red 4 x 4 piece goes to
  // row (8 - 4) / 2 = 2 for alignment 0, to 0 for 1 and to 4 for 2, and alignment 7 places it as 0
  // does.
  for (Case c : {Case{0, 2}, Case{1, 0}, Case{2, 4}, Case{7, 2}}) {
    Build build;
    QImage sheet(4, 8, QImage::Format_ARGB32);
    sheet.fill(qRgb(0, 0, 0xFF));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) sheet.setPixel(x, y, qRgb(0xFF, 0, 0));
    // Exported here, unlike the previous test. The frame checks do not depend on that.
    TProjectNode* image = build.addImage("Images/s.png", sheet, 1, true);
    build.addSprite("s.spr", QString(R"({ "imageNodeID" : %1, "animation" : { "alignment" : %2 }, "regions" : [)"
                                     R"({ "x" : 0, "y" : 0, "width" : 4, "height" : 4 }, { "x" : 0, "y" : 0, "width" : 1, "height" : 8 }] })")
                                 .arg(image->Id)
                                 .arg(c.alignment)
                                 .toUtf8());
    ASSERT_TRUE(build.run()) << c.alignment;
    Bmp frame(build.flash("Sprites/s_000.bmp"));
    ASSERT_TRUE(frame.valid24());
    EXPECT_EQ(frame.width, 4);
    EXPECT_EQ(frame.height, 8);
    // Only column 0 is read. Rows outside the red piece are black rather than the sheet's blue,
    // because the frame is filled with black and not taken from the sheet.
    for (int y = 0; y < 8; ++y) {
      bool red = y >= c.redTop && y < c.redTop + 4;
      EXPECT_EQ(frame.pixel(0, y), red ? 0xFF0000u : 0x000000u) << "alignment " << c.alignment << " row " << y;
    }
    // Not transparent: no "backgroundcolor"; fps defaults to 15.
    EXPECT_EQ(build.flash("Sprites/s.json").toStdString(),
              R"({ "frameWidth" : 4, "frameHeight" : 8, "totalFrames" : 2, "fps" : 15, "suffix" : 3 })");
  }
}

// Palette options as the report shows them: 1 keeps the original colours, 2 reduces one image to
// at most 256, and 3 shares one palette of at most 256 across all images set to 3.
TEST(ResourceBuilder, ImagesAreWrittenAs24BitBmpsWithTheirPalettes) {
  Build build;
  // 300 distinct colours: too many for one palette.
  QImage many(30, 10, QImage::Format_ARGB32);
  // The 300 colours are distinct: i and i + 256 share red and green, since 7 * 256 is 0 mod 256,
  // but their blue, i / 2, differs by 128.
  for (int i = 0; i < 300; ++i) many.setPixel(i % 30, i / 30, qRgb(i % 256, (i * 7) % 256, i / 2));
  QImage other(20, 20, QImage::Format_ARGB32);
  for (int i = 0; i < 400; ++i) other.setPixel(i % 20, i / 20, qRgb(255 - i % 256, i % 200, 90));
  QImage indexed(2, 1, QImage::Format_Indexed8);  // Qt would save this as an 8-bit BMP
  indexed.setColorTable({qRgb(1, 2, 3), qRgb(200, 100, 50)});
  indexed.setPixel(0, 0, 0);
  indexed.setPixel(1, 0, 1);
  build.addImage("Images/original.png", many, 1, true);
  build.addImage("Images/own.png", many, 2, true);
  build.addImage("Images/shared1.png", many, 3, true);
  build.addImage("Images/shared2.png", other, 3, true);
  // Not exported, yet its colours still feed the shared palette, as the report line "Extracting
  // color palette for unification from" shows.
  build.addImage("Images/unexported.png", other, 3, false);
  build.addImage("Images/indexed.bmp", indexed, 0, true);
  ASSERT_TRUE(build.run());

  auto colours = [](const Bmp& bmp) {
    std::set<uint32_t> set;
    for (int y = 0; y < bmp.height; ++y)
      for (int x = 0; x < bmp.width; ++x) set.insert(bmp.pixel(x, y));
    return set;
  };
  Bmp original(build.flash("Images/original.bmp"));
  ASSERT_TRUE(original.valid24());
  EXPECT_EQ(colours(original).size(), 300u);
  // Pixel (7, 0) is i = 7: red 7, green 49 = 0x31, blue 3, so 0x073103 survives unchanged under
  // option 1.
  EXPECT_EQ(original.pixel(7, 0), 0x073103u);
  Bmp own(build.flash("Images/own.bmp"));
  ASSERT_TRUE(own.valid24());
  EXPECT_LE(colours(own).size(), 256u);
  Bmp shared1(build.flash("Images/shared1.bmp")), shared2(build.flash("Images/shared2.bmp"));
  std::set<uint32_t> both = colours(shared1);
  for (uint32_t c : colours(shared2)) both.insert(c);
  // Only the combined set is bounded. Each image alone could be checked against 256 too, but the
  // union proves they share one palette.
  EXPECT_LE(both.size(), 256u);
  Bmp fromIndexed(build.flash("Images/indexed.bmp"));
  ASSERT_TRUE(fromIndexed.valid24());
  // Index 1 of the colour table is qRgb(200, 100, 50) = 0xC86432. The 8-bit source still comes out
  // as a 24-bit BMP.
  EXPECT_EQ(fromIndexed.pixel(1, 0), 0xC86432u);
  EXPECT_FALSE(build.inFlash("Images/unexported.bmp"));
  EXPECT_TRUE(build.log.contains("    - Extracting color palette for unification from: unexported.png"));
  EXPECT_TRUE(build.log.contains("    - Skipping image (SaveToData is false): unexported.png"));
  EXPECT_TRUE(build.log.contains("    - Keeping original palette for: original.png"));
  EXPECT_TRUE(build.log.contains("    - Exported image to \\flash\\Images\\own.bmp"));
  EXPECT_EQ(build.log.colourOf("    - Exported image to \\flash\\Images\\own.bmp"), 0xFFB114);
}

// Which problems skip an item and which stop the build.
TEST(ResourceBuilder, SkipAndAbortRules) {
  // prepare sets up the project before run(). An empty line means no particular report line is
  // checked for that case.
  struct Case {
    const char* what;
    std::function<void(Build&)> prepare;
    bool succeeds;
    QString line;  // a line the report must hold
  };
  // An 8 x 8 white sheet that is not exported itself. It returns the node id for the sprite JSON
  // to reference.
  auto sheet = [](Build& b) {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return b.addImage("Images/sheet.png", image, 1, false)->Id;
  };
  // One region covering the whole 8 x 8 sheet.
  const QString regions = R"("regions" : [{ "x" : 0, "y" : 0, "width" : 8, "height" : 8 }])";
  const Case cases[] = {
      {"image not exported", [](Build& b) { b.addImage("Images/a.png", QImage(2, 2, QImage::Format_RGB32), 1, false); },
       true, "    - Skipping image (SaveToData is false): a.png"},
      {"unreadable image",
       [](Build& b) {
         b.project.write("Images/bad.png", "not a picture");
         // The node is added directly with bytes Qt cannot read as an image, and it is marked for
         // export, so the image step fails the build.
         b.project.model->AddImageNode(b.project.path("Images/bad.png"), 1)->SaveToData = true;
       },
       false, ""},
      {"sprite without image", [&](Build& b) { b.addSprite("a.spr", ("{ \"imageNodeID\" : -1, " + regions + " }").toUtf8()); },
       true, "      WARNING: Sprite has no source image or regions defined. Skipping."},
      {"sprite without regions", [&](Build& b) { b.addSprite("a.spr", QString("{ \"imageNodeID\" : %1 }").arg(sheet(b)).toUtf8()); },
       true, "      WARNING: Sprite has no source image or regions defined. Skipping."},
      {"sprite image unknown", [&](Build& b) { b.addSprite("a.spr", ("{ \"imageNodeID\" : 77, " + regions + " }").toUtf8()); },
       false, "      ERROR: Source image for sprite not found."},
      {"sprite file missing",
       [](Build& b) { b.project.model->AddSpriteNode(b.project.path("Sprites/gone.spr"), 2); }, false, ""},
      {"sprite not JSON", [](Build& b) { b.addSprite("a.spr", "[1, 2"); }, false, "      ERROR: Invalid JSON in a.spr"},
      {"sprite frame cannot be written",
       [&](Build& b) {
         // The sprite lives in its own Anims folder node, so its frames go under
         // Build/Flash/Anims.
         b.project.write("Anims/a.spr", QString("{ \"imageNodeID\" : %1, %2 }").arg(sheet(b)).arg(regions).toUtf8());
         TProjectNode* folder = b.project.model->AddFolderNode("Anims", -1);
         b.project.model->AddSpriteNode(b.project.path("Anims/a.spr"), folder->Id);
         // A directory with the frame's file name makes writing that frame fail.
         QDir().mkpath(b.project.path("Build/Flash/Anims/a_000.bmp"));  // a folder where the frame goes
       },
       false, ""},
      {"map not exported", [](Build& b) { b.addMap("m.map", R"({ "saveToData" : false })"); }, true,
       "      - Skipping tilemap (saveToData is false): m.map"},
      {"map missing", [](Build& b) { b.project.model->AddTileMapNode(b.project.path("Maps/gone.map"), 3); }, false, ""},
      {"map not an object", [](Build& b) { b.addMap("m.map", "42"); }, false, "      ERROR: Invalid JSON in tilemap file"},
      {"map tile too large", [](Build& b) { b.addMap("m.map", R"({ "mapWidth" : 2, "mapHeight" : 1, "tiles" : [300, 255] })"); },
       false, "      ERROR: 2 tiles have index > 254 (max found: 300). Cannot export."},
      {"map entry not a number", [](Build& b) { b.addMap("m.map", R"({ "mapWidth" : 2, "mapHeight" : 1, "tiles" : [1, "x"] })"); },
       false, "      ERROR: Entry 1 of \"tiles\" is not a number."},
      {"map too large for GMAP", [](Build& b) { b.addMap("m.map", R"({ "mapWidth" : 70000, "mapHeight" : 1 })"); }, false, ""},
      {"music missing", [](Build& b) { b.project.model->AddMusicNode(b.project.path("Music/gone.zms"), 4); }, false, ""},
      {"music compile fails",
       [](Build& b) {
         b.project.write("Music/song.zms", "{}");
         b.project.model->AddMusicNode(b.project.path("Music/song.zms"), 4);
         b.musicError = "bad song";
       },
       false, "      ERROR: bad song"},
      {"music compiled",
       [](Build& b) {
         b.project.write("Music/song.zms", "{}");
         b.project.model->AddMusicNode(b.project.path("Music/song.zms"), 4);
       },
       true, "      + Exported: song.zmu (3 bytes)"},
  };
  for (const Case& c : cases) {
    Build build;
    c.prepare(build);
    EXPECT_EQ(build.run(), c.succeeds) << c.what;
    // The report ends with a separator line, so the completion line is second from last. value()
    // returns an empty string if the report is shorter than two lines.
    const QString last = build.log.texts().value(build.log.texts().size() - 2);
    EXPECT_EQ(Text(last), c.succeeds ? "Resource Builder Completion: Success" : "Resource Builder Completion: FAILED")
        << c.what;
    if (!c.line.isEmpty()) {
      EXPECT_TRUE(build.log.contains(c.line)) << c.what << ": " << Text(build.log.texts().join('\n'));
    }
  }
}

TEST(ResourceBuilder, AFailingSectionStopsTheLaterOnes) {
  Build build;
  // Tile 300 exceeds the limit of 254, so the tilemap section fails before music is built.
  build.addMap("m.map", R"({ "mapWidth" : 1, "mapHeight" : 1, "tiles" : [300] })");
  build.project.write("Music/song.zms", "{}");
  build.project.model->AddMusicNode(build.project.path("Music/song.zms"), 4);
  EXPECT_FALSE(build.run());
  EXPECT_TRUE(build.log.contains("      ERROR: 1 tiles have index > 254 (max found: 300). Cannot export."));
  EXPECT_FALSE(build.log.contains("[BUILDING MUSIC]"));
  // No compile was even attempted, not merely reported.
  EXPECT_TRUE(build.musicCompiled.empty());
}

TEST(ResourceBuilder, NothingIsWrittenOrRemovedOutsideTheFlashFolder) {
  // Holds keep.bmp, which must still exist after the build tries to clear its images folder
  // through the link.
  QTemporaryDir outside;
  QFile keep(outside.path() + "/keep.bmp");
  ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
  keep.close();
  {
    // The images folder of the build is a link to a folder elsewhere: it is not emptied.
    Build build;
    QDir().mkpath(build.project.path("Build/Flash"));
    // A symbolic link put where the build empties its images folder. The build must refuse to
    // delete through it and fail.
    ASSERT_TRUE(QFile::link(outside.path(), build.project.path("Build/Flash/Images")));
    EXPECT_FALSE(build.run());
    EXPECT_TRUE(build.log.contains("    - ERROR: Could not delete the directory. Check file permissions."));
    EXPECT_TRUE(QFileInfo::exists(outside.path() + "/keep.bmp"));
  }
  {
    // A node whose path was tampered with to climb out of the project.
    Build build;
    build.project.write("Maps/m.map", R"({ "mapWidth" : 1, "mapHeight" : 1 })");
    TProjectNode* map = build.project.model->AddTileMapNode(build.project.path("Maps/m.map"), 3);
    // The relative path climbs three levels out of the project. The build fails, and the checks
    // below look for an escaped output in the project root and in its parent.
    map->RelativePath = "..\\..\\..\\escape.map";
    EXPECT_FALSE(build.run());
    EXPECT_FALSE(QFileInfo::exists(build.project.root() + "/escape_tiles.gmap"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(build.project.root()).absolutePath() + "/escape_tiles.gmap"));
  }
}

TEST(ResourceBuilder, FrameNames) {
  // The index is zero-padded to three digits. Wider indices keep all their digits, as 1000 shows.
  EXPECT_EQ(Text(SpriteFrameFileName("hero", 0)), "hero_000.bmp");
  EXPECT_EQ(Text(SpriteFrameFileName("hero", 7)), "hero_007.bmp");
  EXPECT_EQ(Text(SpriteFrameFileName("hero", 1000)), "hero_1000.bmp");
}

TEST(ImportImageAsBmp, ImportsAPictureAsA24BitBmpNode) {
  TempProject project;
  QTemporaryDir pictures;
  QImage picture(3, 2, QImage::Format_ARGB32);
  picture.fill(qRgb(10, 20, 30));
  ASSERT_TRUE(picture.save(pictures.path() + "/hero.png"));
  TProjectNode* images = project.folder("Images");

  // Queues the path that the import's file dialog will return.
  project.prompter.answerText(pictures.path() + "/hero.png");
  TProjectNode* node = ImportImageAsBmp(*project.model, images);
  ASSERT_NE(node, nullptr);
  // The stored relative path uses backslashes and the .bmp extension, whatever the picture's own
  // format.
  EXPECT_EQ(Text(node->RelativePath), "Images\\hero.bmp");
  EXPECT_EQ(node->Parent, images);
  Bmp bmp(project.read("Images/hero.bmp"));
  ASSERT_TRUE(bmp.valid24());
  EXPECT_EQ(bmp.pixel(2, 1), 0x0A141Eu);
  // The file dialog is the only prompt, so a successful import shows no message.
  EXPECT_TRUE(project.prompter.texts().size() == 1);  // only the file dialog

  struct Case {
    const char* what;
    std::function<TProjectNode*()> run;
    QString message;  // empty: nothing shown besides the dialog
  };
  // A file on disk that no node refers to. Importing stray.jpg would produce stray.bmp, so that
  // import must be refused and this file left as is (checked at the end).
  project.write("Images/stray.bmp", "not a node");
  ASSERT_TRUE(picture.save(pictures.path() + "/stray.jpg"));
  const Case cases[] = {
      {"no folder", [&] { return ImportImageAsBmp(*project.model, nullptr); },
       "Error: No valid destination folder was provided for import."},
      {"cancelled", [&] { return ImportImageAsBmp(*project.model, images); }, ""},
      {"already a node",
       [&] {
         project.prompter.answerText(pictures.path() + "/hero.png");
         return ImportImageAsBmp(*project.model, images);
       },
       "A file named \"hero.bmp\" already exists in the \"Images\" folder."},
      {"a file on disk that is not a node",
       [&] {
         project.prompter.answerText(pictures.path() + "/stray.jpg");
         return ImportImageAsBmp(*project.model, images);
       },
       "A file named \"stray.bmp\" already exists in the \"Images\" folder."},
      {"not a picture",
       [&] {
         // Written outside the project folder: a text file with a picture's extension, which the
         // conversion cannot read.
         project.write("../notes.png", "text");
         project.prompter.answerText(project.path("../notes.png"));
         return ImportImageAsBmp(*project.model, images);
       },
       "Error converting the image to BMP: "},
  };
  for (const Case& c : cases) {
    // Clears queued answers and past prompts so each case sees only its own. In "cancelled" no
    // path is queued for the dialog.
    project.prompter.clear();
    EXPECT_EQ(c.run(), nullptr) << c.what;
    const auto& prompts = project.prompter.prompts();
    if (c.message.isEmpty()) {
      // Only the file dialog was shown.
      EXPECT_EQ(prompts.size(), 1u) << c.what;
    } else {
      ASSERT_FALSE(prompts.empty()) << c.what;
      EXPECT_TRUE(prompts.back().text.startsWith(c.message)) << c.what << ": " << Text(prompts.back().text);
      // Every refusal is shown as an error message, and the check looks at the last prompt only.
      EXPECT_EQ(prompts.back().messageKind, MessageKind::Error) << c.what;
    }
  }
  EXPECT_EQ(project.read("Images/stray.bmp"), "not a node");
  // After all the refused imports, hero.bmp is still the only node under Images.
  EXPECT_EQ(images->Children.size(), 1u);
}

}  // namespace
