#include "ide/shell/views/main_window.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileInfo>
#include <QMenu>
#include <QToolButton>

#include "ide/shell/core/form_names.h"
#include "ide/shell/core/ide_paths.h"
#include "ide/shell/core/layout_file.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/serial_ports.h"
#include "ide/shell/core/shipped_files.h"
#include "ide/shell/views/about_box.h"
#include "ide/shell/views/form_registry.h"
#include "ide/shell/views/icons.h"
#include "ide/shell/views/output_window.h"
#include "ide/shell/views/ribbon.h"

TMainIDEForm* MainIDEForm = nullptr;

namespace {

// Ribbon view commands and the windows they show.
const std::map<QString, const char*>& viewCommands() {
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
      {QStringLiteral("TaskList"), FormNames::FormTodoWindow},
      {QStringLiteral("Watch"), FormNames::FormWatch},
      {QStringLiteral("GPIOSim"), FormNames::frmZorvSim},
      {QStringLiteral("WindowsCfg"), FormNames::FormWindowsCfg},
      {QStringLiteral("ESP32Cfg"), FormNames::FormESP32},
  };
  return commands;
}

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

}  // namespace

TMainIDEForm::TMainIDEForm(FormRegistry& forms, MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent), forms_(forms) {
  MainIDEForm = this;
  setObjectName(QStringLiteral("MainIDEForm"));
  setWindowTitle(QStringLiteral("ZORV IDE"));
  setWindowIcon(ZorvIcon(QStringLiteral("zorv")));
  configFolder_ = options.configFolder.isEmpty() ? ApplicationConfigFolder() : options.configFolder;
  if (!configFolder_.endsWith(QLatin1Char('/'))) configFolder_ += QLatin1Char('/');
  executableFolder_ = options.executableFolder.isEmpty() ? ApplicationExecutableFolder() : options.executableFolder;

  EnsureFolder(configFolder_);
  CopyShippedLibraries(executableFolder_, configFolder_);

  // Every window is a dock; there is no central widget, so docks share the site.
  setDockNestingEnabled(true);
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);
  setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
  setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
  buildRibbon();
  resize(1400, 860);

  if (!forms_.knows(QLatin1String(FormNames::OutputWin))) {
    forms_.registerForm(QLatin1String(FormNames::OutputWin), [](QWidget* parent) { return new TOutputWin(parent); });
  }
  ShowToolWindow(QLatin1String(FormNames::OutputWin));
  TOutputWin* output = outputWindow();
  output->ClearConsole();
  const QString rule(69, QLatin1Char('-'));
  LogOutput(rule, LogColors::SkyBlue, true);
  LogOutput(QStringLiteral("                        Output Console                               "), LogColors::SkyBlue,
            true);
  LogOutput(rule, LogColors::SkyBlue, true);
  output->AddPlainLine(QStringLiteral("Available COM Ports:"));
  for (const QString& line : ListComPorts()) output->AddPlainLine(line);

  dataModule_ = new TDataModule1(this);
  EnsureFolder(ProjectsFolder());

  if (forms_.knows(QLatin1String(FormNames::FormExplorer))) ShowToolWindow(QLatin1String(FormNames::FormExplorer));
  LoadLayout(layoutPath());
  UpdateCommandStates(CommandState::Idle);
}

TMainIDEForm::~TMainIDEForm() {
  if (MainIDEForm == this) MainIDEForm = nullptr;
}

QString TMainIDEForm::layoutPath() const { return configFolder_ + QStringLiteral("layout.xml"); }

TOutputWin* TMainIDEForm::outputWindow() const { return forms_.findAs<TOutputWin>(QLatin1String(FormNames::OutputWin)); }

QToolButton* TMainIDEForm::commandButton(const QString& command) const { return ribbon_->button(command); }

