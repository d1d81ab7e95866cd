// The .map reader and writer: the encodings the resource builder shares, the
// readers' defaults, legacy names, and files that are not maps.
#include <gtest/gtest.h>

#include "ide/editors/core/tilemap_file.h"

namespace tilemap_file_test {

TTilemap Read(const char* text) {
  TTilemap map;
  QString error;
  EXPECT_TRUE(ReadMapText(QByteArray(text), map, &error)) << error.toStdString();
  return map;
}

// Checks the writer's exact text: two-space indentation, members in a fixed order, and each empty
// tile (-1) written as 65535. The TColor 0x0000FF appears as decimal 255, both for backgroundColor
// and for the definition's colour.
TEST(TilemapFile, WritesTheMembersInOrderIndentedWithEmptyTilesAs65535) {
  TTilemap map;
  map.ResizeMap(3, 1);
  map.Tiles = {-1, 3, -1};
  map.CellValues = {0, 7, 255};
  map.MapMode = kModeTilesCellValues;
  map.TilesetNodeID = 9;
  map.MapBackgroundColor = 0x0000FF;
  map.ValueDefinitions = {{1, QStringLiteral("Wall"), 0x0000FF, QStringLiteral("Solid")}};
  EXPECT_EQ(MapFileText(map).toStdString(),
            "{\n"
            "  \"version\" : 2,\n"
            "  \"mode\" : \"tiles_cellvalues\",\n"
            "  \"mapWidth\" : 3,\n"
            "  \"mapHeight\" : 1,\n"
            "  \"tileWidth\" : 16,\n"
            "  \"tileHeight\" : 16,\n"
            "  \"tilesetNodeID\" : 9,\n"
            "  \"backgroundColor\" : 255,\n"
            "  \"saveToData\" : true,\n"
            "  \"tiles\" : [\n"
            "    65535,\n"
            "    3,\n"
            "    65535\n"
            "  ],\n"
            "  \"cellValues\" : [\n"
            "    0,\n"
            "    7,\n"
            "    255\n"
            "  ],\n"
            "  \"valueDefinitions\" : [\n"
            "    {\n"
            "      \"id\" : 1,\n"
            "      \"name\" : \"Wall\",\n"
            "      \"color\" : 255,\n"
            "      \"description\" : \"Solid\"\n"
            "    }\n"
            "  ]\n"
            "}");
}

// The mode decides which layers are written. "tiles" and "tilesetNodeID" appear only with a tile
// layer, and "cellValues" only with a value layer. "valueDefinitions" appears in every mode.
TEST(TilemapFile, LayersAreWrittenByMode) {
  struct Case {
    int mode;
    bool tiles, values;
  };
  for (const Case& c : {Case{kModeTiles, true, false}, Case{kModeTilesCellValues, true, true},
                        Case{kModeCellValuesOnly, false, true}}) {
    TTilemap map;
    map.MapMode = c.mode;
    const QByteArray text = MapFileText(map);
    EXPECT_EQ(text.contains("\"tiles\""), c.tiles) << c.mode;
    EXPECT_EQ(text.contains("\"tilesetNodeID\""), c.tiles) << c.mode;
    EXPECT_EQ(text.contains("\"cellValues\""), c.values) << c.mode;
    EXPECT_TRUE(text.contains("\"valueDefinitions\"")) << c.mode;
  }
}

TEST(TilemapFile, RoundTripKeepsEverythingTheFileHolds) {
  TTilemap map;
  map.ResizeMap(4, 3);
  for (int i = 0; i < 12; ++i) {
    // i * 3 - 1 gives -1 for i = 0, so one empty tile is among the tiles. The values rise to 32,
    // and i * 20 reaches 220 at i = 11, which still fits in uint8_t.
    map.Tiles[i] = static_cast<int16_t>(i * 3 - 1);
    map.CellValues[i] = static_cast<uint8_t>(i * 20);
  }
  map.MapMode = kModeTilesCellValues;
  map.TileWidth = 32;
  map.TileHeight = 8;
  map.TilesetNodeID = 12;
  map.SaveToData = false;
  map.MapBackgroundColor = 0x123456;
  // Id 200 is not among the six default definitions, so SetDefinition appends it. That is why the
  // read map must hold seven definitions with this one last, and the non-ASCII name checks that
  // the text survives the round trip.
  map.SetDefinition(200, QStringLiteral("Eñe"), 0xABCDEF);
  TTilemap read;
  QString error;
  ASSERT_TRUE(ReadMapText(MapFileText(map), read, &error)) << error.toStdString();
  EXPECT_EQ(read.Tiles, map.Tiles);
  EXPECT_EQ(read.CellValues, map.CellValues);
  EXPECT_EQ(read.MapWidth, 4);
  EXPECT_EQ(read.MapHeight, 3);
  EXPECT_EQ(read.TileWidth, 32);
  EXPECT_EQ(read.TileHeight, 8);
  EXPECT_EQ(read.TilesetNodeID, 12);
  EXPECT_FALSE(read.SaveToData);
  EXPECT_EQ(read.MapBackgroundColor, 0x123456u);
  ASSERT_EQ(read.ValueDefinitions.size(), 7u);
  EXPECT_EQ(read.ValueDefinitions[6].Name, QStringLiteral("Eñe"));
  EXPECT_EQ(read.ValueColors[200], 0xABCDEFu);
  // Writing the read map again must give identical text, so a second pass neither drops nor
  // reorders anything.
  EXPECT_EQ(MapFileText(read), MapFileText(map));
}

TEST(TilemapFile, ReadsTheEdgeCasesOfTheFormat) {
  // Cell values only: no tiles, no tileset.
  TTilemap cells = Read(R"({"mode": "cellvalues_only", "mapWidth": 2, "mapHeight": 1, "cellValues": [4, 5]})");
  EXPECT_EQ(cells.MapMode, kModeCellValuesOnly);
  // In "cellvalues_only" mode every tile reads as empty (-1), and the map has no tileset (-1).
  EXPECT_EQ(cells.Tiles, (std::vector<int16_t>{-1, -1}));
  EXPECT_EQ(cells.TilesetNodeID, -1);
  EXPECT_EQ(cells.CellValues, (std::vector<uint8_t>{4, 5}));

  // Version 1 with the older names.
  TTilemap v1 = Read(R"({"version": 1, "mode": "tiles_collision", "mapWidth": 2, "mapHeight": 1, "collision": [1, 2]})");
  // The legacy mode "tiles_collision" reads as tiles plus cell values, and the legacy "collision"
  // array fills CellValues.
  EXPECT_EQ(v1.MapMode, kModeTilesCellValues);
  EXPECT_EQ(v1.CellValues, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(Read(R"({"mode": "collision"})").MapMode, kModeCellValuesOnly);
  // "cellValues" wins over "collision".
  EXPECT_EQ(Read(R"({"mapWidth": 1, "mapHeight": 1, "cellValues": [3], "collision": [4]})").CellValues[0], 3);

  // 65535 and -1 are both empty; values are read modulo 256.
  TTilemap tiles = Read(R"({"mapWidth": 3, "mapHeight": 1, "tiles": [65535, 3, -1], "cellValues": [256, 257, -1]})");
  // Both 65535 and -1 read as the empty tile -1. Cell values keep their low byte: 256, 257 and -1
  // become 0, 1 and 255.
  EXPECT_EQ(tiles.Tiles, (std::vector<int16_t>{-1, 3, -1}));
  EXPECT_EQ(tiles.CellValues, (std::vector<uint8_t>{0, 1, 255}));
  // On writing, -1 turns back into 65535, whichever form the file used.
  EXPECT_TRUE(MapFileText(tiles).contains("\"tiles\" : [\n    65535,\n    3,\n    65535\n  ]"));

  // Short arrays leave the rest empty, long ones are cut.
  EXPECT_EQ(Read(R"({"mapWidth": 3, "mapHeight": 1, "tiles": [5]})").Tiles, (std::vector<int16_t>{5, -1, -1}));
  // Arrays are fitted to mapWidth * mapHeight cells. Here that is 2 cells, so 3 and 4 are dropped;
  // the one-element array for 3 cells before is padded with -1.
  EXPECT_EQ(Read(R"({"mapWidth": 2, "mapHeight": 1, "tiles": [1, 2, 3, 4]})").Tiles, (std::vector<int16_t>{1, 2}));

  // An unknown mode reads as "tiles", as a missing one does.
  EXPECT_EQ(Read(R"({"mode": "foo"})").MapMode, kModeTiles);
  // A mode given as a number rather than a string is treated like an unknown name.
  EXPECT_EQ(Read(R"({"mode": 2})").MapMode, kModeTiles);

  // Missing members take the defaults, other types too.
  TTilemap empty = Read(R"({"mapWidth": "wide", "saveToData": 1, "tilesetNodeID": null})");
  // A member of the wrong type ("wide", 1 for a boolean, null) is ignored rather than refused. The
  // defaults apply instead: 20 by 15 cells (hence 300 tiles), 16-pixel tiles, SaveToData true and
  // no tileset.
  EXPECT_EQ(empty.MapWidth, 20);
  EXPECT_EQ(empty.MapHeight, 15);
  EXPECT_EQ(empty.TileWidth, 16);
  EXPECT_TRUE(empty.SaveToData);
  EXPECT_EQ(empty.TilesetNodeID, -1);
  EXPECT_EQ(empty.Tiles.size(), 300u);
  // With no "valueDefinitions" member, the six default definitions are kept.
  EXPECT_EQ(empty.ValueDefinitions.size(), 6u);
  EXPECT_EQ(empty.ValueDefinitions[1].Name, QStringLiteral("Wall"));
}

TEST(TilemapFile, ReadsValueDefinitionsWithTheirDefaults) {
  TTilemap map = Read(R"({"valueDefinitions": [{"id": 0, "name": "Nothing", "color": 0},
    {"id": 7, "name": "Ice", "color": 16776960, "description": "Slippery"}, {"id": 8}, {"id": 9, "color": 65280},
    {"id": 300, "name": "Wrapped", "color": 255}]})");
  // All five entries are kept, including those that lack a name, a colour or a description.
  ASSERT_EQ(map.ValueDefinitions.size(), 5u);
  EXPECT_EQ(map.ValueDefinitions[1].Name, QStringLiteral("Ice"));
  EXPECT_EQ(map.ValueDefinitions[1].Description, QStringLiteral("Slippery"));
  // Colours are TColor: 16776960 = $FFFF00 is cyan.
  EXPECT_EQ(ColorFromTColor(map.ValueColors[7]), QColor(0, 255, 255));
  // An entry without a name gets "Value <id>", and one without a colour gets 0x808080. Id 9
  // supplies only a colour, so it gets the default name but keeps its own colour.
  EXPECT_EQ(map.ValueDefinitions[2].Name, QStringLiteral("Value 2"));
  EXPECT_EQ(map.ValueDefinitions[2].Color, 0x808080u);
  EXPECT_EQ(map.ValueDefinitions[3].Name, QStringLiteral("Value 3"));
  EXPECT_EQ(ColorFromTColor(map.ValueColors[9]), QColor(0, 255, 0));
  // Ids are read modulo 256, like cell values.
  EXPECT_EQ(map.ValueDefinitions[4].Id, 44);
  EXPECT_EQ(map.ValueColors[44], 255u);
  // Entries without a definition keep their table colour.
  EXPECT_EQ(map.ValueColors[1], 0x0000FFu);

