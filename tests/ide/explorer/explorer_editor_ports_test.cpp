// The explorer reaching the editors through their ports: opening brings the
// kind's editor up (a second open shows the tab), renames and deletes reach
// only editors that exist, and a tile map delete closes the map editor's map.
#include <gtest/gtest.h>

#include <QLabel>

#include <map>

#include "ide/shell/core/form_names.h"
#include "ide/shell/views/explorer_editor_ports.h"
#include "ide/support/fake_tools.h"
#include "ide/support/temp_project.h"

namespace {

class FakeMapEditor : public QLabel, public TilemapEditorPort {
 public:
  void LoadMapNode(int32_t nodeId) override { calls << QStringLiteral("load %1").arg(nodeId); }
  void RenameMapNode(int32_t nodeId) override { calls << QStringLiteral("renamed %1").arg(nodeId); }
  void CloseMap() override { calls << QStringLiteral("close map"); }
  void SaveIfModified() override {}
  bool ConfirmSaveChanges() override { return true; }
  QStringList calls;
};

struct Editors {
  FakeCodeEditor code;
  FakeMapEditor maps;
  std::map<QString, QWidget*> existing;  // windows made so far
  QStringList shown;
  PortEditorAccess access{[this](const QString& name) -> QWidget* {
                            shown << name;
                            if (name == QLatin1String(FormNames::FormSourceCode)) existing[name] = &code;
                            if (name == QLatin1String(FormNames::FormTilemapEditor)) existing[name] = &maps;
                            return existing.count(name) ? existing[name] : nullptr;
                          },
                          [this](const QString& name) -> QWidget* {
                            return existing.count(name) ? existing[name] : nullptr;
                          }};
};

TEST(ExplorerEditorPorts, OpenRenameAndCloseReachTheKindsEditor) {
  TempProject project;
  project.write("Code/main.zrv", "x");
  project.write("Maps/level.map", "{}");
  project.write("Music/song.zms", "{}");
  TProjectNode* code = project.model->AddCodeNode(project.path("Code/main.zrv"), 0);
  TProjectNode* map = project.model->AddTileMapNode(project.path("Maps/level.map"), 3);
  TProjectNode* song = project.model->AddMusicNode(project.path("Music/song.zms"), 4);
  Editors editors;

  // Before any editor exists, renames and deletes make none.
  editors.access.NodePathChanged(*code);
  editors.access.CloseNode(code->Id, pnCode);
  EXPECT_TRUE(editors.existing.empty());

  editors.access.OpenNode(*code);
  editors.access.OpenNode(*code);
  editors.access.NodePathChanged(*code);
  editors.access.CloseNode(code->Id, pnCode);
  const QString id = QString::number(code->Id);
  EXPECT_EQ(editors.code.calls, QStringList({"open " + id, "show " + id, "renamed " + id, "close " + id}));

  editors.access.OpenNode(*map);
  editors.access.NodePathChanged(*map);
  editors.access.CloseNode(map->Id, pnTileMap);
  const QString mapId = QString::number(map->Id);
  EXPECT_EQ(editors.maps.calls, QStringList({"load " + mapId, "renamed " + mapId, "close map"}));

  // No music editor in this IDE: its node opens nothing, and folders never do.
  editors.access.OpenNode(*song);
  editors.access.OpenNode(*project.folder("Code"));
  EXPECT_EQ(editors.shown, QStringList({FormNames::FormSourceCode, FormNames::FormSourceCode,
                                        FormNames::FormTilemapEditor, FormNames::FormMusicEditor}));
}

}  // namespace
