// The IDE's main window: the ribbon with every top-level command, the dock
// site into which every tool window goes, the project commands, the run
// target, the debug manager, and the four command states that decide which
// build, run and debug commands are enabled.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

#include "ide/shell/core/build/build_run_controller.h"
#include "ide/shell/core/command_states.h"
#include "ide/shell/core/ide_context.h"

class FormRegistry;
class QActionGroup;
class QDockWidget;
class QLabel;
class QToolButton;
class Ribbon;
class TDebugManager;
class TErrorManager;
class TOutputWin;
class TProjectManager;
class TProjectNode;
class TWindowsVMConfigManager;

struct MainWindowOptions {
  QString configFolder;      // empty: ApplicationConfigFolder()
  QString executableFolder;  // empty: ApplicationExecutableFolder()
};

class TMainIDEForm : public QMainWindow, public BuildRunHost, public IdeWindows {
  Q_OBJECT

 public:
  // Runs the window's creation: shipped libraries, docks, console, projects
  // folder, explorer, saved layout, command state 0. The window serves the
  // context's windows while it lives and hands the context to every form it
  // makes.
  TMainIDEForm(IdeContext& context, FormRegistry& forms, QWidget* parent = nullptr);
  // The same with a context of the window's own (tests).
  explicit TMainIDEForm(FormRegistry& forms, MainWindowOptions options = MainWindowOptions(), QWidget* parent = nullptr);
  ~TMainIDEForm() override;

  // With no project open: the project wizard; cancelling it ends the
  // application. Then the update check when it is switched on.
  void FormShow();
  // How FormShow ends the application (tests replace it).
  std::function<void()> QuitApplication;

  // Applies the enabling table to the ribbon.
  void UpdateCommandStates(CommandState state) override;
  CommandState commandState() const { return state_; }
  bool IsProjectLoaded() override;

  // Closes the current project and opens a .zpr file; false (and no project)
  // when it could not be read.
  bool OpenProject(const QString& projectFile);
  void CloseProject();
  // Asks every document editor and every tool window with unsaved state, in
  // turn (Save/Discard/Cancel); false at the first Cancel or failed save.
  // Project close, New, Open, quitting and reloading the project ask this
  // first, then close without asking again.
  bool QueryCloseEditors();
  // Offers to reload the project or open files that changed on disk (paths
  // relative to the project folder, '\\' read as '/'): the node whose file is
  // at that path; one of the same name elsewhere is left alone. A file (the
  // project file too) whose path has become a symbolic link since the IDE
  // read it is not offered: the console names the link, and the editor (or
  // the project) keeps what it holds. A file opened through a link into the
  // project is offered when the file the link leads to changed.
  void ReloadChangedFiles(const QStringList& files);
  void NotifySourceControlProjectChanged();

  // Makes a window by its form name for the dock layout: the known dockable
  // forms only; any other name gives nullptr.
  QWidget* CreateDockableForm(const QString& name);
  // Makes the window when missing, docks it and brings it to the front.
  QWidget* ShowToolWindow(const QString& name);
  QDockWidget* dockOf(const QString& name) const;
  // Keeps the window, frame included, within its screen's available area
  // (smaller and moved when needed; never below its minimum size).
  void FitToScreen();

  // The dock layout (layout.xml): restore and save. LoadLayout copies the
  // default beside the executable when the file is missing.
  bool LoadLayout(const QString& path);
  bool SaveLayout(const QString& path);
  QString layoutPath() const;

  // 0 Windows, 1 ESP32.
  void setTargetPlatform(int platform);

  Ribbon* ribbon() const { return ribbon_; }
  QToolButton* commandButton(const QString& command) const;
  TOutputWin* outputWindow() const;
  const QString& configFolder() const { return context_.configFolder(); }
  const QString& executableFolder() const { return context_.executableFolder(); }
  IdeContext& context() { return context_; }
  TProjectManager& projectManager() { return context_.projectManager(); }
  TDebugManager& debugManager() { return context_.debugManager(); }
  TWindowsVMConfigManager& windowsConfig() { return context_.windowsConfig(); }
  BuildRunController& buildCommands() { return *commands_; }

  // Runs a ribbon command by its name ("Compile", "Explorer", ...).
  void runCommand(const QString& command) override;

  // IdeWindows.
  QObject* findForm(const QString& formName) const override;
  QObject* showTool(const QString& formName) override;
  bool hasForm(const QString& formName) const override;
  // Disables, with a tooltip saying so, the ribbon buttons whose window this
  // build does not register (run at creation; again after registering more).
  void UpdateAvailableCommands();
  // Replaces or adds the handler of a ribbon command (tests, later tools).
  void setCommandHandler(const QString& command, std::function<void()> handler);
  // The Open command: the project file dialog, then OpenProject.
  void OpenCommand();

  // BuildRunHost.
  QString ProjectFolder() override;
  QString CompilerPath() override;
  QString VMPath() override;
  void ShowOutputWindow() override;
  void PrintBanner() override;
  void AddPlainLine(const QString& text) override;
  bool BuildResources() override;
  int MainFileId() override;
  QString NodeFullPath(int nodeId) override;
  QString OutputName() override;
  void SetOutputName(const QString& name) override;
  QString ActiveEditorFile() override;
  void ClearExecutionLines() override;
  void ShowStopLocation(const QString& vmFile, int line) override;
  void RefreshWatches() override;
  void WatchVariableReply(const QString& data) override;
  void WatchPageReply(const QString& data) override;
  void WatchErrorReply(const QString& data) override;
  void DeployToEsp32() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Either the owned context or the given one.
  TMainIDEForm(std::unique_ptr<IdeContext> owned, IdeContext* context, FormRegistry& forms, QWidget* parent);
  void buildRibbon();
  void installCommands();
  void applyDefaultLayout();
  QDockWidget* dockForm(QWidget* form);
  void showAbout();
  void saveAll();
  // ReloadChangedFiles for one file node whose file changed.
  void OfferReload(const TProjectNode& node);
  // Shows the wizard and acts on its result; false when nothing was opened.
  bool runWizard(bool newProjectPage);
  // The project node the VM's source path names, or null.
  int32_t nodeIdForVmFile(const QString& vmFile) const;
  QString breakpointPath(const QString& fileName) const;

  std::unique_ptr<IdeContext> ownContext_;
  IdeContext& context_;
  FormRegistry& forms_;
  Ribbon* ribbon_ = nullptr;
  QMainWindow* editorSite_ = nullptr;  // the document editors' docks
  QLabel* projectLabel_ = nullptr;
  QActionGroup* platformGroup_ = nullptr;
  TProjectManager* projectManager_ = nullptr;
  TErrorManager* errorManager_ = nullptr;
  TWindowsVMConfigManager* winConfig_ = nullptr;
  TDebugManager* debugManager_ = nullptr;
  BuildRunController* commands_ = nullptr;
  std::map<QString, QPointer<QDockWidget>> docks_;
  std::map<QString, std::function<void()>> handlers_;
  QString outputName_;  // the output name while no explorer keeps it
  CommandState state_ = CommandState::Idle;
};
