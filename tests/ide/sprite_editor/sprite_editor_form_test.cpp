// The sprite editor window offscreen: new sprites, cutting and deleting
// frames, the preview's stepping, the close questions and files that stay
// untouched when they could not be read.
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QWheelEvent>

#include "ide/editors/core/new_asset_files.h"
#include "sprite_window.h"

namespace {

// NewSprite turns the typed name into name.spr under Sprites, replacing any typed extension, so
// "hero.png" gives hero.spr. It writes the default sprite text at once, reports the folder and
// node pair to the explorer and opens one tab.
TEST(SpriteEditorWindow, NewSpriteMakesItsFileAtOnceAndRefusesDuplicates) {
  SpriteWindow w;
  w.project.prompter.answerText("hero.png");
  w.click("btnNewSprite");
  ASSERT_TRUE(w.project.exists("Sprites/hero.spr"));
  EXPECT_EQ(w.project.read("Sprites/hero.spr"), NewAssetFileText(pnSprite));
  TProjectNode* node = w.project.model->FindNodeByFileName("hero.spr");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Parent, w.project.folder("Sprites"));
  EXPECT_EQ(w.explorer.added, (std::vector<std::pair<int32_t, int32_t>>{{w.project.folder("Sprites")->Id, node->Id}}));
  EXPECT_EQ(w.form->TabCount(), 1);
  EXPECT_TRUE(w.form->IsSpriteNodeOpen(node->Id));

  struct Case {
    const char* typed;
    const char* message;
  };
  // The final name is checked: "hero" and "hero.bmp" both become hero.spr.
  const Case refused[] = {{"hero", "The sprite already exists in the selected project folder."},
                          {"hero.bmp", "The sprite already exists in the selected project folder."},
                          {"a/b", "Invalid sprite name."},
                          {"", "Invalid sprite name."}};
  // Each refused name leaves two prompter texts: the name question and then the error checked at
  // index 1. No tab is added, so the count stays 1.
  for (const Case& c : refused) {
    SCOPED_TRACE(c.typed);
    w.project.prompter.clear();
    w.project.prompter.answerText(c.typed);
    w.form->NewSprite();
    ASSERT_EQ(w.project.prompter.texts().size(), 2);
    EXPECT_EQ(w.project.prompter.texts()[1], QLatin1String(c.message));
  }
  EXPECT_EQ(w.form->TabCount(), 1);

  // A file on disk that is no node is never overwritten, only offered.
  w.project.write("Sprites/ghost.spr", "keep me");
  // ghost.spr is on disk but has no node. Answering No to the offer leaves its bytes as they are
  // and adds no node to the model.
  w.project.prompter.clear();
  w.project.prompter.answerText("ghost");
  w.project.prompter.answerNo();
  w.form->NewSprite();
  EXPECT_EQ(w.project.read("Sprites/ghost.spr"), QByteArray("keep me"));
  EXPECT_EQ(w.project.model->FindNodeByFileName("ghost.spr"), nullptr);
}

