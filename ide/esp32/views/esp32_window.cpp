/*
 * Builds the ESP32 tools window: a side column (device strip over the command column) beside a
 * stack of six scrolling pages that all edit one Esp32Settings through a SettingsBinder. Button
 * and binder handlers run through Guarded, so an exception they raise ends in an error box. After
 * each binder change, ShowSettings redraws the controls, then the display bus layout, then the
 * audio enabling. Closing goes through QueryClose, which refuses while running_ is set and
 * otherwise asks about unsaved changes.
 */
#include "ide/esp32/views/esp32_window.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ide/esp32/core/audio_settings.h"
#include "ide/esp32/core/board_config.h"
#include "ide/esp32/core/bus_layout.h"
#include "ide/esp32/core/config_check.h"
#include "ide/esp32/core/dsi_presets.h"
#include "ide/esp32/core/esp32_paths.h"
#include "ide/esp32/core/flash_options.h"
#include "ide/esp32/core/tool_runner.h"
#include "ide/esp32/views/audio_page.h"
#include "ide/esp32/views/deploy_page.h"
#include "ide/esp32/views/display_page.h"
#include "ide/esp32/views/hardware_page.h"
#include "ide/esp32/views/hw_profile_group.h"
#include "ide/esp32/views/network_page.h"
#include "ide/esp32/views/page_layout.h"
#include "ide/esp32/views/signed_num_filter.h"
#include "ide/esp32/views/storage_page.h"
#include "ide/shell/core/guarded_call.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/serial/serial_ports.h"
#include "ide/widgets/scrolling_area.h"
#include "platform/files.h"

namespace {

// The page buttons' backgrounds: $554133 and, chosen, $D77800.
constexpr const char* kPageButtonColour = "#334155";
constexpr const char* kChosenPageButtonColour = "#0078D7";

}  // namespace

// log_ and listPorts_ start as the output console and the system port list; SetLog and
// SetPortLister replace them.
TFormESP32::TFormESP32(TProjectManager& project, QWidget* parent)
    : QWidget(parent),
      project_(project),
      binder_(settings_),
      runner_(std::make_unique<ToolRunner>()),
      log_(ConsoleLog()),
      listPorts_([] { return ListComPorts(); }) {
  setObjectName(QStringLiteral("FormESP32"));
  setWindowTitle(QLatin1String(kEsp32ToolsCaption));
  // With this attribute, a close that closeEvent accepts also deletes the window.
  setAttribute(Qt::WA_DeleteOnClose);
  keys_ = new SignedNumKeyFilter(this);
  // Every control handler the binder runs goes through Guarded, so its errors are shown in a box.
  binder_.setRunner([this](const SettingsBinder::Handler& handler) { Guarded(handler); });
  // After each change the binder makes, every control is redrawn, so values derived from that
  // change show at once.
  binder_.setAfterChange([this] { ShowSettings(); });
  // The bool is ignored; each start or end of the runner's tool calls ShowRunning.
  connect(runner_.get(), &ToolRunner::RunningChanged, this, [this](bool) { ShowRunning(); });

  // Left to right suits the Beside arrangement; as a QBoxLayout its direction can still be
  // changed.
  outer_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
  outer_->setContentsMargins(0, 0, 0, 0);
  outer_->setSpacing(0);
  side_ = new QVBoxLayout;
  side_->addWidget(BuildDeviceStrip());
  // Stretch 1 gives the command column the side part's spare height.
  side_->addWidget(BuildCommandColumn(), 1);
  outer_->addLayout(side_);

  pages = new QStackedWidget(this);
  pages->setObjectName(QStringLiteral("pcConfig"));
  hardware = new Esp32HardwarePage(binder_, [this] { ComboBox1Change(); });
  storage = new Esp32StoragePage(binder_);
  network = new Esp32NetworkPage(binder_);
  deploy = BuildDeployPage();
  // The lambdas fill Handlers in field order: busChanged, controllerChanged, dsiEdited.
  display = new Esp32DisplayPage(binder_, *keys_,
                                 {[this] { DisplayBusChange(); }, [this] { ControllerModelChange(); },
                                  [this] { DsiValueEdited(); }});
  audio = new Esp32AudioPage(binder_, *keys_, [this] { AudioSettingChanged(); });
  // Each page scrolls up and down; squeezed narrower than it needs (with the
  // strip and the page buttons above it), it scrolls sideways rather than
  // widen the main window.
  for (QWidget* page : {static_cast<QWidget*>(hardware), static_cast<QWidget*>(storage),
                        static_cast<QWidget*>(network), static_cast<QWidget*>(deploy), static_cast<QWidget*>(display),
                        static_cast<QWidget*>(audio)}) {
    // Pages are added in Page enum order, because SelectConfigPage uses a Page value directly as
    // the stack index.
    pages->addWidget(NewScrollingArea(page));
  }
  outer_->addWidget(pages, 1);

  connect(hardware->btGetChipInfo, &QPushButton::clicked, this, [this] { Guarded([this] { btGetChipInfoClick(); }); });
  connect(hardware->btGetMacAddress, &QPushButton::clicked, this,
          [this] { Guarded([this] { btGetMacAddressClick(); }); });
  connect(hardware->btGenerateDevID, &QPushButton::clicked, this,
          [this] { Guarded([this] { btGenerateDevIDClick(); }); });
  connect(storage->BCButtonOpenFile, &QPushButton::clicked, this,
          [this] { Guarded([this] { BCButtonOpenFileClick(); }); });
  connect(storage->btBuildLittleFS, &QPushButton::clicked, this,
          [this] { Guarded([this] { btBuildLittleFSClick(); }); });
  // This must run after the Hardware page is built, since it takes that page's profile controls.
  BuildHWProfileGroup();

  // FormCreate calls hwProfileGroup and SelectConfigPage, so it follows the page and group
  // construction.
  FormCreate();
  Arrange();
}

