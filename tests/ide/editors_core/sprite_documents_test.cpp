// The sprite editor's open sprites on the shared document model, without a
// window: opening a node's file (read once; a missing or empty file gets the
// new sprite; one that cannot be read is kept from being written over), the
// mirrored marks, saves and what they copy into the node, the "Unsaved
// changes" round with every answer, renames and the New Sprite command.
#include <gtest/gtest.h>

#include <QDir>

#include "ide/editors/core/new_asset_files.h"
#include "ide/editors/core/sprite_documents.h"
#include "ide/editors/core/sprite_file.h"
#include "ide/shell/core/json_text.h"
#include "ide/support/changed_on_disk_table.h"
#include "ide/support/new_link_table.h"
#include "ide/support/log_recorder.h"
#include "ide/support/temp_project.h"
#include "support/hostile_files.h"

namespace sprite_documents_test {

struct Sprites {
  TempProject project;
  LogRecorder log;
  TSpriteDocuments sprites{*project.model};

  TProjectNode* node(const QString& name, const std::optional<QByteArray>& content) {
    if (content) project.write("Sprites/" + name, *content);
    return project.model->AddSpriteNode(project.path("Sprites/" + name), project.folder("Sprites")->Id);
  }
  // An edit as the window makes it: a frame added.
  static void addFrame(TSpriteDocument& sprite) {
    sprite.Data.Regions.emplace_back(0, 0, 4, 4);
    sprite.Data.Frames.push_back(QImage(4, 4, QImage::Format_ARGB32));
    sprite.NoteEdited();
  }
  int regionsOnDisk(const QString& name) const {
    OrderedJson json;
    if (!ReadJsonBytes(project.read("Sprites/" + name), json) || !json.contains("regions")) return -1;
    return static_cast<int>(json["regions"].size());
  }
};

TEST(SpriteDocuments, OpeningANodesFile) {
  struct Case {
    const char* what;
    std::function<TProjectNode*(Sprites&)> make;
    int fps;               // read from the file, or the new sprite's
    bool readFailed;
    QString logged;        // the console's first line, "" for none
    QByteArray fileAfter;  // "" to leave unchecked
  };
  const Case cases[] = {
      {"a sprite", [](Sprites& s) { return s.node("a.spr", R"({"animation":{"fps":30}})"); }, 30, false, "", ""},
      {"an empty file", [](Sprites& s) { return s.node("a.spr", QByteArray()); }, 15, false, "",
       NewAssetFileText(pnSprite)},
      {"a missing file", [](Sprites& s) { return s.node("a.spr", std::nullopt); }, 15, false, "",
       NewAssetFileText(pnSprite)},
      {"no JSON", [](Sprites& s) { return s.node("a.spr", "{\"animation\":"); }, 15, true, "Error parsing JSON:",
       "{\"animation\":"},
      {"a FIFO",
       [](Sprites& s) {
         TProjectNode* node = s.node("a.spr", QByteArray());
         MakeFifo(node->FullPath.toStdString());
         return node;
       },
       15, true, "Error al cargar sprite: ", ""},
  };
  for (const Case& c : cases) {
    Sprites s;
    TProjectNode* node = c.make(s);
    TSpriteDocument* sprite = s.sprites.OpenSpriteNode(node->Id);
    ASSERT_NE(sprite, nullptr) << c.what;
    EXPECT_EQ(s.sprites.OpenSpriteNode(node->Id), sprite) << c.what;  // open once
    EXPECT_EQ(sprite->Data.FPS, c.fps) << c.what;
    EXPECT_EQ(sprite->Data.ReadFailed, c.readFailed) << c.what;
    EXPECT_EQ(sprite->LoadFailed(), c.readFailed) << c.what;
    EXPECT_FALSE(sprite->Data.Modified) << c.what;
    EXPECT_EQ(sprite->Name(), "a.spr") << c.what;
    const QString logged = s.log.texts().isEmpty() ? QString() : s.log.texts().first();
    EXPECT_TRUE(c.logged.isEmpty() ? logged.isEmpty() : logged.startsWith(c.logged)) << c.what << ": " << Text(logged);
    if (!c.fileAfter.isEmpty()) {
      EXPECT_EQ(s.project.read("Sprites/a.spr"), c.fileAfter) << c.what;
    }
    EXPECT_TRUE(s.project.prompter.prompts().empty()) << c.what;
  }
}

TEST(SpriteDocuments, TheSourceImageComesFromTheNodeWhenTheFileNamesNone) {
  Sprites s;
  s.project.write("Images/sheet.png");
  TProjectNode* image = s.project.model->AddImageNode(s.project.path("Images/sheet.png"), s.project.folder("Images")->Id);
  TProjectNode* node = s.node("a.spr", "{}");
  node->SetImageNodeId(image->Id);
  TSpriteDocument* sprite = s.sprites.OpenSpriteNode(node->Id);
  EXPECT_EQ(sprite->Data.ImageNodeID, image->Id);
  EXPECT_EQ(Text(sprite->Data.ImageRelativePath), "Images\\sheet.png");
}

TEST(SpriteDocuments, EditsAndSavesMirrorTheirMarksIntoTheTabAndTheNode) {
  Sprites s;
  TProjectNode* node = s.node("a.spr", "{}");
  TSpriteDocument& sprite = *s.sprites.OpenSpriteNode(node->Id);
  const uint64_t opened = sprite.Revision();
  Sprites::addFrame(sprite);
  EXPECT_TRUE(sprite.Data.Modified);
  EXPECT_TRUE(s.sprites.HasUnsavedChanges());
  EXPECT_EQ(sprite.Revision(), opened + 1);
  int written = 0;
  s.sprites.beforeWrite = [&](TSpriteDocument& document) {
    ++written;
    document.Data.FPS = 24;  // what the window's controls hold
  };
  ASSERT_TRUE(s.sprites.SaveSprite(sprite));
  EXPECT_EQ(written, 1);
  EXPECT_FALSE(sprite.Data.Modified);
  EXPECT_FALSE(sprite.Modified());
  EXPECT_EQ(s.regionsOnDisk("a.spr"), 1);
  EXPECT_EQ(node->FPS, 24);  // copied into the node
  EXPECT_EQ(node->Regions.size(), 1u);
  // The shell's save writes only modified sprites.
  EXPECT_TRUE(s.sprites.SaveNode(node->Id));
  EXPECT_EQ(written, 1);
}

TEST(SpriteDocuments, AFileThatDidNotReadIsWrittenOnlyWhenTheUserAgrees) {
  for (bool agree : {false, true}) {
    Sprites s;
    TProjectNode* node = s.node("a.spr", "{broken");
    TSpriteDocument& sprite = *s.sprites.OpenSpriteNode(node->Id);
    Sprites::addFrame(sprite);
    // Leaving the tab and the shell's save never write it.
    EXPECT_TRUE(s.sprites.WriteSprite(sprite));
    EXPECT_TRUE(s.sprites.SaveAll());
    EXPECT_EQ(s.project.read("Sprites/a.spr"), "{broken");
    EXPECT_TRUE(s.project.prompter.prompts().empty());
    // The Save button asks.
    if (agree) {
      s.project.prompter.answerYes();
    } else {
      s.project.prompter.answerNo();
    }
    EXPECT_EQ(s.sprites.SaveSprite(sprite), agree);
    ASSERT_EQ(s.project.prompter.prompts().size(), 1u);
    EXPECT_EQ(s.project.prompter.prompts()[0].caption, "Sprite Manager");
    EXPECT_EQ(s.project.prompter.prompts()[0].text,
              "The sprite file \"a.spr\" could not be read. Saving replaces it with what this tab shows. Save anyway?");
    EXPECT_EQ(s.regionsOnDisk("a.spr"), agree ? 1 : -1);
    EXPECT_EQ(sprite.Data.ReadFailed, !agree);
  }
}

// Two modified sprites and one answer for the first: Save writes it and goes
// on to the second (answered No), Discard goes on without writing, Cancel
// stops, a failed save stops with its warning.
TEST(SpriteDocuments, UnsavedChangesRoundWithEveryAnswer) {
  struct Case {
    const char* answer;
    bool agreed;
    int firstOnDisk;  // regions in a.spr afterwards
    int questions;
  };
  const Case cases[] = {
      {"yes", true, 1, 2},
      {"no", true, 0, 2},
      {"cancel", false, 0, 1},
      {"yes, write fails", false, -1, 1},
  };
  for (const Case& c : cases) {
    Sprites s;
    TSpriteDocument& first = *s.sprites.OpenSpriteNode(s.node("a.spr", "{\"regions\":[]}")->Id);
    TSpriteDocument& second = *s.sprites.OpenSpriteNode(s.node("b.spr", "{\"regions\":[]}")->Id);
    Sprites::addFrame(first);
    Sprites::addFrame(second);
    if (QString(c.answer).startsWith("yes")) {
      s.project.prompter.answerYes();
    } else if (QString(c.answer) == "no") {
      s.project.prompter.answerNo();
    } else {
      s.project.prompter.answerCancel();
    }
    if (QString(c.answer).contains("fails")) {
      QFile::remove(first.FilePath());
      QDir().mkpath(first.FilePath());
    }
    s.project.prompter.answerNo();  // the second sprite, when asked
    EXPECT_EQ(s.sprites.QueryCloseAll(), c.agreed) << c.answer;
    EXPECT_EQ(s.regionsOnDisk("a.spr"), c.firstOnDisk) << c.answer;
    EXPECT_EQ(s.regionsOnDisk("b.spr"), 0) << c.answer;
    QStringList questions;
    for (const auto& prompt : s.project.prompter.prompts()) {
      if (prompt.kind == ScriptedPrompter::Kind::YesNoCancel) questions << prompt.caption + ": " + prompt.text;
    }
    ASSERT_EQ(questions.size(), c.questions) << c.answer;
    EXPECT_EQ(questions[0], "Unsaved changes: There are unsaved changes in the sprite \"a.spr\". Do you want to save "
                            "before closing?");
    if (QString(c.answer).contains("fails")) {
      EXPECT_EQ(s.project.prompter.prompts().back().messageKind, MessageKind::Warning);
      EXPECT_TRUE(s.project.prompter.prompts().back().text.startsWith("Error saving the sprite file " + first.FilePath()));
    }
    EXPECT_EQ(first.Modified(), QString(c.answer) != "yes") << c.answer;
    EXPECT_EQ(s.sprites.Documents().size(), 2u) << c.answer;  // the round closes nothing
  }
}

TEST(SpriteDocuments, RenameKeepsTheSpriteAndFollowsTheNode) {
  Sprites s;
  TProjectNode* node = s.node("a.spr", "{}");
  TSpriteDocument& sprite = *s.sprites.OpenSpriteNode(node->Id);
  Sprites::addFrame(sprite);
  ASSERT_NE(s.project.model->RenameNode(node->Id, "hero.spr"), nullptr);
  s.sprites.RenameSpriteNode(node->Id);
  EXPECT_EQ(sprite.FilePath(), s.project.path("Sprites/hero.spr"));
  EXPECT_EQ(sprite.Data.FilePath, sprite.FilePath());
  EXPECT_EQ(sprite.Name(), "hero.spr");
  EXPECT_TRUE(sprite.Modified());
  ASSERT_TRUE(s.sprites.SaveSprite(sprite));
  EXPECT_EQ(s.regionsOnDisk("hero.spr"), 1);
}

TEST(SpriteDocuments, NewSpriteMakesTheFileAndTheNodeOrSaysWhyNot) {
  struct Case {
    const char* typed;  // nullptr: the box is cancelled
    QString message;    // "" when the sprite is made
  };
  const Case cases[] = {
      {"hero.png", ""},  // the extension becomes .spr
      {nullptr, ""},
      {"", "Invalid sprite name."},
      {"a/b", "Invalid sprite name."},
      {"taken", "The sprite already exists in the selected project folder."},
  };
  for (const Case& c : cases) {
    Sprites s;
    s.node("taken.spr", "{}");
    if (c.typed != nullptr) s.project.prompter.answerText(c.typed);
    TProjectNode* made = s.sprites.NewSprite();
    const bool expectMade = c.typed != nullptr && c.message.isEmpty();
    ASSERT_EQ(made != nullptr, expectMade) << (c.typed ? c.typed : "cancelled");
    if (expectMade) {
      EXPECT_EQ(made->Name, "hero.spr");
      EXPECT_EQ(s.project.read("Sprites/hero.spr"), NewAssetFileText(pnSprite));
    } else if (!c.message.isEmpty()) {
      EXPECT_EQ(s.project.prompter.prompts().back().text, c.message);
    }
  }
}

// A sprite with a frame added, in the table every document set meets.
class SpriteChangedOnDiskRow : public ChangedOnDiskRow {
 public:
  SpriteChangedOnDiskRow() {
    kindWord = QStringLiteral("Sprite");
    caption = QStringLiteral("Sprite Manager");
  }
  void OpenAndEdit() override {
    node_ = s_.node("a.spr", NewAssetFileText(pnSprite));
    sprite_ = s_.sprites.OpenSpriteNode(node_->Id);
    ASSERT_NE(sprite_, nullptr);
    Sprites::addFrame(*sprite_);
  }
  bool Save() override { return s_.sprites.SaveSprite(*sprite_); }
  bool SaveAll() override { return s_.sprites.SaveAll(); }
  bool CloseRound() override { return s_.sprites.QueryCloseAll(); }
  void Rename() override {
    ASSERT_NE(s_.project.model->RenameNode(node_->Id, "hero.spr"), nullptr);
    s_.sprites.RenameSpriteNode(node_->Id);
  }
  QString Path() const override { return sprite_->FilePath(); }
  QString Name() const override { return sprite_->Name(); }
  bool StillUnsaved() const override { return sprite_->Modified() && sprite_->Data.Modified; }
  bool FileHoldsEdits() const override { return s_.regionsOnDisk(QFileInfo(Path()).fileName()) == 1; }
  ScriptedPrompter& Prompter() override { return s_.project.prompter; }

