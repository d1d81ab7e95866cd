// TFormESP32: the project's device profiles, the change tracking and "Save
// Device".
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "ide/esp32/core/board_config.h"
#include "ide/esp32/core/boot_config_file.h"
#include "ide/esp32/core/chips.h"
#include "ide/esp32/core/dsi_presets.h"
#include "ide/esp32/core/esp32_json.h"
#include "ide/esp32/core/esp32_paths.h"
#include "ide/esp32/core/esp32_text.h"
#include "ide/esp32/core/project_folders.h"
#include "ide/esp32/views/esp32_window.h"
#include "ide/esp32/views/hardware_page.h"
#include "ide/shell/core/documents/document_set.h"
#include "ide/shell/core/file_version.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/esp32/views/page_layout.h"

namespace {

// Sets a flag for a scope, restoring what it held.
class FlagScope {
 public:
  // Keeps the earlier value, so a nested scope on a flag that is already true leaves it true when
  // the inner scope ends.
  explicit FlagScope(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = before_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool before_;
};

}  // namespace

void TFormESP32::SaveProjectFile() { project_.SaveProject(); }

// loading_ makes MarkModified ignore everything applied while the profiles load. Its scope closes
// before TakeBaseline, so the loaded state becomes the unchanged state.
void TFormESP32::LoadProjectDevices() {
  Guarded([this] {
    {
      FlagScope loading(loading_);
      RefreshApplicationFile();
      // A project opened again, the same one included, is read as it is on
      // disk now: a terminal may have changed its profiles meanwhile.
      ForgetDeviceStore();
      EnsureDeviceStore();
      const QString activeId = project_.ActiveEsp32ProfileId;
      RefreshDeviceList(activeId);
      TESP32Device device;
      // Three cases follow. A found active id is applied. Otherwise, when profiles exist, the
      // first one becomes active and is saved to the project file. With no profiles, the controls
      // fall back to defaults and a default profile is made.
      if (store_ && !activeId.trimmed().isEmpty() && store_->FindById(activeId, device)) {
        SelectDevice(activeId, false, false);
        ApplyDeviceToControls(device, false);
      } else if (store_) {
        if (!activeId.trimmed().isEmpty()) {
          Log(QStringLiteral("Warning: active ESP32 device profile not found in this project: ") + activeId,
              Esp32Colors::Warning);
        }
        if (store_->Count() > 0) {
          const TESP32Device first = store_->GetDevice(0);
          project_.ActiveEsp32ProfileId = first.profile_id;
          project_.ActiveEsp32Chip = first.chip;
          SaveProjectFile();
          RefreshDeviceList(first.profile_id);
          SelectDevice(first.profile_id, false, false);
          ApplyDeviceToControls(first, false);
        } else {
          // An unreadable file is kept: the defaults show and no profile is made.
          if (store_->HoldsUnreadableFile()) ApplyDefaults(settings_);
          settings_.mcu.setText(ChipDisplayName(project_.ActiveEsp32Chip));
          LoadFlashModes(settings_);
          // Returns without writing when the file is unreadable, so only a readable, empty store
          // gets "Default ESP32".
          EnsureDefaultDevice();
        }
      }
      ShowSettings();
    }
    TakeBaseline();
    RunConfigurationCheck();
  });
}

// Clearing storeProjectDir_ makes the next EnsureDeviceStore open the project again.
void TFormESP32::ForgetDeviceStore() {
  store_.reset();
  storeProject_.reset();
  storeProjectDir_.clear();
}

// The store is cached per ProjectDir. If opening the project fails, storeProjectDir_ stays set
// while store_ stays null, so nothing is retried until the directory changes or ForgetDeviceStore
// runs. Load errors are logged but keep the store.
void TFormESP32::EnsureDeviceStore() {
  if (project_.ProjectName.isEmpty() || project_.ProjectDir.isEmpty()) {
    ForgetDeviceStore();
    return;
  }
  if (storeProjectDir_ == project_.ProjectDir) return;
  // Held from this read until the project is opened again or changes.
  ForgetDeviceStore();
  storeProjectDir_ = project_.ProjectDir;
  storeProject_ = std::make_unique<GuardedFolder>();
  QString error;
  if (!OpenHeldProject(*storeProject_, project_.ProjectDir, error)) {
    storeProject_.reset();
    Log(QStringLiteral("Warning: could not load project device profiles: ") + error, Esp32Colors::Warning);
    return;
  }
  // Config/ESP32 is made here, never through a link (Load names one).
  GuardedFolder config;
  OpenProjectFolder(config, *storeProject_, kESP32ConfigInProject, error);
  store_ = std::make_unique<TESP32DeviceStore>(*storeProject_);
  store_->Load();
  if (!store_->LastError().isEmpty()) {
    Log(QStringLiteral("Warning: could not load project device profiles: ") + store_->LastError(),
        Esp32Colors::Warning);
  }
}

// Reads the file afresh and compares versions. If nothing changed on disk since store_ was read,
// the change goes into store_ and is saved. Otherwise it is applied to the fresh copy, which then
// replaces store_. Returns false on a refused prompt or a failed save, with error set only by the
// store.
bool TFormESP32::WriteStoreChange(int index, StoreChange kind, bool replaceUnreadable,
                                  const std::function<void(TESP32DeviceStore& store, int index)>& change,
                                  QString& error) {
  error.clear();
  // The file as it is now, read as store_ was.
  auto current = std::make_unique<TESP32DeviceStore>(*storeProject_);
  if (!replaceUnreadable) current->Load();
  // Replacing an unreadable file skips the comparison, since the file is overwritten whatever it
  // holds.
  if (replaceUnreadable || !store_->Version().ChangedIn(current->Version())) {
    change(*store_, index);
    if (replaceUnreadable ? store_->SaveReplacingUnreadable(&error) : store_->Save(&error)) return true;
    // Reloading drops the change that could not be saved, so store_ matches the file again.
    store_->Load();
    return false;
  }
  // What cannot be read now is kept: Save refuses it, saying why.
  if (current->HoldsUnreadableFile()) {
    // This Save is called only for the error text it sets.
    current->Save(&error);
    return false;
  }
  // Changed on disk meanwhile: this one change is made on what the file
  // holds now. The profile it changes, changed there too, is the user's call.
  const TESP32Device mine = store_->GetDevice(index);
  const QString id = TrimControls(mine.profile_id);
  // The profile is found again by id because its index may differ in the fresh file. For example,
  // mine at index 2 with id A, where the file now holds A unchanged at index 0, gives there = 0
  // and no prompt.
  const int there = current->IndexOfId(id);
  TESP32Device theirs;
  // A new profile (index -1) never asks. An existing one asks when its id is missing from the file
  // or the stored copy differs.
  const bool changedThere =
      index >= 0 && (!current->TryGetDevice(there, theirs) || !TESP32DeviceStore::SameDevice(mine, theirs));
  const bool forget = kind == StoreChange::Forget;
  // A profile already gone from the file leaves nothing to forget.
  if (changedThere && !(forget && there < 0)) {
    const QString name = TESP32DeviceStore::DeviceDisplayName(mine);
    const QString verb = forget ? QStringLiteral("forget") : QStringLiteral("overwrite");
    const QString question =
        ChangedOnDiskQuestion(QStringLiteral("Device profile"), verb).replace(QLatin1String("{name}"), name);
    if (!GetPrompter().confirm(QLatin1String(kEsp32ToolsCaption), question)) {
      Log(KeptChangedFileLine(store_->FileName(),
                              QStringLiteral("device profile \"") + name +
                                  (forget ? QStringLiteral("\" is not forgotten")
                                          : QStringLiteral("\" is not saved; the ESP32 window keeps its settings"))),
          Esp32Colors::Warning);
      return false;
    }
  }
  change(*current, index >= 0 ? there : -1);
  if (!current->Save(&error)) return false;
  // store_ now holds the fresh file, whose order may differ from CbDevices; callers rebuild the
  // list afterwards.
  store_ = std::move(current);
  Log(QStringLiteral("Device profiles changed on disk were read again: ") + store_->FileName(), Esp32Colors::Detail);
  return true;
}

// The combo is rebuilt with its signals blocked and updatingDeviceList_ set, so
// DeviceSelectionChange applies nothing. An id not in the store leaves index -1 and the "No device
// selected." text.
void TFormESP32::RefreshDeviceList(const QString& id) {
  EnsureDeviceStore();
  const int index = store_ ? store_->IndexOfId(id) : -1;
  {
    FlagScope updating(updatingDeviceList_);
    const QSignalBlocker blocker(CbDevices);
    CbDevices->clear();
    for (int i = 0; store_ && i < store_->Count(); ++i) {
      CbDevices->addItem(TESP32DeviceStore::DeviceDisplayName(store_->GetDevice(i)));
    }
    CbDevices->setCurrentIndex(index);
  }
  btForgetDevice->setEnabled(CbDevices->currentIndex() >= 0);
  if (CbDevices->currentIndex() < 0) lblDeviceDetails->setText(QStringLiteral("No device selected."));
}

void TFormESP32::SelectDevice(const QString& id, bool apply, bool announce) {
  EnsureDeviceStore();
  if (!store_) return;
  // The list is rebuilt only when the counts differ; otherwise combo indexes are taken to match
  // the store's order.
  if (CbDevices->count() != store_->Count()) RefreshDeviceList(id);
  const int index = store_->IndexOfId(id);
  {
    FlagScope updating(updatingDeviceList_);
    const QSignalBlocker blocker(CbDevices);
    CbDevices->setCurrentIndex(index);
  }
  btForgetDevice->setEnabled(CbDevices->currentIndex() >= 0);
  if (apply && index >= 0) ApplyDeviceToControls(store_->GetDevice(index), announce);
}

// Creates "Default ESP32" from the current controls as a new entry (index -1). It is made the
// active profile only after the write succeeds.
void TFormESP32::EnsureDefaultDevice() {
  EnsureDeviceStore();
  if (!store_ || store_->Count() > 0 || store_->HoldsUnreadableFile()) return;
  settings_.deviceName = QStringLiteral("Default ESP32");
  selectedHWProfileName_.clear();
  TESP32Device record = BuildDeviceFromControls();
  record.name = QStringLiteral("Default ESP32");
  if (record.chip.trimmed().isEmpty()) record.chip = project_.ActiveEsp32Chip;
  QString error;
  if (!WriteStoreChange(
          -1, StoreChange::Save, false, [&record](TESP32DeviceStore& store, int) { store.AddOrUpdate(record, -1); },
          error)) {
    if (!error.isEmpty()) Log(error, Esp32Colors::Error);
    return;
  }
  project_.ActiveEsp32ProfileId = record.profile_id;
  project_.ActiveEsp32Chip = record.chip;
  SaveProjectFile();
  RefreshDeviceList(record.profile_id);
  SelectDevice(record.profile_id, false, false);
  lblDeviceDetails->setText(TESP32DeviceStore::DeviceSummary(record));
  Log(QStringLiteral("Default ESP32 device profile created for this project."), Esp32Colors::Detail);
  ShowSettings();
}

// Relies on CbDevices listing the store's devices in store order.
bool TFormESP32::GetSelectedDevice(TESP32Device& device) {
  if (CbDevices->currentIndex() < 0) return false;
  EnsureDeviceStore();
  return store_ && store_->TryGetDevice(CbDevices->currentIndex(), device);
}

TESP32Device TFormESP32::BuildDeviceFromControls() {
  TESP32Device selected;
  const bool hasSelection = GetSelectedDevice(selected);
  return BuildDeviceRecord(settings_, hasSelection ? &selected : nullptr, selectedHWProfileName_,
                           hardware->hwProfiles.CbHWProfiles->currentText());
}

// settingChip_ makes ComboBox1Change return while this applies the device's chip. The active chip
// is taken from settings_ after the apply, not from device.chip.
void TFormESP32::ApplyDeviceToControls(const TESP32Device& device, bool announce) {
  {
    FlagScope settingChip(settingChip_);
    const Esp32ApplyResult result = ApplyDeviceToSettings(settings_, device);
    selectedHWProfileName_ = device.source_hw_profile;
    if (!device.chip.isEmpty() || result.chipChanged) project_.ActiveEsp32Chip = settings_.mcu.text();
    for (const QString& warning : result.warnings) Log(warning, Esp32Colors::Warning);
    ShowSettings();
  }
  lblDeviceDetails->setText(TESP32DeviceStore::DeviceSummary(device));
  // Only a user's pick passes announce; loading and saving select profiles without marking the
  // form modified.
  if (announce) MarkModified(QStringLiteral("Device profile loaded."));
  RunConfigurationCheck();
}

// The active id and chip change in memory here; the project file is written later by SaveDevice or
// the load paths.
void TFormESP32::DeviceSelectionChange() {
  if (updatingDeviceList_ || CbDevices->currentIndex() < 0) return;
  EnsureDeviceStore();
  TESP32Device device;
  if (store_ && store_->TryGetDevice(CbDevices->currentIndex(), device)) {
    project_.ActiveEsp32ProfileId = device.profile_id;
    project_.ActiveEsp32Chip = device.chip;
    ApplyDeviceToControls(device, true);
  }
  btForgetDevice->setEnabled(CbDevices->currentIndex() >= 0);
}

// With nothing selected, the next SaveDevice writes at index -1 and so adds a profile.
void TFormESP32::NewDeviceClick() {
  {
    FlagScope updating(updatingDeviceList_);
    const QSignalBlocker blocker(CbDevices);
    CbDevices->setCurrentIndex(-1);
  }
  settings_.deviceName.clear();
  selectedHWProfileName_.clear();
  project_.ActiveEsp32ProfileId.clear();
  btForgetDevice->setEnabled(false);
  lblDeviceDetails->setText(QStringLiteral("New project device profile. Adjust hardware, then Save."));
  ShowSettings();
  RunConfigurationCheck();
}

void TFormESP32::ForgetDeviceClick() {
  const int index = CbDevices->currentIndex();
  if (index < 0) return;
  EnsureDeviceStore();
  // Guards against a combo that lists more items than the store after a reload.
  if (!store_ || index >= store_->Count()) return;
  const TESP32Device device = store_->GetDevice(index);
  const QString name = CbDevices->itemText(index);
  if (!GetPrompter().confirm(QLatin1String(kEsp32ToolsCaption), QStringLiteral("Forget device \"") + name + QStringLiteral("\"?"))) {
    return;
  }
  QString error;
  if (!WriteStoreChange(
          index, StoreChange::Forget, false, [](TESP32DeviceStore& store, int at) { store.Delete(at); }, error)) {
    // On failure the list is rebuilt because WriteStoreChange may have reloaded or replaced
    // store_.
    RefreshDeviceList(project_.ActiveEsp32ProfileId);
    if (!error.isEmpty()) ShowError(error);
    return;
  }
  RefreshDeviceList(QString());
  settings_.deviceName.clear();
  // The project is written only when the forgotten profile was the active one, compared
  // case-insensitively.
  if (project_.ActiveEsp32ProfileId.compare(device.profile_id, Qt::CaseInsensitive) == 0) {
    project_.ActiveEsp32ProfileId.clear();
    SaveProjectFile();
  }
  Log(QStringLiteral("Device profile forgotten: ") + name, Esp32Colors::Detail);
  ShowSettings();
  RunConfigurationCheck();
}

// --- change tracking -----------------------------------------------------------

void TFormESP32::MarkModified(const QString& reason) {
  if (loading_) return;
  modified_ = true;
  changeReason_ = reason;
}

// This has side effects: it commits pending DSI edits, reapplies the preset and refreshes the
// controls before serialising the boot config. So HasUnsavedChanges does the same.
QString TFormESP32::ConfigSnapshot() {
  CommitDsiEdits(settings_);
  ApplyDsiPreset(settings_, false);
  ShowDsiValues(settings_);
  ShowSettings();
  return QString::fromStdString(JsonLine(BuildBootConfigJSON(settings_)));
}

// modified_ covers changes the boot config JSON does not show, such as a newly read identity or a
// picked profile.
bool TFormESP32::HasUnsavedChanges() { return modified_ || ConfigSnapshot() != baselineSnapshot_; }

void TFormESP32::TakeBaseline() {
  baselineSnapshot_ = ConfigSnapshot();
  baselineChip_ = settings_.mcu.text();
  baselineProfileId_ = project_.ActiveEsp32ProfileId;
  modified_ = false;
  changeReason_.clear();
}

// Yes returns SaveDevice's result. No restores only the active chip and profile id to the baseline
// and leaves settings_ as edited. Cancel returns false, so PrepareBoardAction stops the action.
bool TFormESP32::ConfirmUnsavedChanges() {
  if (!HasUnsavedChanges()) return true;
  const QString text = QStringLiteral("The ESP32 configuration has unsaved changes.\n") +
                       (changeReason_.isEmpty() ? QStringLiteral("Configuration changed.") : changeReason_) +
                       QStringLiteral("\n\nSave changes before closing?");
  switch (GetPrompter().askYesNoCancel(QLatin1String(kEsp32ToolsCaption), text)) {
    case PromptAnswer::Yes: return SaveDevice();
    case PromptAnswer::No:
      project_.ActiveEsp32Chip = baselineChip_;
      project_.ActiveEsp32ProfileId = baselineProfileId_;
      return true;
    default: return false;
  }
}

bool TFormESP32::SaveDevice() {
  bool saved = false;
  Guarded([this, &saved] {
    CommitDsiEdits(settings_);
    ApplyDsiPreset(settings_, false);
    ShowDsiValues(settings_);
    ShowSettings();
    EnsureDeviceStore();
    if (!store_) {
      ShowError(QStringLiteral("No project is open."));
      return;
    }
    bool replaceUnreadable = false;
    if (store_->HoldsUnreadableFile()) {
      // The name asked about is the name the file is kept under.
      const QDateTime now = QDateTime::currentDateTime();
      store_->SetClock([now] { return now; });
      const QString aside = QFileInfo(store_->UnreadableAsideName()).fileName();
      if (!GetPrompter().confirm(QLatin1String(kEsp32ToolsCaption), QStringLiteral("device_profiles.json could not be read (") +
                                                              store_->LastError() +
                                                              QStringLiteral("). Replace it? The unreadable file is "
                                                                             "kept as ") +
                                                              aside + QStringLiteral("."))) {
        store_->SetClock([] { return QDateTime::currentDateTime(); });
        return;
      }
      replaceUnreadable = true;
    }
    TESP32Device selected;
    // With no selection and an empty store, this creates and selects the default profile, so the
    // save below updates it instead of adding a second one.
    if (!GetSelectedDevice(selected)) EnsureDefaultDevice();
    TESP32Device record = BuildDeviceFromControls();
    if (!TESP32DeviceStore::IsDeviceValid(record)) {
      ShowError(QStringLiteral("The active ESP32 device profile is not valid."));
      return;
    }
    QString error;
    // The combo index becomes the store index; -1 adds the record.
    const bool written = WriteStoreChange(
        CbDevices->currentIndex(), StoreChange::Save, replaceUnreadable,
        [&record](TESP32DeviceStore& store, int at) { store.AddOrUpdate(record, at); }, error);
    store_->SetClock([] { return QDateTime::currentDateTime(); });
    if (!written) {
      if (!error.isEmpty()) ShowError(error);
      return;
    }
    RefreshDeviceList(record.profile_id);
    lblDeviceDetails->setText(TESP32DeviceStore::DeviceSummary(record));
    Log(QStringLiteral("Device profile saved: ") + TESP32DeviceStore::DeviceDisplayName(record), Esp32Colors::Success);
    project_.ActiveEsp32ProfileId = record.profile_id;
    project_.ActiveEsp32Chip = record.chip;
    SaveProjectFile();
    // boot.cfg is generated only after the profile and the project file are saved. On failure the
    // baseline is left alone, so the changes still count as unsaved.
    if (!WriteBootConfigFromActiveProfile(*storeProject_, record.profile_id, *store_)) {
      ShowError(QStringLiteral("Could not generate boot.cfg from the active ESP32 device profile."));
      return;
    }
    baselineProfileId_ = project_.ActiveEsp32ProfileId;
    baselineChip_ = project_.ActiveEsp32Chip;
    // The baseline becomes the saved record's config rather than a fresh ConfigSnapshot.
    baselineSnapshot_ = record.config;
    modified_ = false;
    changeReason_.clear();
    saved = true;
    RunConfigurationCheck();
  });
  return saved;
}

void TFormESP32::ComboBox1Change() {
  // Changes made while loading, or while ApplyDeviceToControls sets the chip, are ignored.
  if (loading_ || settingChip_) return;
  EnsureDeviceStore();
  TESP32Device selected;
  // An empty store gets its default profile first, so the chip change has a profile to belong to.
  if (!GetSelectedDevice(selected) && store_ && store_->Count() == 0) EnsureDefaultDevice();
  project_.ActiveEsp32Chip = settings_.mcu.text();
  if (GetSelectedDevice(selected)) project_.ActiveEsp32ProfileId = selected.profile_id;
  // Flash modes are reloaded for the chip just chosen.
  LoadFlashModes(settings_);
  MarkModified(QStringLiteral("Device profile MCU changed."));
  RunConfigurationCheck();
}

void TFormESP32::BCButtonOpenFileClick() {
  const QString file = GetPrompter().openFile(QStringLiteral("Select a file"), GetBuildFlashFolder(project_.ProjectDir),
                                              QStringLiteral("Zorv Executables (*.zxr)"));
  if (file.isEmpty()) return;
  // Only the name is kept. completeBaseName drops the last suffix, so "blink.v2.zxr" gives
  // "blink.v2".
  settings_.zorvApp = QFileInfo(file).completeBaseName();
  MarkModified(QStringLiteral("ZORV application changed."));
  ShowSettings();
  RunConfigurationCheck();
}

void TFormESP32::RefreshApplicationFile() {
  // Without an open project or a main file, the application name is cleared.
  const bool hasMain = !project_.ProjectName.isEmpty() && !project_.MainFileName.isEmpty();
  settings_.zorvApp = hasMain ? QFileInfo(project_.MainFileName).completeBaseName() : QString();
  ShowSettings();
}

void TFormESP32::RefreshApplicationFileAndRecord() {
  const QString before = settings_.zorvApp;
  RefreshApplicationFile();
  // The form is marked modified only when the name actually changed, for example after the main
  // file was renamed.
  if (settings_.zorvApp != before) MarkModified(QStringLiteral("ZORV application changed."));
}
