// TFormESP32: the buttons that act on the board, and the running state.
#include <QPushButton>

#include <exception>

#include "ide/esp32/core/board_action.h"
#include "ide/esp32/core/board_flashing.h"
#include "ide/esp32/core/board_reads.h"
#include "ide/esp32/core/chips.h"
#include "ide/esp32/core/esp32_paths.h"
#include "ide/esp32/core/esptool_port.h"
#include "ide/esp32/core/port_scan.h"
#include "ide/esp32/core/storage_check.h"
#include "ide/esp32/core/tool_runner.h"
#include "ide/esp32/views/esp32_window.h"
#include "ide/esp32/views/hardware_page.h"
#include "ide/esp32/views/storage_page.h"
#include "ide/shell/core/project/project_manager.h"

namespace {

// The window's part of one board action: the running state for its scope.
class Operation {
 public:
  // Sets the window's flag and then calls changed_, so ShowRunning already sees the new state. The
  // destructor undoes both at scope exit, including early returns and stack unwinding, so the
  // buttons come back on every path.
  Operation(bool& running, const std::function<void()>& changed) : running_(running), changed_(changed) {
    running_ = true;
    changed_();
  }
  ~Operation() {
    running_ = false;
    changed_();
  }
  // A copy would run the destructor a second time, clearing running_ and calling changed_ again.
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

 private:
  // Refers to the window's running_, which must outlive this Operation.
  bool& running_;
  std::function<void()> changed_;
};

}  // namespace

QString TFormESP32::Python() const { return GetEmbeddedPythonPath(project_.PathPython, project_.IdeFolder); }

void TFormESP32::FillAction(Esp32BoardAction& action) {
  action.settings = &settings_;
  action.projectFolder = project_.ProjectDir;
  action.vmPath = project_.PathESP32VM;
  action.python = Python();
  action.activeProfileId = project_.ActiveEsp32ProfileId;
  EnsureDeviceStore();
  action.store = store_.get();
  // The run works in the folder its profiles were read from.
  action.callersProject = storeProject_.get();
  action.runner = runner_.get();
  action.log = log_;
}

// Refuses to start while this window's own running_ flag is set or while
// BoardOperationGuard::IsRunning() reports a run, and logs a warning. It does not set running_
// itself; the caller's Operation does that.
bool TFormESP32::BeginOperation() {
  if (!running_ && !BoardOperationGuard::IsRunning()) return true;
  Log(QStringLiteral("Another ESP32 operation is running."), Esp32Colors::Warning);
  return false;
}

// Disables the seven buttons that start board work or a port scan while running_ is set, and shows
// Cancel only then.
void TFormESP32::ShowRunning() {
  const bool idle = !running_;
  for (QPushButton* button : {hardware->btGetChipInfo, hardware->btGetMacAddress, hardware->btGenerateDevID,
                              storage->btBuildLittleFS, btSaveVMFirmware1, btSaveLittleFS, btComScan}) {
    button->setEnabled(idle);
  }
  btCancel->setVisible(running_);
}

void TFormESP32::CancelOperation() { BoardOperationGuard::CancelRunning(); }

bool TFormESP32::PrepareBoardAction() {
  RefreshApplicationFileAndRecord();
  return ConfirmUnsavedChanges();
}

// The device id is replaced only when DeviceIdFromMac returns non-empty, so a MAC that yields no
// id keeps the previous devId.
void TFormESP32::ShowIdentity(const QString& mac) {
  rememberedMac_ = mac;
  settings_.macAddress = mac;
  const QString id = DeviceIdFromMac(mac, log_);
  if (!id.isEmpty()) settings_.devId = id;
  MarkModified(QStringLiteral("Device identity read."));
  ShowSettings();
  RunConfigurationCheck();
}

void TFormESP32::btGetChipInfoClick() {
  if (!BeginOperation()) return;
  TESP32ChipInfo info;
  bool read = false;
  {
    // The Operation lives in an inner block so the buttons are enabled again before ShowIdentity
    // marks the form modified and runs the configuration check.
    const Operation operation(running_, [this] { ShowRunning(); });
    read = ReadBoardChipInfo(settings_.comPort, NormalizeChipName(settings_.mcu.text()), Python(), info, log_);
  }
  // The identity is taken only from a read that succeeded and carried a MAC.
  if (read && !info.MAC.isEmpty()) ShowIdentity(info.MAC);
}

void TFormESP32::btGetMacAddressClick() {
  if (!BeginOperation()) return;
  // The port is checked before any Operation exists, so an unusable port never shows the running
  // state.
  if (!IsEsptoolSerialPort(settings_.comPort)) {
    LogNoComPortSelected(log_);
    return;
  }
  QString mac;
  {
    const Operation operation(running_, [this] { ShowRunning(); });
    mac = ReadBoardMac(settings_.comPort, NormalizeChipName(settings_.mcu.text()), Python(), log_);
  }
  // An empty MAC counts as a failed read. The field shows kMacReadErrorText instead, and the form
  // is not marked modified.
  if (mac.isEmpty()) {
    settings_.macAddress = QLatin1String(kMacReadErrorText);
    ShowSettings();
    return;
  }
  ShowIdentity(mac);
}

void TFormESP32::btBuildLittleFSClick() {
  if (!BeginOperation()) return;
  const Operation operation(running_, [this] { ShowRunning(); });
  // The Operation is made before the unsaved-changes prompt, so the buttons stay disabled while it
  // is open. Cancelling returns and the destructor restores them.
  if (!PrepareBoardAction()) return;
  Esp32BoardAction action;
  FillAction(action);
  StorageUsage usage;
  const bool checked = CheckStorage(action, usage);
  ShowSettings();
  // ShowSettings runs in either case because the action holds a pointer to settings_. The usage
  // appears only when CheckStorage succeeded.
  if (checked) storage->ShowUsage(usage);
}

void TFormESP32::btSaveVMFirmwareClick() {
  if (!BeginOperation()) return;
  const Operation operation(running_, [this] { ShowRunning(); });
  // Unlike the LittleFS actions, this runs without PrepareBoardAction's unsaved-changes prompt.
  Esp32BoardAction action;
  FillAction(action);
  FlashVMFirmware(action);
  ShowSettings();
}

void TFormESP32::btSaveLittleFSClick() {
  if (!BeginOperation()) return;
  const Operation operation(running_, [this] { ShowRunning(); });
  if (!PrepareBoardAction()) return;
  Esp32BoardAction action;
  FillAction(action);
  UploadProgram(action);
  ShowSettings();
  RunConfigurationCheck(action.heldProject());
}

bool TFormESP32::RunDeployment() {
  // Stays false when another operation runs, when the unsaved-changes prompt is cancelled, or when
  // the deployment fails.
  bool deployed = false;
  Guarded([this, &deployed] {
    if (!BeginOperation()) return;
    const Operation operation(running_, [this] { ShowRunning(); });
    if (!PrepareBoardAction()) return;
    Esp32BoardAction action;
    FillAction(action);
    deployed = ::DeployFromSavedConfiguration(action);
    ShowSettings();
  });
  return deployed;
}

void TFormESP32::btComScanClick() {
  if (!BeginOperation()) return;
  // BeginOperation only refuses the scan during a board operation; the scan itself never sets
  // running_.
  const PortScanResult result = ScanPorts(listPorts_(), settings_.comPort, log_);
  portItems_ = result.ports;
  settings_.comPort = result.selected;
  ShowSettings();
}
