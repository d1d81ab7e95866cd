/*
 * Builds the IDE's main window around a ribbon whose buttons run named commands, either through
 * installed handlers or by showing the tool window mapped to the command. Every registry form is
 * placed in a dock: document editors in a nested main window at the centre, the rest around it,
 * with the saved layout restored by dock names. Project open, close, save and reload go through
 * the project manager, and the result is announced to whichever tool windows currently exist
 * through their port interfaces. The build, run and debug controller is created after the docks
 * and installed handlers, is fed paths, output and stop locations by the methods at the end, and
 * is stopped and deleted before the window goes.
 */
#include "ide/shell/views/main_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include "ide/language/core/analysis/error_manager.h"
#include "ide/shell/core/debug/debug_manager.h"
#include "ide/shell/core/document_editors.h"
#include "ide/shell/core/documents/document_set.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/guarded_call.h"
#include "ide/shell/core/settings/ide_paths.h"
#include "ide/shell/core/settings/layout_file.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/project/project_paths.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/project/recent_projects.h"
#include "ide/shell/core/build/resource_builder.h"
#include "ide/shell/core/serial/serial_ports.h"
#include "ide/shell/core/staged_write.h"
#include "ide/shell/core/project/shipped_files.h"
#include "ide/shell/core/tool_ports.h"
#include "ide/shell/core/build/windows_vm_config.h"
#include "ide/shell/views/about_box.h"
#include "ide/shell/views/form_registry.h"
#include "ide/icons/icons.h"
#include "ide/shell/views/output_window.h"
#include "ide/shell/views/ribbon.h"

namespace {

// Ribbon view commands and the windows they show.
const std::map<QString, const char*>& viewCommands() {
  // runCommand consults this map only when no handler is installed for the command;
  // UpdateAvailableCommands disables each of these buttons whose form is not registered. TaskList
  // and Watch are absent here and reach their windows through handlers.
  static const std::map<QString, const char*> commands = {
      {QStringLiteral("Explorer"), FormNames::FormExplorer},
      {QStringLiteral("Code"), FormNames::FormSourceCode},
      {QStringLiteral("Images"), FormNames::FormImageEditorFinal},
      {QStringLiteral("Sprites"), FormNames::FormSpriteEditor},
      {QStringLiteral("TileMap"), FormNames::FormTilemapEditor},
      {QStringLiteral("Music"), FormNames::FormMusicEditor},
      {QStringLiteral("Output"), FormNames::OutputWin},
      {QStringLiteral("Errors"), FormNames::FormErrorWindow},
      {QStringLiteral("Git"), FormNames::SourceControlForm},
      {QStringLiteral("I2C"), FormNames::FormI2CDriverManager},
      {QStringLiteral("GPIOSim"), FormNames::frmZorvSim},
      {QStringLiteral("WindowsCfg"), FormNames::FormWindowsCfg},
      {QStringLiteral("ESP32Cfg"), FormNames::FormESP32},
      {QStringLiteral("Settings"), FormNames::FormSettings},
  };
  return commands;
}

// A dock whose close button closes its form (QDockWidget alone only hides
// itself): a form that refuses, keeping unsaved work, keeps its dock; one that
// hides or frees itself takes the dock along.
class FormDock : public QDockWidget {
 public:
  using QDockWidget::QDockWidget;

 protected:
  // The form is held by QPointer because close() may delete it. The dock refuses only when the
  // form was visible, close() returned false, and the form still exists and is still shown; a form
  // that was already hidden, that was deleted or that hid itself lets the dock close.
  void closeEvent(QCloseEvent* event) override {
    QPointer<QWidget> form = widget();
    if (form != nullptr && !form->isHidden() && !form->close() && form != nullptr && !form->isHidden()) {
      event->ignore();
      return;
    }
    QDockWidget::closeEvent(event);
  }
};

// Only names in FormNames::Dockable can be created from a layout file; CreateDockableForm filters
// through this.
bool isDockableName(const QString& name) {
  for (const char* known : FormNames::Dockable) {
    if (name == QLatin1String(known)) return true;
  }
  return false;
}

Qt::DockWidgetArea defaultArea(const QString& name) {
  if (name == QLatin1String(FormNames::FormExplorer) || name == QLatin1String(FormNames::SourceControlForm) ||
      name == QLatin1String(FormNames::FormTodoWindow)) {
    return Qt::LeftDockWidgetArea;
  }
  if (name == QLatin1String(FormNames::OutputWin) || name == QLatin1String(FormNames::FormErrorWindow) ||
      name == QLatin1String(FormNames::FormWatch)) {
    return Qt::BottomDockWidgetArea;
  }
  if (name == QLatin1String(FormNames::frmZorvSim) || name == QLatin1String(FormNames::FormESP32) ||
      name == QLatin1String(FormNames::FormWindowsCfg) || name == QLatin1String(FormNames::FormI2CDriverManager)) {
    return Qt::RightDockWidgetArea;
  }
  return Qt::TopDockWidgetArea;
}

// The console's line about a file whose path has become a symbolic link
// since the IDE read it: it is not read again through the link (nor saved
// through it later); `kept` says what stays.
QString NotReloadedLine(const QString& path, const QString& linkTarget, const QString& kept) {
  // The refusal wording comes from NewLinkRefusal; `kept` is appended after it as a second
  // sentence.
  return QStringLiteral("Not reloaded: %1. %2").arg(NewLinkRefusal(path, linkTarget), kept);
}

// Backslashes become slashes before the leading slashes are stripped, so "\\lib\\x" becomes
// "lib/x". Case, "." and ".." segments are left as they are.
QString normalisedRelative(QString path) {
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  return path;
}

}  // namespace

// The window owns a context made from the configured folders.
TMainIDEForm::TMainIDEForm(FormRegistry& forms, MainWindowOptions options, QWidget* parent)
    : TMainIDEForm(std::make_unique<IdeContext>(options.configFolder, options.executableFolder), nullptr, forms, parent) {}

// The window borrows the caller's context, which has to outlive it.
TMainIDEForm::TMainIDEForm(IdeContext& context, FormRegistry& forms, QWidget* parent)
    : TMainIDEForm(nullptr, &context, forms, parent) {}

