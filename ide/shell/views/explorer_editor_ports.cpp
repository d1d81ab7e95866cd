#include "ide/shell/views/explorer_editor_ports.h"

#include "ide/shell/core/form_names.h"
#include "ide/shell/core/project/project_node.h"
#include "ide/shell/core/tool_ports.h"

namespace {

// Shows the node's tab when the editor has it open, else opens it there.
template <typename Port>
void ShowOrOpen(Port* editor, int32_t id, bool (Port::*isOpen)(int32_t) const, void (Port::*show)(int32_t),
                void (Port::*open)(int32_t)) {
  if (editor == nullptr) return;
  if ((editor->*isOpen)(id)) {
    (editor->*show)(id);
  } else {
    (editor->*open)(id);
  }
}

}  // namespace

void PortEditorAccess::OpenNode(TProjectNode& node) {
  const int32_t id = node.Id;
  switch (node.NodeType) {
    case pnCode:
    case pnTextDocument:
      ShowOrOpen(shown<CodeEditorPort>(FormNames::FormSourceCode), id, &CodeEditorPort::IsNodeOpen,
                 &CodeEditorPort::ShowTab, &CodeEditorPort::OpenNodeById);
      break;
    case pnImage:
      ShowOrOpen(shown<ImageEditorPort>(FormNames::FormImageEditorFinal), id, &ImageEditorPort::IsProjectImageOpen,
                 &ImageEditorPort::ActivateProjectImage, &ImageEditorPort::OpenProjectImageNode);
      break;
    case pnSprite:
      ShowOrOpen(shown<SpriteEditorPort>(FormNames::FormSpriteEditor), id, &SpriteEditorPort::IsSpriteNodeOpen,
                 &SpriteEditorPort::ActivateSpriteNode, &SpriteEditorPort::OpenSpriteNode);
      break;
    case pnTileMap:
      if (auto* editor = shown<TilemapEditorPort>(FormNames::FormTilemapEditor)) editor->LoadMapNode(id);
      break;
    case pnMusic:
      ShowOrOpen(shown<MusicEditorPort>(FormNames::FormMusicEditor), id, &MusicEditorPort::IsMusicNodeOpen,
                 &MusicEditorPort::ActivateMusicNode, &MusicEditorPort::OpenMusicNode);
      break;
    default:
      break;
  }
}

void PortEditorAccess::NodePathChanged(TProjectNode& node) {
  const int32_t id = node.Id;
  switch (node.NodeType) {
    case pnCode:
    case pnTextDocument:
      if (auto* editor = existing<CodeEditorPort>(FormNames::FormSourceCode)) editor->UpdateTabAfterRename(id);
      break;
    case pnImage:
      if (auto* editor = existing<ImageEditorPort>(FormNames::FormImageEditorFinal)) editor->RenameProjectImage(id);
      break;
    case pnSprite:
      if (auto* editor = existing<SpriteEditorPort>(FormNames::FormSpriteEditor)) editor->RenameSpriteNode(id);
      break;
    case pnTileMap:
      if (auto* editor = existing<TilemapEditorPort>(FormNames::FormTilemapEditor)) editor->RenameMapNode(id);
      break;
    case pnMusic:
      if (auto* editor = existing<MusicEditorPort>(FormNames::FormMusicEditor)) editor->RenameMusicNode(id);
      break;
    default:
      break;
  }
}

void PortEditorAccess::CloseNode(int32_t nodeId, int32_t kind) {
  switch (kind) {
    case pnCode:
    case pnTextDocument:
      if (auto* editor = existing<CodeEditorPort>(FormNames::FormSourceCode)) editor->CloseNodeTab(nodeId);
      break;
    case pnImage:
      if (auto* editor = existing<ImageEditorPort>(FormNames::FormImageEditorFinal)) editor->CloseProjectImage(nodeId);
      break;
    case pnSprite:
      if (auto* editor = existing<SpriteEditorPort>(FormNames::FormSpriteEditor)) editor->CloseSpriteNode(nodeId);
      break;
    case pnTileMap:
      // The tile map editor holds one map at a time.
      if (auto* editor = existing<TilemapEditorPort>(FormNames::FormTilemapEditor)) editor->CloseMap();
      break;
    case pnMusic:
      if (auto* editor = existing<MusicEditorPort>(FormNames::FormMusicEditor)) editor->CloseMusicNode(nodeId);
      break;
    default:
      break;
  }
}
