// The window's layout: the device strip, the page buttons and the six pages
// in their index order, each under a heading that the window's fonts draw.
#include <QPixmap>
#include <QPushButton>
#include <QRawFont>
#include <QStackedWidget>

#include "ide/support/qt_text.h"
#include "window_support.h"

TEST_F(Esp32WindowTest, PageButtonsShowTheirPagesInIndexOrder) {
  TFormESP32& form = Open();
  ASSERT_EQ(form.pages->count(), 6);
  const std::pair<const char*, int> buttons[] = {{"btConfigDevice", 0}, {"btConfigSDCard", 1}, {"btConfigWiFi", 2},
                                                 {"btDeploy", 3},       {"btConfigDisplay", 4}, {"btConfigAudio", 5}};
  for (const auto& [name, index] : buttons) {
    auto* button = Child<QPushButton>(form, name);
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(form.pages->currentIndex(), index) << name;
    EXPECT_TRUE(button->styleSheet().contains("#0078D7")) << name;
    for (QPushButton* other : form.pageButtons) {
      if (other != button) {
        EXPECT_TRUE(other->styleSheet().contains("#334155")) << name;
      }
    }
  }
}

// Each page's heading: its words, every character of them one that the
// heading's own font has a glyph for (none drawn as an empty box), after the
// page's icon.
TEST_F(Esp32WindowTest, PageHeadingsAreDrawnByTheirFont) {
  TFormESP32& form = Open();
  // A symbol the fonts cannot draw is an icon before the words.
  struct Heading {
    TFormESP32::Page page;
    const char* words;
    bool icon;
  };
  const Heading headings[] = {{TFormESP32::HardwarePage, "⚙ Hardware Configuration", false},
                              {TFormESP32::StoragePage, "Storage and SD Card", true},
                              {TFormESP32::NetworkPage, "Network Configuration", true},
                              {TFormESP32::DeployPage, "Deploy to Device", true},
                              {TFormESP32::DisplayPage, "Display Configuration", true},
                              {TFormESP32::AudioPage, " Audio Configuration", false}};
  for (const auto& [page, words, hasIcon] : headings) {
    SCOPED_TRACE(words);
    QWidget* shown = form.pages->widget(page);
    auto* title = shown->findChild<QLabel*>(QStringLiteral("lblPageTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(Text(title->text()), words);
    const QRawFont font = QRawFont::fromFont(title->font());
    ASSERT_TRUE(font.isValid());
    for (const uint character : title->text().toUcs4()) {
      EXPECT_TRUE(font.supportsCharacter(character))
          << "U+" << QString::number(character, 16).toUpper().toStdString() << " not in " << Text(font.familyName());
    }
    auto* icon = shown->findChild<QLabel*>(QStringLiteral("lblPageIcon"));
    ASSERT_EQ(icon != nullptr, hasIcon);
    if (icon == nullptr) continue;
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_GE(icon->height(), title->fontMetrics().height() / 2);
  }
}
