// The image editor's open images on the shared document model, without a
// window: opening files (one document per file, "Could not open the image."
// for what cannot be read), edits of the pixels as the document's edits,
// Save and Save As with the project's node, a tab leaving and joining the
// project, renames and the "Save Changes" round with every answer.
#include <gtest/gtest.h>

#include <QDir>

#include "ide/editors/core/image_documents.h"
#include "ide/support/changed_on_disk_table.h"
#include "ide/support/new_link_table.h"
#include "ide/support/temp_project.h"
#include "support/hostile_files.h"

namespace image_documents_test {

QImage Filled(int width, int height, QRgb colour) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

QImage Read(const QString& path) { return QImage(path).convertToFormat(QImage::Format_ARGB32); }

struct Images {
  TempProject project;
  TImageDocuments images{*project.model};

  TProjectNode* node(const QString& name, const QImage& picture) {
    project.write("Images/" + name);
    EXPECT_TRUE(picture.save(project.path("Images/" + name)));
    return project.model->AddImageNode(project.path("Images/" + name), project.folder("Images")->Id);
  }
  TImageDocument& open(TProjectNode* node) { return *images.OpenImageFile(node->FullPath, node->Id); }
  // A pixel drawn as the canvas draws it.
  static void draw(TImageDocument& image, QRgb colour = 0xFFFF0000) {
    TImageEditorFinalDocument& pixels = *image.Data.Document;
    pixels.PushDrawingUndo(QStringLiteral("Pencil"));
    pixels.CoverUndoStep(QRect(0, 0, 1, 1));
    pixels.Bitmap().setPixel(0, 0, colour);
    pixels.MarkModified();
  }
  QStringList messages() const {
    QStringList texts;
    for (const auto& prompt : project.prompter.prompts())
      if (prompt.kind == ScriptedPrompter::Kind::Message) texts << prompt.caption + ": " + prompt.text;
    return texts;
  }
};

struct Recorder : TImageDocumentObserver {
  QStringList events;
  void DocumentEdited(TImageDocument& image) override { events << "edited " + image.Name(); }
  void DocumentSaved(TImageDocument& image) override { events << "saved " + image.Name(); }
  void DocumentRenamed(TImageDocument& image) override { events << "renamed " + image.Name(); }
  void DocumentClosing(TImageDocument& image) override { events << "closing " + image.Name(); }
};

TEST(ImageDocuments, OpeningFiles) {
  Images i;
  TProjectNode* hero = i.node("hero.png", Filled(6, 4, 0xFF00FF00));
  TImageDocument& image = i.open(hero);
  EXPECT_EQ(image.NodeId(), hero->Id);
  EXPECT_EQ(image.Data.ProjectNodeId, hero->Id);
  EXPECT_EQ(image.Data.FilePath, hero->FullPath);
  EXPECT_EQ(image.Data.OutputWidth, 6);
  EXPECT_EQ(image.Data.OutputHeight, 4);
  EXPECT_FALSE(image.Modified());
  EXPECT_EQ(image.Name(), "hero.png");
  // The same file by another spelling of its path is the same document.
  EXPECT_EQ(i.images.OpenImageFile(i.project.dir() + "/Code/../Images/hero.png", -1), &image);
  // What cannot be read opens nothing.
  i.project.write("Images/broken.png", "no picture");
  const QString fifo = i.project.path("Images/pipe.png");
  MakeFifo(fifo.toStdString());
  for (const QString& path : {i.project.path("Images/broken.png"), i.project.path("Images/none.png"), fifo,
                              i.project.path("Images")}) {
    EXPECT_EQ(i.images.OpenImageFile(path, -1), nullptr) << Text(path);
  }
  EXPECT_EQ(i.messages(), QStringList(4, "Image Editor: Could not open the image."));
  EXPECT_EQ(i.images.Documents().size(), 1u);
  // Every attempt took an untitled number, so the next new image is the sixth.
  EXPECT_EQ(i.images.NewImage(NewImageChoice{})->Name(), "Untitled 6");
}

TEST(ImageDocuments, PixelEditsAreTheDocumentsEdits) {
  Images i;
  TImageDocument& image = i.open(i.node("hero.png", Filled(4, 4, 0xFF0000FF)));
  Recorder recorder;
  i.images.AddObserver(&recorder);
  const uint64_t opened = image.Revision();
  image.Data.Document->SetZoom(3.0);  // a view setting is no edit
  EXPECT_FALSE(image.Modified());
  Images::draw(image);
  EXPECT_TRUE(image.Modified());
  EXPECT_TRUE(i.images.HasUnsavedChanges());
  EXPECT_GT(image.Revision(), opened);
  EXPECT_EQ(image.Data.Caption(), "* hero.png");
  ASSERT_TRUE(i.images.SaveImage(image, false));
  EXPECT_FALSE(image.Modified());
  EXPECT_FALSE(image.Data.Document->Modified());
  EXPECT_EQ(Read(image.Data.FilePath).pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(recorder.events, QStringList({"edited hero.png", "saved hero.png"}));
  i.images.RemoveObserver(&recorder);
}

TEST(ImageDocuments, SaveWritesTheOutputSizeAndKeepsTheOriginalOneUndoAway) {
  Images i;
  TProjectNode* hero = i.node("hero.png", Filled(4, 4, 0xFF0000FF));
  TImageDocument& image = i.open(hero);
  image.Data.OutputWidth = 8;
  image.Data.OutputHeight = 2;
  image.Data.FilePath = i.project.root() + "/elsewhere.png";  // the node's path wins
  image.Data.Document->SetModified(true);
  ASSERT_TRUE(i.images.SaveImage(image, false));
  EXPECT_EQ(Read(hero->FullPath).size(), QSize(8, 2));
  EXPECT_EQ(image.Data.Document->Bitmap().size(), QSize(8, 2));
  EXPECT_EQ(image.Data.FilePath, hero->FullPath);
  EXPECT_FALSE(image.Modified());  // the pixels' new size is no edit
  image.Data.Document->Undo();
  EXPECT_EQ(image.Data.Document->Bitmap().size(), QSize(4, 4));
}

// Save As of a project image: Yes writes a copy and keeps the tab linked and
// modified; No writes the tab's picture elsewhere and takes it out of the
// project; Cancel writes nothing.
TEST(ImageDocuments, SaveAsOfAProjectImage) {
  struct Case {
    const char* answer;
    bool saved;
    int32_t nodeAfter;  // 1: still the node, -1: detached
    bool modifiedAfter;
    QString message;
  };
  const Case cases[] = {
      {"yes", true, 1, true,
       "Save As: Copy saved successfully. This tab is still linked to the project resource."},
      {"no", true, -1, false, ""},
      {"cancel", false, 1, true, ""},
  };
  for (const Case& c : cases) {
    Images i;
    TProjectNode* hero = i.node("hero.png", Filled(4, 4, 0xFF0000FF));
    TImageDocument& image = i.open(hero);
    Images::draw(image);
    Recorder recorder;
    i.images.AddObserver(&recorder);
    const QString copy = i.project.root() + "/copy.png";
    if (QString(c.answer) == "yes") i.project.prompter.answerYes();
    if (QString(c.answer) == "no") i.project.prompter.answerNo();
    if (QString(c.answer) == "cancel") i.project.prompter.answerCancel();
    i.project.prompter.answerText(copy);
    EXPECT_EQ(i.images.SaveImage(image, true), c.saved) << c.answer;
    EXPECT_EQ(QFileInfo::exists(copy), c.saved) << c.answer;
    EXPECT_EQ(Read(hero->FullPath).pixel(0, 0), 0xFF0000FFu) << c.answer;  // the project's file untouched
    EXPECT_EQ(image.NodeId(), c.nodeAfter == 1 ? hero->Id : -1) << c.answer;
    EXPECT_EQ(image.Data.ProjectNodeId, image.NodeId()) << c.answer;
    EXPECT_EQ(image.Data.FilePath, c.nodeAfter == 1 ? hero->FullPath : copy) << c.answer;
    EXPECT_EQ(image.Modified(), c.modifiedAfter) << c.answer;
    EXPECT_EQ(i.images.Find(hero->Id) != nullptr, c.nodeAfter == 1) << c.answer;
    EXPECT_EQ(i.messages().join('\n'), c.message) << c.answer;
    EXPECT_EQ(recorder.events.contains("renamed copy.png"), c.nodeAfter == -1) << c.answer;
    i.images.RemoveObserver(&recorder);
  }
}

TEST(ImageDocuments, AFailedSaveKeepsTheEditsAndTheOldFile) {
  Images i;
  TImageDocument& image = *i.images.NewImage(NewImageChoice{QStringLiteral("pic"), 4, 4, 0xFFFFFFFF, 0xFF000000});
  Images::draw(image);
  const QString taken = i.project.path("Images/taken.png");
  QDir().mkpath(taken);
  i.project.prompter.answerText(taken);
  EXPECT_FALSE(i.images.SaveImage(image, false));  // no file yet: the dialog asks
  EXPECT_TRUE(image.Modified());
  EXPECT_TRUE(image.FilePath().isEmpty());
  EXPECT_TRUE(image.Data.FilePath.isEmpty());
  ASSERT_EQ(i.messages().size(), 1);
  EXPECT_TRUE(i.messages()[0].startsWith("Image Editor: Could not save the image: ")) << Text(i.messages()[0]);
  // A cancelled dialog writes nothing and says nothing.
  i.project.prompter.clear();
  i.project.prompter.answerText("");
  EXPECT_FALSE(i.images.SaveImage(image, false));
  EXPECT_TRUE(i.messages().isEmpty());
}

TEST(ImageDocuments, ImportMakesAnExternalImageAProjectImage) {
  Images i;
  TImageDocument& image = *i.images.NewImage(NewImageChoice{QStringLiteral("hero"), 4, 4, 0xFFFFFFFF, 0xFF00FF00});
  i.project.prompter.answerText(i.project.path("Images/hero.bmp"));
  TProjectNode* node = i.images.ImportExternal(image);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Parent, i.project.folder("Images"));
  EXPECT_EQ(image.NodeId(), node->Id);
  EXPECT_EQ(image.Data.ProjectNodeId, node->Id);
  EXPECT_EQ(image.FilePath(), node->FullPath);
  EXPECT_EQ(Read(node->FullPath).pixel(1, 1), 0xFF00FF00u);
  EXPECT_EQ(i.images.Find(node->Id), &image);
  // Only into the "Images" folder.
  TImageDocument& other = *i.images.NewImage(NewImageChoice{});
  i.project.prompter.answerText(i.project.path("Code/x.bmp"));
  EXPECT_EQ(i.images.ImportExternal(other), nullptr);
  EXPECT_EQ(Text(i.messages().last()), "Image Editor: The image must be imported into the project \"Images\" folder.");
}

TEST(ImageDocuments, RenameFollowsTheNode) {
  Images i;
  TProjectNode* hero = i.node("hero.png", Filled(4, 4, 0xFF0000FF));
  TImageDocument& image = i.open(hero);
  Images::draw(image);
  ASSERT_NE(i.project.model->RenameNode(hero->Id, "villain.png"), nullptr);
  i.images.RenameProjectImage(hero->Id);
  EXPECT_EQ(image.FilePath(), i.project.path("Images/villain.png"));
  EXPECT_EQ(image.Data.FilePath, image.FilePath());
  EXPECT_EQ(image.Name(), "villain.png");
  EXPECT_TRUE(image.Modified());
}

// Two modified images and one answer for the first (the second answered
// No): Save writes it and goes on, Discard goes on, Cancel and a failed save
// stop; every question is the editor's.
TEST(ImageDocuments, SaveChangesRoundWithEveryAnswer) {
  struct Case {
    const char* answer;
    bool agreed;
    bool firstWritten;
    int questions;
  };
  const Case cases[] = {
      {"yes", true, true, 2},
      {"no", true, false, 2},
      {"cancel", false, false, 1},
      {"yes, write fails", false, false, 1},
  };
  for (const Case& c : cases) {
    Images i;
    TImageDocument& first = i.open(i.node("a.png", Filled(2, 2, 0xFF0000FF)));
    TImageDocument& second = i.open(i.node("b.png", Filled(2, 2, 0xFF0000FF)));
    Images::draw(first);
    Images::draw(second);
    QStringList revealed;
    i.images.beforeQuestion = [&](TImageDocument& image) { revealed << image.Name(); };
    if (QString(c.answer).startsWith("yes")) i.project.prompter.answerYes();
    if (QString(c.answer) == "no") i.project.prompter.answerNo();
    if (QString(c.answer) == "cancel") i.project.prompter.answerCancel();
    if (QString(c.answer).contains("fails")) {
      QFile::remove(first.FilePath());
      QDir().mkpath(first.FilePath());
    }
    i.project.prompter.answerNo();
    EXPECT_EQ(i.images.QueryCloseAll(), c.agreed) << c.answer;
    const QImage onDisk = Read(first.FilePath());
    EXPECT_EQ(!onDisk.isNull() && onDisk.pixel(0, 0) == 0xFFFF0000u, c.firstWritten) << c.answer;
    EXPECT_EQ(first.Modified(), !c.firstWritten) << c.answer;
    QStringList questions;
    for (const auto& prompt : i.project.prompter.prompts())
      if (prompt.kind == ScriptedPrompter::Kind::YesNoCancel) questions << prompt.caption + ": " + prompt.text;
    ASSERT_EQ(questions.size(), c.questions) << c.answer;
    EXPECT_EQ(questions[0], "Save Changes: The image \"a.png\" has unsaved changes.\nDo you want to save them before closing?");
    EXPECT_EQ(revealed.first(), "a.png") << c.answer;
    EXPECT_EQ(i.images.Documents().size(), 2u) << c.answer;  // the round closes nothing
  }
}

// A project image with a pixel drawn, in the table every document set meets.
class ImageChangedOnDiskRow : public ChangedOnDiskRow {
 public:
  ImageChangedOnDiskRow() {
    kindWord = QStringLiteral("Image");
    caption = QStringLiteral("Image Editor");
  }
  void OpenAndEdit() override {
    node_ = i_.node("hero.png", Filled(4, 4, 0xFF0000FF));
    image_ = &i_.open(node_);
    Images::draw(*image_);
  }
  bool Save() override { return i_.images.SaveImage(*image_, false); }
  bool SaveAll() override { return i_.images.SaveAll(); }
  bool CloseRound() override { return i_.images.QueryCloseAll(); }
  void Rename() override {
    ASSERT_NE(i_.project.model->RenameNode(node_->Id, "villain.png"), nullptr);
    i_.images.RenameProjectImage(node_->Id);
  }
  QString Path() const override { return image_->FilePath(); }
  QString Name() const override { return image_->Name(); }
  bool StillUnsaved() const override { return i_.images.HasUnsavedChanges() && image_->Modified(); }
  bool FileHoldsEdits() const override {
    const QImage saved = Read(Path());
    return !saved.isNull() && saved.pixel(0, 0) == 0xFFFF0000u;
  }
  ScriptedPrompter& Prompter() override { return i_.project.prompter; }

