// The explorer reaching the editors through their ports: opening brings the
// kind's editor up (a second open shows the tab), renames and deletes reach
// only editors that exist, and a tile map delete closes the map editor's map.
#include <gtest/gtest.h>

#include <QLabel>
#include <QToolButton>

#include <map>

#include "ide/shell/core/form_names.h"
#include "ide/shell/views/explorer_editor_ports.h"
#include "ide/shell/views/explorer_form.h"
#include "ide/support/fake_tools.h"
#include "ide/support/temp_project.h"

namespace {

// Drives PortEditorAccess, the explorer's bridge to the editor windows, through two lookups. The
// first brings a named window up, records the name, and creates only the source-code and tile-map
// windows, which are fake editors that log calls with node ids. The second only returns windows
// that already exist. The tests check three things. Opening uses the bring-up lookup, and a second
// open shows the existing tab. Path changes and closes use only the lookup of existing windows, so
// they create nothing. A third constructor argument decides which editor windows are in the build,
// and the explorer form disables the commands for the rest, with a tooltip that says why.
struct Editors {
  FakeCodeEditor code;
  FakeDocumentEditor maps;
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

// Songs go to the Music base folder (id 4) and tile maps to Maps (id 3).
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
  // The second open of the same node finds the window made by the first and logs "show" instead of
  // another "open".
  editors.access.OpenNode(*code);
  editors.access.NodePathChanged(*code);
  editors.access.CloseNode(code->Id, pnCode);
  const QString id = QString::number(code->Id);
  EXPECT_EQ(editors.code.calls, QStringList({"open " + id, "show " + id, "renamed " + id, "close " + id}));

  editors.access.OpenNode(*map);
  editors.access.NodePathChanged(*map);
  editors.access.CloseNode(map->Id, pnTileMap);
  const QString mapId = QString::number(map->Id);
  // The map editor gets the same open, rename and close sequence; an open there logs no "show",
  // since it was opened once.
  EXPECT_EQ(editors.maps.calls, QStringList({"open " + mapId, "renamed " + mapId, "close " + mapId}));

  // No music editor in this IDE: its node opens nothing, and folders never do.
  editors.access.OpenNode(*song);
  editors.access.OpenNode(*project.folder("Code"));
  EXPECT_EQ(editors.shown, QStringList({FormNames::FormSourceCode, FormNames::FormSourceCode,
                                        FormNames::FormTilemapEditor, FormNames::FormMusicEditor}));
}

TEST(ExplorerEditorPorts, CommandsWhoseEditorIsNotInThisBuildAreDisabled) {
  TempProject project;
  TFormExplorer explorer(*project.model);
  // Both window lookups are null and only the source-code window counts as built, so every other
  // kind's toolbar button and menu entry must be disabled.
  explorer.adoptEditors(std::make_unique<PortEditorAccess>(
      nullptr, nullptr, [](const QString& name) { return name == QLatin1String(FormNames::FormSourceCode); }));
  EXPECT_TRUE(explorer.toolButton(QStringLiteral("New Source Code"))->isEnabled());
  EXPECT_TRUE(explorer.action(QStringLiteral("New Source"))->isEnabled());
  for (const char* button : {"Import Image", "New Sprite", "New TileMap", "New Music"}) {
    QToolButton* tool = explorer.toolButton(QLatin1String(button));
    EXPECT_FALSE(tool->isEnabled()) << button;
    // Disabled buttons explain themselves: the tooltip is the button's own caption followed by the
    // fixed reason.
    EXPECT_EQ(tool->toolTip(), QLatin1String(button) + ": the window that edits these files is not in this build.");
  }
  for (const char* entry : {"New Image", "New Sprite", "New TileMap", "New Music"}) {
    EXPECT_FALSE(explorer.action(QLatin1String(entry))->isEnabled()) << entry;
  }
}

}  // namespace