// The points map straight to image pixels here, and grid mode picks the 16 x 16 cell holding each
// one. (20, 5) gives 20 / 16 = 1, so (16, 0), and (40, 20) gives (32, 16). The sheet is 64 wide,
// so x 70 selects nothing.
TEST(SpriteEditorWindow, GridClicksAddFramesAndTheStripDeletesThem) {
  SpriteWindow w;
  TProjectNode* node = w.addSprite("walk.spr", w.spriteText());
  w.form->OpenSpriteNode(node->Id);
  ASSERT_NE(w.form->ActiveGrid(), nullptr);
  EXPECT_EQ(w.form->ActiveGrid()->ImageWidth(), 64);
  EXPECT_EQ(w.saveCaption(), "Save");
  w.clickGrid({20, 5});
  w.clickGrid({40, 20});
  w.clickGrid({70, 5});  // past the image: nothing
  ASSERT_EQ(w.tab().Regions.size(), 2u);
  EXPECT_EQ(w.tab().Regions[0], TSpriteRegion(16, 0, 16, 16));
  EXPECT_EQ(w.tab().Regions[1], TSpriteRegion(32, 16, 16, 16));
  // Frame 1 is cut from region (32, 16), so its pixel (5, 5) is sheet pixel (37, 21). The ternary
  // falls back to 0 only when the image node cannot be found.
  EXPECT_EQ(w.tab().Frames[1].pixel(5, 5), w.project.model->FindNodeById(w.image->Id) ? TestSheet().pixel(37, 21) : 0u);
  EXPECT_TRUE(w.tab().Modified);
  // A modified tab shows a dot after the Save caption, and the selection label gives the last
  // region's size.
  EXPECT_EQ(w.saveCaption(), QString::fromUtf8("Save \u25CF"));
  EXPECT_EQ(w.child<QLabel>("pnInfoSelection")->text(), "16 x 16");

  // A right click between frames deletes nothing but marks the tab.
  ASSERT_TRUE(w.form->SaveActiveTab());
  EXPECT_FALSE(w.tab().Modified);
  const StripLayout& layout = w.form->Strip()->Layout();
  ASSERT_EQ(layout.frames.size(), 2u);
  // Three pixels past frame 0's hit edge lands between frames. No region is deleted, but the right
  // click still marks the tab that the save just before had cleared.
  w.rightClickStrip(layout.frames[0].hitRight + 3);
  EXPECT_EQ(w.tab().Regions.size(), 2u);
  EXPECT_TRUE(w.tab().Modified);
  // The centre of frame 0 hits it, so the first region is deleted and the second moves to index 0.
  w.rightClickStrip(layout.frames[0].rect.center().x());
  ASSERT_EQ(w.tab().Regions.size(), 1u);
  EXPECT_EQ(w.tab().Regions[0], TSpriteRegion(32, 16, 16, 16));

  // Automatic mode cuts the square under the click.
  w.child<QComboBox>("cbSelectMode")->setCurrentText("Auto");
  // Point (20, 20) lies in the square of cell (16, 16), which covers sheet columns and rows 18 to
  // 29, so Auto cuts (18, 18, 12, 12).
  w.clickGrid({20, 20});
  ASSERT_EQ(w.tab().Regions.size(), 2u);
  EXPECT_EQ(w.tab().Regions[1], TSpriteRegion(18, 18, 12, 12));
}

// Positions count from 1 and wrap both ways over the three regions. The selection label follows
// the current frame, so frame 3 shows 8 x 16 and frame 2 shows 16 x 8.
TEST(SpriteEditorWindow, NextAndPreviousWrap) {
  SpriteWindow w;
  TProjectNode* node = w.addSprite("run.spr", w.spriteText(R"({"x":0,"y":0,"width":16,"height":16},)"
                                                           R"({"x":16,"y":0,"width":16,"height":8},)"
                                                           R"({"x":32,"y":0,"width":8,"height":16})"));
  w.form->OpenSpriteNode(node->Id);
  TSpritePreview* preview = w.form->Preview();
  EXPECT_EQ(preview->SpriteCount(), 3);
  EXPECT_EQ(preview->AnimPosition(), 1);
  w.click("btPrevFrame");
  EXPECT_EQ(preview->AnimPosition(), 3);
  EXPECT_EQ(w.child<QLabel>("pnInfoSelection")->text(), "8 x 16");
  w.click("btNextFrame");
  EXPECT_EQ(preview->AnimPosition(), 1);
  w.click("btNextFrame");
  EXPECT_EQ(preview->AnimPosition(), 2);
  EXPECT_EQ(w.child<QLabel>("pnInfoSelection")->text(), "16 x 8");
  // The timer's step wraps the same way; playing sets the speed from fps.
  w.click("btPlay");
  // At the file's 15 fps the speed is 1000 / 15 rounded, that is 67. Two steps from position 2 go
  // to 3 and then wrap to 1.
  EXPECT_FALSE(preview->AnimStatic());
  EXPECT_EQ(preview->AnimSpeed(), 67);
  preview->Step();
  preview->Step();
  EXPECT_EQ(preview->AnimPosition(), 1);
  w.click("btStop");
  EXPECT_TRUE(preview->AnimStatic());
  // Cells are the largest frame's size, one per frame.
  ASSERT_NE(preview->CurrentCell(), nullptr);
  // The cell's width and height are each the largest over the frames: widths 16, 16, 8 and heights
  // 16, 8, 16 give 16 x 16. Stepping and playing are not edits, so the tab stays unmodified.
  EXPECT_EQ(preview->CurrentCell()->size(), QSize(16, 16));
  EXPECT_FALSE(w.tab().Modified);
}

