// What a window of the IDE may reach of the rest of it: the managers, the
// other windows by form name (through their ports), the prompter and the log.
// The program makes one context (ide/app) and hands it to every window
// factory; no window holds another window or a manager any other way, and no
// global holds either.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "ide/shell/core/log_output.h"
#include "ide/shell/core/prompter.h"

class TDebugManager;
class TErrorManager;
class TProjectManager;
class TTodoManager;
class TWindowsVMConfigManager;

// The side of the context the main window serves: its windows by form name.
class IdeWindows {
 public:
  virtual ~IdeWindows() = default;
  // The window of that form name when it exists, else null.
  virtual QObject* findForm(const QString& formName) const = 0;
  // The window made when missing, docked and brought to the front; null when
  // this build has no such form.
  virtual QObject* showTool(const QString& formName) = 0;
  // Whether this build has the form.
  virtual bool hasForm(const QString& formName) const = 0;
  // Runs a ribbon command by its name ("Watch", "Compile", ...).
  virtual void runCommand(const QString& command) = 0;
};

class IdeContext {
 public:
  // Empty folders mean the user's configuration folder and the folder of the
  // running program. Makes the managers; the project manager reads the IDE's
  // settings there.
  explicit IdeContext(const QString& configFolder = QString(), const QString& executableFolder = QString());
  ~IdeContext();
  IdeContext(const IdeContext&) = delete;
  IdeContext& operator=(const IdeContext&) = delete;

  // With a trailing '/'.
  const QString& configFolder() const { return configFolder_; }
  const QString& executableFolder() const { return executableFolder_; }

  TProjectManager& projectManager() { return *project_; }
  TErrorManager& errorManager() { return *errors_; }
  TDebugManager& debugManager() { return *debugger_; }
  TTodoManager& todoManager() { return *todos_; }
  TWindowsVMConfigManager& windowsConfig() { return *windowsConfig_; }

  Prompter& prompter() const { return GetPrompter(); }
  void log(const QString& text, LogColor colour, bool newLine = true) const { LogOutput(text, colour, newLine); }

  // The main window attaches itself while it lives; without it no window is
  // found and commands do nothing.
  void attachWindows(IdeWindows* windows) { windows_ = windows; }
  IdeWindows* windows() const { return windows_; }

  QObject* findForm(const QString& formName) const;
  QObject* showTool(const QString& formName);
  bool hasForm(const QString& formName) const;
  void runCommand(const QString& command);
  // Shows the watch window, adds the expression there and, while a program
  // is being debugged, asks for the values again.
  void addWatch(const QString& expression);

  // The port of an existing window, or null.
  template <typename Port>
  Port* find(const QString& formName) const {
    return dynamic_cast<Port*>(findForm(formName));
  }
  // The port of the window, shown (made first when needed), or null.
  template <typename Port>
  Port* show(const QString& formName) {
    return dynamic_cast<Port*>(showTool(formName));
  }

 private:
  QString configFolder_;
  QString executableFolder_;
  std::unique_ptr<TErrorManager> errors_;
  std::unique_ptr<TProjectManager> project_;
  std::unique_ptr<TWindowsVMConfigManager> windowsConfig_;
  std::unique_ptr<TTodoManager> todos_;
  std::unique_ptr<TDebugManager> debugger_;
  IdeWindows* windows_ = nullptr;
};
