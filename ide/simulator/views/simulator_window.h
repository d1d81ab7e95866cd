// The GPIO simulator window: the pins the user listed, as the running VM's
// shared block shows them, and the device cards wired to them. A 30 ms timer
// polls the block (PollTimer() runs one tick); every write into the block
// (levels, analog values) happens only while connected and for pins 0..48,
// the row and the card following in every case. The wiring lives in
// <project>/Config/zorv_sim.json.
#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "ide/shell/core/tool_ports.h"
#include "ide/simulator/core/pin_list_model.h"
#include "ide/simulator/core/sim_link.h"
#include "ide/simulator/core/wiring_file.h"
#include "ide/simulator/views/device_cards.h"

class Prompter;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTreeView;

class TfrmZorvSim : public QWidget, public SimulatorPort, public UnsavedStatePort {
  Q_OBJECT

 public:
  // `projectDir` gives the open project's folder (empty without one).
  TfrmZorvSim(std::function<QString()> projectDir, Prompter& prompter, QWidget* parent = nullptr);
  ~TfrmZorvSim() override;

  void SaveProjectConfig() override;
  void LoadProjectConfig() override;
  void ClearPins() override;
  // The wiring is saved without asking; only a save that failed asks
  // whether to close anyway, and one that would write over a change made on
  // disk since the wiring was read or saved asks first (a No keeps the file
  // and goes on closing). A file changed on disk and not in the window is
  // left as it is.
  bool QueryClose() override;

  // One tick of the poll timer.
  void PollTimer();
  // The milliseconds the PWM blink is read at (a steady clock by default).
  void SetClock(std::function<uint64_t()> milliseconds) { clock_ = std::move(milliseconds); }

  // What the window's controls do, callable from tests.
  void AddPinClicked();
  void DeletePinClicked();
  void ListClicked(const QModelIndex& index);
  void ApplyDeviceSelection();
  void ApplyAnalogValue();
  void HideEditors();
  void AttachDevice(int gpio, int kind);
  void DetachDevice(int gpio);

  // The card handlers of the window (the card's controls call these).
  void PushButtonDown(int gpio);
  void PushButtonUp(int gpio);
  void SwitchToggled(int gpio);
  void KnobChanged(int gpio);
  void LevelBarClicked(int gpio, int x);
  void LightSensorChanged(int gpio);
  void GeneratorValueChanged(int gpio);
  void LoadSignalCsv(int gpio);

  PinListModel& Pins() { return pins_; }
  SimLink& Link() { return link_; }
  TDeviceCard* FindDevice(int gpio) const;
  const std::vector<std::unique_ptr<TDeviceCard>>& Cards() const { return cards_; }
  QTreeView* PinList() const { return list_; }
  QComboBox* DeviceCombo() const { return deviceCombo_; }
  QSpinBox* ValueEditor() const { return valueEditor_; }
  QLabel* StatusLabel() const { return status_; }
  QLabel* MessageLabel() const { return message_; }
  QScrollArea* CardBox() const { return cardBox_; }
  QTimer& Timer() { return timer_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  // False with the message when the write failed or was refused; true when
  // written, when there was nothing to write, or when the user kept a file
  // changed on disk.
  bool SaveWiring(QString* error);
  void ShowStatus(SimStatus status);
  void ShowMessage(const QString& text);
  void RefreshPins();
  void LayoutDeviceCards();
  void FreeAllDevices();
  void HookCard(TDeviceCard* card);
  void WritePinLevel(int gpio, uint8_t level);
  void WritePinAnalog(int gpio, int value);
  // Row value of the pin and the list repainted.
  void ShowRowValue(int gpio, int value);
  void ShowCardAnalog(int gpio, int value);
  QRect EditorRect(const QModelIndex& index) const;
  void Guarded(const char* what, const std::function<void()>& action);

  std::function<QString()> projectDir_;
  Prompter& prompter_;
  std::function<uint64_t()> clock_;
  SimLink link_;
  PinListModel pins_;
  std::vector<std::unique_ptr<TDeviceCard>> cards_;
  QTimer timer_;
  QLabel* status_ = nullptr;
  QLabel* message_ = nullptr;
  QTreeView* list_ = nullptr;
  QPushButton* addButton_ = nullptr;
  QPushButton* deleteButton_ = nullptr;
  QWidget* buttonBar_ = nullptr;
  QScrollArea* cardBox_ = nullptr;
  QWidget* cardHost_ = nullptr;
  QComboBox* deviceCombo_ = nullptr;
  QSpinBox* valueEditor_ = nullptr;
  int editingRow_ = -1;  // the row under an open editor
  // A wiring file that did not read is not written over unless the wiring
  // was changed in the window since.
  bool wiringUnreadable_ = false;
  bool wiringChanged_ = false;
  TWiringFile wiringFile_;  // as last read or written
};
