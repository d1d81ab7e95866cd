// The settings panel low enough to scroll: the wheel scrolls it past the
// number fields, which keep their values until the user clicks into one.
#include <QScrollBar>

#include "ide/support/wheel_input.h"
#include "image_window.h"

namespace {

TEST(ImageEditorPanel, TheWheelScrollsPastTheNumberFields) {
  ImageWindow w;
  w.newImage();
  w.form->resize(1000, 300);
  QApplication::setActiveWindow(w.form.get());
  QApplication::processEvents();
  auto* panel = w.form->findChild<QScrollArea*>(QStringLiteral("PanelTools"));
  ASSERT_NE(panel, nullptr);
  QScrollBar& bar = *panel->verticalScrollBar();

  for (const char* name : {"spBrushSize", "EdOutWidth"}) {
    SCOPED_TRACE(name);
    auto* field = panel->findChild<QSpinBox*>(QLatin1String(name));
    ASSERT_NE(field, nullptr);
    if (field->value() == field->minimum()) field->setValue(field->minimum() + 1);  // a notch down changes it
    panel->ensureWidgetVisible(field);
    const int top = bar.value();
    ASSERT_LT(top, bar.maximum()) << "the panel does not scroll on";
    const int value = field->value();

    TurnWheel(*field, -1);
    EXPECT_GT(bar.value(), top);
    EXPECT_EQ(field->value(), value);

    field->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(field->hasFocus());
    TurnWheel(*field, -1);
    EXPECT_EQ(field->value(), value - 1);
  }
}

}  // namespace
