// The window's layout: the device strip, the page buttons and the six pages
// in their index order, each under a heading that the window's fonts draw;
// the strip and the buttons beside the pages or, narrow, above them.
#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QRawFont>
#include <QStackedWidget>

#include <algorithm>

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

// Narrower than the column beside the pages and the widest page need, the
// window puts the device strip and the page buttons (in a row) above the
// pages, which then have its whole width; widened again, beside them.
TEST_F(Esp32WindowTest, TheStripStandsAboveThePagesWhenNarrow) {
  TFormESP32& form = Open();
  form.show();
  auto* strip = Child<QWidget>(form, "pnlDevices");
  auto* commands = Child<QWidget>(form, "pnlCommands");
  ASSERT_TRUE(strip != nullptr && commands != nullptr);
  auto* hardware = Child<QPushButton>(form, "btConfigDevice");
  auto* deploy = Child<QPushButton>(form, "btDeploy");
  struct Case {
    int width;
    bool above;
  };
  for (const auto& [width, above] : {Case{900, false}, Case{450, true}, Case{900, false}}) {
    SCOPED_TRACE(width);
    form.resize(width, 700);
    for (int round = 0; round < 10; ++round) {
      QCoreApplication::sendPostedEvents();
      QApplication::processEvents();
    }
    EXPECT_EQ(form.CurrentArrangement(), above ? TFormESP32::Arrangement::Above : TFormESP32::Arrangement::Beside);
    const QRect pages = form.pages->geometry();
    if (above) {
      EXPECT_LE(strip->geometry().bottom(), commands->y());
      EXPECT_LE(commands->geometry().bottom(), pages.y());
      EXPECT_EQ(pages.width(), form.width());
      EXPECT_EQ(hardware->y(), deploy->y());  // one row
    } else {
      EXPECT_LE(strip->geometry().bottom(), commands->y());
      EXPECT_LE(std::max(strip->geometry().right(), commands->geometry().right()), pages.x());
      EXPECT_LT(hardware->y(), deploy->y());  // one column
    }
  }
}