// context_ binds to the owned context when one was passed, otherwise to *context; the manager
// pointers below are read from that context once and cached.
TMainIDEForm::TMainIDEForm(std::unique_ptr<IdeContext> owned, IdeContext* context, FormRegistry& forms, QWidget* parent)
    : QMainWindow(parent),
      ownContext_(std::move(owned)),
      context_(ownContext_ != nullptr ? *ownContext_ : *context),
      forms_(forms),
      projectManager_(&context_.projectManager()),
      errorManager_(&context_.errorManager()),
      winConfig_(&context_.windowsConfig()),
      debugManager_(&context_.debugManager()) {
  // The destructor detaches again, but only if no other window has attached since.
  context_.attachWindows(this);
  // Set before any obtain call below, otherwise every context factory would return nothing.
  forms_.setContext(&context_);
  setObjectName(QStringLiteral("MainIDEForm"));
  setWindowTitle(QStringLiteral("ZORV IDE"));
  setWindowIcon(ZorvIcon(QStringLiteral("zorv")));
  CopyShippedLibraries(context_.executableFolder(), context_.configFolder());

  // Every window is a dock: the tool windows around the centre, the editors in it.
  setDockNestingEnabled(true);
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);
  setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
  setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
  setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
  setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
  // The editor site: a dock site of its own in the centre, where the
  // document editors share one tab group (a main window gives the room its
  // columns do not need to its central widget only).
  editorSite_ = new QMainWindow;
  editorSite_->setWindowFlags(Qt::Widget);  // a main window is a window of its own otherwise
  editorSite_->setObjectName(QStringLiteral("EditorSite"));
  editorSite_->setDockNestingEnabled(true);
  editorSite_->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);
  setCentralWidget(editorSite_);
  buildRibbon();
  projectLabel_ = new QLabel(QStringLiteral("No project loaded"));
  statusBar()->addWidget(projectLabel_, 1);
  resize(1400, 860);
  // Before the window is shown the frame counts as zero, so this only shrinks the 1400 x 860 size
  // to the screen's available area.
  FitToScreen();

  // The console is registered with a plain factory when the program did not provide one, so the
  // output window can always be made for the banner and COM port list that follow.
  if (!forms_.knows(QLatin1String(FormNames::OutputWin))) {
    forms_.registerForm(QLatin1String(FormNames::OutputWin), [](QWidget* parent) { return new TOutputWin(parent); });
  }
  ShowToolWindow(QLatin1String(FormNames::OutputWin));
  TOutputWin* output = outputWindow();
  output->ClearConsole();
  // A 69-dash rule frames the console's title line above and below.
  const QString rule(69, QLatin1Char('-'));
  LogOutput(rule, LogColors::SkyBlue, true);
  LogOutput(QStringLiteral("                        Output Console                               "), LogColors::SkyBlue,
            true);
  LogOutput(rule, LogColors::SkyBlue, true);
  output->AddPlainLine(QStringLiteral("Available COM Ports:"));
  for (const QString& line : ListComPorts()) output->AddPlainLine(line);

  // The projects folder is created if needed before the manager is pointed at it.
  EnsureFolder(ProjectsFolder());
  projectManager_->ProjectsFolder = ProjectsFolder();
  if (!projectManager_->ConfigError().isEmpty()) {
    LogOutput(QStringLiteral("IDE settings not read: ") + projectManager_->ConfigError(), LogColors::Yellow, true);
  }

  // The explorer is shown and fully expanded before the layout is loaded, so LoadLayout finds its
  // dock already in place.
  if (QWidget* explorer = ShowToolWindow(QLatin1String(FormNames::FormExplorer))) {
    if (auto* port = dynamic_cast<ExplorerPort*>(explorer)) port->SetupTree();
  }
  LoadLayout(layoutPath());

  // Breakpoints are stored under project-relative paths; see breakpointPath.
  debugManager_->BreakpointPath = [this](const QString& fileName) { return breakpointPath(fileName); };
  // The controller is created only now, and the handlers that dereference commands_ are installed
  // right after it. Ribbon clicks before this point find no handler.
  commands_ = new BuildRunController(*this, *debugManager_, *winConfig_, this);
  // Keys typed in the console are passed on to the running program through the controller.
  output->setKeyForwarder([this](const QByteArray& bytes) { return commands_->ForwardInput(bytes); });
  output->setDebuggingQuery([this] { return debugManager_->Active; });
  installCommands();
  // Buttons of unregistered forms are disabled first; the idle state then sets the build and debug
  // buttons.
  UpdateAvailableCommands();
  UpdateCommandStates(CommandState::Idle);
}

TMainIDEForm::~TMainIDEForm() {
  // The console may outlive this window, and both callbacks capture this, so they are cleared
  // here.
  if (TOutputWin* output = outputWindow()) {
    output->setKeyForwarder(nullptr);
    output->setDebuggingQuery(nullptr);
  }
  // The commands hold the debug manager: they go first.
  if (commands_ != nullptr) commands_->StopEverything();
  delete commands_;
  commands_ = nullptr;
  // Cleared because the lambda captures this and the debug manager belongs to the context.
  debugManager_->BreakpointPath = nullptr;
  if (context_.windows() == this) context_.attachWindows(nullptr);
}

QString TMainIDEForm::layoutPath() const { return configFolder() + QStringLiteral("layout.xml"); }

TOutputWin* TMainIDEForm::outputWindow() const { return forms_.findAs<TOutputWin>(QLatin1String(FormNames::OutputWin)); }

QToolButton* TMainIDEForm::commandButton(const QString& command) const { return ribbon_->button(command); }