// The destructor is defined here so the unique_ptr members are destroyed where their types are
// complete.
TFormESP32::~TFormESP32() = default;

Esp32DeployPage* TFormESP32::BuildDeployPage() {
  auto* page = new Esp32DeployPage;
  btSaveVMFirmware1 = page->btSaveVMFirmware1;
  btSaveLittleFS = page->btSaveLittleFS;
  connect(btSaveVMFirmware1, &QPushButton::clicked, this, [this] { Guarded([this] { btSaveVMFirmwareClick(); }); });
  connect(btSaveLittleFS, &QPushButton::clicked, this, [this] { Guarded([this] { btSaveLittleFSClick(); }); });
  return page;
}

void TFormESP32::BuildHWProfileGroup() {
  const HWProfileControls& controls = hardware->hwProfiles;
  HWProfileGroupHooks hooks;
  hooks.profileApplied = [this](const Esp32ApplyResult& result, const QString& reason) {
    HWProfileApplied(result, reason);
  };
  hooks.settingsCommitted = [this] { ShowSettings(); };
  hooks.nameChosen = [this](const QString& name) { selectedHWProfileName_ = name; };
  hwProfileGroup = new Esp32HWProfileGroup(
      {controls.CbHWProfiles, controls.btApplyHWProfile, controls.lblHWProfileDetails, controls.btImportProfile,
       controls.btExportProfile},
      settings_, GetHWProfilesFolder(), std::move(hooks),
      [this](const QString& text, LogColor colour, bool newLine) { Log(text, colour, newLine); }, this);
}

void TFormESP32::HWProfileApplied(const Esp32ApplyResult& result, const QString& reason) {
  // The project's active chip follows the new MCU before the redraw. A failed apply is still
  // redrawn, but it is neither marked modified nor checked.
  if (result.chipChanged) project_.ActiveEsp32Chip = settings_.mcu.text();
  ShowSettings();
  if (!result.ok()) return;
  MarkModified(reason);
  RunConfigurationCheck();
}

