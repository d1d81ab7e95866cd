// The Windows configuration window low enough to scroll: the wheel scrolls
// its settings past the MQTT fields (built after their scroll area) and
// leaves the configuration alone until a field has focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>

#include "ide/shell/core/build/windows_vm_config.h"
#include "ide/shell/views/windows_config_window.h"
#include "ide/support/wheel_input.h"

namespace {

TEST(WindowsConfigWindow, TheWheelScrollsPastTheMqttFields) {
  QTemporaryDir folder;
  TWindowsVMConfigManager manager(folder.filePath(QStringLiteral("ide")));
  TFormWindowsCfg window(manager, [] { return QString(); });
  window.CheckBoxMQTTEnable->setChecked(true);  // the fields enabled
  window.resize(420, 160);
  window.show();
  QApplication::setActiveWindow(&window);
  QApplication::processEvents();
  auto* area = window.findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr);
  QScrollBar& bar = *area->verticalScrollBar();

  struct Field {
    QWidget* control;
    int32_t TWindowsVMConfigManager::*setting;
  };
  for (const Field& field : {Field{window.ComboBoxQoS, &TWindowsVMConfigManager::MQTTQoS},
                             Field{window.SpinEditMQTTInterval, &TWindowsVMConfigManager::MQTTTimeInterval}}) {
    SCOPED_TRACE(field.control->metaObject()->className());
    area->ensureWidgetVisible(field.control);
    const int top = bar.value();
    ASSERT_LT(top, bar.maximum()) << "the settings do not scroll on";
    const int32_t setting = manager.*field.setting;

    TurnWheel(*field.control, -1);
    EXPECT_GT(bar.value(), top);
    EXPECT_EQ(manager.*field.setting, setting);

    field.control->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(field.control->hasFocus());
    TurnWheel(*field.control, -1);
    EXPECT_NE(manager.*field.setting, setting);
  }
}

}  // namespace