void TMainIDEForm::buildRibbon() {
  ribbon_ = new Ribbon;
  // connectButton reads the command name back from the button's objectName, so the names passed to
  // add and addMenuButton are the command keys. The error report captures the window title at
  // connect time.
  auto connectButton = [this](QToolButton* button) {
    QString command = button->objectName();
    connect(button, &QToolButton::clicked, this, [this, command, report = ErrorBoxReport(windowTitle())] {
      // Errors raised by a command are caught and shown through the report instead of leaving the
      // slot.
      RunGuarded([&] { runCommand(command); }, report);
    });
  };
  auto add = [&](const char* command, const char* caption, const char* icon) {
    connectButton(ribbon_->addButton(QLatin1String(command), QLatin1String(caption), QLatin1String(icon)));
  };

  ribbon_->addTab(QStringLiteral("Home"));
  ribbon_->addPane(QStringLiteral("Project"));
  add("New", "New", "new");
  add("Open", "Open", "open");
  add("Save", "Save", "save");
  add("Close", "Close", "close-project");
  ribbon_->addPane(QStringLiteral("View"));
  add("Explorer", "Explorer", "explorer");
  add("Code", "Code", "code");
  add("Images", "Images", "images");
  add("Sprites", "Sprites", "sprites");
  add("TileMap", "TileMap", "tilemap");
  add("Music", "Music", "music");
  ribbon_->addSeparator();
  add("Output", "Output", "output");
  add("Errors", "Errors", "errors");
  add("Git", "Git", "git");
  add("I2C", "I2C Controller", "i2c");
  add("TaskList", "Task List", "tasks");

  ribbon_->addTab(QStringLiteral("Build"));
  ribbon_->addPane(QStringLiteral("Compiler"));
  add("Compile", "Compile", "compile");
  auto* platformMenu = new QMenu(this);
  platformMenu->setObjectName(QStringLiteral("PlatformPopupMenu"));
  // The group makes the two targets exclusive. setTargetPlatform indexes its actions by position,
  // so Windows must stay first (0) and ESP32 second (1).
  platformGroup_ = new QActionGroup(this);
  QAction* windowsTarget = platformMenu->addAction(QStringLiteral("Windows"));
  QAction* espTarget = platformMenu->addAction(QStringLiteral("ESP32"));
  windowsTarget->setObjectName(QStringLiteral("PlatformMenuItem1"));
  espTarget->setObjectName(QStringLiteral("PlatformMenuItem2"));
  for (QAction* action : {windowsTarget, espTarget}) {
    action->setCheckable(true);
    platformGroup_->addAction(action);
  }
  windowsTarget->setChecked(true);
  connect(windowsTarget, &QAction::triggered, this, [this] { setTargetPlatform(0); });
  connect(espTarget, &QAction::triggered, this, [this] { setTargetPlatform(1); });
  // A click on Run runs the command; the attached menu only chooses the target platform.
  connectButton(ribbon_->addMenuButton(QStringLiteral("Run"), QStringLiteral("Run"), QStringLiteral("run"), platformMenu));
  add("Stop", "Stop", "stop");
  ribbon_->addPane(QStringLiteral("Debug"));
  add("Debug", "Debug", "debug");
  add("StepOver", "Step Over", "step-over");
  add("StepInto", "Step Into", "step-into");
  add("Continue", "Continue", "continue");
  add("Watch", "Watch", "watch");
  add("GPIOSim", "GPIO Sim", "gpio");
  // These three show a pressed look, which only UpdateCommandStates sets.
  for (const char* pressable : {"Compile", "Run", "Debug"}) ribbon_->button(QLatin1String(pressable))->setCheckable(true);

  ribbon_->addTab(QStringLiteral("Config"));
  ribbon_->addPane(QStringLiteral("Platform"));
  add("WindowsCfg", "Windows", "windows");
  add("ESP32Cfg", "ESP32", "esp32");
  ribbon_->addPane(QStringLiteral("IDE"));
  add("Settings", "Settings", "settings");
  add("About", "About", "about");
  add("Updates", "Updates", "updates");

  setMenuWidget(ribbon_);
}

// Entries here take precedence over viewCommands in runCommand; setCommandHandler can add more or
// replace these later.
void TMainIDEForm::installCommands() {
  handlers_[QStringLiteral("Compile")] = [this] { commands_->Compile(); };
  handlers_[QStringLiteral("Run")] = [this] { commands_->Run(); };
  handlers_[QStringLiteral("Stop")] = [this] { commands_->Stop(); };
  handlers_[QStringLiteral("Debug")] = [this] { commands_->Debug(); };
  handlers_[QStringLiteral("StepOver")] = [this] { commands_->StepOver(); };
  handlers_[QStringLiteral("StepInto")] = [this] { commands_->StepInto(); };
  handlers_[QStringLiteral("Continue")] = [this] { commands_->Continue(); };
  handlers_[QStringLiteral("Open")] = [this] { OpenCommand(); };
  handlers_[QStringLiteral("Save")] = [this] { saveAll(); };
  // Cancelling the unsaved-work question leaves the project open. New and Close differ only in the
  // wizard page that opens afterwards.
  handlers_[QStringLiteral("New")] = [this] {
    if (!QueryCloseEditors()) return;
    CloseProject();
    runWizard(true);
  };
  handlers_[QStringLiteral("Close")] = [this] {
    if (!QueryCloseEditors()) return;
    CloseProject();
    runWizard(false);
  };
  handlers_[QStringLiteral("About")] = [this] { showAbout(); };
  // The settings window's layout buttons.
  handlers_[QStringLiteral("LoadLayout")] = [this] { LoadLayout(layoutPath()); };
  handlers_[QStringLiteral("SaveLayout")] = [this] { SaveLayout(layoutPath()); };
  // The watch window is handed the debug manager every time it is shown, including when it was
  // made just now.
  handlers_[QStringLiteral("Watch")] = [this] {
    if (auto* watch = dynamic_cast<WatchWindowPort*>(ShowToolWindow(QLatin1String(FormNames::FormWatch)))) {
      watch->SetDebugManager(debugManager_);
    }
  };
  handlers_[QStringLiteral("TaskList")] = [this] {
    if (auto* todo = dynamic_cast<TodoWindowPort*>(ShowToolWindow(QLatin1String(FormNames::FormTodoWindow)))) {
      todo->RefreshTodos();
    }
  };
}

void TMainIDEForm::setTargetPlatform(int platform) {
  // Any value other than 1 selects Windows, so 5 gives 0. The menu check is set again so that a
  // call from code matches the menu.
  commands_->TargetPlatform = platform == 1 ? 1 : 0;
  platformGroup_->actions()[commands_->TargetPlatform]->setChecked(true);
}

