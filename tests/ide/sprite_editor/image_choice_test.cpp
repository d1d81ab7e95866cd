// Choosing the sprite's image and its background colour in the window: the
// image list (also while the project's images change), a picture that cannot
// be decoded, the eyedropper and the swatch.
#include <QComboBox>
#include <QLineEdit>

#include "ide/support/window_explorer.h"
#include "sprite_window.h"

namespace {

TEST(SpriteEditorImages, ChoosingAnImageSetsTheGuessedBackgroundAndMarksTheTab) {
  SpriteWindow w;
  QImage other(8, 8, QImage::Format_ARGB32);
  other.fill(0xFF00FF00);
  ASSERT_TRUE(other.save(w.project.path("Images/green.png")));
  TProjectNode* green = w.project.model->AddImageNode(w.project.path("Images/green.png"), w.project.folder("Images")->Id);
  TProjectNode* node = w.addSprite("pick.spr", std::nullopt);
  w.form->OpenSpriteNode(node->Id);
  EXPECT_TRUE(w.project.exists("Sprites/pick.spr"));  // written when its tab opened
  auto* images = w.child<QComboBox>("cbImageSelect1");
  ASSERT_EQ(images->count(), 2);
  EXPECT_EQ(images->currentIndex(), -1);
  images->setCurrentIndex(images->findData(green->Id));
  EXPECT_EQ(w.tab().ImageNodeID, green->Id);
  EXPECT_EQ(node->ImageNodeID, green->Id);
  EXPECT_EQ(w.tab().BackgroundColor, 0x00FF00u);
  EXPECT_EQ(w.child<QLineEdit>("edBackgroundColor")->text(), "$00ff00");
  EXPECT_TRUE(w.tab().Modified);
  EXPECT_EQ(w.form->ActiveGrid()->ImageWidth(), 8);

  // A picture that cannot be decoded: a message, the old image stays.
  w.project.write("Images/sheet.png", "broken");
  images->setCurrentIndex(images->findData(w.image->Id));
  ASSERT_FALSE(w.project.prompter.texts().isEmpty());
  EXPECT_TRUE(w.project.prompter.texts().back().startsWith("Error loading the image:"));
  EXPECT_EQ(w.tab().ImageNodeID, green->Id);
  EXPECT_EQ(w.form->ActiveGrid()->ImageWidth(), 8);

  // An image added to the project since shows when the list drops down.
  ASSERT_TRUE(other.save(w.project.path("Images/later.png")));
  w.project.model->AddImageNode(w.project.path("Images/later.png"), w.project.folder("Images")->Id);
  images->showPopup();
  images->hidePopup();
  EXPECT_EQ(images->count(), 3);
  EXPECT_EQ(images->currentData().toInt(), green->Id);
}

TEST(SpriteEditorImages, EyedropperSetsTheSwatchAndAddsNoFrame) {
  SpriteWindow w;
  TProjectNode* node = w.addSprite("drop.spr", w.spriteText());
  w.form->OpenSpriteNode(node->Id);
  w.click("btBackgroundColor");
  EXPECT_TRUE(w.form->ActiveGrid()->PickingColor());
  w.clickGrid({5, 5});
  EXPECT_TRUE(w.tab().Regions.empty());
  const uint32_t picked = PixelTColor(TestSheet().pixel(5, 5));
  EXPECT_EQ(w.tab().BackgroundColor, picked);
  EXPECT_EQ(w.child<QLineEdit>("edBackgroundColor")->text(),
            QStringLiteral("$%1").arg(BGRToRGB(picked), 6, 16, QLatin1Char('0')));
  EXPECT_TRUE(w.tab().Modified);
  // The next click cuts a frame again; a declined colour dialog changes nothing.
  w.clickGrid({5, 5});
  EXPECT_EQ(w.tab().Regions.size(), 1u);
  w.form->ChooseBackgroundColor();
  EXPECT_EQ(w.tab().BackgroundColor, picked);
}

// The image list while the explorer changes the project's images (it tells
// only the image editor of them, which is not open here).
TEST(SpriteEditorImages, TheImageListFollowsTheProjectsImages) {
  SpriteWindow w;
  WindowExplorer explorer(*w.project.model, {{QStringLiteral("FormSpriteEditor"), w.form.get()}});
  TProjectNode* node = w.addSprite("hero.spr", w.spriteText());
  w.form->OpenSpriteNode(node->Id);
  auto* images = w.child<QComboBox>("cbImageSelect1");
  ASSERT_EQ(images->count(), 1);
  ASSERT_EQ(images->currentText(), "sheet.png");

  // Renamed: the list, and the path the tab writes into the sprite file.
  explorer.selected = w.image;
  w.project.prompter.answerText(QStringLiteral("hero_sheet.png"));
  ASSERT_NE(explorer.commands.RenameSelected(), nullptr);
  EXPECT_EQ(images->currentText(), "hero_sheet.png");
  EXPECT_EQ(images->currentData().toInt(), w.image->Id);
  EXPECT_EQ(w.tab().ImageRelativePath, w.image->RelativePath);

  // Imported: listed without dropping the list down; the choice stays.
  QImage other(8, 8, QImage::Format_ARGB32);
  other.fill(0xFF00FF00);
  ASSERT_TRUE(other.save(w.project.root() + "/green.png"));
  explorer.selected = w.project.folder("Images");
  w.project.prompter.answerText(w.project.root() + "/green.png");
  TProjectNode* green = explorer.commands.ImportImage();
  ASSERT_NE(green, nullptr);
  ASSERT_EQ(images->count(), 2);
  EXPECT_EQ(images->itemText(1), "green.bmp");
  EXPECT_EQ(images->currentData().toInt(), w.image->Id);
  EXPECT_EQ(w.tab().ImageNodeID, w.image->Id);

  // Deleted.
  explorer.selected = green;
  w.project.prompter.answerYes();
  ASSERT_TRUE(explorer.commands.DeleteSelected());
  EXPECT_EQ(images->count(), 1);
  EXPECT_EQ(images->currentData().toInt(), w.image->Id);
}

}  // namespace
