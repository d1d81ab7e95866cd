/*
 * Reads and writes the tile map's JSON file. readMap checks the sizes, fills a fresh map and
 * throws MapFormatError for values the user must fix. ReadMapText catches that error, or any
 * library exception, and replaces the caller's map only when reading succeeds. MapFileText writes
 * only the layers the mode uses, with tiles as unsigned 16-bit numbers that the reader folds back
 * to int16. Older key names for the modes and the value layer are still accepted when reading.
 */
#include "ide/editors/core/tilemap_file.h"

#include <cmath>
#include <optional>
#include <string>

#include "ide/shell/core/json_text.h"

namespace {

// Thrown by the reader with the text the user is shown.
struct MapFormatError {
  QString text;
};

// A JSON number that is a whole number within 64 bits; nothing otherwise.
std::optional<int64_t> wholeNumber(const OrderedJson& value) {
  // Signed integers pass straight through; unsigned ones above INT64_MAX, and values of any
  // non-number type, give nothing.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
  if (value.is_number_unsigned()) {
    const uint64_t number = value.get<uint64_t>();
    if (number > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(number);
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // Floats must be finite, whole and no larger than 2^53 in size, the range in which a double
    // holds every integer exactly; 3.0 passes and 3.5 does not.
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 9007199254740992.0) {
      return std::nullopt;
    }
    return static_cast<int64_t>(number);
  }
  return std::nullopt;
}

// A member read as a whole number: the fallback when missing or not a number,
// an error when a number that is no whole number.
int64_t integerMember(const OrderedJson& object, const char* key, int64_t fallback) {
  auto member = object.find(key);
  // A missing member, or one of another type such as the string "20", quietly takes the fallback;
  // only a number that is not whole is an error.
  if (member == object.end() || !member->is_number()) return fallback;
  std::optional<int64_t> number = wholeNumber(*member);
  if (!number) throw MapFormatError{QStringLiteral("\"%1\" is not a whole number.").arg(QLatin1String(key))};
  return *number;
}

QString stringMember(const OrderedJson& object, const char* key, const QString& fallback) {
  auto member = object.find(key);
  if (member == object.end() || !member->is_string()) return fallback;
  return QString::fromStdString(member->get<std::string>());
}

TColor colorMember(const OrderedJson& object, const char* key, TColor fallback) {
  // Only the low 24 bits are kept, so -1 becomes 0xFFFFFF.
  return static_cast<TColor>(integerMember(object, key, fallback)) & 0x00FFFFFFu;
}

void checkRange(const char* what, int64_t width, int64_t height, int low, int high) {
  // Both sides are compared in 64 bits before any narrowing, so a huge value is refused rather
  // than wrapped.
  if (width >= low && width <= high && height >= low && height <= high) return;
  throw MapFormatError{QStringLiteral("The %1 is %2 x %3; the editor takes %4 to %5 a side.")
                           .arg(QLatin1String(what))
                           .arg(width)
                           .arg(height)
                           .arg(low)
                           .arg(high)};
}

// Copies the first elements of an array member into layer through convert.
template <typename T, typename Convert>
void readLayer(const OrderedJson& array, const char* key, std::vector<T>& layer, Convert convert) {
  // A shorter array leaves the remaining cells as ResizeMap set them, and extra entries are
  // ignored.
  const size_t count = std::min(array.size(), layer.size());
  for (size_t i = 0; i < count; ++i) {
    std::optional<int64_t> number = wholeNumber(array[i]);
    if (!number) {
      throw MapFormatError{QStringLiteral("Entry %1 of \"%2\" is not a whole number.").arg(i).arg(QLatin1String(key))};
    }
    layer[i] = convert(*number);
  }
}

int16_t tileFromNumber(int64_t number) {
  // Keeps the low 16 bits: 65535, which MapFileText writes for an empty cell, reads back as -1,
  // and 70000 becomes 4464.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(number) & 0xFFFFu));
}
// Keeps the low 8 bits, so 256 becomes 0.
uint8_t valueFromNumber(int64_t number) { return static_cast<uint8_t>(static_cast<uint64_t>(number) & 0xFFu); }

void readMap(const OrderedJson& root, TTilemap& map) {
  if (!root.is_object()) throw MapFormatError{QStringLiteral("The file does not hold a JSON object.")};
  auto mode = root.find("mode");
  // An unknown or missing mode leaves the fresh map in tiles mode.
  if (mode != root.end() && mode->is_string()) {
    const std::string name = mode->get<std::string>();
    if (name == "tiles") map.MapMode = kModeTiles;
    if (name == "tiles_cellvalues" || name == "tiles_collision") map.MapMode = kModeTilesCellValues;
    if (name == "cellvalues_only" || name == "collision") map.MapMode = kModeCellValuesOnly;
  }
  const int64_t mapWidth = integerMember(root, "mapWidth", 20);
  const int64_t mapHeight = integerMember(root, "mapHeight", 15);
  // The map size is checked before ResizeMap uses it, while the tile size is stored as soon as it
  // passes its own check.
  checkRange("map size", mapWidth, mapHeight, kMinMapSide, kMaxMapSide);
  const int64_t tileWidth = integerMember(root, "tileWidth", 16);
  const int64_t tileHeight = integerMember(root, "tileHeight", 16);
  checkRange("tile size", tileWidth, tileHeight, kMinTileSide, kMaxTileSide);
  map.TileWidth = static_cast<int32_t>(tileWidth);
  map.TileHeight = static_cast<int32_t>(tileHeight);
  const int64_t tileset = integerMember(root, "tilesetNodeID", -1);
  // A tileset id outside the 32-bit range becomes -1.
  map.TilesetNodeID = tileset >= INT32_MIN && tileset <= INT32_MAX ? static_cast<int32_t>(tileset) : -1;
  map.MapBackgroundColor = colorMember(root, "backgroundColor", 0);
  auto save = root.find("saveToData");
  map.SaveToData = save != root.end() && save->is_boolean() ? save->get<bool>() : true;

  map.ResizeMap(static_cast<int>(mapWidth), static_cast<int>(mapHeight));
  auto tiles = root.find("tiles");
  if (tiles != root.end() && tiles->is_array()) readLayer(*tiles, "tiles", map.Tiles, tileFromNumber);
  // cellValues takes precedence whenever it is present, even when it is not an array; collision is
  // read only when cellValues is absent.
  const char* valuesKey = root.contains("cellValues") ? "cellValues" : "collision";
  auto values = root.find(valuesKey);
  if (values != root.end() && values->is_array()) readLayer(*values, valuesKey, map.CellValues, valueFromNumber);

  auto definitions = root.find("valueDefinitions");
  // A file without definitions gets the defaults, while a definitions member that is not an array
  // clears them and leaves none.
  if (definitions == root.end()) {
    map.SetDefaultValueDefinitions();
    return;
  }
  map.ValueDefinitions.clear();
  if (!definitions->is_array()) return;
  for (size_t i = 0; i < definitions->size(); ++i) {
    const OrderedJson& element = (*definitions)[i];
    if (!element.is_object()) {
      throw MapFormatError{QStringLiteral("Entry %1 of \"valueDefinitions\" is not an object.").arg(i)};
    }
    TCellValueDef def;
    def.Id = valueFromNumber(integerMember(element, "id", 0));
    // The default name uses the entry's position in the array, not its id.
    def.Name = stringMember(element, "name", QStringLiteral("Value %1").arg(i));
    def.Color = colorMember(element, "color", 0x808080);
    def.Description = stringMember(element, "description", QString());
    // Ids that are not listed keep the colours the constructor set; when ids are duplicated, the
    // later colour wins but both definitions are kept.
    map.ValueColors[def.Id] = def.Color;
    map.ValueDefinitions.push_back(std::move(def));
  }
}

}  // namespace