void TMainIDEForm::setCommandHandler(const QString& command, std::function<void()> handler) {
  // An empty function stays in the map, but runCommand skips it and falls back to the view command
  // of the same name.
  handlers_[command] = std::move(handler);
}

QObject* TMainIDEForm::findForm(const QString& formName) const { return forms_.find(formName); }
QObject* TMainIDEForm::showTool(const QString& formName) { return ShowToolWindow(formName); }
bool TMainIDEForm::hasForm(const QString& formName) const { return forms_.knows(formName); }

void TMainIDEForm::runCommand(const QString& command) {
  // A button shows its pressed look only through the command states.
  if (QToolButton* button = ribbon_->button(command); button != nullptr && button->isCheckable()) {
    // A checkable button toggles itself when clicked; re-applying the current state first undoes
    // that toggle, so the button looks pressed only if the handler changes the state.
    UpdateCommandStates(state_);
  }
  auto handler = handlers_.find(command);
  if (handler != handlers_.end() && handler->second) {
    handler->second();
    return;
  }
  auto view = viewCommands().find(command);
  if (view != viewCommands().end()) ShowToolWindow(QLatin1String(view->second));
}

void TMainIDEForm::UpdateAvailableCommands() {
  // A disabled button's tooltip names its own caption, as in "The Git window is not in this
  // build."; an available one has its tooltip cleared.
  auto offer = [this](const QString& command, const QString& formName) {
    QToolButton* button = ribbon_->button(command);
    if (button == nullptr) return;
    const bool available = forms_.knows(formName);
    button->setEnabled(available);
    button->setToolTip(available ? QString()
                                 : QStringLiteral("The %1 window is not in this build.").arg(button->text()));
  };
  for (const auto& [command, formName] : viewCommands()) offer(command, QLatin1String(formName));
  offer(QStringLiteral("TaskList"), QLatin1String(FormNames::FormTodoWindow));
}

void TMainIDEForm::showAbout() {
  // The box is adopted into the registry so that later calls reuse it; once it is deleted, the
  // QPointer reads null and a new one is made.
  auto* about = forms_.findAs<TAboutForm>(QLatin1String(FormNames::AboutForm));
  if (about == nullptr) {
    about = new TAboutForm(this);
    forms_.adopt(QLatin1String(FormNames::AboutForm), about);
  }
  about->show();
  // The box is centred over the main window after show(), when its size is settled.
  about->move(geometry().center() - about->rect().center());
  about->raise();
}

bool TMainIDEForm::IsProjectLoaded() {
  // This is stricter than HasProject: the folder also has to exist on disk. The label uses
  // HasProject, while the command states use this.
  return !projectManager_->ProjectName.isEmpty() && !projectManager_->ProjectDir.isEmpty() &&
         QFileInfo(projectManager_->ProjectDir).isDir();
}

void TMainIDEForm::UpdateCommandStates(CommandState state) {
  state_ = state;
  // Indexed by the enum's value, so this order has to match CommandState.
  static const char* const stateNames[] = {"Ready", "Running", "Compiling", "Debugging"};
  // Gives, for example, "Project: Demo  (/p/Demo)   |   Ready".
  projectLabel_->setText((projectManager_ != nullptr && projectManager_->HasProject()
                              ? QStringLiteral("Project: %1  (%2)").arg(projectManager_->ProjectName, projectManager_->ProjectDir)
                              : QStringLiteral("No project loaded")) +
                         QStringLiteral("   |   ") + QLatin1String(stateNames[static_cast<int>(state)]));
  CommandStateLooks looks = CommandStateLooksFor(state, IsProjectLoaded());
  auto apply = [this](const char* command, const CommandLook& look) {
    QToolButton* button = ribbon_->button(QLatin1String(command));
    if (button == nullptr) return;
    button->setEnabled(look.enabled);
    // Unchanged leaves the pressed look alone, and buttons that are not checkable only get enabled
    // or disabled.
    if (look.pressed != PressedLook::Unchanged && button->isCheckable()) button->setChecked(look.pressed == PressedLook::On);
  };
  apply("Compile", looks.compile);
  apply("Run", looks.run);
  apply("Stop", looks.stop);
  apply("Debug", looks.debug);
  apply("StepOver", looks.stepping);
  apply("StepInto", looks.stepping);
  apply("Continue", looks.stepping);
  apply("Watch", looks.watch);
}

// ---- project ------------------------------------------------------------------

void TMainIDEForm::FormShow() {
  // The wizard runs only when there is no project and one is registered. If it is cancelled or
  // leaves no project, the program quits: through the QuitApplication hook when set, otherwise
  // through a queued quit that runs once the event loop gets control. Without a wizard form the
  // window simply stays without a project.
  if (!projectManager_->HasProject() && forms_.knows(QLatin1String(FormNames::FormProjectWizard))) {
    if (!runWizard(false) || !projectManager_->HasProject()) {
      if (QuitApplication) {
        QuitApplication();
      } else {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
      }
    }
  }
  if (projectManager_->CheckForUpdates) {
    // The start-up update check runs only if a handler under that name was installed.
    auto check = handlers_.find(QStringLiteral("UpdatesOnStart"));
    if (check != handlers_.end() && check->second) check->second();
  }
}

bool TMainIDEForm::runWizard(bool newProjectPage) {
  auto* wizard = forms_.obtainAs<ProjectWizardPort>(QLatin1String(FormNames::FormProjectWizard), this);
  if (wizard == nullptr) return false;
  // Result 1 means the wizard set up a project at ProjectDir/ProjectName.zpr (for example
  // "/p/Demo/Demo.zpr"), which is opened; 6 asks for the open-file dialog; any other result counts
  // as cancelled.
  int result = wizard->ShowWizard(newProjectPage);
  if (result == 1) {
    QString file = QDir(projectManager_->ProjectDir).filePath(projectManager_->ProjectName + QStringLiteral(".zpr"));
    return OpenProject(file);
  }
  if (result == 6) {
    OpenCommand();
    return projectManager_->HasProject();
  }
  return false;
}

