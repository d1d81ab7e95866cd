// The files the IDE writes into a project on its own, without the user's
// Save: the wiring, the new map and sprite an empty file gets, the explorer's
// new files, the code editor's new file and the copy it adds, an imported
// picture and the build's outputs. None is ever written through a link: with
// a link as the file or as a folder on the way, what the link names stays as
// it was, and the file lands in the project or the refusal names the link.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <map>

#include "ide/editors/core/map_documents.h"
#include "ide/editors/core/sprite_documents.h"
#include "ide/language/editor_core/code_file_commands.h"
#include "ide/shell/core/build/resource_builder.h"
#include "ide/shell/core/project/explorer_commands.h"
#include "ide/simulator/core/wiring_file.h"
#include "ide/support/log_recorder.h"
#include "ide/support/temp_project.h"

namespace {

struct NoTree : ExplorerTreeAccess {
  TProjectNode* SelectedNode() override { return nullptr; }
  void AddTreeNode(int32_t, TProjectNode&) override {}
  void RemoveTreeNode(int32_t) override {}
  void UpdateTreeNode(TProjectNode&) override {}
  void MoveTreeNode(int32_t, int32_t) override {}
  void RefreshMainFileList() override {}
};

struct NewSpriteText : ExplorerEditorAccess {
  void OpenNode(TProjectNode&) override {}
  void NodePathChanged(TProjectNode&) override {}
  void CloseNode(int32_t, int32_t) override {}
  QByteArray NewFileText(int32_t) override { return "{ new sprite }"; }
  std::optional<int> ChooseMusicTemplate() override { return 0; }
  QString MusicTemplateText(int) override { return QString(); }
};

struct Project {
  TempProject project;
  QTemporaryDir outside;
  LogRecorder log;
  TProjectManager& model = *project.model;

  // The build with a compiler that writes three bytes.
  bool build() {
    TResourceBuilder builder(model, [](const QString&, const QString& output, QString&) {
      QFile file(output);
      return file.open(QIODevice::WriteOnly) && file.write("\x10\x48\xB9") == 3;
    });
    return builder.BuildAll();
  }
  // A node's file in the base folder of its kind.
  void node(TProjectNode* (TProjectManager::*add)(const QString&, int32_t), const QString& relative,
            const QByteArray& content) {
    project.write(relative, content);
    (model.*add)(project.path(relative), project.folder(relative.section('/', 0, 0).toUtf8().constData())->Id);
  }
};

void WriteFile(const QString& path, const QByteArray& content = QByteArray()) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << Text(path);
  file.write(content);
}

// Every file and folder below `folder` with what it holds.
std::map<QString, QByteArray> Snapshot(const QString& folder) {
  std::map<QString, QByteArray> entries;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    entries[path] = it.fileInfo().isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<folder>");
  }
  return entries;
}

enum class LinkKind { ToEmptyFile, NamingNothing, AsFolder };

