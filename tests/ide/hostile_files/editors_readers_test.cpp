// The asset editors' readers of outside files: the sprite and tile map files,
// image files (the image editor's document, a sprite's source image, the
// frame count checked before a picture is replaced). Each is handed JSON
// nested 200,000 deep, an object of 100,000 members, a FIFO and a link to
// /dev/zero: it answers, without hanging, and refuses what it cannot read with
// the reason.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <string>

#include "ide/editors/core/image_document.h"
#include "ide/editors/core/image_file_writer.h"
#include "ide/editors/core/sprite_documents.h"
#include "ide/editors/core/sprite_file.h"
#include "ide/editors/core/map_documents.h"
#include "ide/support/log_recorder.h"
#include "ide/support/temp_project.h"
#include "support/hostile_files.h"

namespace editors_readers {

// What a reader made of a file: whether it took it, and the problem it told.
struct Outcome {
  bool read = false;
  QString problem;
};

struct Reader {
  const char* name;
  const char* fileName;  // in the project folder
  // Reads the file at path (its project node already made where one is needed).
  std::function<Outcome(TempProject&, const QString& path)> read;
  // Whether a valid JSON object of unknown members is taken (with defaults).
  bool takesAnyObject;
};

const Reader kReaders[] = {
    {"sprite file", "Sprites/hostile.spr",
     [](TempProject& project, const QString& path) {
       TSpriteDocuments sprites(*project.model);
       TProjectNode* node = project.model->AddSpriteNode(path, project.folder("Sprites")->Id);
       LogRecorder log;
       Outcome outcome;
       TSpriteDocument* sprite = sprites.OpenSpriteNode(node->Id);
       outcome.read = sprite != nullptr && !sprite->LoadFailed();
       if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
       outcome.problem = log.texts().join('\n');
       return outcome;
     },
     true},
    {"tile map file", "Maps/hostile.map",
     [](TempProject& project, const QString& path) {
       TilemapEditorState state;
       TMapDocuments maps(*project.model, state);
       TProjectNode* node = project.model->AddTileMapNode(path, project.folder("Maps")->Id);
       Outcome outcome;
       outcome.read = maps.LoadMapNode(node->Id);
       outcome.problem = project.prompter.texts().join('\n');
       return outcome;
     },
     true},
    {"image document", "Images/hostile.png",
     [](TempProject&, const QString& path) {
       TImageEditorFinalDocument document;
       Outcome outcome;
       try {
         outcome.read = document.LoadFromFile(path);
         if (!outcome.read) outcome.problem = QStringLiteral("not loaded");
       } catch (const ImageFileError& error) {
         outcome.problem = error.message();
       }
       return outcome;
     },
     false},
    {"frames of a picture to replace", "Images/replaced.gif",
     [](TempProject&, const QString& path) {
       Outcome outcome;
       outcome.read = ImageFileFrameCount(path) > 0;
       if (!outcome.read) outcome.problem = QStringLiteral("no frames");
       return outcome;
     },
     false},
    {"sprite's source image", "Images/source.png",
     [](TempProject& project, const QString& path) {
       // The sprite names the hostile picture's node; its regions become
       // grey placeholders.
       TProjectNode* image = project.model->AddImageNode(path, project.folder("Images")->Id);
       const QString sprite = project.write(
           "Sprites/uses.spr",
           QStringLiteral("{\"imageNodeID\":%1,\"regions\":[{\"x\":0,\"y\":0,\"width\":4,\"height\":4}]}")
               .arg(image->Id)
               .toUtf8());
       TSpriteEditorTabData tab;
       Outcome outcome;
       outcome.read = LoadSpriteFile(sprite, tab, *project.model) && tab.Frames.size() == 1 &&
                      tab.Frames[0].pixel(0, 0) == kPlaceholderGrey;
       return outcome;
     },
     true},
};

TEST(EditorsReaders, HostileFilesAreRefusedOrReadQuickly) {
  for (const Reader& reader : kReaders) {
    for (HostileFile kind : kHostileFiles) {
      const std::string what = std::string(reader.name) + " / " + HostileFileName(kind);
      TempProject project;
      const QString path = project.write(QLatin1String(reader.fileName));
      MakeHostileFile(kind, path.toStdString());
      Outcome outcome;
      ASSERT_TRUE(FinishesWithin(kHangSeconds, [&] { outcome = reader.read(project, path); })) << what << " hangs";
      const bool isSourceImage = std::string(reader.name) == "sprite's source image";
      if (isSourceImage) {
        // The picture is skipped whatever it is; the sprite itself reads.
        EXPECT_TRUE(outcome.read) << what;
      } else if (kind == HostileFile::ManyMembers && reader.takesAnyObject) {
        EXPECT_TRUE(outcome.read) << what;
      } else {
        EXPECT_FALSE(outcome.read) << what;
      }
      if (isSourceImage) continue;
      if (kind == HostileFile::DeepNesting && reader.takesAnyObject) {
        EXPECT_TRUE(outcome.problem.contains(QStringLiteral("nested deeper than 256 levels"))) << what << ": "
                                                                                              << outcome.problem.toStdString();
      }
      if ((kind == HostileFile::Fifo || kind == HostileFile::LinkToDevZero) && reader.takesAnyObject) {
        EXPECT_TRUE(outcome.problem.contains(QStringLiteral("not a regular file"))) << what << ": "
                                                                                   << outcome.problem.toStdString();
      }
    }
  }
}

}  // namespace editors_readers