void TMainIDEForm::OpenCommand() {
  QString file = GetPrompter().openFile(QStringLiteral("Open ZORV Project"), projectManager_->ProjectDir,
                                        QStringLiteral("Project files (*.zpr);;All files (*)"));
  // An empty name means the dialog was cancelled; editors are asked about unsaved work only after
  // a file was chosen.
  if (!file.isEmpty() && QueryCloseEditors()) OpenProject(file);
}

bool TMainIDEForm::OpenProject(const QString& projectFile) {
  // A wizard left open is closed first, since the project it would produce is being replaced.
  if (QWidget* wizard = forms_.find(QLatin1String(FormNames::FormProjectWizard))) wizard->close();
  // No question is asked here: callers have already asked the editors.
  CloseProject();
  // If opening throws, the error goes to a message box and the IDE is left without a project.
  if (!RunGuarded([&] { projectManager_->OpenProject(projectFile); }, ErrorBoxReport(QStringLiteral("Open Project")))) {
    UpdateCommandStates(CommandState::Idle);
    return false;
  }
  projectManager_->ParseAllAndInfer();
  AddRecentProject(projectManager_->ProjectName, QDir(projectManager_->ProjectDir).absolutePath(), configFolder());
  // Any output name from the previous project is dropped.
  outputName_.clear();
  if (auto* explorer = forms_.findAs<ExplorerPort>(QLatin1String(FormNames::FormExplorer))) explorer->RefreshTree();
  if (auto* simulator = forms_.findAs<SimulatorPort>(QLatin1String(FormNames::frmZorvSim))) simulator->LoadProjectConfig();
  if (auto* esp32 = forms_.findAs<Esp32ToolsPort>(QLatin1String(FormNames::FormESP32))) esp32->LoadProjectDevices();
  if (auto* git = forms_.findAs<SourceControlPort>(QLatin1String(FormNames::SourceControlForm))) git->ProjectChanged();
  if (auto* settings = forms_.findAs<SettingsWindowPort>(QLatin1String(FormNames::FormSettings))) settings->RefreshView();
  QString configError;
  // An unreadable Windows configuration is only logged; the project stays open.
  if (!winConfig_->LoadConfig(projectManager_->ProjectDir, &configError)) {
    LogOutput(QStringLiteral("Error reading ") + configError, LogColors::Red, true);
  }
  if (auto* windowsConfig = forms_.findAs<WindowsConfigPort>(QLatin1String(FormNames::FormWindowsCfg))) {
    windowsConfig->ShowLoadedConfig();
  }
  // Only a main file that is a code file is opened in the source editor, and only when the id is
  // positive and the node exists.
  TProjectNode* main = projectManager_->MainFileId > 0 ? projectManager_->FindNodeById(projectManager_->MainFileId) : nullptr;
  if (main != nullptr && main->IsCodeFile()) {
    if (auto* editor = context_.show<DocumentEditorPort>(QLatin1String(FormNames::FormSourceCode))) {
      editor->OpenDocument(main->Id);
    }
  }
  UpdateCommandStates(CommandState::Idle);
  return true;
}

bool TMainIDEForm::QueryCloseEditors() { return QueryCloseAllWindows(context_); }

void TMainIDEForm::CloseProject() {
  // The callers asked (QueryCloseEditors) when the user could still cancel.
  CloseAllDocuments(context_);
  if (auto* simulator = forms_.findAs<SimulatorPort>(QLatin1String(FormNames::frmZorvSim))) {
    // The simulator saves its pins while the project manager still holds the project it belongs
    // to.
    simulator->SaveProjectConfig();
    simulator->ClearPins();
  }
  projectManager_->ClearProject();
  outputName_.clear();
  // The explorer is refreshed after the clear, so it shows the empty project.
  if (auto* explorer = forms_.findAs<ExplorerPort>(QLatin1String(FormNames::FormExplorer))) explorer->RefreshTree();
  errorManager_->ClearErrors();
  errorManager_->ClearWarnings();
  if (auto* errors = forms_.findAs<ErrorWindowPort>(QLatin1String(FormNames::FormErrorWindow))) errors->RefreshErrors();
  NotifySourceControlProjectChanged();
  UpdateCommandStates(CommandState::Idle);
}

void TMainIDEForm::NotifySourceControlProjectChanged() {
  if (auto* git = forms_.findAs<SourceControlPort>(QLatin1String(FormNames::SourceControlForm))) {
    git->ProjectChanged();
    LogOutput(QStringLiteral("[Source Control] Project context updated."), LogColors::Green, true);
  }
}

void TMainIDEForm::saveAll() {
  // Documents are written first and the project file after them. Only a project save error is
  // caught here and shown in a box.
  SaveAllDocuments(context_);
  RunGuarded([this] { projectManager_->SaveProject(); }, ErrorBoxReport(QStringLiteral("Save Project")));
}

void TMainIDEForm::ReloadChangedFiles(const QStringList& files) {
  QString projectFolder = QDir(projectManager_->ProjectDir).absolutePath();
  for (const QString& entry : files) {
    // Each entry is relative to the project folder: "src\\a.txt" becomes "<folder>/src/a.txt",
    // with cleanPath removing doubled slashes and dot segments.
    QString full = QDir::cleanPath(projectFolder + QLatin1Char('/') + normalisedRelative(entry));
    // The file the project was opened from, whatever its name.
    if (projectManager_->IsProjectFile(full)) {
      const QString linkTarget = projectManager_->ProjectFileNewLinkTarget();
      if (!linkTarget.isEmpty()) {
        LogLine(NotReloadedLine(projectManager_->ProjectFilePath(), linkTarget,
                                QStringLiteral("The project stays as it is.")),
                LogColors::Yellow);
        continue;
      }
      // Accepting reopens the whole project and ends the loop, since the reopened project replaces
      // the nodes the rest of the list refers to; declining goes on with the remaining files.
      if (GetPrompter().confirm(QStringLiteral("The project file has been modified"),
                                QStringLiteral("The project structure is different in this branch. Do you want to "
                                               "reload the entire project?"))) {
        // Unsaved work in the editors is asked about first; a Cancel keeps
        // the project as it is.
        if (QueryCloseEditors()) OpenProject(QString(projectManager_->ProjectFilePath()));
        return;
      }
      continue;
    }
    // The nodes of that file (at its path, or a link to it): one of the same
    // name elsewhere did not change.
    for (TProjectNode* node : projectManager_->FindFileNodesOfFile(full)) OfferReload(*node);
  }
}

