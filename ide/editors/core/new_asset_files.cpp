/*
 * Returns a new asset file's starting bytes by node kind: default sprite text, default map text,
 * or nothing for other kinds.
 */
#include "ide/editors/core/new_asset_files.h"

#include "ide/editors/core/sprite_file.h"
#include "ide/editors/core/tilemap_file.h"
#include "ide/shell/core/project/project_node.h"

QByteArray NewAssetFileText(int32_t nodeType) {
  switch (nodeType) {
    case pnSprite: return QByteArray::fromStdString(SpriteFileText(TSpriteEditorTabData()));
    case pnTileMap: return MapFileText(TTilemap());
    default: return QByteArray();
  }
}