// Each answer runs in a fresh window. Cancel keeps the tab and the file, No closes without
// writing, and Yes writes the file and then closes.
TEST(SpriteEditorWindow, ClosingAModifiedTabAsksYesNoCancel) {
  struct Case {
    const char* answer;
    bool closed;
    bool written;
  };
  const Case cases[] = {{"cancel", false, false}, {"no", true, false}, {"yes", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    SpriteWindow w;
    TProjectNode* node = w.addSprite("jump.spr", w.spriteText());
    const QByteArray before = w.project.read("Sprites/jump.spr");
    w.form->OpenSpriteNode(node->Id);
    w.clickGrid({5, 5});
    if (QLatin1String(c.answer) == "cancel") w.project.prompter.answerCancel();
    if (QLatin1String(c.answer) == "no") w.project.prompter.answerNo();
    if (QLatin1String(c.answer) == "yes") w.project.prompter.answerYes();
    EXPECT_EQ(w.form->CloseActiveTab(), c.closed);
    // Exactly one question is asked whatever the answer, and its text names the file.
    ASSERT_EQ(w.project.prompter.prompts().size(), 1u);
    EXPECT_EQ(w.project.prompter.prompts()[0].caption, "Unsaved changes");
    EXPECT_EQ(w.project.prompter.prompts()[0].text,
              "There are unsaved changes in the sprite \"jump.spr\". Do you want to save before closing?");
    EXPECT_EQ(w.form->TabCount(), c.closed ? 0 : 1);
    EXPECT_EQ(w.project.read("Sprites/jump.spr") != before, c.written);
    if (c.written) {
      // The single grid click is the only region, both in the written file and in the node's own
      // Regions.
      EXPECT_EQ(OrderedJson::parse(w.project.read("Sprites/jump.spr").toStdString())["regions"].size(), 1u);
      EXPECT_EQ(node->Regions.size(), 1u);
    }
    if (c.closed) {
      // With no tab left, the empty-state panel shows and the options panel is disabled.
      EXPECT_TRUE(w.child<QWidget>("pnBackgroundTab")->isVisibleTo(w.form.get()));
      EXPECT_FALSE(w.child<QWidget>("pnOptions")->isEnabled());
    }
  }
}

TEST(SpriteEditorWindow, SpriteSettingsMarkTheTabAndViewSettingsDoNot) {
  SpriteWindow w;
  TProjectNode* node = w.addSprite("fly.spr", w.spriteText());
  w.form->OpenSpriteNode(node->Id);
  ASSERT_FALSE(w.tab().Modified);
  // View settings: held in the tab, not marking it.
  w.child<QSpinBox>("edPanX")->setValue(4);
  w.child<QSpinBox>("edCellSize")->setValue(8);
  w.click("btZoomIn");
  EXPECT_EQ(w.form->ActiveGrid()->PanX(), 4);
  EXPECT_EQ(w.tab().PanX, 4);
  EXPECT_EQ(w.child<QLabel>("edZoom2")->text(), "120%");
  EXPECT_FALSE(w.tab().Modified);
  // The fps: the preview's speed at once, the tab marked and asked at close.
  w.child<QSpinBox>("edFps")->setValue(30);
  EXPECT_EQ(w.form->Preview()->AnimSpeed(), 33);
  EXPECT_TRUE(w.tab().Modified);
  w.project.prompter.answerCancel();
  // Cancel on the close question keeps the tab open and still modified.
  EXPECT_FALSE(w.form->QueryCloseAll());
  EXPECT_EQ(w.form->TabCount(), 1);
  EXPECT_TRUE(w.tab().Modified);
  // Save All writes the new value from the tab.
  ASSERT_TRUE(w.form->SaveAllModifiedTabs());
  EXPECT_EQ(OrderedJson::parse(w.project.read("Sprites/fly.spr").toStdString())["animation"]["fps"], 30);
  EXPECT_EQ(node->FPS, 30);
  // Alignment and the colour dialog mark it too.
  w.child<QRadioButton>("rbAlignBottom")->click();
  EXPECT_EQ(w.tab().Alignment, 2);
  EXPECT_TRUE(w.tab().Modified);
  ASSERT_TRUE(w.form->SaveActiveTab());
  // The colour is typed as RGB #102030, but the tab stores it with red in the lowest byte,
  // 0x302010. The field shows it back as $102030.
  w.project.prompter.answerText("#102030");
  w.form->ChooseBackgroundColor();
  EXPECT_EQ(w.tab().BackgroundColor, 0x302010u);
  EXPECT_EQ(w.child<QLineEdit>("edBackgroundColor")->text(), "$102030");
  EXPECT_TRUE(w.tab().Modified);
  w.project.prompter.answerNo();
  // No answers the question for the still-modified tab, so closing is allowed without writing.
  EXPECT_TRUE(w.form->QueryCloseAll());
}

// Neither FormActivate nor RenameSpriteNode reloads the tab from its file. The unsaved second
// frame, its strip entry and the save mark all remain.
TEST(SpriteEditorWindow, ActivatingAgainKeepsUnsavedFrames) {
  SpriteWindow w;
  TProjectNode* node = w.addSprite("idle.spr", w.spriteText(R"({"x":0,"y":0,"width":16,"height":16})"));
  w.form->OpenSpriteNode(node->Id);
  w.clickGrid({20, 5});
  ASSERT_EQ(w.tab().Frames.size(), 2u);
  w.form->FormActivate();
  w.form->RenameSpriteNode(node->Id);
  EXPECT_EQ(w.tab().Frames.size(), 2u);
  EXPECT_EQ(w.form->Strip()->Layout().frames.size(), 2u);
  EXPECT_EQ(w.saveCaption(), QString::fromUtf8("Save \u25CF"));
}

// bad.spr cannot be parsed, so its tab opens with ReadFailed set and takes the image from the
// node. That is why SetImageNodeId is called before opening.
TEST(SpriteEditorWindow, ABrokenFileStaysByteIdenticalThroughSwitchesAndSaveAll) {
  SpriteWindow w;
  const QByteArray broken = R"({"version":1,"regions":[{"x":0)";
  TProjectNode* bad = w.addSprite("bad.spr", broken);
  TProjectNode* good = w.addSprite("good.spr", w.spriteText());
  bad->SetImageNodeId(w.image->Id);  // the image comes from the node
  w.form->OpenSpriteNode(bad->Id);
  EXPECT_EQ(w.form->ActiveGrid()->ImageWidth(), 64);
  EXPECT_TRUE(std::any_of(w.log.pieces.begin(), w.log.pieces.end(),
                          [](const LogRecorder::Piece& p) { return p.text.startsWith("Error parsing JSON:"); }));
  EXPECT_TRUE(w.tab().ReadFailed);
  w.clickGrid({5, 5});  // modified on top
  w.form->OpenSpriteNode(good->Id);  // a tab switch stores the tab left
  w.form->ActivateSpriteNode(bad->Id);
  // Save All reports success, yet the unreadable tab's file keeps its bytes exactly, even though
  // the tab was modified and switched away from and back.
  EXPECT_TRUE(w.form->SaveAllModifiedTabs());
  EXPECT_EQ(w.project.read("Sprites/bad.spr"), broken);
  // An explicit Save asks first; No keeps the file.
  w.project.prompter.answerNo();
  EXPECT_FALSE(w.form->SaveActiveTab());
  EXPECT_EQ(w.project.read("Sprites/bad.spr"), broken);
  // Yes replaces the broken text with the tab's data, which is the one region from the click at
  // (5, 5).
  w.project.prompter.answerYes();
  EXPECT_TRUE(w.form->SaveActiveTab());
  EXPECT_EQ(OrderedJson::parse(w.project.read("Sprites/bad.spr").toStdString())["regions"].size(), 1u);
}

// An empty file is treated as new: opening its tab writes the default sprite text, and the tab is
// not marked as failed to read.
TEST(SpriteEditorWindow, AnEmptyFileIsWrittenWhenItsTabOpens) {
  SpriteWindow w;
  TProjectNode* empty = w.addSprite("empty.spr", QByteArray());
  w.form->OpenSpriteNode(empty->Id);
  EXPECT_EQ(w.project.read("Sprites/empty.spr"), NewAssetFileText(pnSprite));
  EXPECT_FALSE(w.tab().ReadFailed);
  // Id 99999 has no node. Opening it logs an error, while activating it shows a message through
  // the prompter.
  w.form->OpenSpriteNode(99999);
  EXPECT_TRUE(w.log.contains("Node not found."));
  w.form->ActivateSpriteNode(99999);
  EXPECT_EQ(w.project.prompter.texts().back(), "Tab not found for the selected node.");
}

// Opening b saves a's click, so at the close query only b is still modified.
TEST(SpriteEditorWindow, QueryCloseAllWithCancelKeepsEverything) {
  SpriteWindow w;
  TProjectNode* a = w.addSprite("a.spr", w.spriteText());
  TProjectNode* b = w.addSprite("b.spr", w.spriteText());
  w.form->OpenSpriteNode(a->Id);
  w.clickGrid({5, 5});
  w.form->OpenSpriteNode(b->Id);  // a is written on the switch
  w.clickGrid({20, 5});
  const QByteArray bBefore = w.project.read("Sprites/b.spr");
  w.project.prompter.answerCancel();
  // Cancel keeps both tabs and b's file unchanged. Yes then writes b and allows the close, but the
  // tabs go away only with CloseAllTabs.
  EXPECT_FALSE(w.form->QueryCloseAll());
  EXPECT_EQ(w.form->TabCount(), 2);
  EXPECT_TRUE(w.tab().Modified);
  EXPECT_EQ(w.project.read("Sprites/b.spr"), bBefore);
  w.project.prompter.answerYes();
  EXPECT_TRUE(w.form->QueryCloseAll());
  EXPECT_NE(w.project.read("Sprites/b.spr"), bBefore);
  w.form->CloseAllTabs();
  EXPECT_EQ(w.form->TabCount(), 0);
}

TEST(SpriteEditorWindow, AFailedWriteKeepsTheTabModifiedAndShowsAMessage) {
  SpriteWindow w;
  TProjectNode* node = w.addSprite("x.spr", w.spriteText());
  w.form->OpenSpriteNode(node->Id);
  w.clickGrid({5, 5});
  // The file's folder is replaced by a file: the staged write cannot succeed.
  QFile::remove(w.project.path("Sprites/x.spr"));
  QDir(w.project.path("Sprites")).removeRecursively();
  w.project.write("Sprites", "a file in the way");
  // The save fails, the tab stays modified, and the error reaches the user as a prompter message.
  EXPECT_FALSE(w.form->SaveActiveTab());
  EXPECT_TRUE(w.tab().Modified);
  ASSERT_FALSE(w.project.prompter.texts().isEmpty());
  EXPECT_TRUE(w.project.prompter.texts().back().startsWith("Error saving the sprite file"));
}

}  // namespace