void TMainIDEForm::OfferReload(const TProjectNode& node) {
  const DocumentKind* kind = DocumentKindOf(node.NodeType);
  // Only document kinds with a kind word can be offered for reload.
  if (kind == nullptr || kind->kindWord == nullptr) return;
  DocumentEditorPort* editor = ExistingEditorFor(context_, node.NodeType);
  // Nothing is asked for files that no existing editor has open.
  if (editor == nullptr || !editor->IsDocumentOpen(node.Id)) return;
  const QString linkTarget = editor->DocumentNewLinkTarget(node.Id);
  if (!linkTarget.isEmpty()) {
    // Not read through it: what the link names is not the project's. The
    // editor keeps its text, and refuses to save it through the link.
    LogLine(NotReloadedLine(node.FullPath, linkTarget, QStringLiteral("The editor keeps its text.")), LogColors::Yellow);
    return;
  }
  if (!QFileInfo::exists(node.FullPath)) {
    // Gone in this branch: there is nothing to reload. Unsaved work stays
    // open so that it can still be saved.
    if (!editor->IsDocumentModified(node.Id)) editor->CloseDocument(node.Id);
    return;
  }
  const QString question = ChangedOnDiskQuestion(QLatin1String(kind->kindWord), QStringLiteral("reload"));
  // A declined question keeps the editor's text as it is.
  if (GetPrompter().confirm(QLatin1String(kind->reloadCaption), FillDocumentText(question, {{"name", node.Name}}))) {
    editor->ReloadDocument(node.Id);
  }
}

// ---- docks and layout --------------------------------------------------------------

QWidget* TMainIDEForm::CreateDockableForm(const QString& name) {
  // Limits a layout file to dockable forms, so it cannot open windows such as the settings or the
  // about box.
  if (!isDockableName(name)) return nullptr;
  return forms_.obtain(name, this);
}

QDockWidget* TMainIDEForm::dockOf(const QString& name) const {
  auto found = docks_.find(name);
  // The QPointer makes a dock deleted with its form read as null here.
  return found == docks_.end() ? nullptr : found->second.data();
}

QDockWidget* TMainIDEForm::dockForm(QWidget* form) {
  QString name = form->objectName();
  // Docks are keyed by the form's objectName, which the registry sets to the form name, so each
  // form gets at most one dock.
  if (QDockWidget* existing = dockOf(name)) return existing;
  // The document editors dock in the editor site, the window's centre, which
  // takes the room the side and bottom columns leave; the other windows dock
  // around it.
  const bool editor = DocumentEditorForms().contains(name);
  QMainWindow* site = editor ? editorSite_ : this;
  const Qt::DockWidgetArea area = editor ? Qt::TopDockWidgetArea : defaultArea(name);
  // The dock's title is the form's title, or the form name when the form has none.
  auto* dock = new FormDock(form->windowTitle().isEmpty() ? name : form->windowTitle(), site);
  dock->setObjectName(name);
  dock->setWidget(form);
  dock->setAllowedAreas(Qt::AllDockWidgetAreas);
  // The explorer stays open for the IDE's lifetime.
  if (name == QLatin1String(FormNames::FormExplorer)) dock->setFeatures(dock->features() & ~QDockWidget::DockWidgetClosable);
  // A window that frees itself when closed takes its dock along.
  connect(form, &QObject::destroyed, dock, &QObject::deleteLater);
  site->addDockWidget(area, dock);
  // A window shares its area's tab group with those already there, so that
  // opening windows never adds their widths (or heights) together.
  QDockWidget* neighbour = nullptr;
  for (const auto& [otherName, other] : docks_) {
    if (other == nullptr || other->isHidden() || other->isFloating() || other->parentWidget() != site ||
        site->dockWidgetArea(other) != area) {
      continue;
    }
    // The source code editor is preferred as tab partner; otherwise the first visible,
    // non-floating dock of the same site and area in name order is used. With "FormErrorWindow"
    // and "FormSourceCode" both eligible, the code editor wins.
    if (neighbour == nullptr || otherName == QLatin1String(FormNames::FormSourceCode)) neighbour = other;
  }
  if (neighbour != nullptr) site->tabifyDockWidget(neighbour, dock);
  docks_[name] = dock;
  return dock;
}

QWidget* TMainIDEForm::ShowToolWindow(const QString& name) {
  QWidget* form = forms_.obtain(name, this);
  if (form == nullptr) return nullptr;
  if (forms_.placement(name) == FormPlacement::Window) {
    // A window-placed form becomes a top-level window owned by the main window, so it stays above
    // it; it is reparented only when it is not one already, because setParent hides a widget.
    if (form->parentWidget() != this || !form->isWindow()) form->setParent(this, Qt::Window);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
  }
  QDockWidget* dock = dockForm(form);
  // A form closed through its dock is hidden, and the dock alone would show an empty frame.
  if (form->isHidden()) form->show();  // closed through its dock before
  dock->show();
  dock->raise();
  form->setFocus();
  // Docking a new window may have grown the window past the screen.
  FitToScreen();
  return form;
}

void TMainIDEForm::FitToScreen() {
  QScreen* shown = screen();
  if (shown == nullptr) return;
  const QRect available = shown->availableGeometry();
  // The frame's own margins are known once the window is shown.
  const QSize frame = isVisible() ? frameGeometry().size() - geometry().size() : QSize(0, 0);
  // Room is the available screen area minus the frame, so the window including its frame fits.
  const QSize room = available.size() - frame;
  if (width() > room.width() || height() > room.height()) resize(size().boundedTo(room));
  if (!isVisible()) return;
  QRect placed = frameGeometry();
  // Right and bottom edges are pulled in first, then left and top, so a frame larger than the
  // screen keeps its top-left corner on screen. With the available right edge at 1919 and the
  // frame's right at 2000, the frame moves 81 pixels left.
  placed.moveRight(std::min(placed.right(), available.right()));
  placed.moveBottom(std::min(placed.bottom(), available.bottom()));
  placed.moveLeft(std::max(placed.left(), available.left()));
  placed.moveTop(std::max(placed.top(), available.top()));
  if (placed.topLeft() != frameGeometry().topLeft()) move(placed.topLeft());
}

void TMainIDEForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  FitToScreen();
}

bool TMainIDEForm::event(QEvent* event) {
  const bool handled = QMainWindow::event(event);
  // A new minimum (a window docked, a toolbar that wraps otherwise) may have
  // made the window larger; it goes back as far as its minimum allows.
  if (event->type() == QEvent::LayoutRequest) FitToScreen();
  return handled;
}

void TMainIDEForm::applyDefaultLayout() {
  // Each form is shown only if registered, so a build lacking one still gets the rest.
  for (const char* name : {FormNames::FormExplorer, FormNames::FormSourceCode, FormNames::OutputWin,
                           FormNames::FormErrorWindow}) {
    if (forms_.knows(QLatin1String(name))) ShowToolWindow(QLatin1String(name));
  }
  QDockWidget* output = dockOf(QLatin1String(FormNames::OutputWin));
  QDockWidget* errors = dockOf(QLatin1String(FormNames::FormErrorWindow));
  // Output and errors share one tab group, with output on top.
  if (output != nullptr && errors != nullptr) tabifyDockWidget(output, errors);
  if (output != nullptr) output->raise();
  // Sizes take once the window has its own size (after it is shown).
  QTimer::singleShot(0, this, [this] {
    QDockWidget* explorer = dockOf(QLatin1String(FormNames::FormExplorer));
    // The explorer becomes 320 pixels wide; the output gets 240 pixels of height only when it sits
    // at the bottom beside a docked code editor.
    if (explorer != nullptr) resizeDocks({explorer}, {320}, Qt::Horizontal);
    QDockWidget* output = dockOf(QLatin1String(FormNames::OutputWin));
    if (output != nullptr && dockWidgetArea(output) == Qt::BottomDockWidgetArea && dockOf(QLatin1String(FormNames::FormSourceCode))) {
      resizeDocks({output}, {240}, Qt::Vertical);
    }
  });
}

bool TMainIDEForm::LoadLayout(const QString& path) {
  if (!QFileInfo::exists(path)) {
    // Without a layout of their own, users start from the one shipped next to the executable; if
    // the copy fails, the default layout is used.
    QString shipped = executableFolder() + QStringLiteral("/layout.xml");
    if (QFileInfo::exists(shipped)) QFile::copy(shipped, path);
  }
  LayoutFile layout;
  QString error;
  // A missing file falls back silently, while an unreadable one is logged first; both apply the
  // default layout and return false.
  if (!QFileInfo::exists(path) || !ReadLayoutFile(path, &layout, &error)) {
    if (QFileInfo::exists(path)) LogOutput(QStringLiteral("Layout not restored: ") + error, LogColors::Yellow, true);
    applyDefaultLayout();
    return false;
  }
  // Windows named in the layout are made by their form names; unknown names
  // are skipped and the rest of the layout is restored.
  for (const QString& name : layout.docks) {
    // Docks must exist before restoreState, which places docks only by matching objectName. Names
    // that are not dockable or not registered are skipped.
    if (QWidget* form = CreateDockableForm(name)) dockForm(form);
  }
  restoreGeometry(layout.geometry);
  restoreState(layout.state);
  FitToScreen();
  return true;
}

bool TMainIDEForm::SaveLayout(const QString& path) {
  LayoutFile layout;
  for (const auto& [name, dock] : docks_) {
    // Only visible docks are listed, so hidden ones are not created again on the next load.
    if (dock && !dock->isHidden()) layout.docks << name;
  }
  layout.state = saveState();
  layout.geometry = saveGeometry();
  QString error;
  if (!WriteLayoutFile(path, layout, &error)) {
    LogOutput(QStringLiteral("Could not save the layout: ") + error, LogColors::Red, true);
    return false;
  }
  return true;
}

void TMainIDEForm::closeEvent(QCloseEvent* event) {
  // The question is asked only when a program or debug session is running; declining keeps the IDE
  // open.
  if (commands_->IsRunning() || debugManager_->Active) {
    if (!GetPrompter().confirm(QStringLiteral("Program running"),
                               QStringLiteral("There is a ZORV program currently running. Do you want to stop it and "
                                              "close the IDE?"))) {
      event->ignore();
      return;
    }
  }
  if (!QueryCloseEditors()) {
    event->ignore();
    return;
  }
  // Everything is stopped before the project is closed, once both questions have been accepted.
  commands_->StopEverything();
  CloseProject();
  event->accept();
}

// ---- the build, run and debug commands' view of the IDE ----------------------------

QString TMainIDEForm::ProjectFolder() { return projectManager_->ProjectDir; }

QString TMainIDEForm::CompilerPath() {
  const QString& configured = projectManager_->PathCompiler;
  // The configured path is used only when it points to an executable file; otherwise
  // SiblingToolPath supplies the compiler's path.
  return QFileInfo(configured).isExecutable() ? configured : SiblingToolPath(QStringLiteral("ZorvCompiler"));
}

QString TMainIDEForm::VMPath() {
  const QString& configured = projectManager_->PathVM;
  return QFileInfo(configured).isExecutable() ? configured : SiblingToolPath(QStringLiteral("ZorvVM"));
}

void TMainIDEForm::ShowOutputWindow() { ShowToolWindow(QLatin1String(FormNames::OutputWin)); }

void TMainIDEForm::PrintBanner() {
  if (TOutputWin* output = outputWindow()) output->PrintBanner();
}

void TMainIDEForm::AddPlainLine(const QString& text) {
  if (TOutputWin* output = outputWindow()) output->AddPlainLine(text);
}

bool TMainIDEForm::BuildResources() {
  // Whatever the exporter raises ends the build; the IDE goes back to idle.
  bool built = false;
  RunGuarded(
      [&] {
        TResourceBuilder builder(*projectManager_);
        built = builder.BuildAll();
      },
      [](const QString& text) { LogOutput(QStringLiteral("[BUILD] ") + text, LogColors::Red, true); });
  return built;
}

