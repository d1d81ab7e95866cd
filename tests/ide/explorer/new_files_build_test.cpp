// Every kind of file the explorer creates, with every answer to the questions
// that follow (the name, the music template, the tile map editor asking to
// save the map it holds, the save dialog, a save that fails), leaves a
// project whose resources export and whose program compiles: a new file holds
// what the build can read from the moment it exists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <functional>
#include <map>
#include <memory>

#include "ide/editors/core/new_asset_files.h"
#include "ide/editors/views/sprite_editor_form.h"
#include "ide/editors/views/tilemap_editor_form.h"
#include "ide/music/core/music_compiler.h"
#include "ide/shell/core/build/resource_builder.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/views/explorer_editor_ports.h"
#include "ide/shell/views/explorer_form.h"
#include "ide/support/log_recorder.h"
#include "ide/support/run_tool.h"
#include "ide/support/temp_project.h"

namespace {

using Kind = ExplorerCommands::NewFileKind;

// The explorer over a project with a main program, the real sprite and tile
// map editors behind it (made when first shown, as in the IDE), and no editor
// for code and music.
struct Ide {
  TempProject project;
  TProjectManager& model = *project.model;
  std::unique_ptr<TFormTilemapEditor> maps;
  std::unique_ptr<TFormSpriteEditor> sprites;
  TFormExplorer explorer{model};

  Ide() {
    project.write("Code/main.zrv", "println(\"built\")\n");
    TProjectNode* main = model.AddCodeNode(project.path("Code/main.zrv"), project.folder("Code")->Id);
    model.MainFileId = main->Id;
    model.MainFileName = main->FileName;
    model.SaveProject();
    explorer.adoptEditors(std::make_unique<PortEditorAccess>(
        [this](const QString& name) { return window(name, true); },
        [this](const QString& name) { return window(name, false); }, nullptr, NewAssetFileText));
  }

  QWidget* window(const QString& name, bool make) {
    if (name == QLatin1String(FormNames::FormTilemapEditor)) {
      if (make && !maps) maps = std::make_unique<TFormTilemapEditor>(model, nullptr);
      return maps.get();
    }
    if (name == QLatin1String(FormNames::FormSpriteEditor)) {
      if (make && !sprites) sprites = std::make_unique<TFormSpriteEditor>(model);
      return sprites.get();
    }
    return nullptr;
  }

  // The tile map editor holding a map with unsaved changes: bound to a map
  // node of the project, or new and never saved.
  void holdModifiedMap(bool bound) {
    window(QLatin1String(FormNames::FormTilemapEditor), true);
    if (bound) {
      project.write("Maps/open.map", NewAssetFileText(pnTileMap));
      maps->LoadMapNode(model.AddTileMapNode(project.path("Maps/open.map"), project.folder("Maps")->Id)->Id);
    }
    maps->btnAddCellValueClick();
    ASSERT_TRUE(maps->Modified());
  }

