// The IDE's main window: the ribbon with every top-level command, the dock
// site into which every tool window goes, the run target, and the four
// command states that decide which build, run and debug commands are enabled.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>

#include "ide/shell/core/command_states.h"

class FormRegistry;
class QActionGroup;
class QDockWidget;
class QToolButton;
class Ribbon;
class TDataModule1;
class TOutputWin;

struct MainWindowOptions {
  QString configFolder;      // empty: ApplicationConfigFolder()
  QString executableFolder;  // empty: ApplicationExecutableFolder()
};

class TMainIDEForm : public QMainWindow {
  Q_OBJECT

 public:
  // Runs the window's creation: shipped libraries, docks, console, icon
  // lists, saved layout, command state 0.
  explicit TMainIDEForm(FormRegistry& forms, MainWindowOptions options = MainWindowOptions(), QWidget* parent = nullptr);
  ~TMainIDEForm() override;

  // Applies the enabling table to the ribbon.
  void UpdateCommandStates(CommandState state);
  CommandState commandState() const { return state_; }
  bool IsProjectLoaded() const;
  // Answers IsProjectLoaded (until the project model is attached).
  void setProjectLoadedQuery(std::function<bool()> query) { projectLoaded_ = std::move(query); }

  // Makes a window by its form name for the dock layout: the known dockable
  // forms only; any other name gives nullptr.
  QWidget* CreateDockableForm(const QString& name);
  // Makes the window when missing, docks it and brings it to the front.
  QWidget* ShowToolWindow(const QString& name);
  QDockWidget* dockOf(const QString& name) const;

  // The dock layout (layout.xml): restore and save. LoadLayout copies the
  // default beside the executable when the file is missing.
  bool LoadLayout(const QString& path);
  bool SaveLayout(const QString& path);
  QString layoutPath() const;

  // 0 Windows, 1 ESP32.
  int targetPlatform() const { return targetPlatform_; }
  void setTargetPlatform(int platform);

  Ribbon* ribbon() const { return ribbon_; }
  QToolButton* commandButton(const QString& command) const;
  TOutputWin* outputWindow() const;
  const QString& configFolder() const { return configFolder_; }
  const QString& executableFolder() const { return executableFolder_; }

  // Runs a ribbon command by its name ("Compile", "Explorer", ...).
  void runCommand(const QString& command);
  // Handlers of ribbon commands that other parts add (build, run, debug,
  // project): a command without one does nothing.
  void setCommandHandler(const QString& command, std::function<void()> handler);
  // Asked before the window closes; false keeps it open.
  void setCloseGuard(std::function<bool()> guard) { closeGuard_ = std::move(guard); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildRibbon();
  void applyDefaultLayout();
  QDockWidget* dockForm(QWidget* form);
  void showAbout();

  FormRegistry& forms_;
  QString configFolder_;
  QString executableFolder_;
  Ribbon* ribbon_ = nullptr;
  QActionGroup* platformGroup_ = nullptr;
  TDataModule1* dataModule_ = nullptr;
  std::map<QString, QPointer<QDockWidget>> docks_;
  std::map<QString, std::function<void()>> handlers_;
  std::function<bool()> projectLoaded_;
  std::function<bool()> closeGuard_;
  CommandState state_ = CommandState::Idle;
  int targetPlatform_ = 0;
};

// The main window; nullptr while there is none.
extern TMainIDEForm* MainIDEForm;
