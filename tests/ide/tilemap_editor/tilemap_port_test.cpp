// The window as the shell reaches it: the document-editor port, through the
// explorer's editor access (open, rename, delete) and the close flow's calls.
#include <gtest/gtest.h>

#include "ide/editors/core/tilemap_file.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/views/explorer_editor_ports.h"
#include "tilemap_window.h"

namespace {

PortEditorAccess AccessTo(TilemapWindow& w) {
  auto find = [&w](const QString& name) -> QWidget* {
    return name == QLatin1String(FormNames::FormTilemapEditor) ? w.form.get() : nullptr;
  };
  return PortEditorAccess(find, find);
}

TEST(TilemapEditorPort, DeletingAnotherMapKeepsTheOpenOneAndItsEdits) {
  TilemapWindow w;
  const QString otherPath = w.project.write("Maps/other.map");
  TProjectNode* other = w.project.model->AddTileMapNode(otherPath, w.project.folder("Maps")->Id);
  PortEditorAccess access = AccessTo(w);
  access.OpenNode(*w.mapNode);
  ASSERT_TRUE(w.form->IsDocumentOpen(w.mapNode->Id));
  EXPECT_FALSE(w.form->IsDocumentOpen(other->Id));
  ASSERT_TRUE(w.form->LoadTileset(w.tileset->Id));
  w.stroke({{4, 4}});
  ASSERT_TRUE(w.form->HasUnsavedChanges());

  access.CloseNode(other->Id, pnTileMap);
  EXPECT_EQ(w.form->OpenMapNodeId(), w.mapNode->Id);
  EXPECT_TRUE(w.form->HasUnsavedChanges());
  EXPECT_EQ(w.tile(4, 4), 0);
  EXPECT_TRUE(w.project.prompter.prompts().empty());

  access.CloseNode(w.mapNode->Id, pnTileMap);
  EXPECT_EQ(w.form->OpenMapNodeId(), -1);
  EXPECT_FALSE(w.form->HasUnsavedChanges());
  EXPECT_EQ(w.tile(4, 4), -1);
}

TEST(TilemapEditorPort, RenameSaveAndCloseFlow) {
  TilemapWindow w;
  w.openWithTileset();
  ASSERT_NE(w.project.model->RenameNode(w.mapNode->Id, QStringLiteral("renamed.map")), nullptr);
  AccessTo(w).NodePathChanged(*w.mapNode);
  EXPECT_EQ(w.form->MapFilePath(), w.project.path("Maps/renamed.map"));
  EXPECT_EQ(w.form->windowTitle(), QStringLiteral("Tilemap Editor - renamed.map"));
  w.stroke({{0, 0}});
  EXPECT_TRUE(w.form->SaveDocument(w.mapNode->Id + 100));  // not this map's: nothing to do
  EXPECT_TRUE(w.form->HasUnsavedChanges());
  EXPECT_TRUE(w.form->SaveAllDocuments());
  EXPECT_FALSE(w.form->HasUnsavedChanges());
  EXPECT_TRUE(w.project.read("Maps/renamed.map").contains("\"tiles\""));
  w.stroke({{1, 0}});
  w.project.prompter.answerCancel();
  EXPECT_FALSE(w.form->QueryCloseAll());
  EXPECT_EQ(w.form->OpenMapNodeId(), w.mapNode->Id);
  w.project.prompter.answerYes();
  EXPECT_TRUE(w.form->QueryCloseAll());
  w.form->CloseAllDocuments();
  EXPECT_EQ(w.form->OpenMapNodeId(), -1);
  TTilemap saved;
  ASSERT_TRUE(ReadMapText(w.project.read("Maps/renamed.map"), saved, nullptr));
  EXPECT_EQ(saved.Tiles[1], 0);
}

}  // namespace