void TMainIDEForm::buildRibbon() {
  ribbon_ = new Ribbon;
  auto connectButton = [this](QToolButton* button) {
    QString command = button->objectName();
    connect(button, &QToolButton::clicked, this, [this, command] { runCommand(command); });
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
  connectButton(ribbon_->addMenuButton(QStringLiteral("Run"), QStringLiteral("Run"), QStringLiteral("run"), platformMenu));
  add("Stop", "Stop", "stop");
  ribbon_->addPane(QStringLiteral("Debug"));
  add("Debug", "Debug", "debug");
  add("StepOver", "Step Over", "step-over");
  add("StepInto", "Step Into", "step-into");
  add("Continue", "Continue", "continue");
  add("Watch", "Watch", "watch");
  add("GPIOSim", "GPIO Sim", "gpio");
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

void TMainIDEForm::setTargetPlatform(int platform) {
  targetPlatform_ = platform == 1 ? 1 : 0;
  const QList<QAction*> actions = platformGroup_->actions();
  actions[targetPlatform_]->setChecked(true);
}

void TMainIDEForm::setCommandHandler(const QString& command, std::function<void()> handler) {
  handlers_[command] = std::move(handler);
}

void TMainIDEForm::runCommand(const QString& command) {
  // A button shows its pressed look only through the command states.
  if (QToolButton* button = ribbon_->button(command); button != nullptr && button->isCheckable()) {
    UpdateCommandStates(state_);
  }
  auto handler = handlers_.find(command);
  if (handler != handlers_.end() && handler->second) {
    handler->second();
    return;
  }
  auto view = viewCommands().find(command);
  if (view != viewCommands().end()) {
    ShowToolWindow(QLatin1String(view->second));
    return;
  }
  if (command == QStringLiteral("About")) {
    showAbout();
  } else if (command == QStringLiteral("Settings")) {
    ShowToolWindow(QLatin1String(FormNames::FormSettings));
  }
}

void TMainIDEForm::showAbout() {
  auto* about = forms_.findAs<TAboutForm>(QLatin1String(FormNames::AboutForm));
  if (about == nullptr) {
    about = new TAboutForm(this);
    forms_.adopt(QLatin1String(FormNames::AboutForm), about);
  }
  about->show();
  about->move(geometry().center() - about->rect().center());
  about->raise();
}

bool TMainIDEForm::IsProjectLoaded() const { return projectLoaded_ && projectLoaded_(); }

void TMainIDEForm::UpdateCommandStates(CommandState state) {
  state_ = state;
  CommandStateLooks looks = CommandStateLooksFor(state, IsProjectLoaded());
  auto apply = [this](const char* command, const CommandLook& look) {
    QToolButton* button = ribbon_->button(QLatin1String(command));
    if (button == nullptr) return;
    button->setEnabled(look.enabled);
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

QWidget* TMainIDEForm::CreateDockableForm(const QString& name) {
  if (!isDockableName(name)) return nullptr;
  return forms_.obtain(name, this);
}

QDockWidget* TMainIDEForm::dockOf(const QString& name) const {
  auto found = docks_.find(name);
  return found == docks_.end() ? nullptr : found->second.data();
}

QDockWidget* TMainIDEForm::dockForm(QWidget* form) {
  QString name = form->objectName();
  if (QDockWidget* existing = dockOf(name)) return existing;
  auto* dock = new QDockWidget(form->windowTitle().isEmpty() ? name : form->windowTitle(), this);
  dock->setObjectName(name);
  dock->setWidget(form);
  dock->setAllowedAreas(Qt::AllDockWidgetAreas);
  // A window that frees itself when closed takes its dock along.
  connect(form, &QObject::destroyed, dock, &QObject::deleteLater);
  addDockWidget(defaultArea(name), dock);
  docks_[name] = dock;
  return dock;
}

QWidget* TMainIDEForm::ShowToolWindow(const QString& name) {
  QWidget* form = forms_.obtain(name, this);
  if (form == nullptr) return nullptr;
  if (forms_.placement(name) == FormPlacement::Window) {
    form->setParent(this, Qt::Window);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
  }
  QDockWidget* dock = dockForm(form);
  dock->show();
  dock->raise();
  form->setFocus();
  return form;
}

void TMainIDEForm::applyDefaultLayout() {
  for (const char* name : {FormNames::FormExplorer, FormNames::FormSourceCode, FormNames::OutputWin,
                           FormNames::FormErrorWindow}) {
    if (forms_.knows(QLatin1String(name))) ShowToolWindow(QLatin1String(name));
  }
  QDockWidget* output = dockOf(QLatin1String(FormNames::OutputWin));
  QDockWidget* errors = dockOf(QLatin1String(FormNames::FormErrorWindow));
  if (output != nullptr && errors != nullptr) tabifyDockWidget(output, errors);
  if (output != nullptr) output->raise();
  QDockWidget* explorer = dockOf(QLatin1String(FormNames::FormExplorer));
  if (explorer != nullptr) resizeDocks({explorer}, {280}, Qt::Horizontal);
  if (output != nullptr) resizeDocks({output}, {220}, Qt::Vertical);
}

bool TMainIDEForm::LoadLayout(const QString& path) {
  if (!QFileInfo::exists(path)) {
    QString shipped = executableFolder_ + QStringLiteral("/layout.xml");
    if (QFileInfo::exists(shipped)) QFile::copy(shipped, path);
  }
  LayoutFile layout;
  QString error;
  if (!QFileInfo::exists(path) || !ReadLayoutFile(path, &layout, &error)) {
    if (QFileInfo::exists(path)) LogOutput(QStringLiteral("Layout not restored: ") + error, LogColors::Yellow, true);
    applyDefaultLayout();
    return false;
  }
  // Windows named in the layout are made by their form names; unknown names
  // are skipped and the rest of the layout is restored.
  for (const QString& name : layout.docks) {
    if (QWidget* form = CreateDockableForm(name)) dockForm(form);
  }
  restoreGeometry(layout.geometry);
  restoreState(layout.state);
  return true;
}

bool TMainIDEForm::SaveLayout(const QString& path) {
  LayoutFile layout;
  for (const auto& [name, dock] : docks_) {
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
  if (closeGuard_ && !closeGuard_()) {
    event->ignore();
    return;
  }
  event->accept();
}
