// The wheel over a page in a guarded scroll area: a field without focus lets
// the page scroll and keeps its value, with focus it takes the wheel; other
// controls keep theirs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDial>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <functional>
#include <string>

#include "ide/support/wheel_input.h"
#include "ide/widgets/wheel_guard.h"

namespace {

QComboBox* NewList(bool editable) {
  auto* list = new QComboBox;
  list->setEditable(editable);
  list->addItems({QStringLiteral("Mode 0"), QStringLiteral("Mode 1"), QStringLiteral("Mode 2")});
  list->setCurrentIndex(1);
  return list;
}

// Each control starts inside its range, so that a notch either way changes it.
struct Control {
  const char* kind;
  std::function<QWidget*()> make;
};
const Control kFields[] = {
    {"list", [] { return NewList(false); }},
    {"editable list", [] { return NewList(true); }},
    {"spin box",
     [] {
       auto* box = new QSpinBox;
       box->setValue(50);
       return box;
     }},
    {"decimal spin box",
     [] {
       auto* box = new QDoubleSpinBox;
       box->setValue(5);
       return box;
     }},
    {"slider",
     [] {
       auto* slider = new QSlider(Qt::Horizontal);
       slider->setValue(50);
       return slider;
     }},
    {"dial",
     [] {
       auto* dial = new QDial;
       dial->setValue(50);
       return dial;
     }},
};

// A window with a low scroll area over a tall page; the control sits in a
// group box in the page's middle, built before the area is guarded or added
// after.
class GuardedPage {
 public:
  enum class Built { BeforeTheGuard, AfterTheGuard };

  GuardedPage(QWidget* control, Built built) : control_(control) {
    auto* layout = new QVBoxLayout(&window_);
    area_ = new QScrollArea(&window_);
    area_->setWidgetResizable(true);
    area_->setFixedSize(240, 160);
    layout->addWidget(area_);
    auto* page = new QWidget;
    column_ = new QVBoxLayout(page);
    column_->addSpacing(400);
    area_->setWidget(page);
    if (built == Built::BeforeTheGuard) AddControl();
    GuardWheelInScrollArea(area_);
    if (built == Built::AfterTheGuard) AddControl();
    window_.show();
    QApplication::setActiveWindow(&window_);  // so that focus counts
    QApplication::processEvents();
    area_->ensureWidgetVisible(control_);
  }

  QWidget& window() { return window_; }
  QWidget& control() { return *control_; }
  QScrollBar& bar() { return *area_->verticalScrollBar(); }

 private:
  void AddControl() {
    auto* group = new QGroupBox(QStringLiteral("Settings"));
    column_->addWidget(group);
    (new QVBoxLayout(group))->addWidget(control_);
    column_->addSpacing(400);
  }

  QWidget window_;
  QScrollArea* area_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QWidget* control_;
};

TEST(WheelGuard, AFieldTakesTheWheelOnlyWithFocus) {
  for (const Control& field : kFields) {
    for (GuardedPage::Built built : {GuardedPage::Built::BeforeTheGuard, GuardedPage::Built::AfterTheGuard}) {
      SCOPED_TRACE(::testing::Message() << field.kind
                                        << (built == GuardedPage::Built::AfterTheGuard ? ", added later" : ""));
      GuardedPage page(field.make(), built);
      QWidget& control = page.control();
      const std::string value = ShownValue(control);
      const int top = page.bar().value();
      ASSERT_LT(top, page.bar().maximum());

      EXPECT_TRUE(TurnWheel(control, -1));
      EXPECT_GT(page.bar().value(), top);
      EXPECT_EQ(ShownValue(control), value);
      // The wheel gives it no focus (which would let the next notch change
      // it); a click or Tab still does.
      EXPECT_EQ(control.focusPolicy(), Qt::StrongFocus);

      control.setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(control.hasFocus());
      const int scrolled = page.bar().value();
      TurnWheel(control, -1);
      EXPECT_NE(ShownValue(control), value);
      EXPECT_EQ(page.bar().value(), scrolled);
    }
  }
}

TEST(WheelGuard, AtThePageEndTheFieldKeepsItsValueAndTheWheelGoesOn) {
  GuardedPage page(NewList(false), GuardedPage::Built::AfterTheGuard);
  page.bar().setValue(page.bar().maximum());
  EXPECT_FALSE(TurnWheel(page.control(), -1));  // offered to the parents
  EXPECT_EQ(page.bar().value(), page.bar().maximum());
  EXPECT_EQ(ShownValue(page.control()), "Mode 1");
}

// A scroll bar or a list in the page scrolls itself under the wheel, as a
// field of another window (a dialog) placed below the area takes it.
TEST(WheelGuard, OtherControlsKeepTheWheel) {
  const Control kOthers[] = {
      {"scroll bar",
       [] {
         auto* bar = new QScrollBar(Qt::Vertical);
         bar->setRange(0, 100);
         bar->setValue(50);
         return bar;
       }},
      {"list view",
       [] {
         auto* list = new QListWidget;
         for (int row = 0; row < 100; ++row) list->addItem(QString::number(row));
         return list;
       }},
  };
  for (const Control& other : kOthers) {
    SCOPED_TRACE(other.kind);
    GuardedPage page(other.make(), GuardedPage::Built::AfterTheGuard);
    auto* list = qobject_cast<QListWidget*>(&page.control());
    QWidget& target = list != nullptr ? *list->viewport() : page.control();
    QScrollBar& own = list != nullptr ? *list->verticalScrollBar() : static_cast<QScrollBar&>(page.control());
    const int pageTop = page.bar().value();
    const int ownTop = own.value();
    TurnWheel(target, -1);
    EXPECT_GT(own.value(), ownTop);
    EXPECT_EQ(page.bar().value(), pageTop);
  }

  GuardedPage page(NewList(false), GuardedPage::Built::AfterTheGuard);
  auto* dialog = new QDialog(&page.control());
  QComboBox* dialogList = NewList(false);
  (new QVBoxLayout(dialog))->addWidget(dialogList);
  dialog->show();
  EXPECT_EQ(dialogList->focusPolicy(), Qt::WheelFocus);
  TurnWheel(*dialogList, -1);
  EXPECT_EQ(ShownValue(*dialogList), "Mode 2");
}

}  // namespace