namespace {

// Wheel events go to the grid's parent viewport. With Ctrl one notch up shows 120% and two notches
// down show 83%, which fits a factor of 1.2 per notch. Without Ctrl the wheel only scrolls.
TEST(SpriteEditorWindow, CtrlWheelZoomsAndPanAppliesAsTyped) {
  SpriteWindow w;
  TProjectNode* node = w.addSprite("zoom.spr", w.spriteText());
  w.form->OpenSpriteNode(node->Id);
  QWidget* viewport = w.form->ActiveGrid()->parentWidget();
  auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
    QWheelEvent event(QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
  };
  wheel(120, Qt::ControlModifier);
  EXPECT_EQ(w.child<QLabel>("edZoom2")->text(), "120%");
  wheel(-120, Qt::ControlModifier);
  wheel(-120, Qt::ControlModifier);
  EXPECT_EQ(w.child<QLabel>("edZoom2")->text(), "83%");
  wheel(-120, Qt::NoModifier);  // scrolls only
  EXPECT_EQ(w.child<QLabel>("edZoom2")->text(), "83%");
  // The zoom is a view setting: the tab keeps it unmodified.
  EXPECT_FALSE(w.tab().Modified);
  // Typing a pan moves the grid at once.
  w.child<QSpinBox>("edPanY")->setValue(3);
  // Only edPanY was set, so PanX keeps its 0.
  EXPECT_EQ(w.form->ActiveGrid()->PanY(), 3);
  EXPECT_EQ(w.form->ActiveGrid()->PanX(), 0);
}

}  // namespace