int TMainIDEForm::MainFileId() {
  // The explorer's main-file choice wins when the explorer exists; otherwise the stored id is used
  // if its node still exists, else -1.
  if (auto* explorer = forms_.findAs<ExplorerPort>(QLatin1String(FormNames::FormExplorer))) return explorer->GetMainFileId();
  int32_t id = projectManager_->MainFileId;
  return id > 0 && projectManager_->FindNodeById(id) != nullptr ? id : -1;
}

QString TMainIDEForm::NodeFullPath(int nodeId) {
  TProjectNode* node = projectManager_->FindNodeById(nodeId);
  return node != nullptr ? node->FullPath : QString();
}

QString TMainIDEForm::OutputName() {
  // The explorer's field is authoritative while it exists; outputName_ serves when it is gone.
  if (auto* explorer = forms_.findAs<ExplorerPort>(QLatin1String(FormNames::FormExplorer))) return explorer->OutputName();
  return outputName_;
}

void TMainIDEForm::SetOutputName(const QString& name) {
  // Stored in both places, so the name survives the explorer being closed.
  outputName_ = name;
  if (auto* explorer = forms_.findAs<ExplorerPort>(QLatin1String(FormNames::FormExplorer))) explorer->SetOutputName(name);
}

QString TMainIDEForm::ActiveEditorFile() {
  auto* editor = forms_.findAs<CodeEditorPort>(QLatin1String(FormNames::FormSourceCode));
  return editor != nullptr ? editor->ActiveFileName() : QString();
}

void TMainIDEForm::ClearExecutionLines() {
  if (auto* editor = forms_.findAs<CodeEditorPort>(QLatin1String(FormNames::FormSourceCode))) editor->ClearExecutionLines();
}

int32_t TMainIDEForm::nodeIdForVmFile(const QString& vmFile) const {
  // An exact relative path match is tried first.
  if (TProjectNode* node = projectManager_->FindNodeByRelativePath(vmFile)) return node->Id;
  // The debug file may name a file by a shorter path (the main file by its
  // name alone): the code node whose path ends with it, the main file first.
  QString wanted = normalisedRelative(vmFile).toLower();
  auto matches = [&wanted](const TProjectNode& node) {
    if (!node.IsCodeFile()) return false;
    QString path = normalisedRelative(node.RelativePath).toLower();
    // The match is case-insensitive and at a path segment boundary: "lib/a" matches "src/lib/a"
    // but not "src/xlib/a".
    return path == wanted || path.endsWith(QLatin1Char('/') + wanted);
  };
  TProjectNode* main = projectManager_->FindNodeById(projectManager_->MainFileId);
  if (main != nullptr && matches(*main)) return main->Id;
  // Otherwise the first matching code node in NodeById order is returned; -1 means no match.
  for (const auto& [id, node] : projectManager_->NodeById) {
    if (matches(*node)) return id;
  }
  return -1;
}

QString TMainIDEForm::breakpointPath(const QString& fileName) const {
  QFileInfo file(fileName);
  // Relative names are only normalised; absolute paths outside the project are returned unchanged.
  if (!file.isAbsolute()) return normalisedRelative(fileName);
  QString folder = QDir(projectManager_->ProjectDir).absolutePath();
  if (folder.isEmpty() || !projectManager_->IsInsideProject(file.absoluteFilePath())) return fileName;
  // For example, "/p/Demo/src/a" in project "/p/Demo" becomes "src/a".
  return QDir(folder).relativeFilePath(file.absoluteFilePath());
}

void TMainIDEForm::ShowStopLocation(const QString& vmFile, int line) {
  int32_t id = nodeIdForVmFile(vmFile);
  // A location the project cannot place, or one with no code editor, is only written to the
  // console.
  if (id < 0) {
    LogOutputNoYield(QStringLiteral("[Stopped at %1:%2]").arg(vmFile).arg(line), LogColors::DebugBlue, true);
    return;
  }
  auto* editor = dynamic_cast<CodeEditorPort*>(ShowToolWindow(QLatin1String(FormNames::FormSourceCode)));
  if (editor == nullptr) {
    LogOutputNoYield(QStringLiteral("[Stopped at %1:%2]").arg(vmFile).arg(line), LogColors::DebugBlue, true);
    return;
  }
  // The document is opened or activated before its marks are refreshed and the line is shown,
  // because those steps need the document.
  if (editor->IsDocumentOpen(id)) {
    editor->ActivateDocument(id);
  } else {
    editor->OpenDocument(id);
  }
  editor->RefreshBreakpointMarks();
  editor->GotoLine(line);
  editor->ShowExecutionLine(id, line);
}

void TMainIDEForm::RefreshWatches() {
  QWidget* window = forms_.find(QLatin1String(FormNames::FormWatch));
  auto* watch = dynamic_cast<WatchWindowPort*>(window);
  // Watches are refreshed only while the window is visible; the replies below reach it whether or
  // not it is visible.
  if (watch != nullptr && window->isVisible()) watch->RefreshWatches();
}

void TMainIDEForm::WatchVariableReply(const QString& data) {
  if (auto* watch = forms_.findAs<WatchWindowPort>(QLatin1String(FormNames::FormWatch))) watch->HandleVariableReply(data);
}

void TMainIDEForm::WatchPageReply(const QString& data) {
  if (auto* watch = forms_.findAs<WatchWindowPort>(QLatin1String(FormNames::FormWatch))) watch->HandlePageReply(data);
}

void TMainIDEForm::WatchErrorReply(const QString& data) {
  if (auto* watch = forms_.findAs<WatchWindowPort>(QLatin1String(FormNames::FormWatch))) watch->HandleErrorReply(data);
}

void TMainIDEForm::DeployToEsp32() {
  // obtain creates the ESP32 window if it does not exist yet; a build without it only logs a
  // message.
  auto* tools = forms_.obtainAs<Esp32ToolsPort>(QLatin1String(FormNames::FormESP32), this);
  if (tools == nullptr) {
    LogOutput(QStringLiteral("[ESP32] The ESP32 tools are not available in this build."), LogColors::Yellow, true);
    return;
  }
  tools->DeployFromSavedConfiguration();
}
