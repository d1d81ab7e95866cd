// The window's layout: the device strip, the page buttons and the six pages
// in their index order.
#include <QPushButton>
#include <QStackedWidget>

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