QByteArray MapFileText(const TTilemap& map) {
  OrderedJson root = OrderedJson::object();
  root["version"] = 2;
  root["mode"] = MapModeName(map.MapMode);
  root["mapWidth"] = map.MapWidth;
  root["mapHeight"] = map.MapHeight;
  root["tileWidth"] = map.TileWidth;
  root["tileHeight"] = map.TileHeight;
  // Cell-values-only maps write neither tilesetNodeID nor tiles, and tiles-only maps write no
  // cellValues, which the reader then fills with 0.
  if (map.MapMode != kModeCellValuesOnly) root["tilesetNodeID"] = map.TilesetNodeID;
  root["backgroundColor"] = map.MapBackgroundColor;
  root["saveToData"] = map.SaveToData;
  if (map.MapMode != kModeCellValuesOnly) {
    OrderedJson tiles = OrderedJson::array();
    // Tiles are written unsigned, so -1 appears in the file as 65535.
    for (int16_t tile : map.Tiles) tiles.push_back(static_cast<uint16_t>(tile));
    root["tiles"] = std::move(tiles);
  }
  if (map.MapMode != kModeTiles) {
    OrderedJson values = OrderedJson::array();
    for (uint8_t value : map.CellValues) values.push_back(value);
    root["cellValues"] = std::move(values);
  }
  OrderedJson definitions = OrderedJson::array();
  for (const TCellValueDef& def : map.ValueDefinitions) {
    OrderedJson item = OrderedJson::object();
    item["id"] = def.Id;
    item["name"] = def.Name.toStdString();
    item["color"] = def.Color;
    item["description"] = def.Description.toStdString();
    definitions.push_back(std::move(item));
  }
  root["valueDefinitions"] = std::move(definitions);
  return QByteArray::fromStdString(JsonToText(root, JsonLayout::Indented));
}

bool ReadMapText(const QByteArray& text, TTilemap& map, QString* error) {
  // Parsing into a fresh map leaves the caller's map untouched on any failure.
  TTilemap read;
  OrderedJson root;
  if (!ReadJsonBytes(text, root, error)) return false;
  try {
    readMap(root, read);
  } catch (const MapFormatError& failure) {
    if (error != nullptr) *error = failure.text;
    return false;
  } catch (const std::exception& failure) {
    if (error != nullptr) *error = QString::fromUtf8(failure.what());
    return false;
  }
  map = std::move(read);
  return true;
}

UnexportableTiles FindUnexportableTiles(const TTilemap& map) {
  UnexportableTiles found;
  for (int16_t tile : map.Tiles) {
    // Tiles are compared as unsigned, so any negative value other than -1 is counted too; for
    // example, -2 counts as 65534, and highest is reported in that form.
    const int index = static_cast<uint16_t>(tile);
    if (tile == -1 || index <= kMaxExportableTile) continue;
    ++found.count;
    found.highest = std::max(found.highest, index);
  }
  return found;
}