void TFormESP32::RunConfigurationCheck(const GuardedFolder* heldProject) {
  // The check result is shown on the deploy page, so nothing runs before that page exists.
  if (deploy == nullptr) return;
  EnsureDeviceStore();
  ConfigCheckContext context;
  context.projectFolder = project_.ProjectDir;
  context.heldProject = heldProject;
  context.activeProfileId = project_.ActiveEsp32ProfileId;
  context.deviceStore = store_.get();
  TESP32Device selected;
  // selectedDevice stays at its default when no device is selected.
  if (GetSelectedDevice(selected)) context.selectedDevice = selected;
  context.selectedHWProfileName = selectedHWProfileName_;
  context.hwProfileListText = hardware->hwProfiles.CbHWProfiles->currentText();
  context.hasUnsavedChanges = HasUnsavedChanges();
  context.changeReason = changeReason_;
  deploy->ShowCheck(ValidateConfiguration(settings_, context));
}

void TFormESP32::FormCreate() {
  // While loading_ is set, the window's handlers ignore the default values written below.
  loading_ = true;
  try {
    settings_.baudRate.setText(QLatin1String(kDefaultESP32BaudRate));
    settings_.mcu.setText(QStringLiteral("ESP32"));
    LoadFlashModes(settings_);
    ApplyAudioDefaults(settings_);
    ApplyDefaults(settings_);
    ShowSettings();
    hwProfileGroup->ReloadHWProfileList();
    SelectConfigPage(HardwarePage);
  } catch (...) {
    loading_ = false;
    throw;
  }
  loading_ = false;
  // Runs after loading_ is cleared, so the device it loads goes through the normal handlers.
  LoadProjectDevices();
}

void TFormESP32::ShowSettings() {
  binder_.Show();
  // The binder redraws first, so the layout and audio enabling are computed from the same settings
  // the controls now show.
  UpdateBusLayout();
  UpdateAudioControls();
}

void TFormESP32::UpdateBusLayout() { display->ApplyLayout(::UpdateBusLayout(settings_)); }

void TFormESP32::UpdateAudioControls() { audio->ShowEnabled(::UpdateAudioControls(settings_)); }

void TFormESP32::DisplayBusChange() { DisplayBusChanged(settings_); }

void TFormESP32::ControllerModelChange() { ControllerModelChanged(settings_); }

void TFormESP32::DsiValueEdited() { ::DsiValueEdited(settings_); }

void TFormESP32::AudioSettingChanged() {}

void TFormESP32::SelectConfigPage(Page page) {
  // Every button is restyled, so the previously chosen one goes back to the plain colour.
  for (int i = 0; i < PageCount; ++i) {
    pageButtons[i]->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; }")
                                      .arg(QLatin1String(i == page ? kChosenPageButtonColour : kPageButtonColour)));
  }
  pages->setCurrentIndex(page);
  currentPage_ = page;
  // Choosing the Deploy page reruns the check, so its summary reflects the current settings.
  if (page == DeployPage) RunConfigurationCheck();
}

void TFormESP32::Guarded(const std::function<void()>& handler) {
  RunGuarded(handler, ErrorBoxReport(QLatin1String(kEsp32ToolsCaption)));
}

void TFormESP32::ShowError(const QString& text) {
  GetPrompter().message(MessageKind::Error, QLatin1String(kEsp32ToolsCaption), text);
}

void TFormESP32::Log(const QString& text, LogColor colour, bool newLine) const {
  // An empty log function, as SetLog can set, drops the message.
  if (log_) log_(text, colour, newLine);
}

void TFormESP32::closeEvent(QCloseEvent* event) {
  if (!QueryClose()) {
    // An ignored close keeps the window open and, despite WA_DeleteOnClose, alive.
    event->ignore();
    return;
  }
  // The store is dropped before closing so the next EnsureDeviceStore reads the project again.
  ForgetDeviceStore();
  event->accept();
}

bool TFormESP32::QueryClose() {
  if (running_) {
    GetPrompter().message(MessageKind::Warning, QLatin1String(kEsp32ToolsCaption),
                          QStringLiteral("An ESP32 operation is running. Cancel it first."));
    return false;
  }
  bool agreed = false;
  // If ConfirmUnsavedChanges throws, the box shows the error with this prefix and agreed stays
  // false, so the window stays open.
  RunGuarded([&] { agreed = ConfirmUnsavedChanges(); },
             ErrorBoxReport(QLatin1String(kEsp32ToolsCaption), QStringLiteral("Error closing ESP32 Tools: ")));
  return agreed;
}