 private:
  Sprites s_;
  TProjectNode* node_ = nullptr;
  TSpriteDocument* sprite_ = nullptr;
};

TEST(SpriteDocuments, AFileChangedOnDiskIsWrittenOverOnlyOnYes) {
  CheckChangedOnDiskTable([] { return std::make_unique<SpriteChangedOnDiskRow>(); });
}

TEST(SpriteDocuments, AFileTurnedIntoALinkSinceItWasReadIsNeverWrittenThroughIt) {
  CheckNewLinkTable([] { return std::make_unique<SpriteChangedOnDiskRow>(); });
}

// Leaving a tab writes its sprite, edited or not: over a file changed on
// disk only on the user's Yes, and a No is no error.
TEST(SpriteDocuments, LeavingATabAsksBeforeWritingOverAChangedFile) {
  for (bool yes : {false, true}) {
    Sprites s;
    TSpriteDocument& sprite = *s.sprites.OpenSpriteNode(s.node("a.spr", NewAssetFileText(pnSprite))->Id);
    const QByteArray outside = R"({"regions":[{"x":0,"y":0,"w":2,"h":2}]})";
    s.project.write("Sprites/a.spr", outside);
    if (yes) {
      s.project.prompter.answerYes();
    } else {
      s.project.prompter.answerNo();
    }
    EXPECT_EQ(s.sprites.WriteSprite(sprite), yes);
    EXPECT_EQ(s.project.prompter.texts(), QStringList{"Sprite \"a.spr\" has changed on disk. Do you want to overwrite it?"});
    EXPECT_EQ(s.project.read("Sprites/a.spr") == outside, !yes);
  }
}

// A caller that holds the set as the shared set gets the sprite editor's own
// round and save-all: the window's controls are taken first and the settings
// reach the node.
TEST(SpriteDocuments, TheSharedSetsRoundAndSaveAllAreTheEditors) {
  Sprites s;
  TProjectNode* node = s.node("a.spr", NewAssetFileText(pnSprite));
  TSpriteDocument& sprite = *s.sprites.OpenSpriteNode(node->Id);
  TDocumentSet<TSpriteDocument>& shared = s.sprites;
  int taken = 0;
  s.sprites.beforeWrite = [&taken](TSpriteDocument&) { ++taken; };
  Sprites::addFrame(sprite);
  s.project.prompter.answerYes();
  EXPECT_TRUE(shared.QueryCloseAll());
  EXPECT_EQ(taken, 1);
  EXPECT_EQ(s.regionsOnDisk("a.spr"), 1);
  Sprites::addFrame(sprite);
  EXPECT_TRUE(shared.SaveAll());
  EXPECT_EQ(taken, 2);
  EXPECT_EQ(s.regionsOnDisk("a.spr"), 2);
  EXPECT_FALSE(shared.HasUnsavedChanges());
}

}  // namespace sprite_documents_test
