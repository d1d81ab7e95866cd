// The wheel over a page that scrolls scrolls it: a list or number field
// passing under the pointer keeps its value (the window holds no change the
// user never made) until the user clicks into it or tabs to it.
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

#include <string>

#include "ide/support/wheel_input.h"
#include "window_support.h"

namespace {

// The board's MQTT on, so that its fields are enabled.
const QByteArray kProfileWithMqtt = R"([
  {"profile_id":"board-a-1","name":"Board A","last_com_port":"","chip":"ESP32","flash_size":"4 MB",
   "source_hw_profile":"","config":{"mqtt":{"enable":true}}}
])";

class WheelOverPagesTest : public Esp32WindowTest {
 protected:
  void SetUp() override {
    WriteProfiles(kProfileWithMqtt);
    project_.model->ActiveEsp32ProfileId = "board-a-1";
    Esp32WindowTest::SetUp();
  }

  // The window shown on that page and active (so that focus counts); the
  // page's scroll area.
  QScrollArea& OpenOnPage(TFormESP32::Page page) {
    TFormESP32& form = Open();
    form.resize(900, 420);  // as low as it goes: the Display and Network pages scroll
    form.SelectConfigPage(page);
    form.show();
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
    return *qobject_cast<QScrollArea*>(form.pages->currentWidget());
  }
};

struct PageField {
  TFormESP32::Page page;
  const char* name;
};

TEST_F(WheelOverPagesTest, AFieldWithoutFocusLetsThePageScrollAndKeepsItsValue) {
  const PageField kFields[] = {
      {TFormESP32::DisplayPage, "CbSPIMode"},
      {TFormESP32::DisplayPage, "CbFrequencyWrite"},
      {TFormESP32::NetworkPage, "ComboBoxQoS"},
      {TFormESP32::NetworkPage, "ComboBoxWillQoS"},
      {TFormESP32::NetworkPage, "SpinEditMQTTInterval"},
  };
  for (const PageField& row : kFields) {
    SCOPED_TRACE(row.name);
    QScrollArea& area = OpenOnPage(row.page);
    QWidget* field = Child<QWidget>(area, row.name);
    ASSERT_NE(field, nullptr);
    area.ensureWidgetVisible(field);
    QScrollBar& bar = *area.verticalScrollBar();
    const int top = bar.value();
    ASSERT_LT(top, bar.maximum()) << "the page does not scroll on";
    const std::string value = ShownValue(*field);

    TurnWheel(*field, -1);
    EXPECT_GT(bar.value(), top);
    EXPECT_EQ(ShownValue(*field), value);
    EXPECT_FALSE(window().HasUnsavedChanges());

    // Clicked into, it takes the wheel.
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(field->hasFocus());
    const int scrolled = bar.value();
    TurnWheel(*field, -1);
    EXPECT_NE(ShownValue(*field), value);
    EXPECT_EQ(bar.value(), scrolled);
    EXPECT_TRUE(window().HasUnsavedChanges());
  }
}

}  // namespace
