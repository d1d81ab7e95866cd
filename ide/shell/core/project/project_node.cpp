/*
 * Resets a node's fields for its kind, answers questions about file names (source extension, text
 * documents), and shows a code node to the language services as a code file. It also describes
 * each kind's stored settings as a table of keys. Each key pairs a name in the project file with
 * one member pointer of the matching type and the value used when the key is absent.
 */
#include "ide/shell/core/project/project_node.h"

#include "ide/shell/core/project/project_paths.h"

namespace {

using Key = NodeMetadataKey;
using T = NodeMetadataKey::Type;

// Each helper fills only the member pointer of its own type and leaves the other two null, so a
// reader of a key picks the field by Type.
Key IntegerKey(const char* key, int32_t TProjectNode::*field, double readDefault) {
  return Key{key, T::Integer, field, nullptr, nullptr, readDefault};
}
Key DoubleKey(const char* key, double TProjectNode::*field, double readDefault) {
  return Key{key, T::Double, nullptr, field, nullptr, readDefault};
}
// The read default is kept as a double for every type, so a boolean default is stored as 1.0 or
// 0.0.
Key BooleanKey(const char* key, bool TProjectNode::*field, bool readDefault) {
  return Key{key, T::Boolean, nullptr, nullptr, field, readDefault ? 1.0 : 0.0};
}

}  // namespace

// Only the fields of the new kind are reset; fields of other kinds keep their values. A folder or
// unknown kind only gets its NodeType.
void TProjectNode::InitKind(int32_t kind) {
  NodeType = kind;
  switch (kind) {
    case pnCode:
      CodeUnit = TCodeUnit();
      break;
    case pnImage:
      Width = 0;
      Height = 0;
      PaletteOption = 0;
      SaveToData = false;
      break;
    case pnSprite:
      Regions.clear();
      ImageNodeID = -1;
      SpriteAlignment = 0;
      ZoomFactor = 1.0;
      BackgroundColor = 0;
      GridWidth = 16;
      GridHeight = 16;
      PanX = 0;
      PanY = 0;
      IsTransparent = false;
      FPS = 15;
      CellSize = 16;
      EditMode = 0;
      AnimationStatic = true;
      AnimationPosition = 1;
      break;
    case pnTileMap:
      TilemapMode = 0;
      TilesetNodeID = -1;
      MapWidth = 20;
      MapHeight = 15;
      TileWidth = 16;
      TileHeight = 16;
      BackgroundColor = 0;
      ZoomFactor = 1.0;
      ShowGrid = true;
      break;
    case pnMusic:
      TickMs = 72;
      Volume = 185;
      LoopEnabled = true;
      LoopStartEvent = 0;
      ZoomFactor = 1.0;
      break;
    default:
      break;
  }
}

// Each accessor forwards to the node; the QString values are converted to std::string with
// toStdString.
int32_t ProjectCodeFile::Id() const { return node_.Id; }
std::string ProjectCodeFile::FileName() const { return node_.FileName.toStdString(); }
std::string ProjectCodeFile::FullPath() const { return node_.FullPath.toStdString(); }
std::string ProjectCodeFile::FilePathRelative() const { return node_.RelativePath.toStdString(); }
TCodeUnit& ProjectCodeFile::Code() { return node_.CodeUnit; }

// Both the code kind and the source extension are needed, so a code node named "notes.txt" is not
// a code file.
bool TProjectNode::IsCodeFile() const { return NodeType == pnCode && HasSourceExtension(FileName); }

// Any node that is not a sprite answers -1, and SetImageNodeId ignores it.
int32_t TProjectNode::GetImageNodeId() const { return NodeType == pnSprite ? ImageNodeID : -1; }

void TProjectNode::SetImageNodeId(int32_t id) {
  if (NodeType == pnSprite) ImageNodeID = id;
}

