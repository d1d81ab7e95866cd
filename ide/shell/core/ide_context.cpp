/*
 * Makes the managers once, in a set order, and passes window lookups and commands to the attached
 * IdeWindows, answering null, false or nothing while none is attached.
 */
#include "ide/shell/core/ide_context.h"

#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/analysis/todo_manager.h"
#include "ide/shell/core/build/windows_vm_config.h"
#include "ide/shell/core/debug/debug_manager.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/settings/ide_paths.h"
#include "ide/shell/core/tool_ports.h"

IdeContext::IdeContext(const QString& configFolder, const QString& executableFolder)
    : configFolder_(configFolder.isEmpty() ? ApplicationConfigFolder() : configFolder),
      executableFolder_(executableFolder.isEmpty() ? ApplicationExecutableFolder() : executableFolder) {
  // The trailing '/' lets callers append file names directly; the folder is created before any
  // manager reads from it.
  if (!configFolder_.endsWith(QLatin1Char('/'))) configFolder_ += QLatin1Char('/');
  EnsureFolder(configFolder_);
  errors_ = std::make_unique<TErrorManager>();
  project_ = std::make_unique<TProjectManager>(configFolder_, executableFolder_);
  // The project manager keeps the error manager's pointer; errors_ is declared before project_, so
  // it is destroyed after it and the pointer stays valid.
  project_->SetDiagnostics(errors_.get());
  windowsConfig_ = std::make_unique<TWindowsVMConfigManager>(configFolder_);
  todos_ = std::make_unique<TTodoManager>();
  debugger_ = std::make_unique<TDebugManager>();
}

IdeContext::~IdeContext() = default;

QObject* IdeContext::findForm(const QString& formName) const {
  return windows_ != nullptr ? windows_->findForm(formName) : nullptr;
}

QObject* IdeContext::showTool(const QString& formName) {
  return windows_ != nullptr ? windows_->showTool(formName) : nullptr;
}

bool IdeContext::hasForm(const QString& formName) const { return windows_ != nullptr && windows_->hasForm(formName); }

void IdeContext::runCommand(const QString& command) {
  if (windows_ != nullptr) windows_->runCommand(command);
}

void IdeContext::addWatch(const QString& expression) {
  // The Watch command shows the window and links it to the debug manager.
  runCommand(QStringLiteral("Watch"));
  auto* watch = find<WatchWindowPort>(QLatin1String(FormNames::FormWatch));
  if (watch == nullptr) return;
  watch->AddWatch(expression);
  // Values are asked for only while the debugger is active; otherwise the watch stays unevaluated.
  if (debugger_->Active) watch->RefreshWatches();
}