  // The resource export, then the main program through the compiler: the
  // messages of whichever failed, empty when both succeeded.
  QString build() {
    LogRecorder log;
    TResourceBuilder builder(model, [](const QString& source, const QString& output, QString& error) {
      std::string text;
      const bool ok = CompileMusicSourceFile(source.toStdString(), output.toStdString(), text);
      error = QString::fromStdString(text);
      return ok;
    });
    if (!builder.BuildAll()) return QStringLiteral("export failed:\n") + log.texts().join('\n');
    const QString program = BuildFlashFolder(project.dir()) + QStringLiteral("/main.zxr");
    const QString output = RunTool(QStringLiteral(ZORV_TEST_BIN_DIR "/ZorvCompiler"),
                                   {QStringLiteral("-i"), project.path("Code/main.zrv"), QStringLiteral("-o"), program},
                                   project.dir());
    if (!QFileInfo(program).isFile()) return QStringLiteral("compile failed:\n") + output;
    return QString();
  }
};

struct Case {
  const char* what;
  std::function<void(Ide&)> prepare;          // before the command
  std::function<TProjectNode*(Ide&)> command;  // the explorer command
  QStringList answers;  // in order; "yes", "no", "cancel", or a text
  const char* file;     // what the command makes, null when it makes nothing
};

TProjectNode* NewFile(Ide& ide, Kind kind) { return ide.explorer.commands().NewFile(kind); }

TEST(ExplorerNewFiles, EveryKindAndAnswerLeavesAProjectThatBuilds) {
  const auto newMap = [](Ide& ide) { return NewFile(ide, Kind::TileMap); };
  const auto boundMap = [](Ide& ide) { ide.holdModifiedMap(true); };
  const auto newUnsavedMap = [](Ide& ide) { ide.holdModifiedMap(false); };
  const Case cases[] = {
      {"code", nullptr, [](Ide& ide) { return NewFile(ide, Kind::Code); }, {"game"}, "Code/game.zrv"},
      {"code, name cancelled", nullptr, [](Ide& ide) { return NewFile(ide, Kind::Code); }, {"cancel"}, nullptr},
      {"sprite", nullptr, [](Ide& ide) { return NewFile(ide, Kind::Sprite); }, {"hero"}, "Sprites/hero.spr"},
      {"sprite, name cancelled", nullptr, [](Ide& ide) { return NewFile(ide, Kind::Sprite); }, {"cancel"}, nullptr},
      {"tile map", nullptr, newMap, {"level"}, "Maps/level.map"},
      {"tile map, name cancelled", nullptr, newMap, {"cancel"}, nullptr},
      {"tile map, open map kept (Cancel)", boundMap, newMap, {"level", "cancel"}, "Maps/level.map"},
      {"tile map, open map discarded (No)", boundMap, newMap, {"level", "no"}, "Maps/level.map"},
      {"tile map, open map saved (Yes)", boundMap, newMap, {"level", "yes"}, "Maps/level.map"},
      {"tile map, new map kept (Cancel)", newUnsavedMap, newMap, {"level", "cancel"}, "Maps/level.map"},
      {"tile map, new map's save dialog cancelled", newUnsavedMap, newMap, {"level", "yes", ""}, "Maps/level.map"},
      {"tile map, new map's save failed", newUnsavedMap, newMap, {"level", "yes", "@folder"}, "Maps/level.map"},
      {"music", nullptr, [](Ide& ide) { return NewFile(ide, Kind::Music); }, {"theme"}, "Music/theme.zms"},
      {"music, name cancelled", nullptr, [](Ide& ide) { return NewFile(ide, Kind::Music); }, {"cancel"}, nullptr},
      {"image", nullptr, [](Ide& ide) { return ide.explorer.commands().ImportImage(); }, {"@picture"},
       "Images/picture.bmp"},
      {"image, dialog cancelled", nullptr, [](Ide& ide) { return ide.explorer.commands().ImportImage(); }, {""},
       nullptr},
      {"folder", nullptr, [](Ide& ide) { return ide.explorer.commands().NewFolder(); }, {"Levels"}, "Levels"},
  };
  for (const Case& c : cases) {
    Ide ide;
    if (c.prepare) c.prepare(ide);
    for (const QString& answer : c.answers) {
      if (answer == "yes") {
        ide.project.prompter.answerYes();
      } else if (answer == "no") {
        ide.project.prompter.answerNo();
      } else if (answer == "cancel") {
        ide.project.prompter.answerCancel();
      } else if (answer == "@folder") {
        // A save dialog answered with a folder: the write fails.
        QDir().mkpath(ide.project.path("Maps/taken.map"));
        ide.project.prompter.answerText(ide.project.path("Maps/taken.map"));
      } else if (answer == "@picture") {
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::green);
        const QString path = ide.project.root() + QStringLiteral("/picture.png");
        picture.save(path);
        ide.project.prompter.answerText(path);
      } else {
        ide.project.prompter.answerText(answer);
      }
    }
    const size_t nodes = ide.model.NodeById.size();
    TProjectNode* made = c.command(ide);
    EXPECT_EQ(ide.project.prompter.pendingAnswers(), 0u) << c.what;
    EXPECT_EQ(made != nullptr, c.file != nullptr) << c.what;
    EXPECT_EQ(ide.model.NodeById.size(), nodes + (made != nullptr ? 1 : 0)) << c.what;
    EXPECT_TRUE(c.file == nullptr || ide.project.exists(c.file)) << c.what;
    EXPECT_EQ(Text(ide.build()), "") << c.what;
  }
}

}  // namespace
