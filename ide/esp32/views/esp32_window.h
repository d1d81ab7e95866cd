// The ESP32 tools window ("FormESP32"): the project's device profiles, the
// board configuration of the profile shown (six pages over one
// Esp32Settings), the change tracking that asks before unsaved settings are
// lost, and the board actions (chip reads, storage check, flashing, upload,
// the Run command's deployment). One board action runs at a time; while it
// runs the board buttons are disabled, "Cancel" shows and the window refuses
// to close.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include "ide/esp32/core/device_profile_store.h"
#include "ide/esp32/core/esp32_log.h"
#include "ide/esp32/core/esp32_settings.h"
#include "ide/esp32/views/settings_binding.h"
#include "ide/shell/core/tool_ports.h"

class Esp32AudioPage;
class Esp32DeployPage;
class Esp32HWProfileGroup;
class Esp32DisplayPage;
class Esp32HardwarePage;
class Esp32NetworkPage;
class Esp32StoragePage;
class GuardedFolder;
class QBoxLayout;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class SignedNumKeyFilter;
class TProjectManager;
class ToolRunner;
struct Esp32ApplyResult;
struct Esp32BoardAction;

class TFormESP32 : public QWidget, public Esp32ToolsPort, public UnsavedStatePort {
  Q_OBJECT

 public:
  // The pages of the notebook, in its index order.
  enum Page { HardwarePage = 0, StoragePage, NetworkPage, DeployPage, DisplayPage, AudioPage, PageCount };
  // Where the device strip and the page buttons stand: in a column beside
  // the pages when the window is wide enough for that column and the widest
  // page, else in a band above them (esp32_window_layout.cpp).
  enum class Arrangement { Beside, Above };

  explicit TFormESP32(TProjectManager& project, QWidget* parent = nullptr);
  ~TFormESP32() override;

  // --- Esp32ToolsPort and UnsavedStatePort ---------------------------------
  void DeployFromSavedConfiguration() override { RunDeployment(); }
  void LoadProjectDevices() override;
  void RefreshApplicationFile() override;
  bool QueryClose() override;

  // The Run command's deployment; false when it did not deploy (a Cancel in
  // the unsaved-changes question included).
  bool RunDeployment();

  // --- device profiles -------------------------------------------------------
  // The store of the open project, read when the window holds none of it.
  void EnsureDeviceStore();
  void RefreshDeviceList(const QString& id);
  void SelectDevice(const QString& id, bool apply, bool announce);
  void EnsureDefaultDevice();
  TESP32Device BuildDeviceFromControls();
  void ApplyDeviceToControls(const TESP32Device& device, bool announce);
  bool GetSelectedDevice(TESP32Device& device);
  void DeviceSelectionChange();
  void NewDeviceClick();
  void ForgetDeviceClick();

  // --- change tracking, saving ----------------------------------------------
  void MarkModified(const QString& reason);
  QString ConfigSnapshot();
  bool HasUnsavedChanges();
  void TakeBaseline();
  bool ConfirmUnsavedChanges();
  // "Save Device"; false when it stopped (the error box shown).
  bool SaveDevice();
  void ComboBox1Change();
  void BCButtonOpenFileClick();
  void SelectConfigPage(Page page);

  // --- display and audio ----------------------------------------------------
  void DisplayBusChange();
  void ControllerModelChange();
  void DsiValueEdited();
  void AudioSettingChanged();
  void UpdateBusLayout();
  void UpdateAudioControls();

  // --- board actions --------------------------------------------------------
  void btGetChipInfoClick();
  void btGetMacAddressClick();
  void btGenerateDevIDClick() { btGetMacAddressClick(); }
  void btBuildLittleFSClick();
  void btSaveVMFirmwareClick();
  void btSaveLittleFSClick();
  void btComScanClick();
  // Ends the running board action's tool.
  void CancelOperation();
  bool OperationRunning() const { return running_; }

  // --- what tests and the tools around the window reach ---------------------
  Esp32Settings& Settings() { return settings_; }
  // Every control from the settings (signals blocked), the display layout and
  // the audio enabling included.
  void ShowSettings();
  bool IsModified() const { return modified_; }
  const QString& ChangeReason() const { return changeReason_; }
  // The serial ports "Scan Ports" lists ("name = friendly name").
  void SetPortLister(std::function<QStringList()> lister) { listPorts_ = std::move(lister); }
  // Where the window logs (the output console by default).
  void SetLog(Esp32Log log) { log_ = std::move(log); }
  ToolRunner& Runner() { return *runner_; }
  Arrangement CurrentArrangement() const { return arrangement_; }
  // As wide as the column beside the pages and the pages at their preferred
  // width, whatever the arrangement: the room the window asks of its dock
  // does not depend on where it put the strip for the room it got.
  QSize sizeHint() const override;

