// The card column, built as the wiring is read, scrolls under the wheel: a
// card's list or number field passing under the pointer keeps its value
// until the user clicks into it.
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>

#include <string>
#include <utility>

#include "ide/support/wheel_input.h"
#include "sim_window_support.h"

namespace {

TEST(SimWindow, TheWheelScrollsTheCardsPastTheirFields) {
  SimWindow w;
  // A strip, a signal generator and three oscilloscopes give a card column tall enough to scroll.
  w.Wiring(R"({"pins": [{"gpio": 18, "connectedTo": "WS2812 Strip"}, {"gpio": 36, "connectedTo": "Signal generator"},
                        {"gpio": 5, "connectedTo": "Oscilloscope"}, {"gpio": 6, "connectedTo": "Oscilloscope"},
                        {"gpio": 7, "connectedTo": "Oscilloscope"}]})");
  w.form->LoadProjectConfig();
  w.form->show();
  // The window is activated and events processed so the cards are laid out and focus can be given.
  QApplication::setActiveWindow(w.form);
  QApplication::processEvents();
  QScrollArea& box = *w.form->CardBox();
  QScrollBar& bar = *box.verticalScrollBar();
  auto* strip = w.CardOf<TWS2812DeviceCard>(18);
  auto* generator = w.CardOf<TSigGenDeviceCard>(36);
  ASSERT_NE(strip, nullptr);
  ASSERT_NE(generator, nullptr);

  const std::pair<const char*, QWidget*> kFields[] = {{"strip layout", strip->layout},
                                                      {"strip wiring", strip->wiring},
                                                      {"generator interval", generator->interval},
                                                      {"generator maximum", generator->maximum}};
  for (const auto& [name, field] : kFields) {
    SCOPED_TRACE(name);
    box.ensureWidgetVisible(field);
    const int top = bar.value();
    // The bar must still have room to move, or the wheel test below would prove nothing.
    ASSERT_LT(top, bar.maximum()) << "the cards do not scroll on";
    const std::string value = ShownValue(*field);

    // Turning the wheel over an unfocused field scrolls the column and leaves the field's value as
    // it was.
    TurnWheel(*field, -1);
    EXPECT_GT(bar.value(), top);
    EXPECT_EQ(ShownValue(*field), value);

    // Once the field has focus, the same wheel turn changes its value.
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(field->hasFocus());
    TurnWheel(*field, -1);
    EXPECT_NE(ShownValue(*field), value);
  }
}

}  // namespace
