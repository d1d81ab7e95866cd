// One node of the project tree: a folder or a file that belongs to the
// project, with the editor settings of its kind. Nodes are created, attached,
// moved and freed only by TProjectManager; other windows read the fields and
// the editors change the settings of their own kind directly.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "ide/language/core/analysis/code_project.h"
#include "ide/shell/core/ide_utils.h"

// The kind of a node, stored as an integer in the project file. A project file
// may hold a number outside this list; the node then keeps that number and has
// no kind-specific settings.
enum TProjectNodeType : int32_t {
  pnFolder = 0,  // the only kind with children
  pnCode = 1,
  pnImage = 2,
  pnSprite = 3,
  pnTileMap = 4,
  pnMusic = 5,
  pnTextDocument = 6,  // a code node whose file is a text file; set when a project file is read
};

class TProjectNode;

// A code node as the language services see a source file.
class ProjectCodeFile : public TCodeFile {
 public:
  explicit ProjectCodeFile(TProjectNode& node) : node_(node) {}
  int32_t Id() const override;
  std::string FileName() const override;
  std::string FullPath() const override;
  std::string FilePathRelative() const override;
  TCodeUnit& Code() override;
  TProjectNode& node() const { return node_; }

 private:
  TProjectNode& node_;
};

class TProjectNode {
 public:
  explicit TProjectNode(int32_t id) : Id(id) {}
  TProjectNode(const TProjectNode&) = delete;
  TProjectNode& operator=(const TProjectNode&) = delete;

  // Sets the kind and the defaults of its settings.
  void InitKind(int32_t kind);

  // A code node whose file name has the source extension.
  bool IsCodeFile() const;
  bool IsFolder() const { return NodeType == pnFolder; }
  // ImageNodeID of a sprite node, -1 for any other kind.
  int32_t GetImageNodeId() const;
  // Sets ImageNodeID of a sprite node; no effect on other kinds.
  void SetImageNodeId(int32_t id);

  int32_t Id;
  int32_t NodeType = pnFolder;
  QString Name;          // the file name for files, the folder name for folders
  QString FileName;      // empty for the five base folders
  QString FullPath;      // host path ('/' separators); never stored
  QString RelativePath;  // "Code\main.zrv": backslashes, relative to the project folder
  int64_t FileSize = 0;
  std::vector<std::unique_ptr<TProjectNode>> Children;  // owned, in order
  TProjectNode* Parent = nullptr;

  // Code: the tree, imports and import tokens of the last parse, and whether
  // the tree is out of date with the file (no tree counts as out of date).
  TCodeUnit CodeUnit;
  TCodeFile& AsCodeFile() { return codeFile_; }

  // Image.
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t PaletteOption = 0;  // 1 original, 2 own 256 colours, 3 shared palette
  bool SaveToData = false;

  // Sprite (ZoomFactor and BackgroundColor also serve tile maps, ZoomFactor music).
  std::vector<TSpriteRegion> Regions;  // put here by the sprite editor; not stored
  int32_t ImageNodeID = -1;
  int32_t SpriteAlignment = 0;
  double ZoomFactor = 1.0;
  int32_t BackgroundColor = 0;
  int32_t GridWidth = 16;
  int32_t GridHeight = 16;
  int32_t PanX = 0;
  int32_t PanY = 0;
  bool IsTransparent = false;
  int32_t FPS = 15;
  int32_t CellSize = 16;
  int32_t EditMode = 0;
  bool AnimationStatic = true;
  int32_t AnimationPosition = 1;

  // Tile map.
  int32_t TilemapMode = 0;
  int32_t TilesetNodeID = -1;
  int32_t MapWidth = 20;
  int32_t MapHeight = 15;
  int32_t TileWidth = 16;
  int32_t TileHeight = 16;
  bool ShowGrid = true;

  // Music.
  int32_t TickMs = 72;
  int32_t Volume = 185;
  bool LoopEnabled = true;
  int32_t LoopStartEvent = 0;

 private:
  ProjectCodeFile codeFile_{*this};
};

// The extension from the last dot is ".zrv", ignoring ASCII letter case.
bool HasSourceExtension(const QString& fileName);
// ".md" or ".txt" in any case, or the whole name README, LICENSE or CHANGELOG
// in any case.
bool IsTextDocumentName(const QString& fileName);

// A metadata member of the project file: its key, the node field it fills and
// the value a reader takes when the key is missing or of another JSON type.
struct NodeMetadataKey {
  enum class Type { Integer, Double, Boolean };
  const char* key;
  Type type;
  int32_t TProjectNode::*integer = nullptr;
  double TProjectNode::*real = nullptr;
  bool TProjectNode::*boolean = nullptr;
  double readDefault = 0;
};

// The metadata keys of a kind, in the order they are written; empty for
// folders, text documents and unknown kinds.
const std::vector<NodeMetadataKey>& MetadataKeysOf(int32_t kind);