TEST(FilesWrittenOnTheirOwn, NeverThroughALink) {
  struct Writer {
    const char* what;
    const char* file;    // what it writes, in the project
    const char* folder;  // the folder made a link, in the project
    // Through a folder link the file is there, empty (what fills it is tried).
    bool emptyThroughFolder;
    // What becomes of a link as the file, to an empty file and to nothing:
    // 'R' replaced by the project's file, 'X' refused naming it, '-' nothing written.
    const char* asFile;
    std::function<void(Project&)> prepare;
    // Runs the writer; what it said (its error, note or log).
    std::function<QString(Project&)> write;
  };
  const Writer writers[] = {
      {"the wiring", "Config/zorv_sim.json", "Config", true, "RR", nullptr,
       [](Project& p) {
         QString error;
         WriteWiringFile(p.project.dir(), {{2, "Red LED"}}, &error);
         return error;
       }},
      {"the new map of an empty map file", "Maps/level.map", "Maps", true, "R-",
       [](Project& p) { p.node(&TProjectManager::AddTileMapNode, "Maps/level.map", ""); },
       [](Project& p) {
         TilemapEditorState state;
         TMapDocuments maps(p.model, state);
         QString note;
         maps.LoadMapNode(p.model.FindNodeByFileName("level.map")->Id, &note);
         return note;
       }},
      {"the new sprite of an empty sprite file", "Sprites/hero.spr", "Sprites", true, "RR",
       [](Project& p) { p.node(&TProjectManager::AddSpriteNode, "Sprites/hero.spr", ""); },
       [](Project& p) {
         TSpriteDocuments sprites(p.model);
         sprites.OpenSpriteNode(p.model.FindNodeByFileName("hero.spr")->Id);
         return p.project.prompter.texts().join('\n');
       }},
      {"the explorer's new sprite", "Sprites/hero.spr", "Sprites", false, "RX", nullptr,
       [](Project& p) {
         NoTree tree;
         NewSpriteText editors;
         ExplorerCommands commands(p.model, tree, editors);
         p.project.prompter.answerText("hero");
         p.project.prompter.answerYes();  // add the file that is there
         commands.NewFile(ExplorerCommands::NewFileKind::Sprite);
         return p.project.prompter.texts().join('\n');
       }},
      {"the code editor's new file", "Code/tool.zrv", "Code", false, "XX", nullptr,
       [](Project& p) {
         QString path;
         return CreateEmptyCodeFile(&p.model, "tool.zrv", path);
       }},
      {"the code editor's copy of a file added", "Code/new.zrv", "Code", false, "XX",
       [](Project& p) { p.project.write("../picked/new.zrv", "println(1)\n"); },
       [](Project& p) {
         const QString chosen = p.project.path("../picked/new.zrv");
         const TOpenFileChoice choice = ChooseOpenFile(p.model, chosen);
         if (choice.kind != TOpenFileChoice::CopyIn) return choice.message;
         return CopyIntoCodeFolder(p.project.dir(), chosen, choice.path);
       }},
      {"an imported picture", "Images/hero.bmp", "Images", false, "XX",
       [](Project& p) { QImage(2, 2, QImage::Format_RGB32).save(p.project.path("../picked/hero.png")); },
       [](Project& p) {
         p.project.prompter.answerText(p.project.path("../picked/hero.png"));
         ImportImageAsBmp(p.model, p.project.folder("Images"));
         return p.project.prompter.texts().join('\n');
       }},
      {"the build's picture", "Build/Flash/Images/pic.bmp", "Build", false, "RR",
       [](Project& p) {
         QImage(2, 2, QImage::Format_RGB32).save(p.project.path("Images/pic.png"));
         TProjectNode* node = p.model.AddImageNode(p.project.path("Images/pic.png"), p.project.folder("Images")->Id);
         node->SaveToData = true;
         node->PaletteOption = 1;
       },
       [](Project& p) {
         p.build();
         return p.log.texts().join('\n');
       }},
      {"the build's map", "Build/Flash/Maps/level_tiles.gmap", "Build", false, "RR",
       [](Project& p) { p.node(&TProjectManager::AddTileMapNode, "Maps/level.map", R"({ "mapWidth" : 1, "mapHeight" : 1 })"); },
       [](Project& p) {
         p.build();
         return p.log.texts().join('\n');
       }},
      {"the build's music", "Build/Flash/Music/song.zmu", "Build", false, "RR",
       [](Project& p) { p.node(&TProjectManager::AddMusicNode, "Music/song.zms", "{}"); },
       [](Project& p) {
         p.build();
         return p.log.texts().join('\n');
       }},
  };
  for (const Writer& writer : writers) {
    for (LinkKind kind : {LinkKind::ToEmptyFile, LinkKind::NamingNothing, LinkKind::AsFolder}) {
      const bool asFolder = kind == LinkKind::AsFolder;
      const char outcome = asFolder ? 'X' : writer.asFile[kind == LinkKind::ToEmptyFile ? 0 : 1];
      const std::string what = std::string(writer.what) + (kind == LinkKind::ToEmptyFile   ? ", a link to an empty file"
                                                           : kind == LinkKind::NamingNothing ? ", a link to nothing"
                                                                                             : ", a link as its folder");
      SCOPED_TRACE(what);
      Project p;
      QDir().mkpath(p.project.path("../picked"));
      if (writer.prepare) writer.prepare(p);
      const QString link = p.project.path(asFolder ? writer.folder : writer.file);
      const QString named = p.outside.path() + (asFolder ? "/folder" : "/file");
      if (asFolder) {
        QDir().mkpath(named);
        if (writer.emptyThroughFolder) WriteFile(named + "/" + QFileInfo(writer.file).fileName());
        QDir(link).removeRecursively();
      } else {
        if (kind == LinkKind::ToEmptyFile) WriteFile(named);
        QDir().mkpath(QFileInfo(link).absolutePath());
        QFile::remove(link);
      }
      ASSERT_TRUE(QFile::link(named, link));
      const std::map<QString, QByteArray> before = Snapshot(p.outside.path());

      const QString said = writer.write(p);

      EXPECT_EQ(Snapshot(p.outside.path()), before) << "written through the link";
      const QFileInfo file(p.project.path(writer.file));
      if (outcome == 'R') {
        EXPECT_TRUE(file.isFile() && !file.isSymLink() && file.size() > 0) << Text(said);
        EXPECT_FALSE(said.contains(link)) << Text(said);
      } else {
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays: " << Text(said);
        // Named by its path, or as the file already there by its name.
        if (outcome == 'X') {
          EXPECT_TRUE(said.contains(asFolder ? link : QFileInfo(link).fileName())) << Text(said);
        }
      }
    }
  }
}

}  // namespace