 private:
  Images i_;
  TProjectNode* node_ = nullptr;
  TImageDocument* image_ = nullptr;
};

TEST(ImageDocuments, AFileChangedOnDiskIsWrittenOverOnlyOnYes) {
  CheckChangedOnDiskTable([] { return std::make_unique<ImageChangedOnDiskRow>(); });
}

TEST(ImageDocuments, AFileTurnedIntoALinkSinceItWasReadIsNeverWrittenThroughIt) {
  CheckNewLinkTable([] { return std::make_unique<ImageChangedOnDiskRow>(); });
}

// Save As onto the image's own file is its save: asked about like Save; a
// copy into another file is written as chosen.
TEST(ImageDocuments, SaveAsOntoItsOwnChangedFileAsksFirst) {
  for (bool keepLinked : {false, true}) {
    SCOPED_TRACE(keepLinked ? "an external copy, the tab kept linked" : "the tab detached");
    Images i;
    TImageDocument& image = i.open(i.node("hero.png", Filled(4, 4, 0xFF0000FF)));
    Images::draw(image);
    const QByteArray outside = ReadBytes(image.FilePath()) + "appended outside";
    ASSERT_TRUE(WriteBytes(image.FilePath(), outside));
    if (keepLinked) {
      i.project.prompter.answerYes();
    } else {
      i.project.prompter.answerNo();
    }
    i.project.prompter.answerText(image.FilePath());
    i.project.prompter.answerNo();  // not over the change
    EXPECT_FALSE(i.images.SaveImage(image, true));
    EXPECT_EQ(ReadBytes(image.FilePath()), outside);
    EXPECT_TRUE(image.Modified());
    EXPECT_EQ(i.project.prompter.texts().last(), "Image \"hero.png\" has changed on disk. Do you want to overwrite it?");
    EXPECT_EQ(i.project.prompter.pendingAnswers(), 0u);
  }
}

// A caller that holds the set as the shared set gets the image editor's own
// round and save-all: Save saves the picture as SaveImage does.
TEST(ImageDocuments, TheSharedSetsRoundAndSaveAllAreTheEditors) {
  Images i;
  TImageDocument& image = i.open(i.node("hero.png", Filled(4, 4, 0xFF0000FF)));
  TDocumentSet<TImageDocument>& shared = i.images;
  Images::draw(image);
  i.project.prompter.answerYes();
  EXPECT_TRUE(shared.QueryCloseAll());
  EXPECT_EQ(Read(image.FilePath()).pixel(0, 0), 0xFFFF0000u);
  EXPECT_FALSE(shared.HasUnsavedChanges());
  Images::draw(image, 0xFF00FF00);
  EXPECT_TRUE(shared.SaveAll());
  EXPECT_EQ(Read(image.FilePath()).pixel(0, 0), 0xFF00FF00u);
  EXPECT_TRUE(i.messages().isEmpty());
}

}  // namespace image_documents_test