// Only the text from the last dot onward counts, with ASCII case ignored: "main.Zrv" and ".zrv"
// match, while "main.zrv.bak" and "zrv" (no dot) do not.
bool HasSourceExtension(const QString& fileName) {
  qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return false;
  return AsciiUpper(fileName.mid(dot)) == QLatin1String(".ZRV");
}

// A name matches on a .MD or .TXT extension in any case, or when the whole name is one of the
// three bare names. "readme.md" matches by its extension; "README.rst" does not match.
bool IsTextDocumentName(const QString& fileName) {
  QString upper = AsciiUpper(fileName);
  qsizetype dot = upper.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0) {
    QString extension = upper.mid(dot);
    if (extension == QLatin1String(".MD") || extension == QLatin1String(".TXT")) return true;
  }
  return upper == QLatin1String("README") || upper == QLatin1String("LICENSE") ||
         upper == QLatin1String("CHANGELOG");
}

// The tables are built once, on first use, and the returned reference stays valid afterwards. A
// kind without a table, such as a folder, gets the empty list.
const std::vector<NodeMetadataKey>& MetadataKeysOf(int32_t kind) {
  using N = TProjectNode;
  static const std::vector<Key> none;
  // A code node's tree is never stored, so it is always out of date when read.
  static const std::vector<Key> code = {BooleanKey("IsASTDirty", nullptr, true)};
  static const std::vector<Key> image = {
      IntegerKey("Width", &N::Width, 0), IntegerKey("Height", &N::Height, 0),
      IntegerKey("PaletteOption", &N::PaletteOption, 1), BooleanKey("SaveToData", &N::SaveToData, false)};
  static const std::vector<Key> sprite = {
      IntegerKey("SpriteAlignment", &N::SpriteAlignment, 0),
      DoubleKey("ZoomFactor", &N::ZoomFactor, 1.0),
      IntegerKey("BackgroundColor", &N::BackgroundColor, 0),
      IntegerKey("GridWidth", &N::GridWidth, 16),
      IntegerKey("GridHeight", &N::GridHeight, 16),
      IntegerKey("PanX", &N::PanX, 0),
      IntegerKey("PanY", &N::PanY, 0),
      BooleanKey("IsTransparent", &N::IsTransparent, false),
      IntegerKey("FPS", &N::FPS, 15),
      IntegerKey("CellSize", &N::CellSize, 16),
      IntegerKey("EditMode", &N::EditMode, 0),
      BooleanKey("AnimationStatic", &N::AnimationStatic, true),
      IntegerKey("AnimationPosition", &N::AnimationPosition, 1),
      IntegerKey("ImageNodeID", &N::ImageNodeID, -1)};
  static const std::vector<Key> tileMap = {
      IntegerKey("TilemapMode", &N::TilemapMode, 0),
      IntegerKey("TilesetNodeID", &N::TilesetNodeID, -1),
      IntegerKey("MapWidth", &N::MapWidth, 20),
      IntegerKey("MapHeight", &N::MapHeight, 15),
      IntegerKey("TileWidth", &N::TileWidth, 16),
      IntegerKey("TileHeight", &N::TileHeight, 16),
      IntegerKey("BackgroundColor", &N::BackgroundColor, 0),
      DoubleKey("ZoomFactor", &N::ZoomFactor, 1.0),
      BooleanKey("ShowGrid", &N::ShowGrid, true)};
  static const std::vector<Key> music = {
      IntegerKey("TickMs", &N::TickMs, 72), IntegerKey("Volume", &N::Volume, 185),
      BooleanKey("LoopEnabled", &N::LoopEnabled, true), IntegerKey("LoopStartEvent", &N::LoopStartEvent, 0),
      DoubleKey("ZoomFactor", &N::ZoomFactor, 1.0)};
  switch (kind) {
    case pnCode: return code;
    case pnImage: return image;
    case pnSprite: return sprite;
    case pnTileMap: return tileMap;
    case pnMusic: return music;
    default: return none;
  }
}