  // A "valueDefinitions" member that is an object, or an empty array, yields no definitions at all
  // rather than the defaults.
  EXPECT_TRUE(Read(R"({"valueDefinitions": {"id": 1}})").ValueDefinitions.empty());
  EXPECT_TRUE(Read(R"({"valueDefinitions": []})").ValueDefinitions.empty());
}

TEST(TilemapFile, RefusesFilesThatAreNoMapAndKeepsTheMapItHad) {
  // Covers dimensions that are zero, negative, huge, fractional or far beyond int, and a tile
  // width of 7. Also covers array items of the wrong type or out of range, a definition that is
  // not an object, truncated JSON, top-level values that are not objects, and leading bytes that
  // do not parse.
  const char* const hostile[] = {
      R"({"mapWidth": 0})",
      R"({"mapWidth": -1})",
      R"({"mapHeight": 100000})",
      R"({"mapWidth": 100000, "mapHeight": 100000})",
      R"({"mapWidth": 1e300})",
      R"({"mapWidth": 2.5})",
      R"({"tileWidth": 0})",
      R"({"tileHeight": 100000})",
      R"({"tileWidth": 7})",
      R"({"mapWidth": 2, "mapHeight": 1, "tiles": [1, "two"]})",
      R"({"mapWidth": 2, "mapHeight": 1, "cellValues": [1, null]})",
      R"({"mapWidth": 2, "mapHeight": 1, "tiles": [1, 1e300]})",
      R"({"valueDefinitions": [{"id": 1}, 5]})",
      R"({"mapWidth": 2, "mapHeight": 1, "tiles": [1, 2)",
      R"([1, 2, 3])",
      R"("map")",
      "\xff\xfe{}",
  };
  for (const char* text : hostile) {
    TTilemap map;
    // The target map gets distinct content (2 by 2, tile 3 set to 77, tileset 5) so any partial
    // overwrite by a failed read would show.
    map.ResizeMap(2, 2);
    map.Tiles[3] = 77;
    map.TilesetNodeID = 5;
    QString error;
    // Every input must fail with a non-empty message and leave the map exactly as it was, so the
    // reader cannot have half-filled the target.
    EXPECT_FALSE(ReadMapText(QByteArray(text), map, &error)) << text;
    EXPECT_FALSE(error.isEmpty()) << text;
    EXPECT_EQ(map.MapWidth, 2) << text;
    EXPECT_EQ(map.Tiles[3], 77) << text;
    EXPECT_EQ(map.TilesetNodeID, 5) << text;
  }
}

TEST(TilemapFile, FindsTilesTheGridExportCannotHold) {
  TTilemap map;
  map.ResizeMap(4, 1);
  map.Tiles = {254, -1, 255, 1000};
  // Of these tiles, 254 can be exported, while 255 and 1000 cannot. The empty -1 is not counted,
  // so count is 2 and highest is the largest offending index.
  const UnexportableTiles found = FindUnexportableTiles(map);
  EXPECT_EQ(found.count, 2);
  EXPECT_EQ(found.highest, 1000);
  map.Tiles = {254, -1, 0, 1};
  EXPECT_EQ(FindUnexportableTiles(map).count, 0);
}

}  // namespace tilemap_file_test
