// Binds the ESP32 window's controls to the fields of one Esp32Settings: a
// user's change writes its field and then runs the control's handler; Show()
// puts every field back into its control with the control's signals blocked,
// so no handler of the window runs during the window's own changes.
#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "ide/esp32/core/esp32_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QWidget;

class SettingsBinder {
 public:
  using Handler = std::function<void()>;
  // Runs a handler; the window catches what it raises.
  using Runner = std::function<void(const Handler&)>;

  explicit SettingsBinder(Esp32Settings& settings) : settings_(settings) {}

  Esp32Settings& settings() { return settings_; }
  void setRunner(Runner runner) { runner_ = std::move(runner); }
  // Runs after every user change, after the control's own handler.
  void setAfterChange(Handler after) { afterChange_ = std::move(after); }

  void edit(QLineEdit* edit, std::function<QString&(Esp32Settings&)> field, Handler handler = {});
  void check(QCheckBox* box, std::function<bool&(Esp32Settings&)> field, Handler handler = {});
  void choice(QComboBox* list, std::function<ChoiceList&(Esp32Settings&)> field, Handler handler = {});
  // An editable list whose text is the field and whose items are items.
  void editableChoice(QComboBox* list, std::function<QString&(Esp32Settings&)> field, const QStringList* items,
                      Handler handler = {});
  void spin(QSpinBox* box, std::function<int32_t&(Esp32Settings&)> field, Handler handler = {});

  // Every bound control from its field.
  void Show();

 private:
  void changed(const Handler& handler);

  Esp32Settings& settings_;
  Runner runner_;
  Handler afterChange_;
  std::vector<Handler> shows_;
};

// A list's items and selection, set without signals when they differ.
void ShowChoiceList(QComboBox* list, const ChoiceList& choice);