  QStackedWidget* pages = nullptr;
  QPushButton* pageButtons[PageCount] = {};
  Esp32HardwarePage* hardware = nullptr;
  Esp32StoragePage* storage = nullptr;
  Esp32NetworkPage* network = nullptr;
  Esp32DeployPage* deploy = nullptr;
  Esp32DisplayPage* display = nullptr;
  Esp32AudioPage* audio = nullptr;
  Esp32HWProfileGroup* hwProfileGroup = nullptr;
  QComboBox* CbDevices = nullptr;
  QLineEdit* EdDeviceName = nullptr;
  QPushButton* btNewDevice = nullptr;
  QPushButton* btForgetDevice = nullptr;
  QPushButton* btSaveConfig = nullptr;
  QLabel* lblDeviceDetails = nullptr;
  QComboBox* cmbSelectComPort = nullptr;
  QPushButton* btComScan = nullptr;
  QComboBox* cbBaudRates = nullptr;
  QPushButton* btSaveVMFirmware1 = nullptr;
  QPushButton* btSaveLittleFS = nullptr;
  QPushButton* btCancel = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void FormCreate();
  QWidget* BuildDeviceStrip();
  QWidget* BuildCommandColumn();
  // The width the column beside the pages and the widest page need together.
  int BesideWidth() const;
  // The arrangement for the window's width, applied when it changed.
  void Arrange();
  void PlaceDeviceStrip(bool beside);
  // The deploy page with the summary and the two board actions.
  Esp32DeployPage* BuildDeployPage();
  // The Hardware page's profile group, connected to the window.
  void BuildHWProfileGroup();
  // After a hardware profile was read into the settings.
  void HWProfileApplied(const Esp32ApplyResult& result, const QString& reason);
  // Where the configuration check runs (the MCU, the application file, the
  // identity, a profile saved or loaded, the Deploy page, an upload's end,
  // which reads the project its run held).
  void RunConfigurationCheck(const GuardedFolder* heldProject = nullptr);
  // Runs a handler; an error it raises is shown in a box.
  void Guarded(const std::function<void()>& handler);
  void ShowError(const QString& text);
  void Log(const QString& text, LogColor colour, bool newLine = true) const;
  void SaveProjectFile();
  // Drops the store and the project folder it was read from, so that the
  // next EnsureDeviceStore reads them again.
  void ForgetDeviceStore();
  // What a store write does to the profile it changes.
  enum class StoreChange { Save, Forget };
  // Writes one change the window makes to the store (Save Device, Forget,
  // the default profile): `change` applied to a store, given the index there
  // of the profile it changes (index in store_, -1 for a new profile),
  // which is then saved through the project folder the store was read from.
  // When the file changed on disk since the window read or wrote it, the
  // change is made on the file's profiles as they are now (store_ then holds
  // them); when the profile it changes was changed there too, the user is
  // asked first and a No leaves the file, and store_, as they are and says
  // so. With replaceUnreadable the file that could not be read is put aside
  // instead (SaveReplacingUnreadable). False when nothing was written, with
  // the reason in error (empty when the user kept the file).
  bool WriteStoreChange(int index, StoreChange kind, bool replaceUnreadable,
                        const std::function<void(TESP32DeviceStore& store, int index)>& change, QString& error);
  // Refreshes the application field and records the change when it changed.
  void RefreshApplicationFileAndRecord();
  // Steps 1 and 2 of the storage check, the upload and the deployment.
  bool PrepareBoardAction();
  // Whether a board action may start; false (logged) when one runs.
  bool BeginOperation();
  void ShowRunning();
  void FillAction(Esp32BoardAction& action);
  QString Python() const;
  void ShowIdentity(const QString& mac);

  TProjectManager& project_;
  Esp32Settings settings_;
  SettingsBinder binder_;
  // The project folder store_ was read from, held until the project changes
  // or is opened again (storeProjectDir_): the store's writes, boot.cfg after
  // a save and the board actions go through it, never through the project's
  // path again.
  std::unique_ptr<GuardedFolder> storeProject_;
  QString storeProjectDir_;
  std::unique_ptr<TESP32DeviceStore> store_;
  std::unique_ptr<ToolRunner> runner_;
  SignedNumKeyFilter* keys_ = nullptr;
  Esp32Log log_;
  std::function<QStringList()> listPorts_;
  QStringList portItems_;
  QString selectedHWProfileName_;
  QString rememberedMac_;
  Page currentPage_ = HardwarePage;

  QBoxLayout* outer_ = nullptr;  // the side part and the pages
  QVBoxLayout* side_ = nullptr;  // the strip over the command column
  QWidget* strip_ = nullptr;
  QGridLayout* stripGrid_ = nullptr;
  QLabel* stripHeading_ = nullptr;
  std::array<QLabel*, 4> stripCaptions_{};  // "Device:", "Name:", "Port:", "Baud: "
  QWidget* commands_ = nullptr;
  QBoxLayout* commandLayout_ = nullptr;
  std::array<QLabel*, 2> commandHeadings_{};  // "Configure", "Actions"
  Arrangement arrangement_ = Arrangement::Beside;
  bool arranged_ = false;

  // Flags of the window's own changes: its handlers do nothing meanwhile.
  bool loading_ = false;
  bool settingChip_ = false;
  bool updatingDeviceList_ = false;

  bool modified_ = false;
  QString changeReason_;
  QString baselineSnapshot_;
  QString baselineChip_;
  QString baselineProfileId_;

  bool running_ = false;
};
